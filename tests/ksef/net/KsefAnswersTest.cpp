/*
 * Feeds literal KSeF answers, sound and malformed, to the parsers and checks which fields come out
 * and which answers are refused. The parsers return a Result, so the tests ask Failed first and
 * read ValueOf only after that. Further tests cover the check digits of KSeF numbers and the
 * choice of whether and when a failed request is repeated. The current time is always passed in as
 * a fixed value, so no outcome depends on the day the tests run.
 */
#include "ksef/net/KsefAnswers.h"
#include "ksef/net/KsefNumer.h"
#include "ksef/net/RetryDelay.h"

#include <gtest/gtest.h>

using namespace ksefanswers;
using namespace std::chrono_literals;

namespace {

// Fractions of a second are dropped and the offset is applied: 14:24:16+02:00 and 12:24:16+00:00
// are the same moment, 1758198256. A time without a zone is refused, because it does not name one
// moment.
TEST(KsefAnswers, TimesOfEveryFormKsefWrites) {
    struct Case {
        const char* text;
        bool ok;
        std::time_t time;
    } cases[] = {
        {"1970-01-01T00:00:00Z", true, 0},
        {"2025-09-18T12:24:16.0154302+00:00", true, 1758198256},
        {"2025-09-18T14:24:16+02:00", true, 1758198256},
        {"2024-02-29T00:00:00Z", true, 1709164800},
        {"2025-09-18T12:24:16", false, 0},
        {"2025-13-18T12:24:16Z", false, 0},
        {"2025-09-18", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::time_t time = 0;
        EXPECT_EQ(ParseTime(c.text, time), c.ok) << c.text;
        // The zeros in the refused rows are fillers; what ParseTime leaves in its output on
        // failure is not fixed here.
        if (c.ok) {
            EXPECT_EQ(time, c.time) << c.text;
        }
    }
}

TEST(KsefAnswers, KeyValidNowWithTheLatestStartIsChosen) {
    // "AAAA" etc. stand for the certificates; only the choice is tested here.
    const std::string body = R"([
      {"certificate":"AAAA","certificateId":"x","publicKeyId":"old","validFrom":"2024-01-01T00:00:00Z","validTo":"2030-01-01T00:00:00Z","usage":["KsefTokenEncryption","SymmetricKeyEncryption"]},
      {"certificate":"AAAA","certificateId":"x","publicKeyId":"new","validFrom":"2025-06-01T00:00:00Z","validTo":"2030-01-01T00:00:00Z","usage":["SymmetricKeyEncryption"]},
      {"certificate":"AAAA","certificateId":"x","publicKeyId":"future","validFrom":"2029-01-01T00:00:00Z","validTo":"2031-01-01T00:00:00Z","usage":["SymmetricKeyEncryption","KsefTokenEncryption"]},
      {"certificate":"AAAA","certificateId":"x","publicKeyId":"expired","validFrom":"2020-01-01T00:00:00Z","validTo":"2025-01-01T00:00:00Z","usage":["KsefTokenEncryption"]},
      {"certificate":"!!","publicKeyId":"broken","validFrom":"2025-06-01T00:00:00Z","validTo":"2030-01-01T00:00:00Z","usage":["KsefTokenEncryption"]}
    ])";
    Result<std::vector<PublicKey>> keys = ParsePublicKeys(body);
    ASSERT_FALSE(Failed(keys));
    EXPECT_EQ(ValueOf(keys).size(), 4u); // the broken one is left out
    std::time_t now = 0;
    ASSERT_TRUE(ParseTime("2026-12-25T10:00:00Z", now));
    // False asks for a key with the usage SymmetricKeyEncryption. At the end of 2026 both "old"
    // and "new" are valid and have it, and "new" wins with the later validFrom; "future" starts
    // later still but is not valid yet.
    EXPECT_EQ(ChooseKey(ValueOf(keys), false, now)->publicKeyId, "new");
    // True asks for KsefTokenEncryption. "new" lacks that usage, "future" has not begun and
    // "expired" is over, which leaves "old".
    EXPECT_EQ(ChooseKey(ValueOf(keys), true, now)->publicKeyId, "old");
    ASSERT_TRUE(ParseTime("2032-01-01T00:00:00Z", now));
    // By 2032 even the longest validity, to 2031, has run out. Null is therefore a normal answer
    // that callers must check before using the key.
    EXPECT_EQ(ChooseKey(ValueOf(keys), true, now), nullptr);
}

