/*
 * Implements a message queue that other threads may fill and the looper's own thread empties,
 * along with the state that tells whether work remains. A post goes by token through the registry
 * to Enqueue; the handling side takes a message with NextMessage or TakeMessage and passes it to
 * Handle, which dispatches and frees it. One mutex guards the queue and its state, and it is
 * released before messages are dispatched or idle changes announced.
 */
#include "platform/BLooper.h"

#include "platform/LooperRegistry.h"
#include "platform/Toolkit.h"

#include <atomic>

namespace {

// Counting starts at 1, which leaves 0 free to mean no looper. Being atomic, it lets loopers be
// created on several threads at once.
std::atomic<int32> gNextToken{1};

} // namespace

BLooper::BLooper() : fToken(gNextToken++) {}

BLooper::~BLooper() {
    platform::LooperRegistry::Remove(this);
}

bool BLooper::PostMessage(const BMessage* message) {
    if (message == nullptr)
        return false;
    return platform::LooperRegistry::Post(fToken, *message);
}

bool BLooper::PostMessage(uint32 command) {
    BMessage message(command);
    return PostMessage(&message);
}

void BLooper::DispatchMessage(BMessage* message) {
    if (message->what == B_QUIT_REQUESTED) {
        QuitRequested();
        return;
    }
    MessageReceived(message);
}

void BLooper::MessageReceived(BMessage*) {}

bool BLooper::QuitRequested() {
    return true;
}

bool BLooper::Enqueue(std::unique_ptr<BMessage> message) {
    {
        std::lock_guard<std::mutex> lock(fQueueMutex);
        // On refusal the message is freed with the parameter that owns it.
        if (!fAccepting)
            return false;
        fQueue.push_back(std::move(message));
    }
    fQueueChanged.notify_one();
    if (fWakesToolkit)
        platform::WakeToolkit();
    return true;
}

bool BLooper::IsBusy() const {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    if (!fRunning)
        return false;
    // Closing is tested before modal waits, so a closing looper counts as busy even while it waits
    // for a modal window.
    if (fClosing)
        return true;
    return fModalWaits == 0 && (fHandling || !fQueue.empty());
}

void BLooper::EnterModalWait() {
    {
        std::lock_guard<std::mutex> lock(fQueueMutex);
        ++fModalWaits;
    }
    platform::NotifyIdleChange();
}

void BLooper::LeaveModalWait() {
    {
        std::lock_guard<std::mutex> lock(fQueueMutex);
        --fModalWaits;
    }
    platform::NotifyIdleChange();
}

bool BLooper::InModalWait() const {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    return fModalWaits > 0;
}

void BLooper::MarkClosing() {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    fClosing = true;
}

std::unique_ptr<BMessage> BLooper::NextMessage() {
    std::unique_lock<std::mutex> lock(fQueueMutex);
    // The predicate is checked under the lock, so a message queued before the wait is not missed.
    // Messages still queued are returned before the null that ends the loop.
    fQueueChanged.wait(lock, [this] { return !fQueue.empty() || !fAccepting; });
    if (fQueue.empty())
        return nullptr;
    std::unique_ptr<BMessage> message = std::move(fQueue.front());
    fQueue.pop_front();
    // Set under the same lock as the removal; otherwise IsBusy could see an empty queue and report
    // idle before handling starts.
    fHandling = true;
    return message;
}

std::unique_ptr<BMessage> BLooper::TakeMessage() {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    if (fQueue.empty())
        return nullptr;
    std::unique_ptr<BMessage> message = std::move(fQueue.front());
    fQueue.pop_front();
    fHandling = true;
    return message;
}

void BLooper::Handle(std::unique_ptr<BMessage> message) {
    // The outer message is restored afterwards, so Handle may be entered again from within a
    // dispatch.
    BMessage* previous = fCurrentMessage;
    fCurrentMessage = message.get();
    DispatchMessage(message.get());
    fCurrentMessage = previous;
    message.reset();
    {
        std::lock_guard<std::mutex> lock(fQueueMutex);
        fHandling = false;
    }
    platform::NotifyIdleChange();
}

void BLooper::SetRunning(bool running) {
    {
        std::lock_guard<std::mutex> lock(fQueueMutex);
        fRunning = running;
    }
    platform::NotifyIdleChange();
}

std::deque<std::unique_ptr<BMessage>> BLooper::StopAccepting() {
    std::deque<std::unique_ptr<BMessage>> dropped;
    {
        std::lock_guard<std::mutex> lock(fQueueMutex);
        fAccepting = false;
        // The queue is moved out so that the caller decides when the dropped messages are freed,
        // outside the lock.
        dropped.swap(fQueue);
    }
    // Wakes a thread blocked in NextMessage, which then finds the queue empty and returns null.
    fQueueChanged.notify_all();
    platform::NotifyIdleChange();
    return dropped;
}
