// `kalmeno --pdf` of an invoice known to KSeF: the real program, with no X server, prints the
// verification codes under the invoice; each is read back from the rendered page by a
// separate decoder (zbarimg) and compared with the link made from the frozen document's digest
// by the openssl command; KOD II's signature is checked with the certificate's public key.
#include "PdfPages.h"
#include "ksef/net/KsefStan.h"
#include "ksef/net/KsefUstawienia.h"
#include "tests/ksef/net/TestKeys.h"
#include "tests/support/SampleInvoice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

namespace {

// The same number goes into the document and both expected links, and the KSeF number spelled out
// in the online test begins with it, so they change together.
constexpr const char* kNip = "5260250274";
// P_1 is the same day as the fixture's issue date, 01.12.2026, and as the 01-12-2026 in
// ExpectedKodI. Change one and the others must follow.
const std::string kDocument = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                              "<Faktura xmlns=\"http://crd.gov.pl/wzor/2025/06/25/13775/\">"
                              "<Podmiot1><DaneIdentyfikacyjne><NIP>" +
                              kNip +
                              "</NIP></DaneIdentyfikacyjne></Podmiot1>"
                              "<Fa><P_1>2026-12-01</P_1></Fa></Faktura>";

std::string Capture(const std::string& command) {
    return pdf::Run(command);
}

// Sorting makes the result independent of the order in which the decoder reports the codes. Blank
// lines are dropped, so empty output gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The constructor saves an invoice with no KSeF state beside it. A test that wants codes calls
// SaveState first, then Print, then Decoded, all within one temporary directory.
class KodyKsefPrintTest : public ::testing::Test {
protected:
    KodyKsefPrintTest() {
        std::filesystem::create_directories(dir.File(".kalmeno/archiwum"));
        Faktura f;
        FillSampleInvoice(f);
        f.number = KLString("00001/2026");
        f.issueDate = KLString("01.12.2026");
        invoice = dir.File(".kalmeno/archiwum/fvat_00001_2026.fvt");
        EXPECT_TRUE(f.SaveToFile(invoice.c_str()));
        // These are the bytes SaveState freezes, so openssl reaches the expected digest without
        // the program's help.
        WriteAll(dir.File("document.xml"), kDocument);
    }

    // An empty number means sent but not yet accepted; a number means accepted. The path is made
    // from 00001/2026, which must equal the invoice's own number.
    void SaveState(const std::string& mode, const std::string& ksefNumber) {
        KsefStan stan;
        stan.Freeze(kDocument);
        stan.environment = "Testowe";
        stan.mode = mode;
        stan.ksefNumber = ksefNumber;
        stan.state = ksefNumber.empty() ? KsefStanFaktury::Wyslana : KsefStanFaktury::Przyjeta;
        int error = 0;
        ASSERT_TRUE(stan.Save(KsefStan::PathFor(dir.File(".kalmeno"), "00001/2026"), error));
    }

