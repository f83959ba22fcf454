#include "ksef/net/KodyQr.h"

#include "ksef/net/Handles.h"
#include "ksef/net/KsefCrypto.h"

#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

namespace kody_qr {

// The name must match a row exactly, letter case included.
std::string Host(std::string_view environment) {
    struct Row {
        const char* name;
        const char* host;
    };
    static constexpr Row kHosts[] = {{"Testowe", "qr-test.ksef.mf.gov.pl"},
                                     {"Przedprodukcyjne (demo)", "qr-demo.ksef.mf.gov.pl"},
                                     {"Produkcyjne", "qr.ksef.mf.gov.pl"}};
    for (const Row& row : kHosts)
        if (environment == row.name)
            return row.host;
    return {};
}

// Takes raw bytes, not hex text. The bytes FB FF are "+/8=" in Base64 and come out as "-_8"; a
// 32-byte digest gives 43 characters.
std::string Base64Url(std::string_view bytes) {
    std::string text = ksefcrypto::Base64(bytes);
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    for (char& c : text)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

std::string DataWLinku(std::string_view p1) {
    // Has no bounds check of its own: the length test below has to stay first in the condition, so
    // that || stops before a short text is indexed.
    auto digits = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i)
            if (p1[i] < '0' || p1[i] > '9')
                return false;
        return true;
    };
    // Checks the shape, not the calendar: "2026-13-45" passes and becomes "45-13-2026".
    if (p1.size() != 10 || p1[4] != '-' || p1[7] != '-' || !digits(0, 4) || !digits(5, 2) ||
        !digits(8, 2))
        return {};
    return std::string(p1.substr(8, 2)) + "-" + std::string(p1.substr(5, 2)) + "-" +
           std::string(p1.substr(0, 4));
}

// Expects issueDate already turned round by DataWLinku, and sha256 as raw bytes.
std::string LinkFaktury(std::string_view host, std::string_view sellerNip,
                        std::string_view issueDate, std::string_view sha256) {
    return "https://" + std::string(host) + "/invoice/" + std::string(sellerNip) + "/" +
           std::string(issueDate) + "/" + Base64Url(sha256);
}

std::string SciezkaCertyfikatu(std::string_view host, std::string_view contextType,
                               std::string_view contextValue, std::string_view sellerNip,
                               std::string_view certificateSerial, std::string_view sha256) {
    return std::string(host) + "/certificate/" + std::string(contextType) + "/" +
           std::string(contextValue) + "/" + std::string(sellerNip) + "/" +
           std::string(certificateSerial) + "/" + Base64Url(sha256);
}

namespace {

// The user sees one message whatever went wrong; the step's name and OpenSSL's own errors go to
// the detail.
Failure SigningFailed(const char* step) {
    return Failure{"Nie udało się podpisać kodu QR certyfikatu kluczem certyfikatu KSeF typu "
                   "Offline: sprawdź plik klucza w ustawieniach KSeF.",
                   std::string(step) + ": " + ksefcrypto::OpenSslErrors()};
}

} // namespace

Result<std::string> Podpis(std::string_view path, EVP_PKEY* key) {
    if (key == nullptr)
        return SigningFailed("no key");
    const int type = EVP_PKEY_get_base_id(key);
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_EC)
        return SigningFailed("neither an RSA nor an EC key");
    DigestContext context(EVP_MD_CTX_new());
    // Must not be freed here: it goes when the digest context does.
    EVP_PKEY_CTX* options = nullptr; // owned by the digest context
    if (!context || EVP_DigestSignInit(context.get(), &options, EVP_sha256(), nullptr, key) != 1)
        return SigningFailed("EVP_DigestSignInit");
    // Has to come after the init, which creates these options, and before signing; without it
    // OpenSSL would use PKCS#1 v1.5 padding for an RSA key.
    if (type == EVP_PKEY_RSA &&
        (EVP_PKEY_CTX_set_rsa_padding(options, RSA_PKCS1_PSS_PADDING) != 1 ||
         EVP_PKEY_CTX_set_rsa_mgf1_md(options, EVP_sha256()) != 1 ||
         EVP_PKEY_CTX_set_rsa_pss_saltlen(options, 32) != 1))
        return SigningFailed("RSASSA-PSS parameters");
    size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(path.data());
    // With no buffer, this call just reports how much room a signature may need.
    if (EVP_DigestSign(context.get(), nullptr, &length, data, path.size()) != 1)
        return SigningFailed("EVP_DigestSign (length)");
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       data, path.size()) != 1)
        return SigningFailed("EVP_DigestSign");
    // An EC signature in DER varies in length and can be shorter than the room asked for, so the
    // spare bytes are cut before parsing.
    signature.resize(length);
    if (type == EVP_PKEY_EC) {
        // OpenSSL gives DER; the recommended form is the fixed 64 bytes R || S.
        const auto* der = reinterpret_cast<const unsigned char*>(signature.data());
        // The parser moves the pointer it is given, hence the separate variable.
        ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &der, long(signature.size()));
        if (parsed == nullptr)
            return SigningFailed("d2i_ECDSA_SIG");
        // Each number is padded with leading zeros to 32 bytes, so a 31-byte R still leaves S at
        // offset 32. A number too long for 32 bytes fails the call.
        std::string fixed(64, '\0');
        const bool ok = BN_bn2binpad(ECDSA_SIG_get0_r(parsed),
                                     reinterpret_cast<unsigned char*>(fixed.data()), 32) == 32 &&
                        BN_bn2binpad(ECDSA_SIG_get0_s(parsed),
                                     reinterpret_cast<unsigned char*>(fixed.data()) + 32, 32) == 32;
        // Freed before the result is looked at, so the failure path releases it too.
        ECDSA_SIG_free(parsed);
        if (!ok)
            return SigningFailed("P1363 form");
        signature = fixed;
    }
    return Base64Url(signature);
}

// The path must be the one given to Podpis, byte for byte, or the signature will not match the
// link.
std::string LinkCertyfikatu(std::string_view path, std::string_view signature) {
    return "https://" + std::string(path) + "/" + std::string(signature);
}

} // namespace kody_qr
