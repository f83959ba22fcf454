#pragma once

#include "platform/BMessenger.h"
#include "platform/BView.h"

#include <memory>
#include <string>

// A view that the user operates: it has a label, a value, an enabled state and a message it
// sends when operated. Without a target the message goes to the control's window.
//
// Native events arrive on the toolkit thread, which only posts the message; the window's
// thread handles it. Value, label and enabled state are kept under the toolkit lock, so they
// read the same from any thread.
class BControl : public BView {
public:
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
             uint32 resizingMode, uint32 flags);
    ~BControl() override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }
    // Takes ownership of the message (may be null: the control then sends nothing).
    virtual void SetMessage(BMessage* message);
    BMessage* Message() const { return fMessage.get(); }
    uint32 Command() const { return fMessage ? fMessage->what : 0; }
    void SetTarget(const BMessenger& target);

    virtual void SetValue(int32 value);
    int32 Value() const;
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // Posts a copy of message (or of the control's own message) with "when" and "source"
    // fields to the target; false when there is nothing to send or nobody to receive it.
    virtual bool Invoke(const BMessage* message = nullptr);

    void AttachedToWindow() override;

protected:
    // Called under the lock when the enabled state changed, to update native widgets.
    virtual void EnabledChanged(bool enabled);
    void SetValueNoUpdate(int32 value);

private:
    std::string fLabel;
    std::unique_ptr<BMessage> fMessage;
    BMessenger fTarget;
    bool fHasTarget = false;
    int32 fValue = 0;
    bool fEnabled = true;
};
