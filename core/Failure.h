#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <variant>

// What went wrong with an operation that talks to the world (the network, the KSeF service,
// key files): a Polish message for the user and a technical detail for the log. The detail
// never holds a token, a key, a password or a document.
struct Failure {
    std::string message; // Polish, for the alert: what failed, what is kept, what to do
    std::string detail;  // for the log: curl's error text, the HTTP status, OpenSSL's queue
    // The same call may succeed when tried again later (a timeout, a refused connection,
    // HTTP 429 or 5xx); RetryDelay decides whether and when.
    bool transient = false;
    // The HTTP status of the answer, 0 when there was none.
    long status = 0;
    // KSeF's own code of the failure (an exception code such as 21470, or a status code such
    // as 450), 0 when it gave none.
    long code = 0;
    // What the server asked to wait (Retry-After), negative when it said nothing.
    std::chrono::milliseconds retryAfter{-1};
};

template <typename T> using Result = std::variant<T, Failure>;

template <typename T> bool Failed(const Result<T>& result) {
    return std::holds_alternative<Failure>(result);
}
template <typename T> const Failure& FailureOf(const Result<T>& result) {
    return std::get<Failure>(result);
}
template <typename T> T& ValueOf(Result<T>& result) {
    return std::get<T>(result);
}
template <typename T> const T& ValueOf(const Result<T>& result) {
    return std::get<T>(result);
}

// The value type of an operation that gives nothing back but may fail.
struct Done {};
