#pragma once

#include "core/Failure.h"

#include <ctime>
#include <string>

class Secret;

// The login document of the certificate method: KSeF's AuthTokenRequest for `challenge` in
// the context of `nip`, identified by the certificate's subject, with an enveloped XAdES-BES
// signature made with the KSeF certificate and its private key (PEM or DER files; the key
// may be protected by `password`). Exclusive canonicalisation throughout, SHA-256 digests,
// RSA PKCS#1 v1.5 or ECDSA (R||S) as the key is. `signingTime` 0 means now.
[[nodiscard]] Result<std::string>
SignAuthTokenRequest(const std::string& challenge, const std::string& nip,
                     const std::string& certificateFile, const std::string& keyFile,
                     const Secret* password, std::time_t signingTime = 0);

// Code of the Failure when the key's password is missing or wrong, so the caller asks again.
inline constexpr long kKeyPasswordWrong = -2;
