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
        EXPECT_EQ(nip::LooksMistyped(c.text), c.tenDigits && !c.valid) << c.text;
    }
}

TEST(Nip, NullAndWrongLengthsAreNeverValid) {
    std::string digits = "stale";
    EXPECT_FALSE(nip::TenDigits(nullptr, digits));
    EXPECT_TRUE(digits.empty());
    EXPECT_FALSE(nip::CheckDigitValid("123"));
    EXPECT_FALSE(nip::LooksMistyped(nullptr));
}

} // namespace
