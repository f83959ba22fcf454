/*
 * Runs KsefWysylka from login to receipt against a local KSeF server that the fixture starts anew
 * for each test. A test writes archive invoices, sets up faults or settings, sends, and then
 * compares up to three accounts of what happened: the results returned, the KsefStan file in the
 * data folder, and the server's own state and call counts. Settings and faults have to be in place
 * before Sender() is called and Send runs, because the sender is given server.settings when it is
 * made.
 */
#include "ksef/net/KsefNumer.h"
#include "ksef/net/KsefWysylka.h"

#include "ksef/net/KsefCrypto.h"
#include "tests/ksef/net/LocalKsef.h"

#include <gtest/gtest.h>

namespace {

class KsefSend : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to read
        // the token or address of a server that is not there.
        ASSERT_TRUE(server.started) << "the local KSeF server did not start";
        server.WriteDataFolder();
    }

    // Each call makes a new sender, so a second send in a test can know of the first only through
    // the data folder and the server.
    KsefWysylka Sender() { return KsefWysylka(server.DataDir(), server.settings, LocalKsef::kNip); }

    // The state file is found by invoice number alone. A file that does not load fails the test
    // but still returns the default state, so the checks after it run too.
    KsefStan State(const char* number) {
        KsefStan stan;
        EXPECT_EQ(stan.Load(KsefStan::PathFor(server.DataDir(), number)), FileState::Loaded);
        return stan;
    }

    LocalKsef server;
};

// The whole path with the KSeF token: the number, the receipt, the frozen bytes and their
// digest kept, and the server holding exactly this invoice.
TEST_F(KsefSend, TokenLoginSendsOneInvoiceAndKeepsItsNumberAndReceipt) {
    KsefWysylka sender = Sender();
    std::vector<std::string> steps;
    sender.onProgress = [&steps](const KsefPostep& step) { steps.push_back(step.text); };
    const std::vector<KsefWynik> results = sender.Send({server.Invoice("1/2026")});
    // Has to be ASSERT: the lines below read results[0], which an empty vector does not have.
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].ksefNumber.empty()) << results[0].message;
    EXPECT_TRUE(ksefnumer::Valid(results[0].ksefNumber));
    EXPECT_EQ(ksefnumer::Nip(results[0].ksefNumber), LocalKsef::kNip);
    EXPECT_EQ(results[0].message, "KSeF: " + results[0].ksefNumber);

    const KsefStan stan = State("1/2026");
    EXPECT_EQ(stan.state, KsefStanFaktury::Przyjeta);
    EXPECT_EQ(stan.ksefNumber, results[0].ksefNumber);
    // The digest is Base64 of the 32 raw bytes, not of their hex form, and is taken over the
    // document exactly as it was kept.
    EXPECT_EQ(stan.hash, ksefcrypto::Base64(ksefcrypto::Sha256(stan.document)));
    EXPECT_NE(stan.document.find("<P_2>1/2026</P_2>"), std::string::npos);
    EXPECT_NE(stan.upo.find(results[0].ksefNumber), std::string::npos);
    EXPECT_FALSE(stan.session.empty());
    EXPECT_FALSE(stan.reference.empty());
    EXPECT_EQ(stan.environment, "Testowe");

    // The same outcome seen from the server's side: the number in the state file must be the one
    // the server gave out.
    nlohmann::json state = server.Control("GET", "/state");
    ASSERT_EQ(state["sessions"].size(), 1u);
    EXPECT_EQ(state["sessions"][0]["invoices"][0]["ksefNumber"], results[0].ksefNumber);
    EXPECT_NE(std::find(steps.begin(), steps.end(), "Logowanie do KSeF (Testowe)…"), steps.end());

    // Sent again: nothing goes to KSeF, the kept number is the answer.
    const int sends = server.Calls("POST /sessions/online/{referenceNumber}/invoices");
    const std::vector<KsefWynik> again = Sender().Send({server.Invoice("1/2026")});
    EXPECT_EQ(again[0].ksefNumber, results[0].ksefNumber);
    EXPECT_EQ(server.Calls("POST /sessions/online/{referenceNumber}/invoices"), sends);
}

