#pragma once

#include "ksef/net/KsefClient.h"
#include "ksef/net/KsefStan.h"
#include "ksef/net/KsefUstawienia.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What became of one invoice file in a send or a status check.
struct KsefWynik {
    std::string file;          // the invoice file as given
    std::string invoiceNumber; // its number, when it could be read
    std::string ksefNumber;    // set exactly when KSeF has given the invoice its number
    std::string message;       // Polish: the number, or why not (yet)
    KsefStanFaktury state = KsefStanFaktury::Niewyslana;
    // A damaged state file found on the way, kept aside under this name.
    std::string damagedCopy;
};

// What the sending is doing, for the window's progress line and the command's output.
struct KsefPostep {
    std::string text; // "Logowanie do KSeF…", "Wysyłanie 3 z 10…", "Czekanie na KSeF…"
    int done = 0;
    int total = 0;
};

// Sends invoices to KSeF and learns what became of them, keeping each invoice's state file
// (KsefStan) as it goes: nothing is sent twice, nothing learnt is lost, and a run killed at
// any moment is taken up by the next one. All invoices of one call go in one session.
// Runs on one thread (the KSeF thread of the program, or the command line's); it never
// touches a window.
class KsefWysylka {
public:
    // `dataDir`: the ".kalmeno" folder; `nip`: the seller's NIP of the configuration, the
    // login's context.
    KsefWysylka(std::string dataDir, KsefUstawienia settings, std::string nip);

    // The certificate key's password for this run (kept only in memory); the token is read
    // from its file when needed.
    void SetKeyPassword(Secret password) { fKeyPassword = std::move(password); }
    bool NeedsKeyPassword() const;
    void DropKeyPassword() { fKeyPassword.Wipe(); }

    std::function<void(const KsefPostep&)> onProgress;

    // Sends the invoice files (archive files of invoices) that KSeF does not hold yet, asks
    // about those already sent, and reports every one.
    std::vector<KsefWynik> Send(const std::vector<std::string>& files);
    // Asks KSeF about every invoice of the folder that is sent and not decided yet (or
    // accepted without its receipt), and reports every state file of the folder.
    std::vector<KsefWynik> Status();

    // The state of one invoice as kept (no network); Missing when it was never sent.
    FileState Read(const char* invoiceNumber, KsefStan& stan) const;
    std::string StatePath(const char* invoiceNumber) const;

    // Any thread: ends the work under way soon; what is learnt so far is kept.
    void Cancel();

    // Set when the last call failed because the key's password was wrong.
    bool passwordRejected = false;

private:
    struct Item;
    void Tell(const std::string& text, int done = 0, int total = 0);
    [[nodiscard]] Result<Done> EnsureLogin();
    void Ask(Item& item);
    void Apply(Item& item, const ksefanswers::InvoiceStatus& status);
    void FetchUpo(Item& item);
    bool Keep(Item& item);
    void Finish(Item& item);
    void SendAll(std::vector<Item>& items);

    std::string fDataDir;
    KsefUstawienia fSettings;
    std::string fNip;
    Secret fKeyPassword;
    std::unique_ptr<KsefClient> fClient;
};
