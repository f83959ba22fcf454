#include "platform/LooperRegistry.h"

#include "platform/BLooper.h"
#include "platform/BMessage.h"
#include "platform/BWindow.h"
#include "platform/Toolkit.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::LooperRegistry {

namespace {

std::mutex gMutex;
struct Entry {
    BLooper* looper;
    BWindow* window;
};
std::map<int32, Entry> gLoopers;
std::mutex gThreadMutex;
std::vector<std::thread> gThreads;
// Threads that have said their last word (past their last lock, only returning now).
std::vector<std::thread::id> gFinished;
int gRunningWindowThreads = 0;

} // namespace

void Add(BLooper* looper, BWindow* window) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLoopers[looper->Token()] = Entry{looper, window};
}

void Remove(BLooper* looper) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gLoopers.erase(looper->Token());
    }
    NotifyIdleChange();
}

bool Post(int32 token, const BMessage& message) {
    BLooper* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gLoopers.find(token);
        if (it == gLoopers.end())
            return false;
        target = it->second.looper;
        // Queued while the registry is locked: the looper cannot leave meanwhile.
        if (!target->Enqueue(std::make_unique<BMessage>(message)))
            return false;
    }
    NoteActivity();
    return true;
}

bool IsAlive(int32 token) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLoopers.count(token) != 0;
}

std::vector<BWindow*> Windows() {
    std::vector<BWindow*> windows;
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& [token, entry] : gLoopers)
        if (entry.window != nullptr)
            windows.push_back(entry.window);
    return windows;
}

std::vector<int32> WindowTokens() {
    std::vector<int32> tokens;
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& [token, entry] : gLoopers)
        if (entry.window != nullptr)
            tokens.push_back(token);
    return tokens;
}

std::vector<BWindow*> WindowsNeverShown() {
    std::vector<BWindow*> windows;
    std::lock_guard<std::mutex> lock(gMutex);
    // A registered window is not freed while the registry is locked: it leaves it first.
    for (auto& [token, entry] : gLoopers)
        if (entry.window != nullptr && !entry.window->HasThread())
            windows.push_back(entry.window);
    return windows;
}

bool AllIdle() {
    {
        std::lock_guard<std::mutex> lock(gThreadMutex);
        // A closing window is no longer registered, but its thread still has work.
        int registeredRunning = 0;
        std::lock_guard<std::mutex> lock2(gMutex);
        for (auto& [token, entry] : gLoopers) {
            if (entry.looper->IsBusy())
                return false;
            if (entry.window != nullptr && entry.window->HasThread())
                ++registeredRunning;
        }
        if (registeredRunning != gRunningWindowThreads)
            return false;
    }
    return PendingToolkitRequests() == 0;
}

void AddThread(std::thread thread) {
    std::lock_guard<std::mutex> lock(gThreadMutex);
    gThreads.push_back(std::move(thread));
}

void JoinFinishedThreads() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(gThreadMutex);
        threads.swap(gThreads);
    }
    std::vector<std::thread::id> joined;
    for (std::thread& t : threads)
        if (t.joinable()) {
            joined.push_back(t.get_id());
            t.join();
        }
    // A joined thread has said its last word before it ended; its id may come again.
    std::lock_guard<std::mutex> lock(gThreadMutex);
    for (std::thread::id id : joined)
        gFinished.erase(std::remove(gFinished.begin(), gFinished.end(), id), gFinished.end());
}

void WindowThreadStarted() {
    std::lock_guard<std::mutex> lock(gThreadMutex);
    ++gRunningWindowThreads;
}

void WindowThreadFinished() {
    {
        std::lock_guard<std::mutex> lock(gThreadMutex);
        --gRunningWindowThreads;
    }
    NotifyIdleChange();
    WakeToolkit();
    // A thread that has ended keeps its stack until it is joined: each closing window joins
    // those that ended before it, so at most one is left over, whatever the number of
    // windows opened and closed. They only have a return left, so this never waits on
    // work; the toolkit thread never joins.
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> lock(gThreadMutex);
        auto isEnded = [](const std::thread& t) {
            return std::find(gFinished.begin(), gFinished.end(), t.get_id()) != gFinished.end();
        };
        for (std::thread& t : gThreads)
            if (isEnded(t)) {
                gFinished.erase(std::find(gFinished.begin(), gFinished.end(), t.get_id()));
                ended.push_back(std::move(t));
            }
        gThreads.erase(std::remove_if(gThreads.begin(), gThreads.end(),
                                      [](const std::thread& t) { return !t.joinable(); }),
                       gThreads.end());
        gFinished.push_back(std::this_thread::get_id());
    }
    for (std::thread& t : ended)
        t.join();
}

int RunningWindowThreads() {
    std::lock_guard<std::mutex> lock(gThreadMutex);
    return gRunningWindowThreads;
}

} // namespace platform::LooperRegistry