TEST_F(KsefSend, CertificateLoginWithEitherKeyKind) {
    struct Case {
        const char* certificate;
        const char* key;
        bool password;
    } cases[] = {{"authRsaCert", "authRsaKeyEncrypted", true}, {"authEcCert", "authEcKey", false}};
    int number = 1;
    for (const Case& c : cases) {
        server.settings.certificateFile = server.File(c.certificate);
        server.settings.keyFile = server.File(c.key);
        // Passing true also sets withCertificate in server.settings, so this has to come before
        // Sender() or the login would go by token.
        server.WriteDataFolder(true);
        KsefWysylka sender = Sender();
        EXPECT_EQ(sender.NeedsKeyPassword(), c.password) << c.key;
        if (c.password)
            sender.SetKeyPassword(Secret(server.KeyPassword()));
        // Each login gets an invoice of its own, because one already accepted is answered from its
        // state file and nothing is sent.
        const std::string invoice = std::to_string(number++) + "/2026";
        const std::vector<KsefWynik> results = sender.Send({server.Invoice(invoice)});
        EXPECT_TRUE(ksefnumer::Valid(results[0].ksefNumber)) << c.key << ": " << results[0].message;
    }
    // The data folder holds a token as well, so the zero on the next line shows that the
    // certificate setting decides, not which files are present.
    EXPECT_EQ(server.Calls("POST /auth/xades-signature"), 2);
    EXPECT_EQ(server.Calls("POST /auth/ksef-token"), 0);

    // A wrong password is told as such, and the password is dropped to be asked again.
    server.settings.certificateFile = server.File("authRsaCert");
    server.settings.keyFile = server.File("authRsaKeyEncrypted");
    server.WriteDataFolder(true);
    KsefWysylka sender = Sender();
    sender.SetKeyPassword(Secret(std::string("złe hasło")));
    const std::vector<KsefWynik> results = sender.Send({server.Invoice("3/2026")});
    EXPECT_TRUE(results[0].ksefNumber.empty());
    EXPECT_TRUE(sender.passwordRejected);
    // NeedsKeyPassword was satisfied by SetKeyPassword in the loop above; here it must be true
    // again, since the wrong password was dropped.
    EXPECT_TRUE(sender.NeedsKeyPassword());
    EXPECT_NE(results[0].message.find("hasło"), std::string::npos) << results[0].message;
}

TEST_F(KsefSend, HundredInvoicesInOneSession) {
    std::vector<std::string> files;
    for (int i = 1; i <= 100; ++i)
        files.push_back(server.Invoice(std::to_string(i) + "/2026"));
    const std::vector<KsefWynik> results = Sender().Send(files);
    ASSERT_EQ(results.size(), 100u);
    for (const KsefWynik& result : results)
        EXPECT_TRUE(ksefnumer::Valid(result.ksefNumber)) << result.file << ": " << result.message;
    nlohmann::json state = server.Control("GET", "/state");
    // One session for the whole list; a session opened for each invoice would make this 100.
    ASSERT_EQ(state["sessions"].size(), 1u);
    EXPECT_EQ(state["sessions"][0]["invoices"].size(), 100u);
}

