#pragma once

#include "platform/BMessage.h"

class BLooper;

// A handle to a looper that may go away: posting through it once the looper has closed
// returns false and does nothing. Cheap to copy; usable from any thread.
class BMessenger {
public:
    BMessenger() = default;
    explicit BMessenger(const BLooper* looper);

    bool IsValid() const;
    bool PostMessage(const BMessage* message) const;
    bool PostMessage(uint32 command) const;
    bool operator==(const BMessenger&) const = default;

private:
    int32 fToken = 0;
};
