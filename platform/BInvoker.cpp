/*
 * Posts a message to a stored target. A message passed to Invoke() replaces the stored one for
 * that call only.
 */
#include "platform/BInvoker.h"

BInvoker::BInvoker(BMessage* message, const BMessenger& target)
    : fMessage(message), fTarget(target) {}

BInvoker::BInvoker(BMessage* message, const BLooper* target) : fMessage(message), fTarget(target) {}

BInvoker::~BInvoker() = default;

void BInvoker::SetMessage(BMessage* message) {
    fMessage.reset(message);
}

bool BInvoker::Invoke(const BMessage* message) {
    if (message == nullptr)
        message = fMessage.get();
    if (message == nullptr)
        return false;
    return fTarget.PostMessage(message);
}