// Every passing failure the server can make is outlived; what is not passing is told.
TEST_F(KsefSend, PassingFailuresAreOutlived) {
    // The endpoint is written as the server names it, with the braces kept. Count is how many
    // calls the fault is set for, and arg goes into the request as a bare JSON value, or is left
    // out when empty.
    struct Case {
        const char* endpoint;
        const char* kind;
        int count;
        const char* arg;
    } cases[] = {
        {"POST /auth/challenge", "429", 1, "1"},
        {"POST /sessions/online/{referenceNumber}/invoices", "429", 2, "1"},
        {"POST /sessions/online/{referenceNumber}/invoices", "401", 1, ""},
        {"GET /sessions/{referenceNumber}/invoices/{invoiceReferenceNumber}", "401", 1, ""},
        {"POST /sessions/online", "21470", 1, ""},
        {"POST /auth/ksef-token", "21470", 1, ""},
        {"POST /sessions/online/{referenceNumber}/invoices", "5xx", 2, "503"},
        {"GET /security/public-key-certificates", "5xx", 1, "500"},
        {"GET /sessions/{referenceNumber}/invoices/{invoiceReferenceNumber}", "slow", 1, "1"},
        {"POST /auth/challenge", "drop", 1, ""},
    };
    // A new number for each case: an invoice already accepted would be answered from its state
    // file and never meet the fault.
    int number = 1;
    for (const Case& c : cases) {
        // Clears what an earlier case may have left, so each send meets only its own fault.
        server.Control("DELETE", "/faults");
        server.Fault(c.endpoint, c.kind, c.count, c.arg);
        const std::vector<KsefWynik> results =
            Sender().Send({server.Invoice(std::to_string(number++) + "/2026")});
        EXPECT_TRUE(ksefnumer::Valid(results[0].ksefNumber))
            << c.endpoint << " " << c.kind << ": " << results[0].message;
    }
    nlohmann::json state = server.Control("GET", "/state");
    EXPECT_TRUE(state["faultsPending"].empty()) << state["faultsPending"].dump();
}

TEST_F(KsefSend, FailuresThatLastAreToldAndNothingIsLost) {
    // 5xx on every try: the invoice is kept as sent without an answer, to be sent again.
    server.Fault("POST /sessions/online/{referenceNumber}/invoices", "5xx", 20, "503");
    std::vector<KsefWynik> results = Sender().Send({server.Invoice("1/2026")});
    EXPECT_TRUE(results[0].ksefNumber.empty());
    EXPECT_NE(results[0].message.find("HTTP 503"), std::string::npos) << results[0].message;
    EXPECT_NE(results[0].message.find("Próbowano 5 razy"), std::string::npos) << results[0].message;
    KsefStan stan = State("1/2026");
    // Wyslana, not unsent: after a 5xx the client cannot know whether the server took the invoice.
    EXPECT_EQ(stan.state, KsefStanFaktury::Wyslana);
    const std::string frozen = stan.document;
    server.Control("DELETE", "/faults");
    // Invoice writes the archive file anew here, yet the document kept from the first try is the
    // one that must go out.
    results = Sender().Send({server.Invoice("1/2026")});
    EXPECT_TRUE(ksefnumer::Valid(results[0].ksefNumber)) << results[0].message;
    EXPECT_EQ(State("1/2026").document, frozen); // the same bytes went again

    // A server that never answers: the call ends at the time limit, and is told.
    server.settings.timeoutMs = 1500;
    server.settings.retryFirstMs = 10;
    server.WriteDataFolder();
    server.Fault("POST /auth/challenge", "silent", 5);
    results = Sender().Send({server.Invoice("2/2026")});
    EXPECT_TRUE(results[0].ksefNumber.empty());
    EXPECT_NE(results[0].message.find("nie odpowiada"), std::string::npos) << results[0].message;
    KsefStan notSent;
    // The failure came at login, before the invoice itself was sent, so unlike the 5xx case above
    // it must leave no state file.
    EXPECT_EQ(notSent.Load(KsefStan::PathFor(server.DataDir(), "2/2026")), FileState::Missing);
}

TEST_F(KsefSend, DuplicateRecordsTheOriginalsNumber) {
    server.Fault("POST /sessions/online/{referenceNumber}/invoices", "440");
    const std::vector<KsefWynik> results = Sender().Send({server.Invoice("1/2026")});
    ASSERT_TRUE(ksefnumer::Valid(results[0].ksefNumber)) << results[0].message;
    const KsefStan stan = State("1/2026");
    // A duplicate counts as accepted: the invoice is already in KSeF, so its number is recorded
    // and the last note in the history tells how it came.
    EXPECT_EQ(stan.state, KsefStanFaktury::Przyjeta);
    EXPECT_NE(stan.history.back().second.find("duplikat"), std::string::npos);
}

