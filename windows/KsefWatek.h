#pragma once

#include "ksef/net/Secret.h"
#include "platform/BLooper.h"
#include "platform/BMessenger.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class KsefWysylka;

// The program's one KSeF thread: a looper that sends invoices and asks KSeF about them, one
// job after another, so that no window ever waits on the network. A job answers its window
// by message only (which fails harmlessly once the window has closed):
//   MSG_KSEF_PROGRESS  "text" — what is being done ("Logowanie do KSeF…");
//   MSG_KSEF_DONE      per invoice, in order, "file", "number" (the invoice's), "message",
//                      "ksef" (the KSeF number, empty without one) and "state" (int32 of
//                      KsefStanFaktury); "passwordRejected" (bool).
// It never shows an alert, never holds the data lock during a transfer (it takes it only to
// read the seller's NIP), and reads the KSeF settings afresh for every job. The key's
// password, once given, is kept in memory for the run (until it proves wrong).
class KsefWatek : public BLooper {
public:
    KsefWatek();
    ~KsefWatek() override;

    // Queues the sending of these invoice files; false when the thread has stopped.
    bool Send(const std::vector<std::string>& files, const BMessenger& replyTo);
    // True when the login needs the certificate key's password and none is known yet.
    bool NeedsKeyPassword();
    void SetKeyPassword(Secret password);

    bool IsLooperThread() const override { return fThreadId.load() == std::this_thread::get_id(); }
    void MessageReceived(BMessage* message) override;

private:
    void Run();

    std::mutex fMutex; // guards fPassword and fCurrent
    Secret fPassword;
    KsefWysylka* fCurrent = nullptr; // the job under way, to cancel at the end
    std::atomic<std::thread::id> fThreadId{};
    std::thread fThread;
};
