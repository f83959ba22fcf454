/*
 * Loads the platform layer from several sides at once: two chains of pings circle a ring of
 * windows, a second thread opens and closes short-lived windows, and the test's own thread types
 * into the ring's text fields. The ring windows count into shared atomics, since each handles its
 * messages on its own thread. The test joins the second thread and waits for idle before it
 * compares the counts with totals known beforehand, so a lost or doubled message shows up as a
 * wrong sum.
 */
#include "tests/harness/Harness.h"

#include "platform/BMessenger.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "platform/BWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

constexpr uint32 kPing = 1;
constexpr uint32 kTyped = 2;
constexpr int kWindows = 4;
constexpr int kHops = 10000;

// A view that draws the number of pings its window has seen.
class CounterView : public BView {
public:
    CounterView() : BView(BRect(0, 30, 200, 60), "licznik", B_FOLLOW_NONE, B_WILL_DRAW) {}
    void Draw(BRect) override {
        MovePenTo(5, 20);
        DrawString(std::to_string(count).c_str());
    }
    int count = 0;
};

// Passes each ping on to the next window of the ring until its counter runs out.
class RingWindow : public BWindow {
public:
    RingWindow(int index, std::atomic<int>* hops, std::atomic<int>* typed)
        : BWindow(BRect(50 + 210 * index, 50, 250 + 210 * index, 150),
                  ("Pierscien " + std::to_string(index)).c_str(), B_TITLED_WINDOW, 0),
          fHops(hops), fTyped(typed) {
        field = new BTextControl(BRect(5, 5, 195, 25), "pole", "Tekst:", "", nullptr);
        field->SetModificationMessage(new BMessage(kTyped));
        AddChild(field);
        counter = new CounterView();
        AddChild(counter);
    }
    void MessageReceived(BMessage* message) override {
        if (message->what == kTyped) {
            ++*fTyped;
            return;
        }
        if (message->what != kPing)
            return;
        // The value counts the hops still to make, this one included. A ping arriving with 3 is
        // passed on with 2, then with 1, and the window that gets 1 ends the chain after three
        // counted hops.
        int32 left = 0;
        message->FindInt32("left", &left);
        ++*fHops;
        ++counter->count;
        counter->Invalidate();
        if (left > 1) {
            BMessage ping(kPing);
            ping.AddInt32("left", left - 1);
            EXPECT_TRUE(next.PostMessage(&ping));
        }
    }

    BMessenger next;
    BTextControl* field;
    CounterView* counter;

private:
    std::atomic<int>* fHops;
    std::atomic<int>* fTyped;
};

TEST(StressTest, WindowsExchangeMessagesWhileTextIsTypedAndWindowsComeAndGo) {
    harness::StartApplication();
    std::atomic<int> hops{0}, typed{0};
    std::vector<RingWindow*> ring;
    for (int i = 0; i < kWindows; ++i)
        ring.push_back(new RingWindow(i, &hops, &typed));
    // Needs a loop of its own: the last window, index 3, points to index (3 + 1) % 4 = 0, so the
    // whole ring must exist before it is linked.
    for (int i = 0; i < kWindows; ++i) {
        ring[size_t(i)]->next = BMessenger(ring[size_t((i + 1) % kWindows)]);
        ring[size_t(i)]->Show();
    }
    ASSERT_TRUE(harness::WaitIdle());

    // Two chains of pings run around the ring at once.
    for (int chain = 0; chain < 2; ++chain) {
        BMessage ping(kPing);
        // 10000 / 2 = 5000 hops for each chain, which together give the kHops expected at the end.
        ping.AddInt32("left", kHops / 2);
        ASSERT_TRUE(BMessenger(ring[size_t(chain)]).PostMessage(&ping));
    }
    // Meanwhile a thread opens windows, posts to them and closes them again.
    std::atomic<int> refused{0};
    std::thread churn([&] {
        for (int i = 0; i < 30; ++i) {
            auto* window =
                new BWindow(BRect(100, 300, 200, 350), "Chwilowe", B_TITLED_WINDOW, B_AVOID_FOCUS);
            window->Show();
            BMessenger messenger(window);
            messenger.PostMessage(kPing + 100);
            messenger.PostMessage(B_QUIT_REQUESTED);
            // A post is sure to be refused only once the window is gone, so the thread waits for
            // that before it counts.
            while (messenger.IsValid())
                std::this_thread::yield();
            if (!messenger.PostMessage(kPing + 100))
                ++refused;
        }
    });
    std::string expected[kWindows];
    for (int round = 0; round < 25; ++round) {
        for (int i = 0; i < kWindows; ++i) {
            const std::string piece = round % 2 ? "ąę" : "x";
            ASSERT_TRUE(harness::Type(ring[size_t(i)]->field, piece));
            expected[i] += piece;
        }
    }
    churn.join();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(hops, kHops);
    EXPECT_EQ(refused, 30) << "posting to a closed window fails";
    int characters = 0;
    for (int i = 0; i < kWindows; ++i) {
        EXPECT_EQ(harness::Text(ring[size_t(i)]->field), expected[i]);
        // Of the 25 rounds, 13 type one character and 12 type two: 37 for each window, 148 for all
        // four. The Polish letters take two bytes each but must count once.
        characters += 13 * 1 + 12 * 2;
    }
    EXPECT_EQ(typed, characters);
    int drawn = 0;
    for (RingWindow* window : ring)
        drawn += std::stoi(harness::DrawnBy(window->counter).texts.at(0).text);
    EXPECT_EQ(drawn, kHops) << "each window's last drawing shows its final count";
    harness::CloseAllWindows();
}

} // namespace
