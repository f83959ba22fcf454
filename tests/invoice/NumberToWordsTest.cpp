/*
 * Checks the spelling of whole numbers in Polish words by comparing complete texts, including the
 * blank that ends each one. Tables cover ordinary numbers, the endings of group names and the long
 * scale; further tests cover negative numbers and the spacing between words. The numbers are long
 * long throughout, so both ends of that type are among the cases.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "invoice/NumberToWords.h"

namespace {

// The expected text includes the closing blank; a row without it would fail.
struct Case {
    long long n;
    const char* words;
};

std::string Words(long long n) {
    return NumberToWords::ToWords(n).data;
}

// A group worth exactly one drops its "jeden", so 1000 is "tysiąc". Otherwise the group's value
// picks the ending: 2000 takes "tysiące", 5000 "tysięcy", and 21000 also "tysięcy" despite its
// final 1.
TEST(NumberToWords, WorkedResults) {
    const Case cases[] = {
        {0, "zero "},
        {14, "czternaście "},
        {20, "dwadzieścia "},
        {21, "dwadzieścia jeden "},
        {100, "sto "},
        {115, "sto piętnaście "},
        {1000, "tysiąc "},
        {1002, "tysiąc dwa "},
        {2000, "dwa tysiące "},
        {5000, "pięć tysięcy "},
        {12000, "dwanaście tysięcy "},
        {21000, "dwadzieścia jeden tysięcy "},
        {22000, "dwadzieścia dwa tysiące "},
        {101000, "sto jeden tysięcy "},
        {1000000, "milion "},
        {2500000, "dwa miliony pięćset tysięcy "},
        {5000000, "pięć milionów "},
        {1000000000, "miliard "},
        {2147483647, "dwa miliardy sto czterdzieści siedem milionów czterysta osiemdziesiąt "
                     "trzy tysiące sześćset czterdzieści siedem "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words(c.n), c.words) << c.n;
}

// Fourteen is spelled correctly wherever it stands, and 12 to 14 take the genitive plural.
TEST(NumberToWords, FourteenAndTheTeensOfGroups) {
    // The last two digits of a group decide, not the last alone: 112000000 ends in 12 and takes
    // "milionów", while 102000000 ends in 02 and takes "miliony". The rule for a group of one also
    // holds after a higher group, as in "milion tysiąc".
    const Case cases[] = {
        {114, "sto czternaście "},
        {14000, "czternaście tysięcy "},
        {14014, "czternaście tysięcy czternaście "},
        {13000, "trzynaście tysięcy "},
        {114000000, "sto czternaście milionów "},
        {112000000, "sto dwanaście milionów "},
        {24000, "dwadzieścia cztery tysiące "},
        {25000, "dwadzieścia pięć tysięcy "},
        {102000000, "sto dwa miliony "},
        {1001000, "milion tysiąc "},
        {1001000000, "miliard milion "},
        {999999, "dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt "
                 "dziewięć "},
        {310, "trzysta dziesięć "},
        {7, "siedem "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words(c.n), c.words) << c.n;
}

// The long scale carries the words past a thousand millions, over the whole range of an
// amount and of the sums of a thousand lines.
TEST(NumberToWords, MiliardsAndBeyond) {
    // Groups of zero add no words, so 3004000000000 goes from "miliardy" straight to the end. A
    // group with a leading zero is read by its value: the 036 in LLONG_MAX becomes "trzydzieści
    // sześć".
    const Case cases[] = {
        {2000000000, "dwa miliardy "},
        {5000000001, "pięć miliardów jeden "},
        {12000000000, "dwanaście miliardów "},
        {22000000000, "dwadzieścia dwa miliardy "},
        {99999999999, "dziewięćdziesiąt dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć "
                      "milionów dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset "
                      "dziewięćdziesiąt dziewięć "},
        {1000000000000, "bilion "},
        {3004000000000, "trzy biliony cztery miliardy "},
        {1000000000000000, "biliard "},
        {1000000000000000000, "trylion "},
        {LLONG_MAX, "dziewięć trylionów dwieście dwadzieścia trzy biliardy trzysta "
                    "siedemdziesiąt dwa biliony trzydzieści sześć miliardów osiemset "
                    "pięćdziesiąt cztery miliony siedemset siedemdziesiąt pięć tysięcy "
                    "osiemset siedem "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words(c.n), c.words) << c.n;
}

TEST(NumberToWords, WorkerGivesNothingForZero) {
    EXPECT_EQ(std::string(NumberToWords::_towords(0).data), "");
}

TEST(NumberToWords, NegativeNumbersCarryASignWord) {
    EXPECT_EQ(Words(-14), "minus czternaście ");
    EXPECT_EQ(Words(-1000000), "minus milion ");
    EXPECT_EQ(Words(INT_MIN), "minus dwa miliardy sto czterdzieści siedem milionów czterysta "
                              "osiemdziesiąt trzy tysiące sześćset czterdzieści osiem ");
    // The magnitude of LLONG_MIN is one more than LLONG_MAX and does not fit in a long long, so
    // plain negation would overflow. The text therefore ends in "osiem" where that of LLONG_MAX
    // ends in "siedem".
    EXPECT_EQ(Words(LLONG_MIN), "minus dziewięć trylionów dwieście dwadzieścia trzy biliardy "
                                "trzysta siedemdziesiąt dwa biliony trzydzieści sześć miliardów "
                                "osiemset pięćdziesiąt cztery miliony siedemset siedemdziesiąt "
                                "pięć tysięcy osiemset osiem ");
}

// Words are joined by single blanks and the text ends in exactly one, over a spread of
// numbers that crosses every group boundary.
TEST(NumberToWords, SingleBlanksThroughout) {
    // The sequence runs 1, 10, 37, 118 and so on. The bound keeps the step in range: just below
    // 3·10^18, n * 3 + 7 is about 9·10^18, still under LLONG_MAX.
    for (long long n = 1; n < 3000000000000000000LL; n = n * 3 + 7) {
        const std::string w = Words(n);
        // This must be an ASSERT, since back and front may not be called on an empty string.
        ASSERT_FALSE(w.empty()) << n;
        EXPECT_EQ(w.back(), ' ') << n;
        EXPECT_NE(w.front(), ' ') << n;
        EXPECT_EQ(w.find("  "), std::string::npos) << n;
    }
}

} // namespace
