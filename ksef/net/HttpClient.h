#pragma once

#include "core/Failure.h"
#include "ksef/net/Handles.h"

#include <atomic>
#include <string>
#include <vector>

class Secret;

struct HttpSettings {
    // A file of trusted authorities used instead of the system's store. Only the tests set
    // it, for the authority of their local server; certificate and host-name verification
    // are always on, and nothing turns them off.
    std::string caFile;
    long connectTimeoutMs = 15000;
    long timeoutMs = 60000; // a whole request, answer included
};

struct HttpRequest {
    const char* method = "GET";
    std::string url;
    std::string contentType; // empty: no body
    std::string body;
    const Secret* bearer = nullptr; // "Authorization: Bearer ..." when set
    std::string accept = "application/json";
    size_t maxAnswer = 1u << 20; // a longer answer fails the request
};

struct HttpAnswer {
    long status = 0;
    std::string body;
    long retryAfterSeconds = -1; // Retry-After, when the server sent it
};

// HTTPS requests over one curl handle, kept for the connection's reuse, used by one thread
// only. Any HTTP status is an answer; a failure is what kept the answer from arriving whole
// (no connection, a timeout, a certificate that does not verify, an answer over its limit, a
// cancel). Only https addresses are followed, and no redirection.
class HttpClient {
public:
    explicit HttpClient(HttpSettings settings);
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    [[nodiscard]] Result<HttpAnswer> Send(const HttpRequest& request);

    // Makes the transfer under way, and any later one, fail at once ("przerwano"). Any thread.
    void Cancel() { fCancelled.store(true); }
    bool Cancelled() const { return fCancelled.load(); }

    const HttpSettings& Settings() const { return fSettings; }

private:
    static size_t Collect(char* data, size_t size, size_t count, void* self);
    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    HttpSettings fSettings;
    CurlEasy fHandle;
    std::atomic<bool> fCancelled{false};
    std::string* fTarget = nullptr;
    size_t fLimit = 0;
    bool fOverLimit = false;
};
