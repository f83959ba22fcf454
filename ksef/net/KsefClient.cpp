/*
 * Carries out the client's side of KSeF's online session: login, opening a session, sending
 * encrypted invoices, asking for their status and receipts, and closing. Each request goes through
 * Call, which repeats what may be repeated and renews an expired access token. Login fills the two
 * tokens, and OpenSession makes the key, IV and session number that SendInvoice then needs, so
 * they are called in that order. Status and receipt calls take the session as an argument instead.
 * Cancel ends both a running transfer and a pause between attempts.
 */
#include "ksef/net/KsefClient.h"

#include "ksef/net/KsefCrypto.h"
#include "ksef/net/XadesSigner.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace {

using Json = nlohmann::json;
using ksefanswers::InvoiceStatus;

// The code ErrorAnswer reads from the body; Login and OpenSession answer it by fetching the keys
// again.
constexpr long kKeyWithdrawn = 21470;

bool Success(long status) {
    return status >= 200 && status < 300;
}

Failure Cancelled() {
    Failure failure;
    failure.message = "Przerwano pracę z KSeF.";
    failure.detail = "przerwano";
    return failure;
}

// KSeF is still working on it: the login (100) or the invoice (100, 150).
bool Undecided(long code) {
    return code == 100 || code == 150;
}

} // namespace

// fHttp is built from fConnection, which therefore has to be declared before it in the class.
// Trailing slashes are dropped because the paths given to Url begin with one.
KsefClient::KsefClient(KsefConnection connection)
    : fConnection(std::move(connection)), fHttp(fConnection.http) {
    while (!fConnection.baseUrl.empty() && fConnection.baseUrl.back() == '/')
        fConnection.baseUrl.pop_back();
}

// Stops the transfer first, then wakes a waiting Pause. The flag is set under the mutex so that a
// Pause about to fall asleep cannot miss it.
void KsefClient::Cancel() {
    fHttp.Cancel();
    std::lock_guard<std::mutex> guard(fMutex);
    fCancelled = true;
    fWake.notify_all();
}

// True when the whole delay went by, false when cancelled. The condition guards against spurious
// wake-ups and makes a pause begun after a cancel return at once.
bool KsefClient::Pause(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lock(fMutex);
    return !fWake.wait_for(lock, delay, [this] { return fCancelled; });
}

// Returns an answer for a 2xx status alone; another status becomes a Failure, so callers need not
// check it. `bearer` is compared by address: passing &fAccess is what allows the token refresh.
Result<HttpAnswer> KsefClient::Call(HttpRequest request, const Secret* bearer) {
    bool refreshed = false;
    for (int attempt = 1;; ++attempt) {
        // Set anew on each attempt. An empty access token sends no Authorization header.
        request.bearer = bearer == &fAccess && fAccess.Empty() ? nullptr : bearer;
        Result<HttpAnswer> result = fHttp.Send(request);
        Failure failure;
        if (Failed(result)) {
            failure = FailureOf(result);
        } else {
            HttpAnswer& answer = ValueOf(result);
            if (Success(answer.status))
                return result;
            failure = ksefanswers::ErrorAnswer(answer.status, answer.body);
            // Zero is a real value, "at once"; -1 means the server sent no Retry-After.
            if (answer.retryAfterSeconds >= 0)
                failure.retryAfter = std::chrono::seconds(answer.retryAfterSeconds);
            // The access token ran out: one refresh, then the same call again.
            if (answer.status == 401 && bearer == &fAccess && !refreshed && !fRefresh.Empty()) {
                // Set before refreshing, so a second 401 is treated as an ordinary failure and
                // cannot loop. Refresh comes back into Call with &fRefresh, which does not meet
                // this condition, so it does not recurse further.
                refreshed = true;
                Result<Done> refresh = Refresh();
                if (Failed(refresh))
                    return FailureOf(refresh);
                // Cancels out the loop's increment: a refresh during attempt 1 is followed by
                // attempt 1 again and uses up none of the retries.
                --attempt;
                continue;
            }
        }
        // Transport failures and error statuses are judged alike here; no delay means giving up.
        std::optional<std::chrono::milliseconds> delay =
            RetryDelay(failure, attempt, fConnection.retry);
        if (!delay) {
            if (failure.transient)
                failure.message += " Próbowano " + std::to_string(attempt) + " razy.";
            return failure;
        }
        if (!Pause(*delay))
            return Cancelled();
    }
}

