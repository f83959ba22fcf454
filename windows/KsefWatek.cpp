/*
 * Sends invoices to KSeF on a thread of its own, so the windows stay usable during a transfer.
 * Send packs the file names and a reply address into a message; the thread takes it from the
 * queue, and MessageReceived runs the transfer and posts progress and results back. The mutex
 * guards the key password and the pointer to the running transfer, which other threads touch as
 * well.
 */
#include "windows/KsefWatek.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "data/Nip.h"
#include "ksef/net/KsefWysylka.h"
#include "platform/BMessage.h"
#include "platform/LooperRegistry.h"

namespace {

constexpr const char* kDataDir = ".kalmeno";
constexpr uint32 kMsgJob = 0x6b53656e; // "kSen": between a window and this thread only

// Read from disk for each use, so settings saved in the dialog apply from the next job without
// restarting the thread.
KsefUstawienia CurrentSettings() {
    KsefUstawienia settings;
    settings.Load(KsefUstawienia::PathIn(kDataDir)); // a missing file gives the defaults
    return settings;
}

} // namespace

KsefWatek::KsefWatek() {
    // Registration and the running state come before the thread starts, so that Run finds the
    // looper fully set up.
    platform::LooperRegistry::Add(this, nullptr);
    SetRunning(true);
    fThread = std::thread([this] { Run(); });
}

// A transfer under way ends at once; what it learnt so far is kept in the state files.
KsefWatek::~KsefWatek() {
    {
        // MessageReceived clears `fCurrent` under this same mutex before its sender goes out of
        // scope, so the pointer can't dangle while Cancel is called.
        std::lock_guard<std::mutex> guard(fMutex);
        if (fCurrent)
            fCurrent->Cancel();
    }
    // Jobs not begun are dropped with their messengers.
    for (std::unique_ptr<BMessage>& job : StopAccepting()) {
        void* messenger = nullptr;
        if (job->FindPointer("replyTo", &messenger))
            delete static_cast<BMessenger*>(messenger);
    }
    // Waits for Run to leave its loop; the object must stay registered and whole until then.
    fThread.join();
    SetRunning(false);
    platform::LooperRegistry::Remove(this);
}

void KsefWatek::Run() {
    fThreadId = std::this_thread::get_id();
    while (std::unique_ptr<BMessage> message = NextMessage())
        Handle(std::move(message));
}

bool KsefWatek::Send(const std::vector<std::string>& files, const BMessenger& replyTo) {
    BMessage job(kMsgJob);
    for (const std::string& file : files)
        job.AddString("file", file.c_str());
    // The message carries a bare pointer, so the copy of the messenger needs exactly one owner.
    // MessageReceived takes it over for a job that is run, the destructor deletes it for a job
    // still queued, and the lines below do so when posting fails.
    job.AddPointer("replyTo", new BMessenger(replyTo));
    if (PostMessage(&job))
        return true;
    void* messenger = nullptr;
    job.FindPointer("replyTo", &messenger);
    delete static_cast<BMessenger*>(messenger);
    return false;
}

bool KsefWatek::NeedsKeyPassword() {
    // The probe is there to answer one question and sends nothing, so it gets no NIP.
    KsefWysylka probe(kDataDir, CurrentSettings(), "");
    std::lock_guard<std::mutex> guard(fMutex);
    return fPassword.Empty() && probe.NeedsKeyPassword();
}

void KsefWatek::SetKeyPassword(Secret password) {
    std::lock_guard<std::mutex> guard(fMutex);
    fPassword = std::move(password);
}

void KsefWatek::MessageReceived(BMessage* message) {
    void* pointer = nullptr;
    if (message->what != kMsgJob || !message->FindPointer("replyTo", &pointer))
        return;
    // Owned from here on, so the messenger is freed on every way out of this method.
    std::unique_ptr<BMessenger> replyTo(static_cast<BMessenger*>(pointer));
    std::vector<std::string> files;
    std::string file;
    for (int32 i = 0; message->FindString("file", i, &file); ++i)
        files.push_back(file);

    std::string nip;
    {
        // The seller's NIP of the configuration is the login's context.
        KalmenoApp* app = Kalmeno();
        std::lock_guard<std::recursive_mutex> guard(app->dataLock);
        if (!nip::TenDigits(app->config.sNID.data, nip))
            nip.clear();
    }
    KsefWysylka sender(kDataDir, CurrentSettings(), nip);
    {
        std::lock_guard<std::mutex> guard(fMutex);
        // The sender gets a copy of the password, and `fPassword` stays for later jobs until it is
        // rejected.
        if (!fPassword.Empty())
            sender.SetKeyPassword(Secret(fPassword.Reveal()));
        fCurrent = &sender;
    }
    // Captures `replyTo` by reference, which holds because `sender` is declared later and so
    // destroyed first.
    sender.onProgress = [&replyTo](const KsefPostep& step) {
        BMessage progress(MSG_KSEF_PROGRESS);
        progress.AddString("text", step.text.c_str());
        progress.AddInt32("done", step.done);
        progress.AddInt32("total", step.total);
        replyTo->PostMessage(&progress);
    };
    std::vector<KsefWynik> results;
    // Without a NIP nothing is sent, yet each file still gets a result with the reason, so the
    // window receives its usual answer.
    if (nip.empty()) {
        KsefWynik none;
        none.message = "W Konfiguracji nie ma NIP sprzedawcy: nim program loguje się do KSeF.";
        for (const std::string& f : files) {
            none.file = f;
            results.push_back(none);
        }
    } else {
        results = sender.Send(files);
    }
    {
        std::lock_guard<std::mutex> guard(fMutex);
        fCurrent = nullptr;
        // Wiping a rejected password lets NeedsKeyPassword report true again, so the user can be
        // asked anew.
        if (sender.passwordRejected)
            fPassword.Wipe();
    }
    BMessage done(MSG_KSEF_DONE);
    // The fields are parallel lists: entry i of each describes the same file. Empty texts are
    // added too, since leaving one out would shift the entries after it.
    for (const KsefWynik& result : results) {
        done.AddString("file", result.file.c_str());
        done.AddString("number", result.invoiceNumber.c_str());
        done.AddString("message", result.message.c_str());
        done.AddString("ksef", result.ksefNumber.c_str());
        done.AddInt32("state", int32(result.state));
        done.AddString("damaged", result.damagedCopy.c_str());
    }
    done.AddBool("passwordRejected", sender.passwordRejected);
    replyTo->PostMessage(&done);
}
