/*
 * Holds a looper's token instead of its address, so a closed looper leaves no dangling pointer;
 * LooperRegistry looks the token up at each post, and token 0 means no looper.
 */
#include "platform/BMessenger.h"

#include "platform/BLooper.h"
#include "platform/LooperRegistry.h"

BMessenger::BMessenger(const BLooper* looper) : fToken(looper ? looper->Token() : 0) {}

bool BMessenger::IsValid() const {
    return fToken != 0 && platform::LooperRegistry::IsAlive(fToken);
}

bool BMessenger::PostMessage(const BMessage* message) const {
    if (message == nullptr || fToken == 0)
        return false;
    return platform::LooperRegistry::Post(fToken, *message);
}

bool BMessenger::PostMessage(uint32 command) const {
    BMessage message(command);
    return PostMessage(&message);
}