TEST(KsefAnswers, AnswersWithTheirFieldsAreReadOthersRefused) {
    Result<Challenge> challenge = ParseChallenge(
        R"({"challenge":"20250514-CR-226FB7B000-3ACF9BE4C0-10","timestamp":"2025-07-11T12:23:56.0154302+00:00","timestampMs":1752236636015,"clientIp":"127.0.0.1"})");
    ASSERT_FALSE(Failed(challenge));
    // Milliseconds since 1970 need 64 bits; this value is far beyond the 32-bit range.
    EXPECT_EQ(ValueOf(challenge).timestampMs, 1752236636015LL);
    // The same number in quotes is refused: a field of the wrong JSON type is not converted.
    EXPECT_TRUE(Failed(ParseChallenge(R"({"challenge":"x","timestampMs":"1752236636015"})")));

    Result<AuthInit> init = ParseAuthInit(
        R"({"referenceNumber":"20250514-AU-2DFC46C000-3AC6D5877F-D4","authenticationToken":{"token":"eyJ.a.b","validUntil":"2025-07-11T12:23:56Z"}})");
    ASSERT_FALSE(Failed(init));
    EXPECT_EQ(ValueOf(init).authenticationToken, "eyJ.a.b");

    // The flag tells whether an access token alone is enough. The same body passes with false, as
    // after a refresh, and fails with true.
    Result<Tokens> refreshed = ParseTokens(R"({"accessToken":{"token":"new"}})", false);
    ASSERT_FALSE(Failed(refreshed));
    EXPECT_EQ(ValueOf(refreshed).accessToken, "new");
    EXPECT_TRUE(Failed(ParseTokens(R"({"accessToken":{"token":"new"}})", true)));

    // A reference number goes into addresses: only KSeF's own characters pass.
    EXPECT_FALSE(Failed(
        ParseReferenceNumber(R"({"referenceNumber":"20250625-EE-319D7EE000-B67F415CDC-2C"})")));
    // Put into an address, "../" would lead to another path, and the "?" of the next case would
    // begin a query.
    EXPECT_TRUE(Failed(ParseReferenceNumber(R"({"referenceNumber":"../../auth"})")));
    EXPECT_TRUE(Failed(ParseReferenceNumber(R"({"referenceNumber":"a?b"})")));

    // The rows go from no JSON at all to nearly right: a status without its code, a code given as
    // text, bytes that are not UTF-8, and a complete object followed by more text.
    for (const char* bad : {"", "null", "[", "{\"status\":{}}", "{\"status\":{\"code\":\"200\"}}",
                            "\xff\xfe", "{\"status\":{\"code\":200}} trailing"})
        EXPECT_TRUE(Failed(ParseAuthStatus(bad))) << bad;
}

TEST(KsefAnswers, DuplicateCarriesTheOriginalNumber) {
    // A duplicate parses as a success, so callers learn of it from status.code 440 and not from
    // Failed. The numbers of the first sending are taken from "extensions"; the referenceNumber at
    // the top belongs to this second attempt.
    Result<InvoiceStatus> status = ParseInvoiceStatus(R"({
      "ordinalNumber":2,"referenceNumber":"20250918-EE-2F20AD2000-242386DF86-52",
      "status":{"code":440,"description":"Duplikat faktury","details":["Duplikat faktury."],
        "extensions":{"originalSessionReferenceNumber":"20250626-SO-2F14610000-242991F8C9-B4",
                      "originalKsefNumber":"5265877635-20250626-010080DD2B5E-26"}}})");
    ASSERT_FALSE(Failed(status));
    EXPECT_EQ(ValueOf(status).status.code, 440);
    EXPECT_EQ(ValueOf(status).originalKsefNumber, "5265877635-20250626-010080DD2B5E-26");
    EXPECT_EQ(ValueOf(status).originalSession, "20250626-SO-2F14610000-242991F8C9-B4");
}

TEST(KsefAnswers, SizeAndDepthAreBounded) {
    // The brackets balance, so this is well-formed JSON and cannot be refused for its syntax.
    std::string deep(100, '[');
    deep += std::string(100, ']');
    EXPECT_TRUE(Failed(ParsePublicKeys(deep)));
    // Still a valid empty list, but two characters over kMaxAnswer because of the brackets.
    std::string huge = "[" + std::string(kMaxAnswer, ' ') + "]";
    EXPECT_TRUE(Failed(ParsePublicKeys(huge)));
    // A document type declaration can define entities that expand while parsing, so this text is
    // refused although it is well-formed XML.
    EXPECT_TRUE(Failed(CheckUpo("<!DOCTYPE x [<!ENTITY e \"boom\">]><x>&e;</x>")));
    EXPECT_TRUE(Failed(CheckUpo("<x>")));
    EXPECT_FALSE(Failed(CheckUpo("<?xml version=\"1.0\"?><Potwierdzenie/>")));
}

