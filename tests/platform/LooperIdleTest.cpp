// When a looper counts as busy for the idle wait of tests: the looper is driven by hand on
// this thread, step by step, so each state between two messages can be looked at.

#include "platform/BLooper.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32 kPlain = 1;
constexpr uint32 kQuit = 2;

class HandDrivenLooper : public BLooper {
public:
    bool IsLooperThread() const override { return true; }
    void DispatchMessage(BMessage* message) override {
        busyWhileHandling = IsBusy();
        // As a window's Quit() on its own thread: it closes after the message in hand.
        if (message->what == kQuit)
            MarkClosing();
    }
    void Post(uint32 what) { Enqueue(std::make_unique<BMessage>(what)); }
    void HandleNext() { Handle(TakeMessage()); }
    using BLooper::SetRunning;

    bool busyWhileHandling = false;
};

TEST(LooperIdleTest, BusyWhileWorkIsQueuedOrInHandOrTheLooperIsClosing) {
    HandDrivenLooper looper;
    looper.Post(kPlain);
    EXPECT_FALSE(looper.IsBusy()) << "not running yet: its queue does not count";
    looper.SetRunning(true);
    EXPECT_TRUE(looper.IsBusy()) << "a message waits";
    looper.HandleNext();
    EXPECT_TRUE(looper.busyWhileHandling);
    EXPECT_FALSE(looper.IsBusy()) << "nothing left";

    // Between the end of the message that quit and the moment the looper stops, the
    // looper is closing: an idle wait must not return then.
    looper.Post(kQuit);
    looper.HandleNext();
    EXPECT_TRUE(looper.IsBusy()) << "closing after its last message";
    looper.SetRunning(false);
    EXPECT_FALSE(looper.IsBusy()) << "stopped";
}

TEST(LooperIdleTest, ALooperWaitingForAModalWindowIsIdleUnlessItIsClosing) {
    HandDrivenLooper looper;
    looper.SetRunning(true);
    looper.Post(kPlain);
    looper.EnterModalWait();
    EXPECT_TRUE(looper.InModalWait());
    EXPECT_FALSE(looper.IsBusy()) << "its messages wait for the answer, not for work";
    looper.EnterModalWait(); // an alert from the dialog it waits for
    looper.LeaveModalWait();
    EXPECT_FALSE(looper.IsBusy()) << "still waiting for the outer one";
    looper.LeaveModalWait();
    EXPECT_FALSE(looper.InModalWait());
    EXPECT_TRUE(looper.IsBusy()) << "the message waiting meanwhile is work again";
    looper.HandleNext();
    EXPECT_FALSE(looper.IsBusy());

    looper.Post(kQuit);
    looper.HandleNext();
    looper.EnterModalWait();
    EXPECT_TRUE(looper.IsBusy()) << "a closing looper is busy whatever it waits for";
    looper.LeaveModalWait();
    looper.SetRunning(false);
}

} // namespace