    int Print(const std::string& out) {
        const int raw = std::system(("env -u DISPLAY '" KALMENO_BINARY "' --pdf '" + invoice +
                                     "' '" + out + "' 2>'" + dir.File("stderr.txt") + "'")
                                        .c_str());
        // An abnormal end becomes -1, so it cannot pass for exit code 0.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // The codes zbarimg finds on the page rendered at 300 dpi.
    std::vector<std::string> Decoded(const std::string& pdfPath) {
        // With -gray and -singlefile pdftoppm adds only .pgm to the prefix, hence page.pgm below.
        // Each call overwrites the previous page.
        Capture("pdftoppm -r 300 -gray -singlefile '" + pdfPath + "' '" + dir.File("page") + "'");
        return Lines(Capture("zbarimg --raw -q '" + dir.File("page.pgm") + "' 2>/dev/null"));
    }

    // KOD I as the openssl command makes it from the document's bytes.
    std::string ExpectedKodI() {
        // The tr calls turn Base64 into Base64URL: + becomes -, / becomes _, and the padding goes.
        // A 32-byte digest gives 44 characters, 43 without its one equals sign.
        const std::string digest =
            Capture("openssl dgst -sha256 -binary '" + dir.File("document.xml") +
                    "' | base64 -w0 | tr '+/' '-_' | tr -d '='");
        return "https://qr-test.ksef.mf.gov.pl/invoice/" + std::string(kNip) + "/01-12-2026/" +
               digest;
    }

    TempDir dir;
    std::string invoice;
};

TEST_F(KodyKsefPrintTest, AnInvoiceNeverSentPrintsWithoutCodes) {
    ASSERT_EQ(Print(dir.File("plain.pdf")), 0);
    EXPECT_TRUE(Decoded(dir.File("plain.pdf")).empty());
}

TEST_F(KodyKsefPrintTest, AnInvoiceInKsefCarriesKodIWithItsNumberUnderIt) {
    SaveState("online", "5260250274-20261201-0100A1B2C3D4-1F");
    ASSERT_EQ(Print(dir.File("online.pdf")), 0) << ReadAll(dir.File("stderr.txt"));
    EXPECT_EQ(Decoded(dir.File("online.pdf")), (std::vector<std::string>{ExpectedKodI()}));
    const std::string text = pdf::Text(dir.File("online.pdf"));
    EXPECT_NE(text.find("5260250274-20261201-0100A1B2C3D4-1F"), std::string::npos);
    EXPECT_EQ(pdf::PageCount(dir.File("online.pdf")), 1) << "the codes fit under the invoice";

    // At least 25 mm across: the dark modules' extent on the page at 300 dpi.
    const pdf::Raster page = pdf::Render(dir.File("online.pdf"), 0, dir.path.string(), 300);
    // These starting values are reversed on purpose: if no dark pixel is found, right stays below
    // left and the assertion after the loop fails.
    int left = page.width, right = -1;
    // The scan starts 722 points down the page, so that what is printed higher up does not widen
    // the measured extent.
    for (int y = int(722 * page.scale); y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.pixels[size_t(y) * size_t(page.width) + size_t(x)] < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GT(right, left);
    // 25 mm is 25 / 25.4 * 72 = 70.9 points; 85 % of that is 60.2 points, about 251 pixels at 300
    // dpi.
    EXPECT_GE((right - left) / page.scale, 25 / 25.4 * 72 * 0.85)
        << "the code without its quiet zone is still most of 25 mm";
}

TEST_F(KodyKsefPrintTest, AnOfflineInvoiceCarriesKodIIWhoseSignatureVerifies) {
    for (const std::string kind : {"rsa", "ec"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(MakeCertificate(dir, "offline-" + kind, kind));
        KsefUstawienia settings;
        settings.offlineCertificateFile = dir.File("offline-" + kind + ".pem");
        settings.offlineKeyFile = dir.File("offline-" + kind + ".key");
        int error = 0;
        // The settings must be on disk before Print, because the program runs as a separate
        // process. The second pass overwrites them with the ec pair.
        ASSERT_TRUE(settings.Save(KsefUstawienia::PathIn(dir.File(".kalmeno")), error));
        SaveState("offline24", "");

        const std::string out = dir.File("offline-" + kind + ".pdf");
        ASSERT_EQ(Print(out), 0) << ReadAll(dir.File("stderr.txt"));
        const std::vector<std::string> codes = Decoded(out);
        ASSERT_EQ(codes.size(), 2u);
        const std::string text = pdf::Text(out);
        EXPECT_NE(text.find("OFFLINE"), std::string::npos);
        EXPECT_NE(text.find("CERTYFIKAT"), std::string::npos);

        // Decoded sorts the links, and "certificate" comes before "invoice", so KOD II is first.
        const std::string& kodI = codes[1];
        const std::string& kodII = codes[0];
        EXPECT_EQ(kodI, ExpectedKodI());
        std::string serial =
            Capture("openssl x509 -serial -noout -in '" + settings.offlineCertificateFile + "'");
        // openssl prints serial=HEX and a newline; both the prefix and the newline have to go
        // before the serial can stand in the path.
        serial = serial.substr(serial.find('=') + 1);
        serial.erase(serial.find_last_not_of("\n") + 1);
        // Base64URL has no slash, so the last slash safely marks where the digest begins; the
        // signature is cut from KOD II in the same way.
        const std::string digest = kodI.substr(kodI.rfind('/') + 1);
        const std::string path = "qr-test.ksef.mf.gov.pl/certificate/Nip/" + std::string(kNip) +
                                 "/" + kNip + "/" + serial + "/" + digest;
        ASSERT_EQ(kodII.rfind("https://" + path + "/", 0), 0u) << kodII;

        // The signature, back from Base64URL, verified by openssl over the signed path.
        WriteAll(dir.File("signature.b64"), kodII.substr(kodII.rfind('/') + 1));
        WriteAll(dir.File("path"), path);
        // Decoding needs the padding back: a 64-byte signature arrives as 86 characters and gets
        // two equals signs to reach 88.
        ASSERT_TRUE(
            Shell("{ tr '_-' '/+' < '" + dir.File("signature.b64") +
                  "' | awk '{ while (length($0) % 4) $0 = $0 \"=\"; print }' | base64 -d > '" +
                  dir.File("signature") + "'; }"));
        if (kind == "ec") {
            // R || S into DER for the command: 0x30 len 0x02 0x21? r 0x02 0x21? s.
            const std::string fixed = ReadAll(dir.File("signature"));
            ASSERT_EQ(fixed.size(), 64u);
            // DER integers are signed and as short as possible. Leading zeros are dropped unless
            // the next byte has its high bit set: 00 7F becomes 7F, while 00 80 stays.
            auto integer = [](std::string half) {
                while (half.size() > 1 && half[0] == 0 && !(half[1] & 0x80))
                    half.erase(0, 1);
                // Without a zero in front, a half starting with 80 or more would read as negative.
                // This is how 32 bytes grow to 33, the 0x21 above.
                if (half[0] & 0x80)
                    half.insert(0, 1, '\0');
                return std::string("\x02", 1) + char(half.size()) + half;
            };
            const std::string body = integer(fixed.substr(0, 32)) + integer(fixed.substr(32));
            // The body is at most 2 * (2 + 33) = 70 bytes, below 128, so a single length byte is
            // enough.
            WriteAll(dir.File("signature"), std::string("\x30", 1) + char(body.size()) + body);
        }
        ASSERT_TRUE(Shell("openssl x509 -in '" + settings.offlineCertificateFile +
                          "' -pubkey -noout -out '" + dir.File("public.pem") + "'"));
        // PSS verification must name the same padding, salt length and mask hash as the signing,
        // or a good signature is rejected. ECDSA needs no such options.
        const std::string options = kind == "rsa"
                                        ? " -sigopt rsa_padding_mode:pss "
                                          "-sigopt rsa_pss_saltlen:32 -sigopt rsa_mgf1_md:sha256"
                                        : "";
        EXPECT_TRUE(Shell("openssl dgst -sha256" + options + " -verify '" + dir.File("public.pem") +
                          "' -signature '" + dir.File("signature") + "' '" + dir.File("path") +
                          "'"));
    }
}

TEST_F(KodyKsefPrintTest, AnOfflineInvoiceWithoutItsOfflineCertificateIsNotPrinted) {
    // No settings are saved here, so the offline mode has no certificate to sign KOD II with; the
    // run must fail, leave no PDF and name the certificate on stderr.
    SaveState("offline24", "");
    const std::string out = dir.File("refused.pdf");
    EXPECT_NE(Print(out), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_NE(ReadAll(dir.File("stderr.txt")).find("certyfikatu KSeF typu Offline"),
              std::string::npos);
}

} // namespace
