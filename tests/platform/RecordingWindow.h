/*
 * Test windows write what happens to them into a log that the test shares through a shared_ptr, so
 * results stay readable after the window is gone. Hooks may run on another thread than the test,
 * so both sides take the log's mutex.
 */
#pragma once

#include "platform/BMessage.h"
#include "platform/BWindow.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a test window saw, kept apart from the window because the window frees itself.
struct WindowLog {
    // The message is copied whole, so its fields can be examined after the handler has returned.
    struct Entry {
        uint32 what;
        std::thread::id thread;
        BMessage message;
    };

    // Guards all the fields below. Code reading a field directly must lock it, but must release it
    // before calling an accessor, as it is not recursive.
    mutable std::mutex mutex;
    std::vector<Entry> messages;
    std::vector<bool> activations;
    // Filled by QuitRequested and WindowActivated; MessageReceived keeps its thread in the Entry
    // instead.
    std::vector<std::thread::id> hookThreads;
    std::vector<std::thread::id> freedViews;
    int quitRequests = 0;
    bool destroyed = false;
    std::thread::id destroyThread;

    int Count(uint32 what) const {
        std::lock_guard<std::mutex> lock(mutex);
        return int(std::count_if(messages.begin(), messages.end(),
                                 [what](const Entry& e) { return e.what == what; }));
    }
    std::vector<uint32> Whats() const {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<uint32> out;
        for (const Entry& e : messages)
            out.push_back(e.what);
        return out;
    }
    std::vector<bool> Activations() const {
        std::lock_guard<std::mutex> lock(mutex);
        return activations;
    }
    // Drops the messages only; activations, quit requests and the destroyed state remain.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        messages.clear();
    }
    bool Destroyed() const {
        std::lock_guard<std::mutex> lock(mutex);
        return destroyed;
    }
};

// A window that records every message and hook call in its log.
class RecordingWindow : public BWindow {
public:
    RecordingWindow(BRect frame, const char* title, std::shared_ptr<WindowLog> log,
                    uint32 flags = 0, window_type type = B_TITLED_WINDOW)
        : BWindow(frame, title, type, flags), fLog(std::move(log)) {}
    ~RecordingWindow() override {
        // The lock is released at the end of this body, before the fLog member lets go of the log
        // and its mutex.
        std::lock_guard<std::mutex> lock(fLog->mutex);
        fLog->destroyed = true;
        fLog->destroyThread = std::this_thread::get_id();
    }

    void MessageReceived(BMessage* message) override {
        std::lock_guard<std::mutex> lock(fLog->mutex);
        fLog->messages.push_back({message->what, std::this_thread::get_id(), *message});
    }
    bool QuitRequested() override {
        std::lock_guard<std::mutex> lock(fLog->mutex);
        ++fLog->quitRequests;
        fLog->hookThreads.push_back(std::this_thread::get_id());
        return allowQuit;
    }
    void WindowActivated(bool active) override {
        std::lock_guard<std::mutex> lock(fLog->mutex);
        fLog->activations.push_back(active);
        fLog->hookThreads.push_back(std::this_thread::get_id());
    }

    // When false, QuitRequested refuses to close the window but still counts the request.
    bool allowQuit = true;

private:
    std::shared_ptr<WindowLog> fLog;
};
