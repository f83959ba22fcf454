#include <string>

#include <gtest/gtest.h>

#include "data/Nip.h"

namespace {

struct NipCase {
    const char* text;
    bool tenDigits;
    bool valid;
};

// Real-format examples: the check digit of 525-000-12-34 style numbers computed by hand.
const NipCase Cases[] = {
    {"5260250274", true, true},     // written plain
    {"526-025-02-74", true, true},  // the usual dashes
    {"526 025 02 74", true, true},  // blanks
    {"526-02-50-274", true, true},  // dashes anywhere
    {"5260250275", true, false},    // last digit mistyped
    {"5620250274", true, false},    // two digits swapped
    {"1234563218", true, true},     // 1*6+2*5+3*7+4*2+5*3+6*4+3*5+2*6+1*7 = 118, 118 % 11 = 8
    {"1234563210", true, false},    // the same with the check digit wrong
    {"0000000000", true, true},     // sum 0, check digit 0
    {"1000000006", true, true},     // 6 % 11 = 6
    {"0200000000", true, false},    // 2 * 5 = 10: remainder 10 is never valid
    {"1000000010", true, false},    // 6 % 11 = 6, not 0
    {"526025027", false, false},    // nine digits
    {"52602502741", false, false},  // eleven digits
    {"PL5260250274", false, false}, // a country prefix is not a bare NIP
    {"526.025.02.74", false, false}, {"", false, false}, {"REGON 012345678", false, false},
};

TEST(Nip, TenDigitsAndCheckDigitFollowTheRule) {
    for (const NipCase& c : Cases) {
        std::string digits;
        EXPECT_EQ(nip::TenDigits(c.text, digits), c.tenDigits) << c.text;
        if (c.tenDigits) {
            EXPECT_EQ(digits.size(), 10u) << c.text;
            EXPECT_EQ(nip::CheckDigitValid(digits), c.valid) << c.text;
        }
    }
}

TEST(Nip, NullAndWrongLengthsAreNeverValid) {
    std::string digits = "stale";
    EXPECT_FALSE(nip::TenDigits(nullptr, digits));
    EXPECT_TRUE(digits.empty());
    EXPECT_FALSE(nip::CheckDigitValid("123"));
    EXPECT_EQ(nip::Read(nullptr, 0).state, nip::State::Missing);
}

// The NIP read out of identification texts as Polish firms write them: the one reading the
// KSeF export and the contractor dialog's mark share.
TEST(Nip, ReadFindsTheNipAmongWordsAndOtherNumbers) {
    using nip::State;
    struct Case {
        const char* text;
        State state;
        const char* digits; // when Valid
    } cases[] = {
        {"", State::Missing, ""},
        {"   ", State::Missing, ""},
        {"NIP: brak", State::Missing, ""},
        {"osoba prywatna", State::Missing, ""},
        {"7770001111", State::Valid, "7770001111"},
        {"NIP 777-000-11-11", State::Valid, "7770001111"},
        {"NIP: 777 000 11 11", State::Valid, "7770001111"},
        {"nip:7770001111", State::Valid, "7770001111"},
        {"PL9510000009", State::Valid, "9510000009"},
        {"pl 951-000-00-09", State::Valid, "9510000009"},
        {"NIP PL 9510000009", State::Valid, "9510000009"},
        {"NIP/VAT: 9510000009", State::Valid, "9510000009"},
        {"NIP 951-000-00-09, REGON 123456785", State::Valid, "9510000009"},
        {"REGON 123456785; NIP: 9510000009", State::Valid, "9510000009"},
        {"KRS 0000123456, NIP 9510000009", State::Valid, "9510000009"},
        {"123.456.32.18", State::Valid, "1234563218"},
        {"NIP 526-104-38-21.", State::Valid, "5261043821"},
        {"1234563219", State::Mistyped, ""},
        {"NIP 777-000-11-12, REGON 123456785", State::Mistyped, ""},
        {"NIP 7251801126 / 1234563219", State::Mistyped, ""}, // which of the two is meant?
        {"1234567890", State::Mistyped, ""},                  // no check digit fits
        {"000-000-00-00", State::Impossible, ""},
        {"1000000006", State::Impossible, ""},
        {"REGON 123456785", State::NotNip, ""},
        {"123456785", State::NotNip, ""},
        {"12345", State::NotNip, ""},
        {"NIP 12345", State::NotNip, ""},
        {"NIP 12345, 9510000009", State::NotNip, ""}, // what is called the NIP is none
        {"526-025-02-74-1", State::NotNip, ""},
        {"725-180-11-26 123456785", State::NotNip, ""}, // nineteen digits in one run
        {"DE123456789", State::NotNip, ""},
        {"DE1234563218", State::NotNip, ""}, // a foreign VAT number is no Polish NIP
        {"tel. 58-123-45-67", State::NotNip, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const nip::Reading reading = nip::Read(c.text);
        EXPECT_EQ(int(reading.state), int(c.state));
        EXPECT_EQ(reading.digits, c.digits);
    }
    // The text's length counts, not a terminating zero: a NUL ends nothing.
    const std::string withNul("NIP \0 9510000009", 16);
    EXPECT_EQ(int(nip::Read(withNul).state), int(State::Valid));
}

TEST(Nip, MarkAndProblemNameEveryRefusedReading) {
    EXPECT_STREQ(nip::Mark(nip::State::Missing), "");
    EXPECT_STREQ(nip::Mark(nip::State::Valid), "");
    for (nip::State refused : {nip::State::NotNip, nip::State::Mistyped, nip::State::Impossible}) {
        EXPECT_STRNE(nip::Mark(refused), "");
        EXPECT_STRNE(nip::Problem(refused), "");
    }
}

} // namespace
