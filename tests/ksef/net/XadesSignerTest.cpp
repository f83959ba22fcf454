/*
 * Signs an authorisation request with certificates made on the spot and lets the xmlsec1 command
 * judge the result. MakeCertificate has to run before signing, because SignAuthTokenRequest gets
 * its certificate and key as file names in the test's own temporary directory. The first test then
 * damages copies of a good signature, and the second one feeds in unusable files and reads the
 * code or message of the failure.
 */
#include "ksef/net/XadesSigner.h"

#include "ksef/net/Secret.h"
#include "tests/ksef/net/TestKeys.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kChallenge = "20250514-CR-226FB7B000-3ACF9BE4C0-10";

// xmlsec1 (Debian's, over OpenSSL) is the verifier: both references, the document's
// (enveloped) and the signed properties', and the signature value over SignedInfo.
bool Verifies(const TempDir& dir, const std::string& certificate, const std::string& xml) {
    WriteAll(dir.File("signed.xml"), xml);
    // xmlsec1 has to be told that Id on SignedProperties is an ID attribute; without that it
    // cannot resolve the reference to it, and even a good signature would fail.
    return Shell("xmlsec1 --verify --pubkey-cert-pem " + certificate +
                 " --id-attr:Id 'http://uri.etsi.org/01903/v1.3.2#:SignedProperties' " +
                 dir.File("signed.xml"));
}

TEST(XadesSigner, SignatureVerifiesWithAnotherImplementationAndATamperedCopyDoesNot) {
    TempDir dir;
    struct Case {
        const char* kind;
        const char* password;
    } cases[] = {{"rsa", "tajne hasło"}, {"ec", ""}};
    for (const Case& c : cases) {
        ASSERT_TRUE(MakeCertificate(dir, c.kind, c.kind, c.password));
        Secret password{std::string(c.password)};
        Result<std::string> signedXml =
            SignAuthTokenRequest(kChallenge, "5260250274", dir.File(std::string(c.kind) + ".pem"),
                                 dir.File(std::string(c.kind) + ".key"), &password);
        ASSERT_FALSE(Failed(signedXml)) << FailureOf(signedXml).message;
        const std::string& xml = ValueOf(signedXml);
        EXPECT_NE(xml.find("<Challenge>" + std::string(kChallenge) + "</Challenge>"),
                  std::string::npos);
        EXPECT_NE(xml.find("<Nip>5260250274</Nip>"), std::string::npos);
        EXPECT_NE(xml.find("xml-exc-c14n#"), std::string::npos);
        EXPECT_NE(xml.find("<xades:SigningCertificate>"), std::string::npos);
        EXPECT_TRUE(Verifies(dir, dir.File(std::string(c.kind) + ".pem"), xml)) << c.kind << "\n"
                                                                                << xml;

        std::string tampered = xml;
        // The 15 is the length of the searched text, 5 for the tag and 10 digits. Only the last
        // digit changes, so the XML stays well formed and what fails is the document's digest.
        tampered.replace(tampered.find("<Nip>5260250274"), 15, "<Nip>5260250275");
        EXPECT_FALSE(Verifies(dir, dir.File(std::string(c.kind) + ".pem"), tampered)) << c.kind;
        std::string otherTime = xml;
        // The opening tag is 19 characters long, so at is the first character of the time and at +
        // 3 the last digit of its year. Swapping between 1 and 2 guarantees a change. The
        // enveloped reference leaves the signature out, so this copy can only fail through the
        // reference to the signed properties.
        const size_t at = otherTime.find("<xades:SigningTime>") + 19;
        otherTime[at + 3] = otherTime[at + 3] == '1' ? '2' : '1';
        EXPECT_FALSE(Verifies(dir, dir.File(std::string(c.kind) + ".pem"), otherTime)) << c.kind;
    }
}

TEST(XadesSigner, WrongPasswordAndMismatchedFilesAreToldApart) {
    TempDir dir;
    ASSERT_TRUE(MakeCertificate(dir, "a", "rsa", "dobre"));
    ASSERT_TRUE(MakeCertificate(dir, "b", "rsa"));
    Secret wrong{std::string("złe")};
    Result<std::string> result = SignAuthTokenRequest(kChallenge, "5260250274", dir.File("a.pem"),
                                                      dir.File("a.key"), &wrong);
    ASSERT_TRUE(Failed(result));
    EXPECT_EQ(FailureOf(result).code, kKeyPasswordWrong);
    // The closing quote is part of the search: the message may use the word in its own text, but
    // may not end a quotation with the password.
    EXPECT_EQ(FailureOf(result).message.find("złe\""), std::string::npos);

    // Both files are readable here and b was made without a password, so the failure has to come
    // from comparing the certificate with the key.
    result = SignAuthTokenRequest(kChallenge, "5260250274", dir.File("a.pem"), dir.File("b.key"),
                                  nullptr);
    ASSERT_TRUE(Failed(result));
    EXPECT_NE(FailureOf(result).message.find("nie pasuje"), std::string::npos);

    result = SignAuthTokenRequest(kChallenge, "5260250274", dir.File("none.pem"), dir.File("b.key"),
                                  nullptr);
    ASSERT_TRUE(Failed(result));
    EXPECT_NE(FailureOf(result).message.find("certyfikatu"), std::string::npos);
}

} // namespace
