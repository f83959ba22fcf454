#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The toolkit thread is the thread that constructed the application object and runs its
// event loop. These helpers let every other thread use the toolkit safely:
//  - widget work happens while holding ToolkitLock (FLTK's lock);
//  - native windows are created, shown, hidden and deleted only on the toolkit thread, through
//    RunOnToolkit, which waits with the lock fully released;
//  - the toolkit thread never waits for another thread.
namespace platform {

// Scoped hold of FLTK's lock. Recursive; the depth is counted per thread so that a wait can
// release it completely. Leaving the outermost scope on a thread other than the toolkit
// thread wakes the toolkit thread so that it redraws what changed.
class ToolkitLock {
public:
    ToolkitLock();
    ~ToolkitLock();
    ToolkitLock(const ToolkitLock&) = delete;
    ToolkitLock& operator=(const ToolkitLock&) = delete;
};

// Called by the application object on its own thread: that thread becomes the toolkit thread.
void BecomeToolkitThread();
// Called when the application object goes away.
void EndToolkitThread();
bool IsToolkitThread();
bool HasToolkitThread();

// Runs fn on the toolkit thread and waits for it; runs it at once when called on the toolkit
// thread or when there is no application (nothing else can be drawing then).
void RunOnToolkit(const std::function<void()>& fn);
// Queues fn for the toolkit thread without waiting.
void PostToToolkit(std::function<void()> fn);
// Runs queued requests; called by the toolkit thread from its event loop.
void DrainToolkitRequests();
// Wakes the toolkit thread (coalesced; never blocks).
void WakeToolkit();
// Clears the coalescing flag of WakeToolkit; the toolkit thread calls it before it serves.
void ToolkitAwake();
// True when a wake was asked for since the last ToolkitAwake(). The toolkit thread serves
// again while this holds after serving: a nested event loop inside the serving may have
// consumed that wake, and a request queued with no wake left would wait for ever.
bool ToolkitWakePending();

// Nested modal loops the toolkit thread runs now (RunModal); the application's own messages
// wait while there is one.
int ModalLoopDepth();
void EnterModalLoop();
void LeaveModalLoop();

// Releases FLTK's lock completely on this thread (for a wait) and returns the depth held;
// RetakeToolkitLock(depth) restores it.
int ReleaseToolkitLock();
void RetakeToolkitLock(int depth);

// Activity and idleness, for tests that wait until nothing is left to do.
// Every posted message and every toolkit request counts as activity.
void NoteActivity();
std::uint64_t ActivityCount();
// Wakes threads waiting in WaitUntil; called when a thread may have become idle.
void NotifyIdleChange();
// Waits until pred() holds, re-checking it whenever NotifyIdleChange is called.
// pred is evaluated with no platform lock held by the caller.
void WaitUntil(const std::function<bool()>& pred);
// Number of toolkit requests queued or running.
int PendingToolkitRequests();

// The label as FLTK widgets show it: its markup characters ('&', '@') doubled.
std::string EscapeLabel(const char* label);

// The one font of the platform and its default size.
int DefaultFont();
constexpr int kDefaultFontSize = 9;
// Loads the font into FLTK's table; call under the lock after the display is open.
void SetUpFonts();

} // namespace platform
