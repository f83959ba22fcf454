#pragma once

#include "platform/BMessage.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// A message queue with one thread that handles the messages one at a time. Messages are
// copied when posted; the looper owns and frees its copies after handling them.
// Posting goes through the registry of live loopers (LooperRegistry), so posting to a looper
// that is closing returns false and does nothing.
class BLooper {
public:
    BLooper();
    virtual ~BLooper();
    BLooper(const BLooper&) = delete;
    BLooper& operator=(const BLooper&) = delete;

    bool PostMessage(const BMessage* message);
    bool PostMessage(uint32 command);

    virtual void DispatchMessage(BMessage* message);
    virtual void MessageReceived(BMessage* message);
    virtual bool QuitRequested();

    // The message being handled, on the looper's own thread; null otherwise.
    BMessage* CurrentMessage() const { return fCurrentMessage; }
    // True on the thread that handles this looper's messages.
    virtual bool IsLooperThread() const = 0;

    // Registry handle of this looper (never 0).
    int32 Token() const { return fToken; }

    // Used by the registry, under its lock: queue a message the looper takes ownership of.
    // Returns false when the looper no longer accepts messages.
    bool Enqueue(std::unique_ptr<BMessage> message);
    // True while messages wait or one is being handled (and the looper is running), and
    // from the moment the looper was marked closing until it stops running. A looper whose
    // thread waits for a modal window (RunModal) counts as idle: its messages wait for the
    // user's answer, not for work in hand.
    bool IsBusy() const;
    // The looper's thread waits for a modal window; counted, so waits may nest.
    void EnterModalWait();
    void LeaveModalWait();
    bool InModalWait() const;

protected:
    // Waits for the next message; null once the looper stops accepting and its queue is empty.
    std::unique_ptr<BMessage> NextMessage();
    // Takes the next message without waiting; null when there is none.
    std::unique_ptr<BMessage> TakeMessage();
    // Handles one message with CurrentMessage set and the busy state kept.
    void Handle(std::unique_ptr<BMessage> message);
    // Marks the looper as running (its messages count for idleness from now on).
    void SetRunning(bool running);
    // The looper closes once the message in hand is done: from now on it is not idle.
    void MarkClosing();
    // Stops accepting messages; returns the ones still queued.
    std::deque<std::unique_ptr<BMessage>> StopAccepting();
    // The application's queue is served by the toolkit thread, which must be woken.
    void SetWakesToolkit() { fWakesToolkit = true; }

private:
    const int32 fToken;
    mutable std::mutex fQueueMutex;
    std::condition_variable fQueueChanged;
    std::deque<std::unique_ptr<BMessage>> fQueue;
    bool fAccepting = true;
    bool fRunning = false;
    bool fHandling = false;
    bool fClosing = false;
    int fModalWaits = 0;
    bool fWakesToolkit = false;
    BMessage* fCurrentMessage = nullptr;
};
