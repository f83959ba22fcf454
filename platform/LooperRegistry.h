#pragma once

#include "platform/InterfaceDefs.h"

#include <memory>
#include <thread>
#include <vector>

class BLooper;
class BMessage;
class BWindow;

// The registry of live loopers: every post goes through it, so a handle (token) of a looper
// that has gone away simply fails. Windows register when constructed and leave when they
// start closing.
namespace platform::LooperRegistry {

// window is the same object when the looper is a window, else null. Called by the most
// derived platform constructor, so no other thread sees a half-built looper.
void Add(BLooper* looper, BWindow* window);
void Remove(BLooper* looper);
// Queues a copy of message for the looper with this token; false when it is gone.
bool Post(int32 token, const BMessage& message);
bool IsAlive(int32 token);
// Windows that have not started closing, in creation order.
std::vector<BWindow*> Windows();
// Their tokens: safe to hold while the windows close on their own threads.
std::vector<int32> WindowTokens();
// Windows never shown: they have no thread that could close and free them meanwhile.
std::vector<BWindow*> WindowsNeverShown();
// True when no looper has work queued or in hand and no window is closing.
bool AllIdle();

// Window threads: kept so that the application can join them once they are done.
void AddThread(std::thread thread);
void JoinFinishedThreads();
// Counts of windows whose thread runs (shown at least once and not finished).
void WindowThreadStarted();
void WindowThreadFinished();
int RunningWindowThreads();

} // namespace platform::LooperRegistry