// fKeys is replaced only after the new list has been read, so a failed fetch leaves the old one. A
// successful one invalidates pointers that Key returned before.
Result<Done> KsefClient::FetchKeys() {
    HttpRequest request;
    request.url = Url("/security/public-key-certificates");
    Result<HttpAnswer> answer = Call(request, nullptr);
    if (Failed(answer))
        return FailureOf(answer);
    Result<std::vector<ksefanswers::PublicKey>> keys =
        ksefanswers::ParsePublicKeys(ValueOf(answer).body);
    if (Failed(keys))
        return FailureOf(keys);
    fKeys = std::move(ValueOf(keys));
    return Done{};
}

// The list is fetched on first use and then reused. The result points into fKeys and must not be
// held across FetchKeys.
Result<const ksefanswers::PublicKey*> KsefClient::Key(bool forToken) {
    if (fKeys.empty()) {
        Result<Done> fetched = FetchKeys();
        if (Failed(fetched))
            return FailureOf(fetched);
    }
    const ksefanswers::PublicKey* key = ksefanswers::ChooseKey(fKeys, forToken, std::time(nullptr));
    if (!key) {
        Failure failure;
        failure.message = "KSeF nie podał ważnego klucza publicznego. Spróbuj ponownie później.";
        failure.detail =
            forToken ? "brak klucza KsefTokenEncryption" : "brak klucza SymmetricKeyEncryption";
        return failure;
    }
    return key;
}

// Replaces the access token in place, so a Call that holds &fAccess sends the new one on its next
// attempt. The refresh token stays as it is.
Result<Done> KsefClient::Refresh() {
    HttpRequest request;
    request.method = "POST";
    request.url = Url("/auth/token/refresh");
    Result<HttpAnswer> answer = Call(request, &fRefresh);
    if (Failed(answer))
        return FailureOf(answer);
    Result<ksefanswers::Tokens> tokens = ksefanswers::ParseTokens(ValueOf(answer).body, false);
    if (Failed(tokens))
        return FailureOf(tokens);
    fAccess = Secret(std::move(ValueOf(tokens).accessToken));
    return Done{};
}