// Refused by KSeF (450), corrected, sent again: the new document is frozen and taken.
TEST_F(KsefSend, RejectedInvoiceIsSentAgainAfterCorrection) {
    server.Fault("POST /sessions/online/{referenceNumber}/invoices", "450");
    std::vector<KsefWynik> results = Sender().Send({server.Invoice("1/2026")});
    EXPECT_TRUE(results[0].ksefNumber.empty());
    EXPECT_EQ(results[0].state, KsefStanFaktury::Odrzucona);
    // rfind with position 0 can match only at the very start, so this checks how the message
    // begins and leaves the rest free.
    EXPECT_EQ(results[0].message.rfind("odrzucona: kod 450", 0), 0u) << results[0].message;
    const std::string refused = State("1/2026").document;

    // The number is the same, so the state file is too. After a refusal its document must give way
    // to the corrected one, whereas an invoice left as Wyslana keeps its first bytes.
    const std::string corrected = server.Invoice(
        "1/2026", [](Faktura& f) { f.buyer.name = KLString("Hurtownia Nowak i Syn"); });
    results = Sender().Send({corrected});
    ASSERT_TRUE(ksefnumer::Valid(results[0].ksefNumber)) << results[0].message;
    const KsefStan stan = State("1/2026");
    EXPECT_NE(stan.document, refused);
    EXPECT_NE(stan.document.find("Hurtownia Nowak i Syn"), std::string::npos);
}

TEST_F(KsefSend, LocalChecksStopAnInvoiceBeforeAnythingIsSent) {
    // The invoice holds its date day first, and the check reports it as in the XML: "01.06.2027"
    // comes back as 2027-06-01.
    const std::string future = server.Invoice("1/2026", [](Faktura& f) {
        f.issueDate = KLString("01.06.2027");
        f.saleDate = KLString("01.06.2027");
    });
    const std::string otherSeller =
        server.Invoice("2/2026", [](Faktura& f) { f.seller.idNumber = KLString("7740001454"); });
    // Both go in one call, and the results are read in the order of the files.
    const std::vector<KsefWynik> results = Sender().Send({future, otherSeller});
    EXPECT_NE(results[0].message.find("Data wystawienia 2027-06-01"), std::string::npos)
        << results[0].message;
    EXPECT_NE(results[1].message.find("NIP sprzedawcy 7740001454"), std::string::npos)
        << results[1].message;
    // The challenge opens the login, so zero calls mean that with no invoice left to send the
    // client did not even log in.
    EXPECT_EQ(server.Calls("POST /auth/challenge"), 0);
}

TEST_F(KsefSend, StatusAsksAboutWhatIsUndecided) {
    // KSeF takes its time: the wait ends, the invoice stays sent with its reference, and a
    // later status check gets its number.
    server.settings.waitMs = 300;
    server.WriteDataFolder();
    server.Control("POST", "/config", "{\"invoicePendingPolls\": 1000}");
    std::vector<KsefWynik> results = Sender().Send({server.Invoice("1/2026")});
    EXPECT_EQ(results[0].state, KsefStanFaktury::Wyslana) << results[0].message;
    EXPECT_EQ(results[0].message.rfind("wysłana, czeka na KSeF", 0), 0u) << results[0].message;
    EXPECT_FALSE(State("1/2026").reference.empty());

    server.Control("POST", "/config", "{\"invoicePendingPolls\": 0}");
    // Status is given no files: a new sender has to find the waiting invoice through its state
    // file in the data folder.
    results = Sender().Status();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(ksefnumer::Valid(results[0].ksefNumber)) << results[0].message;
    // Still the one call from Send: asking for the status must not send the invoice a second time.
    EXPECT_EQ(server.Calls("POST /sessions/online/{referenceNumber}/invoices"), 1);
}

} // namespace