TEST(KsefAnswers, ErrorAnswersGiveKsefsCodeAndWords) {
    Failure withdrawn =
        ErrorAnswer(400, R"({"exception":{"exceptionDetailList":[{"exceptionCode":21470,
        "exceptionDescription":"Przesłany identyfikator klucza jest nieznany lub wskazuje na wycofany klucz.",
        "details":["Klucz o identyfikatorze abc nie jest wspierany."]}]}})");
    // The code is KSeF's own from the exception list, not the HTTP status 400.
    EXPECT_EQ(withdrawn.code, 21470);
    EXPECT_FALSE(withdrawn.transient);
    EXPECT_NE(withdrawn.message.find("kod 21470"), std::string::npos);
    EXPECT_NE(withdrawn.message.find("wycofany klucz"), std::string::npos);

    Failure problem = ErrorAnswer(
        400,
        R"({"title":"Bad","status":400,"errors":[{"code":21405,"description":"Błąd walidacji danych wejściowych."}]})");
    // The second shape of an error answer keeps its code in "errors"; the "status" beside it only
    // repeats the HTTP one.
    EXPECT_EQ(problem.code, 21405);
    // Whether a retry makes sense follows from the HTTP status even when the body is empty or is
    // not JSON: 429 and 503 may pass with time, 403 will not.
    EXPECT_TRUE(ErrorAnswer(429, "").transient);
    EXPECT_TRUE(ErrorAnswer(503, "<html>").transient);
    EXPECT_FALSE(ErrorAnswer(403, "").transient);
    EXPECT_NE(ErrorAnswer(503, "").message.find("HTTP 503"), std::string::npos);
}

TEST(KsefNumer, CheckDigitsOfTheDocumentationsExamples) {
    EXPECT_TRUE(ksefnumer::Valid("5265877635-20250826-0100001AF629-AF"));
    EXPECT_TRUE(ksefnumer::Valid("5265877635-20250626-010080DD2B5E-26"));
    EXPECT_EQ(ksefnumer::Nip("5265877635-20250826-0100001AF629-AF"), "5265877635");
    // In turn: a wrong check digit, a changed digit under the old check digits, lower-case
    // letters, no dashes, an empty text and one character too many.
    for (const char* bad :
         {"5265877635-20250826-0100001AF629-AE", "5265877635-20250826-0100001AF628-AF",
          "5265877635-20250826-0100001af629-AF", "5265877635202508260100001AF629AF", "",
          "5265877635-20250826-0100001AF629-AF0"})
        EXPECT_FALSE(ksefnumer::Valid(bad)) << bad;
}

// Without a Retry-After the delay doubles from policy.first and is capped by policy.longest: 100
// ms, 200 ms, then 250 ms in place of 400. After the fourth attempt there is no further one,
// whatever the failure.
TEST(RetryDelay, OnePlaceDecidesWhatIsTriedAgain) {
    RetryPolicy policy;
    policy.attempts = 4;
    policy.first = 100ms;
    policy.longest = 250ms;
    policy.longestRetryAfter = 10s;
    Failure timeout;
    timeout.transient = true;
    Failure limited = timeout;
    limited.status = 429;
    // The server's wish replaces the doubling and is not cut to policy.longest: 3 s stays 3 s at
    // attempts 1 and 3.
    limited.retryAfter = 3s;
    Failure tooLong = limited;
    // Over longestRetryAfter the answer is to give up, not to wait the permitted 10 s and ask too
    // early.
    tooLong.retryAfter = 11s;
    Failure refused; // 400, 403, a bad certificate: never again
    refused.status = 400;
    struct Case {
        // Refers to the failures declared above, which must outlive the table.
        const Failure& failure;
        int attempt;
        // Empty means that the request is not tried again.
        std::optional<std::chrono::milliseconds> delay;
    } cases[] = {
        {timeout, 1, 100ms},        {timeout, 2, 200ms},        {timeout, 3, 250ms},
        {timeout, 4, std::nullopt}, {limited, 1, 3s},           {limited, 3, 3s},
        {limited, 4, std::nullopt}, {tooLong, 1, std::nullopt}, {refused, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetryDelay(c.failure, c.attempt, policy), c.delay) << c.attempt;
}

} // namespace