// The old tokens go first, so a login that fails leaves the client logged out and not on an
// earlier identity.
Result<Done> KsefClient::Login(const KsefLogin& login) {
    fAccess.Wipe();
    fRefresh.Wipe();
    // A withdrawn key (21470) is fetched again once, and the login starts over with it.
    for (int round = 0; round < 2; ++round) {
        // Each round asks for a new challenge, since the timestamp encrypted below has to belong
        // to the challenge sent.
        HttpRequest challengeRequest;
        challengeRequest.method = "POST";
        challengeRequest.url = Url("/auth/challenge");
        Result<HttpAnswer> challengeAnswer = Call(challengeRequest, nullptr);
        if (Failed(challengeAnswer))
            return FailureOf(challengeAnswer);
        Result<ksefanswers::Challenge> challenge =
            ksefanswers::ParseChallenge(ValueOf(challengeAnswer).body);
        if (Failed(challenge))
            return FailureOf(challenge);

        HttpRequest request;
        request.method = "POST";
        // This way signs the challenge with the user's own certificate and needs no public key
        // from KSeF, which is why it takes no part in the key retry below.
        if (login.withCertificate) {
            Result<std::string> signedRequest =
                SignAuthTokenRequest(ValueOf(challenge).challenge, login.nip, login.certificateFile,
                                     login.keyFile, login.keyPassword);
            if (Failed(signedRequest))
                return FailureOf(signedRequest);
            request.url = Url("/auth/xades-signature");
            request.contentType = "application/xml";
            request.body = std::move(ValueOf(signedRequest));
        } else {
            // Checked before the key is fetched, so a missing token does not cost that request.
            if (!login.token || login.token->Empty()) {
                Failure failure;
                failure.message = "Nie podano tokena KSeF (Ustawienia → KSeF).";
                failure.detail = "brak tokena";
                return failure;
            }
            Result<const ksefanswers::PublicKey*> key = Key(true);
            if (Failed(key))
                return FailureOf(key);
            // The plain text is the token, a bar and the challenge's time in milliseconds, for
            // example "abc|1758198256000". The time is KSeF's own, so the local clock does not
            // matter.
            Secret plain(login.token->Reveal() + "|" +
                         std::to_string(ValueOf(challenge).timestampMs));
            Result<std::string> encrypted =
                ksefcrypto::RsaOaepEncrypt(ValueOf(key)->certificateDer, plain.Reveal());
            if (Failed(encrypted))
                return FailureOf(encrypted);
            // nlohmann::json makes an object of a list whose items are all pairs starting with a
            // string; changing the shape of one pair would turn it into an array. publicKeyId
            // tells KSeF which key the token was encrypted with.
            Json body = {{"challenge", ValueOf(challenge).challenge},
                         {"contextIdentifier", {{"type", "Nip"}, {"value", login.nip}}},
                         {"encryptedToken", ksefcrypto::Base64(ValueOf(encrypted))},
                         {"publicKeyId", ValueOf(key)->publicKeyId}};
            request.url = Url("/auth/ksef-token");
            request.contentType = "application/json";
            request.body = body.dump();
        }
        Result<HttpAnswer> answer = Call(request, nullptr);
        if (Failed(answer)) {
            // The `key` pointer of this round dies with the fetch; the next round calls Key again.
            // In the second round the failure is returned as it came.
            if (FailureOf(answer).code == kKeyWithdrawn && round == 0 && !login.withCertificate) {
                Result<Done> fetched = FetchKeys();
                if (Failed(fetched))
                    return FailureOf(fetched);
                continue;
            }
            return FailureOf(answer);
        }
        Result<ksefanswers::AuthInit> init = ksefanswers::ParseAuthInit(ValueOf(answer).body);
        if (Failed(init))
            return FailureOf(init);
        return FinishLogin(ValueOf(init));
    }
    Failure failure;
    failure.message = "KSeF odrzuca klucz publiczny, który sam podał (kod 21470).";
    failure.detail = "21470 po ponownym pobraniu kluczy";
    failure.code = kKeyWithdrawn;
    return failure;
}

// The login goes on at KSeF after it was accepted, so its status is polled until decided, and then
// the tokens are collected. The temporary token is a local Secret, not fAccess, so a 401 here does
// not start a refresh.
Result<Done> KsefClient::FinishLogin(const ksefanswers::AuthInit& init) {
    const Secret operation(init.authenticationToken);
    // Adds up the pauses alone; the time the requests take is not counted.
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds delay = fConnection.pollFirst;
    for (;;) {
        HttpRequest request;
        request.url = Url("/auth/" + init.referenceNumber);
        Result<HttpAnswer> answer = Call(request, &operation);
        if (Failed(answer))
            return FailureOf(answer);
        Result<ksefanswers::StatusInfo> status = ksefanswers::ParseAuthStatus(ValueOf(answer).body);
        if (Failed(status))
            return FailureOf(status);
        const ksefanswers::StatusInfo& info = ValueOf(status);
        if (info.code == 200)
            break;
        // The limit is tested after a status was read and before the next pause, so the last pause
        // may overrun it. With a first delay of 1 s, a total of 5 s and a longest delay of 4 s or
        // more, the checks fall at 0, 1, 3 and 7 s, and the last one gives up.
        if (!Undecided(info.code) || waited >= fConnection.pollTotal) {
            Failure failure;
            failure.code = info.code;
            failure.message = Undecided(info.code)
                                  ? "KSeF nie zakończył logowania w wyznaczonym czasie."
                                  : "Logowanie do KSeF nie powiodło się (kod " +
                                        std::to_string(info.code) + "): " + info.description;
            for (const std::string& line : info.details)
                failure.message += "; " + line;
            failure.detail = "stan logowania " + std::to_string(info.code);
            // Running out of time may be worth another try; a refusal by KSeF is final.
            failure.transient = Undecided(info.code);
            return failure;
        }
        if (!Pause(delay))
            return Cancelled();
        waited += delay;
        // Doubles up to pollLongest: quick logins are noticed soon, and slow ones cause fewer
        // requests.
        delay = std::min(delay * 2, fConnection.pollLongest);
    }
    HttpRequest redeem;
    redeem.method = "POST";
    redeem.url = Url("/auth/token/redeem");
    Result<HttpAnswer> answer = Call(redeem, &operation);
    if (Failed(answer))
        return FailureOf(answer);
    Result<ksefanswers::Tokens> tokens = ksefanswers::ParseTokens(ValueOf(answer).body, true);
    if (Failed(tokens))
        return FailureOf(tokens);
    // Both tokens are stored after the whole answer was read, so the client does not end up with
    // one and not the other.
    fAccess = Secret(std::move(ValueOf(tokens).accessToken));
    fRefresh = Secret(std::move(ValueOf(tokens).refreshToken));
    return Done{};
}

