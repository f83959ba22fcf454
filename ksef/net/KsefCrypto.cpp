/*
 * Hashes, encodes and encrypts byte strings through OpenSSL and turns its errors into readable
 * failures. Both AES directions run through one helper and differ only by a flag. The RSA and AES
 * functions build their failures in one place, which also empties OpenSSL's error queue. The hash
 * and the random bytes answer an OpenSSL error with an empty string instead, so a caller has to
 * test for that.
 */
#include "ksef/net/KsefCrypto.h"

#include "ksef/net/Handles.h"

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <climits>

namespace ksefcrypto {

namespace {

// The message tells the user that nothing was sent, so this fits only failures that come before
// sending. Emptying the queue here keeps these errors out of the detail of a later failure.
Failure CryptoFailure(const char* what) {
    Failure failure;
    failure.message = "Błąd szyfrowania (" + std::string(what) + "). Nic nie wysłano.";
    failure.detail = std::string(what) + ": " + OpenSslErrors();
    return failure;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

Result<std::string> AesCbc(bool encrypt, std::string_view key, std::string_view iv,
                           std::string_view input) {
    // OpenSSL takes the key and IV as bare pointers and reads 32 and 16 bytes from them, so the
    // lengths must be checked before.
    if (key.size() != 32 || iv.size() != 16)
        return CryptoFailure("klucz AES lub IV złej długości");
    // Lengths go to OpenSSL as int; the margin leaves room for the padding block.
    if (input.size() > size_t(INT_MAX) - 32)
        return CryptoFailure("dokument za duży");
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, Bytes(key),
                                      Bytes(iv), encrypt ? 1 : 0) != 1)
        return CryptoFailure("AES-256-CBC");
    // Padding adds 1 to 16 bytes, so one spare block is enough: 20 bytes give 16 from the update
    // and 16 from the final call, 32 in all.
    std::string out(input.size() + 16, '\0');
    int written = 0;
    int last = 0;
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    // When decrypting, the final call is the one that fails on wrong padding or an incomplete last
    // block.
    if (EVP_CipherUpdate(context.get(), target, &written, Bytes(input), int(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), target + written, &last) != 1)
        return CryptoFailure("AES-256-CBC");
    out.resize(size_t(written) + size_t(last));
    return out;
}

} // namespace

std::string OpenSslErrors() {
    std::string text;
    char line[256];
    // Each call takes the oldest error off this thread's queue; 0 means it is empty.
    while (unsigned long error = ERR_get_error()) {
        ERR_error_string_n(error, line, sizeof line);
        if (!text.empty())
            text += "; ";
        text += line;
    }
    return text.empty() ? "brak szczegółów" : text;
}

std::string Sha256(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string Base64(std::string_view bytes) {
    // The extra byte holds the NUL that EVP_EncodeBlock writes after the text, and the resize
    // drops it: 32 bytes give 44 characters in a buffer of 45.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(bytes),
                                     int(bytes.size()));
    out.resize(size_t(size));
    return out;
}

bool FromBase64(std::string_view text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0 || text.size() > size_t(INT_MAX))
        return false;
    // EVP_DecodeBlock tolerates whitespace at the ends, so the characters are checked here first.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '/';
        // '=' only as the last one or two characters.
        if (!letter &&
            !(c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=')))
            return false;
    }
    if (text.empty())
        return true;
    bytes.assign(text.size() / 4 * 3, '\0');
    const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()), Bytes(text),
                                     int(text.size()));
    if (size < 0) {
        bytes.clear();
        return false;
    }
    // EVP_DecodeBlock counts padding as zero bytes: "QQ==" decodes to 3 bytes, of which 2 are cut,
    // leaving "A".
    size_t padding = 0;
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    bytes.resize(size_t(size) - padding);
    return true;
}

std::string RandomBytes(size_t count) {
    std::string out(count, '\0');
    if (count > size_t(INT_MAX) ||
        RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1)
        return {};
    return out;
}

Result<std::string> RsaOaepEncrypt(std::string_view certificateDer, std::string_view plain) {
    // d2i_X509 moves the pointer it is given past what it read, hence a separate cursor.
    const unsigned char* cursor = Bytes(certificateDer);
    X509Cert certificate(d2i_X509(nullptr, &cursor, long(certificateDer.size())));
    if (!certificate)
        return CryptoFailure("certyfikat klucza publicznego KSeF nieczytelny");
    PKey key(X509_get_pubkey(certificate.get()));
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return CryptoFailure("klucz publiczny KSeF nie jest kluczem RSA");
    PKeyContext context(EVP_PKEY_CTX_new(key.get(), nullptr));
    // The first encrypt call has no output buffer and only reports the room needed. OAEP with
    // SHA-256 takes 66 bytes of the modulus: a 2048-bit key gives 256 bytes of output and accepts
    // at most 190 of input, enough for an AES key but not for a document.
    size_t size = 0;
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_encrypt(context.get(), nullptr, &size, Bytes(plain), plain.size()) != 1)
        return CryptoFailure("RSA-OAEP");
    std::string out(size, '\0');
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(out.data()), &size,
                         Bytes(plain), plain.size()) != 1)
        return CryptoFailure("RSA-OAEP");
    out.resize(size);
    return out;
}

Result<std::string> AesCbcEncrypt(std::string_view key, std::string_view iv,
                                  std::string_view plain) {
    return AesCbc(true, key, iv, plain);
}

Result<std::string> AesCbcDecrypt(std::string_view key, std::string_view iv,
                                  std::string_view cipher) {
    return AesCbc(false, key, iv, cipher);
}

} // namespace ksefcrypto
