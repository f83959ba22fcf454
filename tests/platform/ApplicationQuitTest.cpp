#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// Like the program's launcher: agreeing to close also asks the application to quit again.
class LauncherLikeWindow : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    bool QuitRequested() override {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return RecordingWindow::QuitRequested();
    }
};

// This test owns the application loop (it ends it), so it does not use StartApplication.
TEST(ApplicationQuitTest, QuitRequestAsksEveryWindowAndRunReturnsOnceAllHaveClosed) {
    std::promise<BApplication*> started;
    std::atomic<bool> returned{false};
    std::thread loop([&] {
        auto* app = new BApplication("application/x-vnd.kalmeno-quit-test");
        started.set_value(app);
        app->Run();
        returned = true;
        delete app;
    });
    BApplication* app = started.get_future().get();

    auto agreeing = std::make_shared<WindowLog>();
    auto refusing = std::make_shared<WindowLog>();
    (new LauncherLikeWindow(BRect(20, 60, 160, 230), "Kalmeno 0.6.1", agreeing))->Show();
    auto* stubborn = new RecordingWindow(BRect(200, 60, 400, 230), "Uparte", refusing);
    stubborn->allowQuit = false;
    stubborn->Show();
    ASSERT_TRUE(harness::WaitIdle());

    ASSERT_TRUE(app->PostMessage(B_QUIT_REQUESTED));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(agreeing->quitRequests, 1);
    EXPECT_TRUE(agreeing->Destroyed());
    EXPECT_EQ(refusing->quitRequests, 1);
    EXPECT_FALSE(refusing->Destroyed());
    EXPECT_FALSE(returned) << "a window refused, so the application runs on";
    EXPECT_EQ(app->CountWindows(), 1);

    stubborn->allowQuit = true;
    ASSERT_TRUE(app->PostMessage(B_QUIT_REQUESTED));
    loop.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(harness::WaitIdle()) << "the application has ended";
    EXPECT_EQ(refusing->quitRequests, 2);
    EXPECT_TRUE(refusing->Destroyed());
    std::lock_guard<std::mutex> lock(refusing->mutex);
    EXPECT_EQ(refusing->hookThreads[0], refusing->destroyThread)
        << "QuitRequested ran on the window's own thread";
}

// With no application running there is nothing to wait for: WaitIdle says so instead of
// waiting; with one running it settles.
TEST(ApplicationQuitTest, WaitIdleReportsFalseWhenNoApplicationRuns) {
    harness::StopApplication();
    EXPECT_FALSE(harness::WaitIdle()) << "before any application";
    harness::StartApplication();
    EXPECT_TRUE(harness::WaitIdle());
    harness::StopApplication();
    EXPECT_FALSE(harness::WaitIdle()) << "after the application ended";
}

} // namespace