// The old session number is forgotten first, so if opening fails, SendInvoice refuses instead of
// using the new key with an old session.
Result<std::string> KsefClient::OpenSession() {
    fSession.clear();
    for (int round = 0; round < 2; ++round) {
        Result<const ksefanswers::PublicKey*> key = Key(false);
        if (Failed(key))
            return FailureOf(key);
        // A fresh key and IV for every session.
        fKey = ksefcrypto::RandomBytes(32);
        fIv = ksefcrypto::RandomBytes(16);
        // The sizes are what show that the random generator failed; going on would mean encrypting
        // with a short or empty key.
        if (fKey.size() != 32 || fIv.size() != 16) {
            Failure failure;
            failure.message = "Nie można wylosować klucza sesji KSeF.";
            failure.detail = ksefcrypto::OpenSslErrors();
            return failure;
        }
        // The session key travels encrypted with KSeF's public key, while the IV goes in the body
        // as plain Base64.
        Result<std::string> wrapped =
            ksefcrypto::RsaOaepEncrypt(ValueOf(key)->certificateDer, fKey);
        if (Failed(wrapped))
            return FailureOf(wrapped);
        Json body = {
            {"formCode", {{"systemCode", "FA (3)"}, {"schemaVersion", "1-0E"}, {"value", "FA"}}},
            {"encryption",
             {{"encryptedSymmetricKey", ksefcrypto::Base64(ValueOf(wrapped))},
              {"initializationVector", ksefcrypto::Base64(fIv)},
              {"publicKeyId", ValueOf(key)->publicKeyId}}}};
        HttpRequest request;
        request.method = "POST";
        request.url = Url("/sessions/online");
        request.contentType = "application/json";
        request.body = body.dump();
        Result<HttpAnswer> answer = Call(request, &fAccess);
        if (Failed(answer)) {
            // The next round chooses a key from the fetched list and also draws a new session key
            // and IV.
            if (FailureOf(answer).code == kKeyWithdrawn && round == 0) {
                Result<Done> fetched = FetchKeys();
                if (Failed(fetched))
                    return FailureOf(fetched);
                continue;
            }
            return FailureOf(answer);
        }
        Result<std::string> reference = ksefanswers::ParseReferenceNumber(ValueOf(answer).body);
        if (Failed(reference))
            return reference;
        // Set last, after the number's characters were checked, because it becomes part of the
        // addresses used to send and to close.
        fSession = ValueOf(reference);
        return reference;
    }
    Failure failure;
    failure.message = "KSeF odrzuca klucz publiczny, który sam podał (kod 21470).";
    failure.detail = "21470 po ponownym pobraniu kluczy";
    failure.code = kKeyWithdrawn;
    return failure;
}

