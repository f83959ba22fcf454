#include "platform/RunModal.h"

#include "platform/BApplication.h"
#include "platform/BWindow.h"
#include "platform/ModalWindows.h"
#include "platform/Toolkit.h"
#include "platform/WindowWidget.h"

#include <FL/Fl.H>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Whether the dialog has closed, and whether its waiter counts as idle meanwhile. The waiter
// stops counting as idle on the dialog's thread, before that thread ends, so a test that
// waits until everything is idle cannot return between the dialog's end and the waiter
// going on.
struct ClosedState {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    BLooper* idleWaiter = nullptr;

    void Closed() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closed = true;
            if (idleWaiter != nullptr)
                idleWaiter->LeaveModalWait();
            idleWaiter = nullptr;
        }
        changed.notify_all();
    }
    // Once the dialog is up: the waiter counts as idle until it has closed.
    void WaitIdly(BLooper* waiter) {
        std::lock_guard<std::mutex> lock(mutex);
        if (closed || waiter == nullptr)
            return;
        waiter->EnterModalWait();
        idleWaiter = waiter;
    }
    bool IsClosed() {
        std::lock_guard<std::mutex> lock(mutex);
        return closed;
    }
};

bool ApplicationQuitting() {
    return be_app == nullptr || be_app->IsQuitting();
}

} // namespace

bool RunModal(BWindow* dialog) {
    if (dialog == nullptr)
        return false;
    if (be_app == nullptr || !HasToolkitThread()) {
        dialog->Quit();
        return false;
    }
    auto state = std::make_shared<ClosedState>();
    dialog->SetClosedNotice([state] {
        state->Closed();
        // A nested loop on the toolkit thread waits in FLTK, not on the condition.
        WakeToolkit();
    });

    if (IsToolkitThread()) {
        ToolkitLock lock;
        EnterModalLoop();
        dialog->Show();
        state->WaitIdly(be_app);
        while (!state->IsClosed()) {
            // FLTK releases its lock while it waits; requests of the dialog's thread (show,
            // hide, redraw) are served here, as the outer loop would.
            Fl::wait(1e20);
            be_app->ServeToolkitThread();
        }
        LeaveModalLoop();
        return !ApplicationQuitting();
    }

    BWindow* caller = BWindow::OfThisThread();
    if (caller != nullptr) {
        const int32 callerToken = caller->Token();
        const int32 dialogToken = dialog->Token();
        RunOnToolkit([&] { BlockFor(dialogToken, callerToken); });
    }
    dialog->Show();
    // Idle for tests only once the dialog is up: until then the caller is busy showing it.
    state->WaitIdly(caller);
    {
        // No lock of the toolkit may be held while waiting: the dialog needs the toolkit,
        // and its activation hook runs while a caller's hook waits for it.
        const int depth = ReleaseToolkitLock();
        BWindow::LeaveActivationHookForWait();
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait(lock, [&] { return state->closed; });
        lock.unlock();
        BWindow::ReturnToActivationHook();
        RetakeToolkitLock(depth);
    }
    return !ApplicationQuitting();
}

} // namespace platform
