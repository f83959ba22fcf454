#pragma once

#include "core/Failure.h"
#include "ksef/net/HttpClient.h"
#include "ksef/net/KsefAnswers.h"
#include "ksef/net/RetryDelay.h"
#include "ksef/net/Secret.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Where and how the client talks to KSeF.
struct KsefConnection {
    std::string baseUrl; // the API's base, e.g. "https://api-test.ksef.mf.gov.pl/v2"
    HttpSettings http;
    RetryPolicy retry;
    // Asking for the state of a login or of an invoice: first after pollFirst, then twice as
    // long each time up to pollLongest, for pollTotal at most.
    std::chrono::milliseconds pollFirst{200};
    std::chrono::milliseconds pollLongest{2000};
    std::chrono::milliseconds pollTotal{120000};
};

// Who logs in: the context (the seller's NIP) and either the KSeF token or the KSeF
// certificate with its private key (PEM files as KSeF issues them) and the key's password.
struct KsefLogin {
    std::string nip;
    bool withCertificate = false;
    const Secret* token = nullptr;
    std::string certificateFile;
    std::string keyFile;
    const Secret* keyPassword = nullptr; // may be null or empty for a key without one
};

// One conversation with KSeF, on one thread: login, one online session at a time, invoices
// sent and asked about, receipts fetched. Every call that fails for a passing reason is
// tried again as RetryDelay says; a 401 refreshes the access token once; KSeF's 21470 (key
// withdrawn) fetches the public keys again and repeats the call with the new key.
class KsefClient {
public:
    explicit KsefClient(KsefConnection connection);

    [[nodiscard]] Result<Done> Login(const KsefLogin& login);
    // Opens an online session for FA(3) with a fresh AES-256 key and IV; its reference.
    [[nodiscard]] Result<std::string> OpenSession();
    // Sends the exact bytes of one document in the open session; the invoice's reference.
    [[nodiscard]] Result<std::string> SendInvoice(std::string_view document);
    // What KSeF says of an invoice now (code 100/150 while it works on it).
    [[nodiscard]] Result<ksefanswers::InvoiceStatus> InvoiceStatus(const std::string& session,
                                                                   const std::string& invoice);
    // Asks until KSeF has decided (any code but 100 and 150) or pollTotal has passed; in the
    // latter case the last answer, still undecided.
    [[nodiscard]] Result<ksefanswers::InvoiceStatus> WaitForInvoice(const std::string& session,
                                                                    const std::string& invoice);
    // The official receipt of an accepted invoice (UPO), as KSeF gave it.
    [[nodiscard]] Result<std::string> Upo(const std::string& session, const std::string& invoice);
    [[nodiscard]] Result<Done> CloseSession();

    const std::string& Session() const { return fSession; }
    bool LoggedIn() const { return !fAccess.Empty(); }
    // Any thread: the transfer under way and every wait end at once.
    void Cancel();

    // The AES key and IV of the open session (for the tests' own checks).
    const std::string& SessionKey() const { return fKey; }
    const std::string& SessionIv() const { return fIv; }

private:
    [[nodiscard]] Result<HttpAnswer> Call(HttpRequest request, const Secret* bearer);
    [[nodiscard]] Result<Done> FetchKeys();
    [[nodiscard]] Result<Done> Refresh();
    [[nodiscard]] Result<Done> FinishLogin(const ksefanswers::AuthInit& init);
    [[nodiscard]] Result<const ksefanswers::PublicKey*> Key(bool forToken);
    // False when cancelled meanwhile.
    bool Pause(std::chrono::milliseconds delay);
    std::string Url(const std::string& path) const { return fConnection.baseUrl + path; }

    KsefConnection fConnection;
    HttpClient fHttp;
    std::vector<ksefanswers::PublicKey> fKeys;
    Secret fAccess;
    Secret fRefresh;
    std::string fSession;
    std::string fKey;
    std::string fIv;
    std::mutex fMutex;
    std::condition_variable fWake;
    bool fCancelled = false;
};