// Returns the invoice's reference number, which stands for receipt and not acceptance: KSeF's
// decision comes through InvoiceStatus or WaitForInvoice.
Result<std::string> KsefClient::SendInvoice(std::string_view document) {
    if (fSession.empty()) {
        Failure failure;
        failure.message = "Brak otwartej sesji KSeF.";
        failure.detail = "brak sesji";
        return failure;
    }
    // Encrypted once, before Call, so every attempt sends the same bytes and hashes.
    Result<std::string> cipher = ksefcrypto::AesCbcEncrypt(fKey, fIv, document);
    if (Failed(cipher))
        return cipher;
    const std::string& encrypted = ValueOf(cipher);
    // Hash and size are given for both the plain document and the encrypted one. The sizes count
    // raw bytes, not the longer Base64 text.
    Json body = {{"invoiceHash", ksefcrypto::Base64(ksefcrypto::Sha256(document))},
                 {"invoiceSize", document.size()},
                 {"encryptedInvoiceHash", ksefcrypto::Base64(ksefcrypto::Sha256(encrypted))},
                 {"encryptedInvoiceSize", encrypted.size()},
                 {"encryptedInvoiceContent", ksefcrypto::Base64(encrypted)}};
    HttpRequest request;
    request.method = "POST";
    request.url = Url("/sessions/online/" + fSession + "/invoices");
    request.contentType = "application/json";
    request.body = body.dump();
    // A send whose answer was lost is sent again as it was: KSeF then either takes it or
    // answers that it holds it already (440) with its number, so it is never in KSeF twice.
    Result<HttpAnswer> answer = Call(std::move(request), &fAccess);
    if (Failed(answer))
        return FailureOf(answer);
    return ksefanswers::ParseReferenceNumber(ValueOf(answer).body);
}

// The session is a parameter and not fSession, so an invoice can be asked about after its session
// was closed or from a later run.
Result<InvoiceStatus> KsefClient::InvoiceStatus(const std::string& session,
                                                const std::string& invoice) {
    HttpRequest request;
    request.url = Url("/sessions/" + session + "/invoices/" + invoice);
    Result<HttpAnswer> answer = Call(request, &fAccess);
    if (Failed(answer))
        return FailureOf(answer);
    return ksefanswers::ParseInvoiceStatus(ValueOf(answer).body);
}

// Unlike FinishLogin, running out of time is not a failure here: the last status is returned with
// its code still 100 or 150, and the caller has to look at the code. Pauses grow and are counted
// as they are there.
Result<InvoiceStatus> KsefClient::WaitForInvoice(const std::string& session,
                                                 const std::string& invoice) {
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds delay = fConnection.pollFirst;
    for (;;) {
        // Inside the class the method InvoiceStatus hides the type of the same name, hence the
        // full name.
        Result<::ksefanswers::InvoiceStatus> status = InvoiceStatus(session, invoice);
        if (Failed(status) || !Undecided(ValueOf(status).status.code) ||
            waited >= fConnection.pollTotal)
            return status;
        if (!Pause(delay))
            return Cancelled();
        waited += delay;
        delay = std::min(delay * 2, fConnection.pollLongest);
    }
}

// The receipt is returned byte for byte as it came; the check just decides whether to hand it
// over.
Result<std::string> KsefClient::Upo(const std::string& session, const std::string& invoice) {
    HttpRequest request;
    request.url = Url("/sessions/" + session + "/invoices/" + invoice + "/upo");
    request.accept = "application/xml";
    // A receipt may be up to 4 MiB, more than the 1 MiB default at which the transfer would fail.
    request.maxAnswer = ksefanswers::kMaxUpo;
    Result<HttpAnswer> answer = Call(request, &fAccess);
    if (Failed(answer))
        return FailureOf(answer);
    Result<Done> check = ksefanswers::CheckUpo(ValueOf(answer).body);
    if (Failed(check))
        return FailureOf(check);
    return std::move(ValueOf(answer).body);
}

// Without an open session this succeeds at once, so it may be called twice or after a failed
// opening.
Result<Done> KsefClient::CloseSession() {
    if (fSession.empty())
        return Done{};
    HttpRequest request;
    request.method = "POST";
    request.url = Url("/sessions/online/" + fSession + "/close");
    Result<HttpAnswer> answer = Call(request, &fAccess);
    // Cleared whatever the answer was, and after the address was built from it. When closing
    // fails, a second call does not try again, and a new invoice needs a new session.
    fSession.clear();
    if (Failed(answer))
        return FailureOf(answer);
    return Done{};
}
