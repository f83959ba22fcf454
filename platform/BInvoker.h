#pragma once

#include "platform/BMessage.h"
#include "platform/BMessenger.h"

#include <memory>

// A message and where it goes: Invoke() posts a copy of it to the target.
class BInvoker {
public:
    BInvoker() = default;
    // Takes ownership of the message (may be null: the invoker then sends nothing).
    BInvoker(BMessage* message, const BMessenger& target);
    BInvoker(BMessage* message, const BLooper* target);
    virtual ~BInvoker();
    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    void SetMessage(BMessage* message);
    BMessage* Message() const { return fMessage.get(); }
    uint32 Command() const { return fMessage ? fMessage->what : 0; }
    void SetTarget(const BMessenger& target) { fTarget = target; }
    void SetTarget(const BLooper* target) { fTarget = BMessenger(target); }
    const BMessenger& Messenger() const { return fTarget; }

    // Posts a copy of message (or of the invoker's own) to the target; false when there is
    // nothing to send or the target has gone.
    virtual bool Invoke(const BMessage* message = nullptr);

private:
    std::unique_ptr<BMessage> fMessage;
    BMessenger fTarget;
};
