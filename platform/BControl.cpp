/*
 * Keeps the state that controls share and turns the user's operation into a posted message.
 * Subclasses override the setters and EnabledChanged() to pass state on to their native widgets,
 * and their callbacks end in Invoke(). That stamps a copy of the message and posts it to the
 * target that was set, or else to the control's window.
 */
#include "platform/BControl.h"

#include "platform/BWindow.h"
#include "platform/Toolkit.h"

#include <chrono>

using platform::ToolkitLock;

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), fLabel(label ? label : ""), fMessage(message) {}

BControl::~BControl() = default;

void BControl::SetLabel(const char* label) {
    {
        ToolkitLock lock;
        fLabel = label ? label : "";
    }
    Invalidate();
}

void BControl::SetMessage(BMessage* message) {
    ToolkitLock lock;
    fMessage.reset(message);
}

void BControl::SetTarget(const BMessenger& target) {
    ToolkitLock lock;
    fTarget = target;
    fHasTarget = true;
}

void BControl::SetValue(int32 value) {
    // Subclasses call this while holding the lock themselves, so the lock must allow nested use by
    // one thread.
    ToolkitLock lock;
    fValue = value;
}

void BControl::SetValueNoUpdate(int32 value) {
    ToolkitLock lock;
    fValue = value;
}

int32 BControl::Value() const {
    ToolkitLock lock;
    return fValue;
}

void BControl::SetEnabled(bool enabled) {
    {
        ToolkitLock lock;
        if (fEnabled == enabled)
            return;
        // Stored before the hook runs, so an override that asks IsEnabled() gets the new state.
        fEnabled = enabled;
        EnabledChanged(enabled);
    }
    Invalidate();
}

bool BControl::IsEnabled() const {
    ToolkitLock lock;
    return fEnabled;
}

void BControl::EnabledChanged(bool) {}

bool BControl::Invoke(const BMessage* message) {
    // Held to the end, so that SetMessage() on another thread cannot free the control's message
    // while it is being copied.
    ToolkitLock lock;
    if (message == nullptr)
        message = fMessage.get();
    if (message == nullptr)
        return false;
    // The user's input into a window that waits for a modal window is dropped.
    if (Window() != nullptr && Window()->RefusesInput())
        return false;
    BMessage copy(*message);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Microseconds on the steady clock: good for measuring the time between two messages (1.5
    // seconds is 1500000), but not a time of day.
    copy.AddInt64("when", std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    copy.AddPointer("source", this);
    if (fHasTarget)
        return fTarget.PostMessage(&copy);
    BWindow* window = Window();
    return window != nullptr && window->PostMessage(&copy);
}

void BControl::AttachedToWindow() {
    // Controls take the colours of the view they sit on.
    if (Parent() != nullptr) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
}
