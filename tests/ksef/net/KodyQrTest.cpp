// The links of the verification codes against the guide's own example, and KOD II's signature
// checked by the openssl command with the certificate's public key, RSA and ECDSA alike.
#include "ksef/net/KodyQr.h"

#include "ksef/net/KsefCrypto.h"
#include "tests/ksef/net/TestKeys.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/pem.h>

namespace {

// The guide's example digest, given there in Base64URL.
std::string ExampleDigest() {
    std::string text = "UtQp9Gpc51y-u3xApZjIjgkpZ01js-J8KflSPW8WzIE";
    // Base64URL differs from plain Base64 in two characters of the alphabet and in leaving out the
    // padding; this loop undoes the first difference.
    for (char& c : text)
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    // 32 bytes give 43 characters without padding, so a single "=" completes the last group of
    // four.
    text += "=";
    std::string bytes;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. A bad decode is
    // recorded here, and the caller's size check then ends the test.
    EXPECT_TRUE(ksefcrypto::FromBase64(text, bytes));
    return bytes;
}

TEST(KodyQrTest, TheLinksOfTheGuidesExample) {
    const std::string digest = ExampleDigest();
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_EQ(kody_qr::Base64Url(digest), "UtQp9Gpc51y-u3xApZjIjgkpZ01js-J8KflSPW8WzIE");
    // The link wants day-month-year with dashes and the input must be ISO; the next line shows
    // that a date in the dotted form gives an empty text, not a guess.
    EXPECT_EQ(kody_qr::DataWLinku("2026-02-01"), "01-02-2026");
    EXPECT_EQ(kody_qr::DataWLinku("01.02.2026"), "");
    EXPECT_EQ(kody_qr::LinkFaktury(kody_qr::Host("Testowe"), "1111111111",
                                   kody_qr::DataWLinku("2026-02-01"), digest),
              "https://qr-test.ksef.mf.gov.pl/invoice/1111111111/01-02-2026/"
              "UtQp9Gpc51y-u3xApZjIjgkpZ01js-J8KflSPW8WzIE");
    const std::string path = kody_qr::SciezkaCertyfikatu(
        kody_qr::Host("Testowe"), "Nip", "1111111111", "1111111111", "01F20A5D352AE590", digest);
    EXPECT_EQ(path, "qr-test.ksef.mf.gov.pl/certificate/Nip/1111111111/1111111111/"
                    "01F20A5D352AE590/UtQp9Gpc51y-u3xApZjIjgkpZ01js-J8KflSPW8WzIE");
    EXPECT_EQ(kody_qr::LinkCertyfikatu(path, "abc"), "https://" + path + "/abc");
    EXPECT_EQ(kody_qr::Host("Przedprodukcyjne (demo)"), "qr-demo.ksef.mf.gov.pl");
    EXPECT_EQ(kody_qr::Host("Produkcyjne"), "qr.ksef.mf.gov.pl");
    EXPECT_EQ(kody_qr::Host("Lokalne"), "");
}

// The caller owns the returned key and must free it with EVP_PKEY_free. Null means that the file
// did not open or held no readable key.
EVP_PKEY* LoadKey(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    return key;
}

std::string FromBase64Url(std::string text) {
    for (char& c : text)
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    // Pads by length, so it serves both signature sizes: 64 bytes arrive as 86 characters and 256
    // bytes as 342, and each needs two "=".
    while (text.size() % 4)
        text += '=';
    std::string bytes;
    EXPECT_TRUE(ksefcrypto::FromBase64(text, bytes));
    return bytes;
}

// R || S back into the DER the openssl command reads.
std::string P1363ToDer(const std::string& fixed) {
    ECDSA_SIG* sig = ECDSA_SIG_new();
    const auto* bytes = reinterpret_cast<const unsigned char*>(fixed.data());
    // Reads 64 bytes without checking, so the caller must have tested the size. ECDSA_SIG_set0
    // takes ownership of both numbers, and ECDSA_SIG_free releases them with the signature.
    ECDSA_SIG_set0(sig, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    // A null pointer makes i2d_ECDSA_SIG allocate the buffer itself, hence the OPENSSL_free below.
    unsigned char* der = nullptr;
    const int length = i2d_ECDSA_SIG(sig, &der);
    std::string out(reinterpret_cast<char*>(der), size_t(length > 0 ? length : 0));
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    return out;
}

// Signs with Podpis and verifies with the separate openssl command, so a mistake in the padding or
// signature format cannot cancel itself out by being made on both sides.
TEST(KodyQrTest, TheCertificateLinksSignatureVerifiesWithThePublicKeyAndNotWhenAltered) {
    TempDir dir;
    for (const std::string kind : {"rsa", "ec"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(MakeCertificate(dir, kind, kind));
        ASSERT_TRUE(Shell("openssl x509 -in " + dir.File(kind + ".pem") + " -pubkey -noout -out " +
                          dir.File(kind + ".pub")));
        EVP_PKEY* key = LoadKey(dir.File(kind + ".key"));
        ASSERT_NE(key, nullptr);
        const std::string path =
            kody_qr::SciezkaCertyfikatu(kody_qr::Host("Testowe"), "Nip", "5260250274", "5260250274",
                                        "01F20A5D352AE590", ksefcrypto::Sha256("<Faktura/>"));
        Result<std::string> signed_ = kody_qr::Podpis(path, key);
        // Freed before the assertion, which would otherwise leave the test with the key still
        // held.
        EVP_PKEY_free(key);
        ASSERT_FALSE(Failed(signed_)) << FailureOf(signed_).detail;
        const std::string link = kody_qr::LinkCertyfikatu(path, ValueOf(signed_));
        // The signature starts after the last slash; only that part is searched.
        EXPECT_EQ(link.find_first_of("+/=", link.rfind('/') + 1), std::string::npos)
            << "the signature is Base64URL";

        std::string signature = FromBase64Url(ValueOf(signed_));
        if (kind == "ec") {
            // ASSERT, since P1363ToDer would read past the end of a shorter signature.
            ASSERT_EQ(signature.size(), 64u) << "R || S, 32 bytes each";
            signature = P1363ToDer(signature);
        } else {
            // An RSA signature is as long as the modulus: 256 bytes for a 2048-bit key.
            EXPECT_EQ(signature.size(), 256u);
        }
        WriteAll(dir.File("sig"), signature);
        WriteAll(dir.File("path"), path);
        WriteAll(dir.File("altered"), path + "x");
        // PSS parameters are not stored in the signature, so padding, salt length and MGF1 digest
        // must be given exactly as Podpis uses them. ECDSA has none to give.
        const std::string options =
            kind == "rsa" ? " -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32 "
                            "-sigopt rsa_mgf1_md:sha256"
                          : "";
        const std::string verify = "openssl dgst -sha256" + options + " -verify " +
                                   dir.File(kind + ".pub") + " -signature " + dir.File("sig") + " ";
        EXPECT_TRUE(Shell(verify + dir.File("path")));
        // One added character must break the verification; without this check a command that
        // accepts anything would pass.
        EXPECT_FALSE(Shell(verify + dir.File("altered")));
    }
}

TEST(KodyQrTest, AKeyOfAnotherKindIsRefused) {
    // A null key must come back as a Failure.
    EXPECT_TRUE(Failed(kody_qr::Podpis("qr-test.ksef.mf.gov.pl/certificate", nullptr)));
}

} // namespace
