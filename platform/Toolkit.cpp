/*
 * Lets several threads share FLTK: a per-thread depth counter makes its lock nestable and fully
 * releasable, and a mutex-guarded queue carries closures to the thread registered as the toolkit
 * thread. A posted request is queued, counted and followed by a wake; draining runs it and then
 * announces an idle change, so that WaitUntil tests its predicate again. With no toolkit thread
 * registered, the posting thread drains the queue itself.
 */
#include "platform/Toolkit.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

thread_local int tLockDepth = 0;

std::mutex gToolkitMutex;
std::thread::id gToolkitThread;
std::atomic<bool> gHasToolkit{false};

std::mutex gRequestMutex;
std::deque<std::function<void()>> gRequests;
std::atomic<int> gPendingRequests{0};
std::atomic<bool> gWakePending{false};

std::atomic<std::uint64_t> gActivity{0};
std::mutex gIdleMutex;
std::condition_variable gIdleChanged;
std::uint64_t gIdleGeneration = 0;

} // namespace

ToolkitLock::ToolkitLock() {
    if (tLockDepth++ == 0)
        Fl::lock();
}

ToolkitLock::~ToolkitLock() {
    if (--tLockDepth == 0) {
        Fl::unlock();
        if (!IsToolkitThread())
            WakeToolkit();
    }
}

void BecomeToolkitThread() {
    {
        std::lock_guard<std::mutex> lock(gToolkitMutex);
        gToolkitThread = std::this_thread::get_id();
    }
    // Set after the id is stored, so a thread that sees the flag also finds the id.
    gHasToolkit = true;
}

void EndToolkitThread() {
    // Cleared before the drain: a poster queues first and reads this flag second, so its request
    // is run either by the drain below or by the poster.
    gHasToolkit = false;
    // Whoever still waits for the toolkit thread is served here, on its last breath.
    DrainToolkitRequests();
}

bool IsToolkitThread() {
    if (!gHasToolkit)
        return false;
    std::lock_guard<std::mutex> lock(gToolkitMutex);
    return gToolkitThread == std::this_thread::get_id();
}

bool HasToolkitThread() {
    return gHasToolkit;
}

void RunOnToolkit(const std::function<void()>& fn) {
    if (!HasToolkitThread() || IsToolkitThread()) {
        ToolkitLock lock;
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    PostToToolkit([&] {
        fn();
        // Notifying under doneMutex keeps the waiter from returning, and so destroying these stack
        // variables, before notify_all has finished.
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneChanged.notify_all();
    });
    // Wait with FLTK's lock released entirely, or the toolkit thread could never run fn.
    const int depth = ReleaseToolkitLock();
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        doneChanged.wait(lock, [&] { return done; });
    }
    RetakeToolkitLock(depth);
}

int ReleaseToolkitLock() {
    // Nested scopes took FLTK's lock only once, so at depth 3 a single unlock frees it;
    // RetakeToolkitLock(3) locks once and puts the 3 back.
    const int depth = tLockDepth;
    if (depth > 0) {
        tLockDepth = 0;
        Fl::unlock();
    }
    return depth;
}

void RetakeToolkitLock(int depth) {
    if (depth > 0) {
        Fl::lock();
        tLockDepth = depth;
    }
}

void PostToToolkit(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(gRequestMutex);
        gRequests.push_back(std::move(fn));
        // Counted under the queue's mutex, so no drain can pop the request and decrement before it
        // was added.
        ++gPendingRequests;
    }
    NoteActivity();
    if (!HasToolkitThread()) {
        // No toolkit thread: nobody else can be drawing, run the request here.
        ToolkitLock lock;
        DrainToolkitRequests();
        return;
    }
    WakeToolkit();
}

void DrainToolkitRequests() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(gRequestMutex);
            if (gRequests.empty())
                break;
            fn = std::move(gRequests.front());
            gRequests.pop_front();
        }
        // Run with gRequestMutex free, so fn may itself post requests; this loop picks them up
        // too.
        fn();
        --gPendingRequests;
        NotifyIdleChange();
    }
}

void WakeToolkit() {
    // Only the caller that turns the flag from false to true calls Fl::awake.
    if (!gWakePending.exchange(true))
        Fl::awake();
}

void ToolkitAwake() {
    gWakePending = false;
}

bool ToolkitWakePending() {
    return gWakePending.load();
}

namespace {
int gModalLoops = 0; // toolkit thread only
} // namespace

int ModalLoopDepth() {
    return gModalLoops;
}

void EnterModalLoop() {
    ++gModalLoops;
}

void LeaveModalLoop() {
    --gModalLoops;
}

void NoteActivity() {
    ++gActivity;
}

std::uint64_t ActivityCount() {
    return gActivity.load();
}

void NotifyIdleChange() {
    std::lock_guard<std::mutex> lock(gIdleMutex);
    ++gIdleGeneration;
    gIdleChanged.notify_all();
}

void WaitUntil(const std::function<bool()>& pred) {
    for (;;) {
        std::uint64_t generation;
        {
            // The generation is read before pred runs: a change announced between the test and the
            // wait makes the numbers differ, so the wait ends at once instead of missing it.
            std::lock_guard<std::mutex> lock(gIdleMutex);
            generation = gIdleGeneration;
        }
        if (pred())
            return;
        std::unique_lock<std::mutex> lock(gIdleMutex);
        gIdleChanged.wait(lock, [&] { return gIdleGeneration != generation; });
    }
}

int PendingToolkitRequests() {
    return gPendingRequests.load();
}

std::string EscapeLabel(const char* label) {
    std::string out;
    // "A&B@C" becomes "A&&B@@C"; a null label gives an empty string.
    for (const char* p = label; p != nullptr && *p != '\0'; ++p) {
        if (*p == '&' || *p == '@')
            out += *p;
        out += *p;
    }
    return out;
}

int DefaultFont() {
    return FL_HELVETICA;
}

void SetUpFonts() {
    // Every widget and every drawing of the platform uses DejaVu Sans.
    Fl::set_font(FL_HELVETICA, " DejaVu Sans");
    // The first character of an FLTK font name is its style: B for bold, a space for plain.
    Fl::set_font(FL_HELVETICA_BOLD, "BDejaVu Sans");
    FL_NORMAL_SIZE = kDefaultFontSize;
}

} // namespace platform
