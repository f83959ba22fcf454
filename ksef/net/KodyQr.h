#pragma once

#include "core/Failure.h"

#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

// The links of the two verification codes a printed KSeF invoice carries:
//  - KOD I, ".../invoice/{NIP sprzedawcy}/{data wystawienia DD-MM-RRRR}/{skrót}": anyone
//    checks the invoice in KSeF by it;
//  - KOD II, ".../certificate/{typ kontekstu}/{kontekst}/{NIP sprzedawcy}/{numer seryjny
//    certyfikatu}/{skrót}/{podpis}", only on an invoice issued offline: it proves who issued
//    it, signed with the key of the issuer's Offline KSeF certificate.
// The digest is the SHA-256 of the invoice's document exactly as it was (to be) sent.
namespace kody_qr {

// The host of the codes of a KSeF environment by its name ("Testowe",
// "Przedprodukcyjne (demo)", "Produkcyjne"); empty for a name it does not know.
std::string Host(std::string_view environment);
// Base64 with the URL's alphabet ("-" and "_") and no padding.
std::string Base64Url(std::string_view bytes);
// "2026-02-01" (the document's P_1) as "01-02-2026"; empty for another shape.
std::string DataWLinku(std::string_view p1);

std::string LinkFaktury(std::string_view host, std::string_view sellerNip,
                        std::string_view issueDate, std::string_view sha256);
// What KOD II's signature covers: the link without "https://" and without the signature.
std::string SciezkaCertyfikatu(std::string_view host, std::string_view contextType,
                               std::string_view contextValue, std::string_view sellerNip,
                               std::string_view certificateSerial, std::string_view sha256);
// The signature of the path, Base64URL: RSASSA-PSS with SHA-256, MGF1(SHA-256) and a salt of
// 32 bytes for an RSA key; ECDSA P-256 with SHA-256 as R || S (IEEE P1363) for an EC key.
[[nodiscard]] Result<std::string> Podpis(std::string_view path, EVP_PKEY* key);
std::string LinkCertyfikatu(std::string_view path, std::string_view signature);

} // namespace kody_qr
