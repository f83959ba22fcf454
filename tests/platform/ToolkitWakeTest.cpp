// The toolkit thread's wake-up protocol, driven step by step: this test's own thread is the
// toolkit thread and serves by hand, as the event loop would between its waits.

#include "platform/BApplication.h"
#include "platform/Toolkit.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include <thread>

namespace {

// Lets FLTK take whatever is pending (X events, wakes) so the test starts from nothing.
void TakeEverythingPending() {
    XSync(fl_display, False);
    while (Fl::ready())
        Fl::check();
}

void FromAnotherThread(const std::function<void()>& fn) {
    std::thread(fn).join();
}

// A request that runs a nested event loop (as a modal window or an alert does) while another
// thread wakes the toolkit: the nested loop consumes that wake. A request queued afterwards
// must still wake the loop, or the toolkit thread would sleep in its wait for ever.
TEST(ToolkitWakeTest, AWakeConsumedByANestedLoopLeavesNoLaterRequestWithoutAWake) {
    auto* app = new BApplication("application/x-vnd.kalmeno-wake-test");
    {
        platform::ToolkitLock lock;
        TakeEverythingPending();
        app->ServeToolkitThread();
        TakeEverythingPending();
        ASSERT_FALSE(Fl::ready());

        bool nestedRan = false;
        FromAnotherThread([&] {
            platform::PostToToolkit([&] {
                nestedRan = true;
                FromAnotherThread([] { platform::WakeToolkit(); });
                // Each wait reads one wake message: the request's and the one just sent.
                Fl::check();
                Fl::check();
            });
        });
        app->ServeToolkitThread(); // as the event loop's check does
        ASSERT_TRUE(nestedRan);

        bool laterRan = false;
        FromAnotherThread([&] { platform::PostToToolkit([&] { laterRan = true; }); });
        EXPECT_TRUE(Fl::ready()) << "the later request left the event loop asleep";
        Fl::check();
        app->ServeToolkitThread();
        EXPECT_TRUE(laterRan);
    }
    delete app;
}

} // namespace
