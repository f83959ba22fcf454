/*
 * Checks the hashing, Base64, AES and RSA helpers of ksefcrypto against answers that do not come
 * from the program: well-known digests, fixed encodings and the openssl command. The two cipher
 * tests write the ciphertext into a temporary folder, have openssl decrypt it there and compare
 * the resulting file with the plain text. A mistake made alike in encrypting and decrypting would
 * therefore still show. The openssl command must be on the machine that runs them.
 */
#include "ksef/net/KsefCrypto.h"

#include "tests/ksef/net/TestKeys.h"

#include <gtest/gtest.h>

namespace {

// The loop variable is an unsigned char because a plain char may be signed, and a byte above 0x7f
// would then give a negative index. Byte 0xe3 picks digits[14] and digits[3], "e3".
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(KsefCrypto, Sha256OfKnownTexts) {
    EXPECT_EQ(Hex(ksefcrypto::Sha256("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex(ksefcrypto::Sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(KsefCrypto, Base64BothWaysAndRefusesWhatIsNotCanonical) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
    for (const Case& c : cases) {
        EXPECT_EQ(ksefcrypto::Base64(c.plain), c.encoded);
        std::string back;
        ASSERT_TRUE(ksefcrypto::FromBase64(c.encoded, back)) << c.encoded;
        EXPECT_EQ(back, c.plain);
    }
    // Each text breaks the form in its own way: padding one short, no padding, three pads, a
    // trailing newline, a pad in the middle, a character outside the alphabet and a pad in front.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm=v", "Zm9*", "=Zm9"}) {
        std::string out;
        EXPECT_FALSE(ksefcrypto::FromBase64(bad, out)) << bad;
    }
}

// What the client encrypts for a session, openssl decrypts with the same key and IV: the
// ciphertext is plain AES-256-CBC with PKCS#7 padding and no IV in front.
TEST(KsefCrypto, AesCiphertextIsWhatOpensslDecrypts) {
    TempDir dir;
    const std::string key = ksefcrypto::RandomBytes(32);
    const std::string iv = ksefcrypto::RandomBytes(16);
    ASSERT_EQ(key.size(), 32u);
    for (const std::string& plain : {std::string(""), std::string(16, 'a'),
                                     std::string("<Faktura>zażółć gęślą jaźń</Faktura>")}) {
        Result<std::string> cipher = ksefcrypto::AesCbcEncrypt(key, iv, plain);
        ASSERT_FALSE(Failed(cipher));
        // PKCS#7 adds 1 to 16 bytes even to a text that already fills its blocks: 0 bytes become
        // 16, 16 become 32, and the 45 bytes of the Polish text become 48.
        EXPECT_EQ(ValueOf(cipher).size(), (plain.size() / 16 + 1) * 16);
        WriteAll(dir.File("c.bin"), ValueOf(cipher));
        ASSERT_TRUE(Shell("openssl enc -d -aes-256-cbc -K " + Hex(key) + " -iv " + Hex(iv) +
                          " -in " + dir.File("c.bin") + " -out " + dir.File("p.bin")));
        EXPECT_EQ(ReadAll(dir.File("p.bin")), plain);
        Result<std::string> back = ksefcrypto::AesCbcDecrypt(key, iv, ValueOf(cipher));
        ASSERT_FALSE(Failed(back));
        EXPECT_EQ(ValueOf(back), plain);
    }
    // AES itself knows 16-byte keys, so this must be refused by length or a caller would get
    // AES-128 unnoticed.
    EXPECT_TRUE(Failed(ksefcrypto::AesCbcEncrypt(key.substr(0, 16), iv, "x")));
}

TEST(KsefCrypto, RsaOaepSha256IsWhatTheKeyHolderDecrypts) {
    TempDir dir;
    ASSERT_TRUE(MakeCertificate(dir, "mf", "rsa"));
    // MakeCertificate writes PEM, while RsaOaepEncrypt is handed the DER bytes of the certificate.
    ASSERT_TRUE(Shell("openssl x509 -in " + dir.File("mf.pem") + " -outform DER -out " +
                      dir.File("mf.der")));
    const std::string plain = "token-testowy|1767225600000";
    Result<std::string> cipher = ksefcrypto::RsaOaepEncrypt(ReadAll(dir.File("mf.der")), plain);
    ASSERT_FALSE(Failed(cipher)) << FailureOf(cipher).detail;
    // The ciphertext is as long as the modulus whatever the text: the 2048-bit key gives 256
    // bytes.
    EXPECT_EQ(ValueOf(cipher).size(), 256u);
    WriteAll(dir.File("c.bin"), ValueOf(cipher));
    const std::string decrypt = "openssl pkeyutl -decrypt -inkey " + dir.File("mf.key") +
                                " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha256 "
                                "-pkeyopt rsa_mgf1_md:sha256 -in " +
                                dir.File("c.bin") + " -out " + dir.File("p.bin");
    ASSERT_TRUE(Shell(decrypt));
    EXPECT_EQ(ReadAll(dir.File("p.bin")), plain);
    // With SHA-1 OAEP (the other common choice) it does not open: the digest really is SHA-256.
    EXPECT_FALSE(Shell("openssl pkeyutl -decrypt -inkey " + dir.File("mf.key") +
                       " -pkeyopt rsa_padding_mode:oaep -in " + dir.File("c.bin")));

    EXPECT_TRUE(Failed(ksefcrypto::RsaOaepEncrypt("not a certificate", plain)));
    ASSERT_TRUE(MakeCertificate(dir, "ec", "ec"));
    ASSERT_TRUE(Shell("openssl x509 -in " + dir.File("ec.pem") + " -outform DER -out " +
                      dir.File("ec.der")));
    // This certificate is well formed, but its EC key cannot do RSA encryption, which has to come
    // back as a failure.
    EXPECT_TRUE(Failed(ksefcrypto::RsaOaepEncrypt(ReadAll(dir.File("ec.der")), plain)));
}

} // namespace
