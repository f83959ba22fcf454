#pragma once

#include "core/Failure.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The readers of KSeF's answers. Each takes the bytes exactly as they came, refuses anything
// longer than kMaxAnswer or nested deeper than a few levels, and never throws: what does not
// hold the fields it must is a Failure saying KSeF's answer was not understood.
namespace ksefanswers {

inline constexpr size_t kMaxAnswer = 1u << 20; // JSON answers
inline constexpr size_t kMaxUpo = 4u << 20;    // an official receipt (XML)

struct PublicKey {
    std::string certificateDer;
    std::string publicKeyId;
    std::time_t validFrom = 0;
    std::time_t validTo = 0;
    bool forToken = false;        // KsefTokenEncryption
    bool forSymmetricKey = false; // SymmetricKeyEncryption
};

struct Challenge {
    std::string challenge;
    long long timestampMs = 0;
};

struct AuthInit {
    std::string referenceNumber;
    std::string authenticationToken;
};

struct StatusInfo {
    long code = 0;
    std::string description;
    std::vector<std::string> details;
};

struct Tokens {
    std::string accessToken;
    std::string refreshToken; // empty in the answer to a refresh
};

struct InvoiceStatus {
    StatusInfo status;
    std::string ksefNumber;
    // For 440 (duplicate): the number and session of the invoice KSeF already holds.
    std::string originalKsefNumber;
    std::string originalSession;
};

[[nodiscard]] Result<std::vector<PublicKey>> ParsePublicKeys(std::string_view body);
[[nodiscard]] Result<Challenge> ParseChallenge(std::string_view body);
[[nodiscard]] Result<AuthInit> ParseAuthInit(std::string_view body);
// GET /auth/{referenceNumber}: the status of the login.
[[nodiscard]] Result<StatusInfo> ParseAuthStatus(std::string_view body);
// Redeem (both tokens) and refresh (the access token only).
[[nodiscard]] Result<Tokens> ParseTokens(std::string_view body, bool withRefresh);
// The reference number of an opened session or of a sent invoice.
[[nodiscard]] Result<std::string> ParseReferenceNumber(std::string_view body);
[[nodiscard]] Result<InvoiceStatus> ParseInvoiceStatus(std::string_view body);
// An official receipt: well-formed XML without a document type (so without entities) and of
// bounded size; the bytes are kept as they came.
[[nodiscard]] Result<Done> CheckUpo(std::string_view body);

// The failure an error answer (HTTP 4xx/5xx) stands for: KSeF's exception code and
// description when the body carries them (ExceptionResponse or problem details), else the
// HTTP status. `status` is the HTTP status.
Failure ErrorAnswer(long status, std::string_view body);

// "2025-09-18T12:24:16.0154302+00:00", "...Z": seconds since the epoch (UTC). False for
// anything else.
bool ParseTime(std::string_view text, std::time_t& time);

// The key to use: valid at `now` for the usage, of those the latest to start; null when none.
const PublicKey* ChooseKey(const std::vector<PublicKey>& keys, bool forToken, std::time_t now);

} // namespace ksefanswers
