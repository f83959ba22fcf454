/*
 * Holds the money type Waluta to exact decimal results: typed text or a double goes in, arithmetic
 * follows, and figures, hundredths or Polish words are compared at the end. Two kinds of value run
 * through the cases: figures, held to two decimals and a fixed range, and steps of a calculation,
 * which may leave that range until InRange turns them into figures. A refused value counts as 0
 * and carries a mark that later operations pass on.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "invoice/Waluta.h"

namespace {

std::string Figures(const Waluta& w) {
    return w.ToString(false).data;
}

long long Cents(const Waluta& w) {
    return w.Hundredths();
}

// A double often lies just beside the decimal it was written as: 2.675 is stored as
// 2.67499999999999982..., yet 268 is expected, as for the written figure. 0.0049 must still give
// 0, so the correction may not lift what is really below half, and 0.1 + 0.2, stored slightly
// above 0.3, gives 30.
TEST(Waluta, RoundHalfAGroszAwayFromZero) {
    const struct {
        double in;
        long long cents;
    } cases[] = {
        {1.234, 123},   {1.235, 124},  {2.675, 268},       {-1.234, -123},  {-1.235, -124},
        {-2.675, -268}, {-1.20, -120}, {1.005, 101},       {0.005, 1},      {-0.005, -1},
        {0.0049, 0},    {0.125, 13},   {1234.565, 123457}, {0.1 + 0.2, 30},
    };
    for (const auto& c : cases) {
        Waluta w(c.in);
        EXPECT_EQ(Cents(w), c.cents) << c.in;
    }
}

// Reading skips leading blanks, takes a sign and digits, and stops at the first character that
// cannot continue the number, keeping what it has: "1-2" gives 1,00 and "ł5" gives 0,00. The first
// comma is the decimal mark and ends the grouping, so "1,234.56" is read as 1,234 and rounds to
// 1,23. Dots before a comma, or more than one dot, group thousands.
TEST(Waluta, ParsesTypedText) {
    const struct {
        const char* text;
        const char* figures;
    } cases[] = {
        {"", "0,00"},
        {"   ", "0,00"},
        {"-", "0,00"},
        {"+", "0,00"},
        {"22", "22,00"},
        {"7%", "7,00"},
        {"12,50 zł", "12,50"},
        {"zw", "0,00"},
        {"nd", "0,00"},
        {"1.234,56", "1234,56"},
        {"1 234,567", "1234,57"},
        {"1 234,50", "1234,50"},
        {"-1,236", "-1,24"},
        {"-1,234", "-1,23"},
        {"-1,235", "-1,24"},
        {"1,235", "1,24"},
        {"2.675", "2,68"},
        {"-2,675", "-2,68"},
        {"0,005", "0,01"},
        {"-0,005", "-0,01"},
        {"0,00499999", "0,00"},
        {"0,333", "0,33"},
        {"+3,5", "3,50"},
        {" \t 4,2 \t", "4,20"},
        {",5", "0,50"},
        {"5,", "5,00"},
        {"1-2", "1,00"},
        {"3\t4", "3,00"},
        {"ł5", "0,00"},
        // Thousands grouped by dots, blanks, no-break blanks (U+00A0) and narrow ones (U+202F);
        // a lone dot without a comma is the decimal point.
        {"1\u00a0234,56", "1234,56"},
        {"1\u202f234,56", "1234,56"},
        {"12.5", "12,50"},
        {"1.234.567", "1234567,00"},
        {"1.234.567,891", "1234567,89"},
        {"-1.234,56", "-1234,56"},
        {"- 1 234,5", "-1234,50"},
        {"1,234.56", "1,23"},
        {"1,2,3", "1,20"},
        {"1 234 zł", "1234,00"},
        {"\u00a0 12,5", "12,50"},
        {"1,5 0", "1,50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Figures(Waluta(KLString(c.text))), c.figures) << '"' << c.text << '"';
}

TEST(Waluta, ParsingLeavesTheCallersTextAlone) {
    const KLString text("  12,50  ");
    Waluta w(text);
    EXPECT_STREQ(text.data, "  12,50  ");
    EXPECT_EQ(Cents(w), 1250);
}

TEST(Waluta, ReadTellsWhatTheTextHeld) {
    using R = Waluta::Reading;
    const struct {
        const char* text;
        R reading;
        // 99999999999,995 would round to 100000000000,00, a grosz past the largest figure, so it
        // is refused instead of being cut to fit.
        long long cents;
    } cases[] = {
        {"", R::Empty, 0},
        {" \u00a0 ", R::Empty, 0},
        {"12,5", R::Number, 1250},
        {"7%", R::Number, 700},
        {",5", R::Number, 50},
        {"abc", R::NoNumber, 0},
        {"x2", R::NoNumber, 0},
        {"zw", R::NoNumber, 0},
        {"-", R::NoNumber, 0},
        {",", R::NoNumber, 0},
        {"99999999999,99", R::Number, 9999999999999},
        {"-99 999 999 999,99", R::Number, -9999999999999},
        {"99999999999,995", R::BeyondRange, 0},
        {"100000000000", R::BeyondRange, 0},
        {"-99999999999999999999999", R::BeyondRange, 0},
    };
    for (const auto& c : cases) {
        // Starts at 7, so a Read that returned without setting the amount would show as 700
        // hundredths where the table asks for 0.
        Waluta w(7);
        EXPECT_EQ(Waluta::Read(KLString(c.text), w), c.reading) << '"' << c.text << '"';
        EXPECT_EQ(Cents(w), c.cents) << '"' << c.text << '"';
        EXPECT_EQ(w.BeyondRange(), c.reading == R::BeyondRange) << '"' << c.text << '"';
    }
}

// Within ±99 999 999 999,99 every figure is exact, and so are the steps worked out between
// figures; a figure beyond it is refused (0, and it says so), never held at a bound, and
// everything worked out from it is refused too.
TEST(Waluta, FiguresBeyondTheRangeAreRefusedNotCapped) {
    const Waluta million(KLString("1000000"));
    EXPECT_EQ(Figures(million * Waluta(23) / Waluta(100)), "230000,00");
    const Waluta top(KLString("99999999999,99"));
    EXPECT_EQ(Figures(top), "99999999999,99");
    EXPECT_FALSE(top.BeyondRange());
    EXPECT_EQ(Figures(top - top - top), "-99999999999,99");
    EXPECT_EQ(Figures(Waluta(KLString("1000000000")) * Waluta(23) / Waluta(100)), "230000000,00");
    EXPECT_EQ(Figures(top * Waluta(KLString("0,5"))), "50000000000,00"); // 4999999999999,5 up
    // A price times a rate in percent is a step, not a figure: exact far beyond the range.
    EXPECT_EQ(Figures(top * Waluta(23)), "2299999999999,77");
    // 2299999999999,77 / 100 = 22999999999,9977, which rounds to 23000000000,00; a product held at
    // the bound of the range would give 1000000000,00.
    EXPECT_EQ(Figures(top * Waluta(23) / Waluta(100)), "23000000000,00");
    EXPECT_EQ(Figures((top * Waluta(23)).InRange()), "0,00");
    EXPECT_EQ(Figures(top.InRange()), "99999999999,99");
    EXPECT_EQ(Figures((Waluta(0) - top).InRange()), "-99999999999,99");

    // The sums and the quotient lie past the range but need InRange to be refused, while top * top
    // is refused by the multiplication itself. Dividing that by top does not bring it back,
    // although the true result would fit, and neither does multiplying a refused figure by 0 or
    // dividing it by zero. Waluta(0, 1) is one grosz, the smallest overshoot.
    const Waluta refused[] = {
        (top + Waluta(0, 1)).InRange(),
        (Waluta(0) - top - Waluta(0, 1)).InRange(),
        (top / Waluta(KLString("0,01"))).InRange(),
        top * top,
        top * top / top,
        Waluta(KLString("100000000000")) + Waluta(1),
        Waluta(KLString("100000000000")) / Waluta(),
        Waluta(KLString("100000000000")) * Waluta(0),
        Waluta(1e300),
        Waluta(-1e300),
        Waluta(1e11),
        Waluta::FromHundredths(Waluta::LimitHundredths + 1),
        Waluta::FromHundredths(-Waluta::LimitHundredths - 1),
    };
    for (const Waluta& w : refused) {
        EXPECT_TRUE(w.BeyondRange());
        EXPECT_EQ(Figures(w), "0,00");
    }
    EXPECT_EQ(Figures(Waluta(std::nan(""))), "0,00");
    EXPECT_FALSE(Waluta(std::nan("")).BeyondRange());
    EXPECT_FALSE(Waluta(99999999999.99).BeyondRange());
    EXPECT_EQ(Cents(Waluta(99999999999.99)), 9999999999999);
    EXPECT_EQ(Cents(Waluta(-12345678901.235)), -1234567890124);

    // A refused part counts as 0 in a sum and marks it.
    Waluta sum(5);
    sum += Waluta(KLString("1e99")); // "1" and then text: a number
    EXPECT_FALSE(sum.BeyondRange());
    sum += top * top;
    EXPECT_TRUE(sum.BeyondRange());
    // 5 + 1 + 0 = 6: the refused product marks the sum but does not wipe what += had gathered.
    EXPECT_EQ(Figures(sum), "6,00");
}

TEST(Waluta, Figures) {
    EXPECT_STREQ(Waluta(3.0).ToString(true).data, "3");
    EXPECT_STREQ(Waluta(3.5).ToString(true).data, "3,50");
    EXPECT_STREQ(Waluta(3.0).ToString(false).data, "3,00");
    EXPECT_STREQ(Waluta(-2.0).ToString(true).data, "-2");
    EXPECT_STREQ(Waluta(-1.5).ToString(false).data, "-1,50");
    EXPECT_STREQ(Waluta(-0.05).ToString(false).data, "-0,05");
    EXPECT_STREQ(Waluta(0.05).ToString(false).data, "0,05");
    EXPECT_STREQ(Waluta(1234.5).ToString(false).data, "1234,50");
}

// Sums made with += are not rounded; the text forms still show the exact sum.
TEST(Waluta, UnroundedSumsPrintExactly) {
    // Ten additions of 0.1 in doubles give 0.9999999999999999, so text made by cutting off the
    // fraction would say 0 instead of 1.
    Waluta sum;
    const Waluta dime(0, 10);
    for (int i = 0; i < 10; ++i)
        sum += dime;
    EXPECT_STREQ(sum.ToString(false).data, "1,00");
    EXPECT_STREQ(sum.ToString(true).data, "1");
    EXPECT_STREQ(sum.ToText().data, "jeden zł. 00 gr.");
    EXPECT_STREQ((sum + Waluta()).ToString(false).data, "1,00");

    // An invoice total may go beyond the range of one amount and still prints whole.
    Waluta total;
    const Waluta line(KLString("99999999999,99"));
    // 1000 × 99999999999,99 = 99999999999990,00, far past what one figure may hold, and += neither
    // marks nor cuts it.
    for (int i = 0; i < 1000; ++i)
        total += line;
    EXPECT_FALSE(total.BeyondRange());
    EXPECT_STREQ(total.ToString(false).data, "99999999999990,00");
    EXPECT_STREQ(total.ToText().data,
                 "dziewięćdziesiąt dziewięć bilionów dziewięćset dziewięćdziesiąt dziewięć "
                 "miliardów dziewięćset dziewięćdziesiąt dziewięć milionów dziewięćset "
                 "dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt zł. 00 gr.");
}

// The whole part is spelled out and the grosze stay two digits, so 0.05 ends in "05 gr.". A
// leading one is dropped before thousand and milliard ("tysiąc", "miliard"), and a negative amount
// says "minus" even when its whole part is zero.
TEST(Waluta, Words) {
    EXPECT_STREQ(Waluta(1234.56).ToText().data, "tysiąc dwieście trzydzieści cztery zł. 56 gr.");
    EXPECT_STREQ(Waluta(0.05).ToText().data, "zero zł. 05 gr.");
    EXPECT_STREQ(Waluta(100.0).ToText().data, "sto zł. 00 gr.");
    EXPECT_STREQ(Waluta(14.14).ToText().data, "czternaście zł. 14 gr.");
    EXPECT_STREQ(Waluta(-12.34).ToText().data, "minus dwanaście zł. 34 gr.");
    EXPECT_STREQ(Waluta(-0.05).ToText().data, "minus zero zł. 05 gr.");
    EXPECT_STREQ(Waluta(KLString("-")).ToText().data, "zero zł. 00 gr.");
    EXPECT_STREQ(Waluta(KLString("99999999999,99")).ToText().data,
                 "dziewięćdziesiąt dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć "
                 "milionów dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset "
                 "dziewięćdziesiąt dziewięć zł. 99 gr.");
    EXPECT_STREQ(Waluta(KLString("-1000000000")).ToText().data, "minus miliard zł. 00 gr.");
}

TEST(Waluta, ConstructedFromZlotyAndGrosze) {
    EXPECT_EQ(Cents(Waluta()), 0);
    EXPECT_EQ(Cents(Waluta(100)), 10000);
    EXPECT_EQ(Cents(Waluta(1, 5)), 105);
}

// Products and quotients are rounded to the grosz at once, half away from zero whatever sign the
// operands have: 0,05 × -0,10 = -0,005 gives -0,01, and 164,85 / 100 = 1,6485 gives 1,65.
TEST(Waluta, OperatorsRoundEveryResult) {
    const Waluta a(KLString("10,99"));
    const Waluta b(KLString("15"));
    EXPECT_EQ(Figures(a * b), "164,85");
    EXPECT_EQ(Figures(Waluta(KLString("164,85")) / Waluta(100)), "1,65");
    EXPECT_EQ(Figures(Waluta(KLString("0,05")) * Waluta(KLString("0,10"))), "0,01");
    EXPECT_EQ(Figures(Waluta(KLString("-0,05")) * Waluta(KLString("0,10"))), "-0,01");
    EXPECT_EQ(Figures(Waluta(KLString("0,05")) * Waluta(KLString("-0,10"))), "-0,01");
    EXPECT_EQ(Figures(Waluta(KLString("-1")) / Waluta(KLString("-3"))), "0,33");
    EXPECT_EQ(Figures(Waluta(KLString("2")) / Waluta(KLString("-3"))), "-0,67");
    EXPECT_EQ(Figures(Waluta(KLString("0,1")) + Waluta(KLString("0,2"))), "0,30");
    EXPECT_EQ(Cents(Waluta(KLString("0,1")) + Waluta(KLString("0,2"))), 30);
    EXPECT_EQ(Figures(Waluta(KLString("1")) - Waluta(KLString("1,01"))), "-0,01");
    // Division by zero yields 0 rather than failing.
    EXPECT_EQ(Figures(Waluta(KLString("5")) / Waluta()), "0,00");
}

// The VAT of every net value from 0,01 to 1000,00 at the usual rates, worked out as the line
// does (net × rate, then / 100), equals the exact decimal result rounded half away from
// zero; in binary about half the exact halves used to come out a grosz short.
TEST(Waluta, VatOfEveryNetValueRoundsOnTheExactDecimal) {
    const int rates[] = {22, 7, 3, 23, 8, 5};
    const Waluta hundred(100);
    int halves = 0;
    for (int rate : rates) {
        const Waluta r(rate);
        for (long long net = 1; net <= 100000; ++net) {
            const Waluta n = Waluta::FromHundredths(net);
            const Waluta vat = n * r / hundred;
            // net hundredths × rate percent = VAT in ten-thousandths; exact halves are x50.
            const long long tenThousandths = net * rate;
            // Adding 50 before the whole-number division rounds halves up, which for these
            // positive amounts is away from zero: net 25 at 22 gives 550, and (550 + 50) / 100 =
            // 6.
            const long long expected = (tenThousandths + 50) / 100;
            if (tenThousandths % 100 == 50)
                ++halves;
            ASSERT_EQ(Cents(vat), expected) << net << " at " << rate;
        }
    }
    // Without a single exact half in the loop the test would prove nothing about rounding them.
    EXPECT_GT(halves, 0);
}

// What ToString(false) writes reads back to the same hundredths, for amounts of both signs
// across the whole range.
TEST(Waluta, FiguresReadBackToTheSameAmount) {
    // A fixed seed gives the same amounts on each run, so a failure can be repeated. It must not
    // be 0, a state that shifts and xors never leave.
    unsigned long long state = 88172645463325252ull;
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The remainder runs from 0 to 2 × MaxHundredths, so the subtraction gives amounts from
        // -MaxHundredths to MaxHundredths, both ends included.
        long long cents = static_cast<long long>(state % (2ull * Waluta::MaxHundredths + 1)) -
                          Waluta::MaxHundredths;
        if (i % 4 == 0)
            cents /= 100000; // plenty of small amounts too
        const Waluta w = Waluta::FromHundredths(cents);
        const Waluta back(w.ToString(false));
        ASSERT_EQ(Cents(back), cents) << w.ToString(false).data;
        ASSERT_FALSE(back.BeyondRange());
    }
}

// Rates that are no number, "zw" and "nd", leave the amount as it is. Rounding makes the way back
// inexact: 10,00 / 1,22 = 8,1967 and 10,01 / 1,22 = 8,2049 both give 8,20.
TEST(Waluta, NetToGrossAndBack) {
    const struct {
        const char* price;
        const char* rate;
        const char* gross;
    } toGross[] = {
        {"100", "22", "122,00"}, {"8,20", "22", "10,00"}, {"10", "zw", "10,00"},
        {"10", "nd", "10,00"},   {"0,05", "7", "0,05"},   {"0,08", "7", "0,09"},
    };
    for (const auto& c : toGross)
        EXPECT_STREQ(NettoToBrutto(KLString(c.price), KLString(c.rate)).data, c.gross)
            << c.price << " at " << c.rate;

    const struct {
        const char* price;
        const char* rate;
        // A rate of -100 would make the divisor 100 - 100 = 0, so the price comes back exactly as
        // typed, " 5 zł" with its blank and unit and "123" without decimals.
        const char* net;
    } toNet[] = {
        {"10,00", "22", "8,20"}, {"10,01", "22", "8,20"}, {"122", "22", "100,00"},
        {"10", "zw", "10,00"},   {"123", "-100", "123"},  {" 5 zł", "-100", " 5 zł"},
    };
    for (const auto& c : toNet)
        EXPECT_STREQ(BruttoToNetto(KLString(c.price), KLString(c.rate)).data, c.net)
            << c.price << " at " << c.rate;
}

} // namespace
