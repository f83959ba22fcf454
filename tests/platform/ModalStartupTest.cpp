// Alerts on the application's own thread: from the application object's constructor, before
// its event loop runs (as the program warns at start-up), and from its message handler while
// the loop runs. Both run a nested event loop on the toolkit thread.

#include "tests/harness/Harness.h"

#include "platform/BAlert.h"
#include "platform/BApplication.h"
#include "platform/LooperRegistry.h"
#include "platform/Toolkit.h"

#include "platform/BButton.h"
#include "platform/WindowWidget.h"
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr uint32 kAsk = 200;

class StartupApp : public BApplication {
public:
    explicit StartupApp(std::atomic<int32>* answer)
        : BApplication("application/x-vnd.kalmeno-startup-test"), fAnswer(answer) {
        *fAnswer = (new BAlert("Kalmeno", "Kalmeno jest już uruchomione w tym katalogu.", "OK",
                               nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT))
                       ->Go();
    }
    void MessageReceived(BMessage* message) override {
        if (message->what == kAsk) {
            *fAnswer = (new BAlert("Pytanie", "Zakończyć?", "Nie", "Tak"))->Go();
            ++handled;
        }
    }
    std::atomic<int> handled{0};

private:
    std::atomic<int32>* fAnswer;
};

// Waits until the alert with the title is open and shown, then answers it with the button.
void AnswerWhenShown(const char* title, const char* expectedText, const char* button) {
    platform::WaitUntil([&] {
        if (!platform::HasToolkitThread())
            return false;
        BAlert* alert = harness::FindAlert(title);
        return alert != nullptr && alert->HasThread();
    });
    ASSERT_TRUE(harness::WaitIdle());
    BAlert* alert = harness::FindAlert(title);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(harness::AlertText(alert), expectedText);
    EXPECT_TRUE(harness::IsActive(alert));
    ASSERT_TRUE(harness::PressButton(alert, button));
}

TEST(ModalStartupTest, AlertsRunOnTheApplicationThreadBeforeAndDuringItsLoop) {
    std::atomic<int32> answer{-2};
    std::thread user(
        [] { AnswerWhenShown("Kalmeno", "Kalmeno jest już uruchomione w tym katalogu.", "OK"); });
    // The factory (the constructor with its alert) runs on the application's thread and
    // returns only once the alert was answered.
    auto* app = static_cast<StartupApp*>(
        harness::StartApplication([&] { return new StartupApp(&answer); }));
    user.join();
    EXPECT_EQ(answer, 0);
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::FindAlert("Kalmeno"), nullptr);

    // While the loop runs: the application's own messages wait for the answer, and
    // toolkit requests of every window are served meanwhile.
    ASSERT_TRUE(app->PostMessage(kAsk));
    ASSERT_TRUE(app->PostMessage(kAsk));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(app->handled, 0);
    ASSERT_NE(harness::FindAlert("Pytanie"), nullptr);
    ASSERT_TRUE(harness::PressButton(harness::FindAlert("Pytanie"), "Tak"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(app->handled, 1) << "the second request waits in turn";
    ASSERT_TRUE(harness::Enter(harness::FindAlert("Pytanie")));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(app->handled, 2);
    EXPECT_EQ(harness::FindAlert("Pytanie"), nullptr);
}

} // namespace
