/*
 * Runs the toolkit's event loop on the thread that constructed the application and handles the
 * application's own messages in the same loop. Run() alternates between waiting for events and
 * ServeToolkitThread(), which drains requests and messages. A quit request goes through
 * DispatchMessage() to StartQuit(), which asks the windows that have a thread; their replies come
 * back as messages that DispatchMessage() counts down. The loop ends once the quit is accepted and
 * no window thread is running.
 */
#include "platform/BApplication.h"

#include "platform/BMessenger.h"

#include "platform/BWindow.h"
#include "platform/LooperRegistry.h"
#include "platform/PlatformMessages.h"
#include "platform/Toolkit.h"

#include <FL/Fl.H>
#include <FL/x.H>

BApplication* be_app = nullptr;

namespace {

void ToolkitCheck(void* data) {
    static_cast<BApplication*>(data)->ServeToolkitThread();
}

} // namespace

BApplication::BApplication(const char* signature, bool openDisplay)
    : fSignature(signature ? signature : "") {
    be_app = this;
    platform::BecomeToolkitThread();
    SetWakesToolkit();
    {
        platform::ToolkitLock lock;
        platform::SetUpFonts();
        Fl::background(216, 216, 216);
        Fl::background2(255, 255, 255);
        Fl::foreground(0, 0, 0);
        Fl::visible_focus(1);
    }
    if (openDisplay)
        OpenDisplay();
    platform::LooperRegistry::Add(this, nullptr);
}

void BApplication::OpenDisplay() {
    platform::ToolkitLock lock;
    if (fl_display)
        return;
    fl_open_display();
}

BApplication::~BApplication() {
    platform::LooperRegistry::Remove(this);
    platform::EndToolkitThread();
    platform::LooperRegistry::JoinFinishedThreads();
    // Another application object may have taken over be_app since, so the pointer is cleared only
    // if it still names this one.
    if (be_app == this)
        be_app = nullptr;
}

bool BApplication::IsLooperThread() const {
    return platform::IsToolkitThread();
}

void BApplication::Run() {
    OpenDisplay();
    platform::ToolkitLock lock;
    fRunning = true;
    // An earlier Run() ends with the accepted state still set; without this reset a second Run()
    // could leave its loop at once.
    fQuitAccepted = false;
    fQuitInProgress = false;
    SetRunning(true);
    // FLTK runs checks from nested event loops too, so requests are still served while a modal
    // window waits.
    Fl::add_check(ToolkitCheck, this);
    ServeToolkitThread();
    ReadyToRun();
    while (!(fQuitAccepted && platform::LooperRegistry::RunningWindowThreads() == 0)) {
        // The timeout is practically endless, so work queued by another thread is noticed only
        // through a wake or some other event.
        Fl::wait(1e20);
        ServeToolkitThread();
    }
    Fl::remove_check(ToolkitCheck, this);
    SetRunning(false);
    fRunning = false;
    platform::LooperRegistry::JoinFinishedThreads();
    // Leave the display clean for a later Run (tests run several in one process).
    Fl::flush();
    fQuitting = false;
}

void BApplication::ReadyToRun() {}

void BApplication::ServeToolkitThread() {
    // A wake that arrives while serving may be consumed by a nested event loop (a modal
    // window, Fl::check in a request) before this pass ends; serving again until none
    // arrived leaves no queued work without a wake.
    do {
        platform::ToolkitAwake();
        platform::DrainToolkitRequests();
        if (platform::ModalLoopDepth() == 0) {
            while (std::unique_ptr<BMessage> message = TakeMessage())
                Handle(std::move(message));
        }
        BWindow::UpdateActiveWindow();
        BWindow::RaiseFloatingWindowsIfCovered();
    } while (platform::ToolkitWakePending());
}

bool BApplication::QuitRequested() {
    return true;
}

void BApplication::DispatchMessage(BMessage* message) {
    switch (message->what) {
    case B_QUIT_REQUESTED:
        // A quit request while one is in progress is dropped.
        if (!fQuitting && !fQuitAccepted && QuitRequested())
            StartQuit();
        return;
    case platform::kMsgAppQuitReply: {
        if (!fQuitting)
            return;
        bool agreed = false;
        message->FindBool("agreed", &agreed);
        // One refusal decides the outcome, but the verdict waits for the last reply: if three
        // windows answer yes, no, yes, the count falls from 3 to 0 and fAllAgreed ends false.
        fAllAgreed = fAllAgreed && agreed;
        if (--fPendingReplies > 0)
            return;
        fQuitting = false;
        // A window that refused keeps the application running.
        fQuitAccepted = fAllAgreed;
        // After a refusal all the quit flags are down again, so a later quit request asks the
        // windows afresh.
        fQuitInProgress = fAllAgreed;
        return;
    }
    default:
        MessageReceived(message);
        return;
    }
}

void BApplication::StartQuit() {
    fQuitInProgress = true;
    fAllAgreed = true;
    fPendingReplies = 0;
    for (BWindow* window : platform::LooperRegistry::Windows()) {
        if (!window->HasThread())
            continue;
        // Only successful posts are counted: a window that never got the question sends no reply,
        // and the count would never reach zero.
        if (BMessenger(window).PostMessage(platform::kMsgAppQuitAsk))
            ++fPendingReplies;
    }
    if (fPendingReplies == 0) {
        fQuitAccepted = true;
        return;
    }
    // Replies are handled as messages on this same thread, so none can be processed before this is
    // set.
    fQuitting = true;
}

int32 BApplication::CountWindows() const {
    return int32(platform::LooperRegistry::Windows().size());
}

BWindow* BApplication::WindowAt(int32 index) const {
    // One snapshot serves both the range check and the access, so a window that comes or goes in
    // between cannot shift the index.
    std::vector<BWindow*> windows = platform::LooperRegistry::Windows();
    if (index < 0 || size_t(index) >= windows.size())
        return nullptr;
    return windows[size_t(index)];
}
