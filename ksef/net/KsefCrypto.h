#pragma once

#include "core/Failure.h"

#include <cstdint>
#include <string>
#include <string_view>

// The cryptography KSeF asks of a client, each a plain function of its bytes over OpenSSL:
// digests, Base64, random bytes, RSA-OAEP with SHA-256 to the ministry's public key, and
// AES-256-CBC with PKCS#7 padding. Every failure reads OpenSSL's error queue at once, on the
// thread that failed.
namespace ksefcrypto {

// The SHA-256 digest of `bytes` (32 bytes).
std::string Sha256(std::string_view bytes);
std::string Base64(std::string_view bytes);
// False for anything but canonical Base64 (whitespace is not allowed either).
bool FromBase64(std::string_view text, std::string& bytes);
// `count` bytes from OpenSSL's generator; empty when it failed.
std::string RandomBytes(size_t count);
// RSAES-OAEP with SHA-256 and MGF1(SHA-256) to the public key of a certificate given as DER.
[[nodiscard]] Result<std::string> RsaOaepEncrypt(std::string_view certificateDer,
                                                 std::string_view plain);
// AES-256-CBC of `plain` with PKCS#7 padding; the IV is not put in front.
[[nodiscard]] Result<std::string> AesCbcEncrypt(std::string_view key, std::string_view iv,
                                                std::string_view plain);
// The inverse (used by the tests and by nobody sending).
[[nodiscard]] Result<std::string> AesCbcDecrypt(std::string_view key, std::string_view iv,
                                                std::string_view cipher);
// OpenSSL's error queue of this thread as one line, emptied.
std::string OpenSslErrors();

} // namespace ksefcrypto
