/*
 * Sends HTTPS requests through one reused curl handle and returns either the server's answer or a
 * Failure with a Polish message. Send points fTarget at its own answer, curl hands body chunks to
 * Collect and polls Progress, and TransportFailure words whatever ended the transfer early. The
 * callbacks share the client's members, so two Send calls must not overlap on one client.
 */
#include "ksef/net/HttpClient.h"

#include "ksef/net/Secret.h"

#include <openssl/crypto.h>

#include <cstring>
#include <mutex>

namespace {

// curl_global_init must run once before any thread uses curl.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Cancelling and the size limit are tested before the code, since both end in curl codes that the
// switch would send to its default branch and mark transient. Timeouts, lost connections and
// unlisted codes are set transient here; certificate and address errors are not.
Failure TransportFailure(CURLcode code, const char* buffer, bool overLimit, bool cancelled) {
    Failure failure;
    failure.detail = std::string("curl: ") + curl_easy_strerror(code) +
                     (buffer && *buffer ? std::string(" (") + buffer + ")" : "");
    if (cancelled) {
        failure.message = "Przerwano połączenie z KSeF.";
        return failure;
    }
    if (overLimit) {
        failure.message = "Odpowiedź KSeF jest za długa i została odrzucona.";
        return failure;
    }
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        failure.message = "KSeF nie odpowiada (przekroczono czas oczekiwania).";
        failure.transient = true;
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        failure.message = "Brak połączenia z KSeF. Sprawdź połączenie z internetem i adres "
                          "środowiska.";
        failure.transient = true;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
        failure.message = "Nie można potwierdzić tożsamości serwera KSeF (certyfikat TLS). "
                          "Nic nie wysłano.";
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        failure.message = "Zły adres środowiska KSeF (musi zaczynać się od https://).";
        break;
    default:
        failure.message = "Błąd połączenia z KSeF.";
        failure.transient = true;
        break;
    }
    return failure;
}

} // namespace

HttpClient::HttpClient(HttpSettings settings) : fSettings(std::move(settings)) {
    // Must precede curl_easy_init, which would otherwise run the global setup itself, outside the
    // once flag.
    InitCurlOnce();
    fHandle.reset(curl_easy_init());
}

size_t HttpClient::Collect(char* data, size_t size, size_t count, void* self) {
    auto* client = static_cast<HttpClient*>(self);
    const size_t bytes = size * count;
    // Tested before appending, so the body never exceeds the limit: with a limit of 1000 and 900
    // bytes held, a chunk of 200 is refused whole.
    if (client->fTarget->size() + bytes > client->fLimit) {
        client->fOverLimit = true;
        return 0; // curl ends the transfer with CURLE_WRITE_ERROR
    }
    client->fTarget->append(data, bytes);
    return bytes;
}

int HttpClient::Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<HttpClient*>(self)->fCancelled.load() ? 1 : 0; // non-zero aborts
}

Result<HttpAnswer> HttpClient::Send(const HttpRequest& request) {
    if (!fHandle) {
        Failure failure;
        failure.message = "Nie można przygotować połączenia z KSeF.";
        failure.detail = "curl_easy_init";
        return failure;
    }
    CURL* curl = fHandle.get();
    // Drops the previous request's options but keeps live connections for reuse.
    curl_easy_reset(curl);
    HttpAnswer answer;
    fTarget = &answer.body;
    fLimit = request.maxAnswer;
    fOverLimit = false;
    char errors[CURL_ERROR_SIZE] = {};

    std::string authorization;
    CurlHeaders headers;
    auto add = [&headers](const std::string& line) {
        // On failure this returns null and leaves the old list intact. On success a non-empty list
        // keeps its head, so without release() first, reset() would free the list just grown.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
    };
    add("Accept: " + request.accept);
    if (!request.contentType.empty())
        add("Content-Type: " + request.contentType);
    if (request.bearer) {
        authorization = "Authorization: Bearer " + request.bearer->Reveal();
        add(authorization);
        OPENSSL_cleanse(authorization.data(), authorization.size());
    }
    add("Expect:"); // no 100-continue round trip before each body

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Another scheme fails with CURLE_UNSUPPORTED_PROTOCOL, which TransportFailure reports as a
    // wrong address.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect comes back to the caller as an answer, so the bearer header is not carried to
    // another address.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!fSettings.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, fSettings.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, fSettings.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, fSettings.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpClient::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // curl calls Progress only when this is 0; otherwise a cancel could not stop a running
    // transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Kalmeno");
    if (std::strcmp(request.method, "POST") == 0) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps this pointer without copying, so the body must stay unchanged until the
        // transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    } else if (std::strcmp(request.method, "GET") != 0) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method);
    }

    // A cancel set beforehand skips the network altogether; Send itself never clears the flag.
    const CURLcode code = fCancelled.load() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(curl);
    // The header list holds the token: wipe it before it is freed.
    for (curl_slist* line = headers.get(); line; line = line->next)
        OPENSSL_cleanse(line->data, std::strlen(line->data));
    // The header list and the answer end with this call but the handle lives on, so neither
    // pointer may stay behind.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    fTarget = nullptr;
    if (code != CURLE_OK)
        return TransportFailure(code, errors, fOverLimit, fCancelled.load());
    // Any HTTP status counts as an answer, 4xx and 5xx included; judging it is left to the caller.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_off_t retryAfter = -1;
    // curl reports 0 when there was no Retry-After header, and the field then keeps its default.
    if (curl_easy_getinfo(curl, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
        answer.retryAfterSeconds = long(retryAfter);
    return answer;
}
