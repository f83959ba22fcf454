/*
 * Checks the arithmetic of one invoice line and of the sums that lines are added into. A line
 * takes price, discount, quantity and VAT rate, and Calculate derives unit price, net, VAT and
 * gross from them in that order. The tables cover rounding, signs, rates given as words and both
 * sides of the permitted range. Results are compared as printed text.
 */
#include <string>

#include <gtest/gtest.h>

#include "invoice/Sprzedaz.h"
#include "invoice/Suma.h"

namespace {

// Calculate must come after the four inputs are set, because the results are worked out from them
// only then.
Sprzedaz Line(const char* price, const char* discount, const char* quantity, const char* rate) {
    Sprzedaz line;
    line.price = Waluta(KLString(price));
    line.discount = Waluta(KLString(discount));
    line.quantity = Waluta(KLString(quantity));
    line.vatRateText = KLString(rate);
    line.Calculate();
    return line;
}

std::string Figures(const Waluta& w) {
    return w.ToString(false).data;
}

// No Calculate is called, so these are the values a line has from construction.
TEST(Sprzedaz, StartsEmpty) {
    Sprzedaz line;
    EXPECT_EQ(line.quantity.Hundredths(), 0);
    EXPECT_EQ(line.discount.Hundredths(), 0);
    EXPECT_EQ(line.grossValue.Hundredths(), 0);
    EXPECT_EQ(line.name.length, 0);
}

// The worked line: the discount comes off the unit price in whole grosze, the VAT from the
// net value, each step rounded.
TEST(Sprzedaz, WorkedLine) {
    // 15 % of 10,99 is 1,6485, taken off as 1,65 to leave 9,34. Three of these are 28,02, and 22 %
    // of that is 6,1644, so 6,16.
    const Sprzedaz line = Line("10,99", "15", "3", "22");
    EXPECT_EQ(Figures(line.vatRate), "22,00");
    EXPECT_EQ(Figures(line.netUnitPrice), "9,34");
    EXPECT_EQ(Figures(line.netValue), "28,02");
    EXPECT_EQ(Figures(line.vatAmount), "6,16");
    EXPECT_EQ(Figures(line.grossValue), "34,18");
}

TEST(Sprzedaz, Cases) {
    // Halves round away from zero, so -0,175 becomes -0,18, and a negative discount raises the
    // price. The last row shows that the discount is rounded before it is subtracted: half of
    // 99999999999,99 rounds to 50000000000,00 and leaves 49999999999,99, whereas rounding the
    // remaining half would give 50000000000,00.
    const struct {
        const char* price;
        const char* discount;
        const char* quantity;
        const char* rate;
        const char* unit;
        const char* net;
        const char* vat;
        const char* gross;
    } cases[] = {
        {"10,99", "0", "1", "22", "10,99", "10,99", "2,42", "13,41"},
        {"10,99", "100", "2", "22", "0,00", "0,00", "0,00", "0,00"},
        {"10,99", "15", "0", "22", "9,34", "0,00", "0,00", "0,00"},
        {"10,99", "15", "-3", "22", "9,34", "-28,02", "-6,16", "-34,18"},
        {"10", "0", "1", "22%", "10,00", "10,00", "2,20", "12,20"},
        {"10", "0", "1", "zw", "10,00", "10,00", "0,00", "10,00"},
        {"10", "0", "1", "nd", "10,00", "10,00", "0,00", "10,00"},
        {"10", "0", "1", "", "10,00", "10,00", "0,00", "10,00"},
        {"0,05", "0", "0,1", "0", "0,05", "0,01", "0,00", "0,01"},
        // 0,45 × 23 % = 0,1035 → 0,10; 2,50 × 7 % = 0,175 → 0,18 (exactly half a grosz: up)
        {"0,45", "0", "1", "23", "0,45", "0,45", "0,10", "0,55"},
        {"2,50", "0", "1", "7", "2,50", "2,50", "0,18", "2,68"},
        {"-2,50", "0", "1", "7", "-2,50", "-2,50", "-0,18", "-2,68"},
        {"100", "-5", "1", "22", "105,00", "105,00", "23,10", "128,10"},
        {"1000000", "0", "1", "23", "1000000,00", "1000000,00", "230000,00", "1230000,00"},
        {"1000000000", "0", "1", "23", "1000000000,00", "1000000000,00", "230000000,00",
         "1230000000,00"},
        {"99999999999,99", "0", "1", "0", "99999999999,99", "99999999999,99", "0,00",
         "99999999999,99"},
        {"99999999999,99", "50", "-1", "zw", "49999999999,99", "-49999999999,99", "0,00",
         "-49999999999,99"},
    };
    for (const auto& c : cases) {
        const Sprzedaz line = Line(c.price, c.discount, c.quantity, c.rate);
        SCOPED_TRACE(std::string(c.price) + " -" + c.discount + "% x" + c.quantity + " @" + c.rate);
        EXPECT_EQ(Figures(line.netUnitPrice), c.unit);
        EXPECT_EQ(Figures(line.netValue), c.net);
        EXPECT_EQ(Figures(line.vatAmount), c.vat);
        EXPECT_EQ(Figures(line.grossValue), c.gross);
        // The rows at 99999999999,99 show that the limit itself is still accepted.
        EXPECT_FALSE(line.BeyondRange());
    }
    EXPECT_EQ(Figures(Line("0,05", "0", "0,1", "0").quantity), "0,10");
}

// A figure beyond ±99 999 999 999,99, typed or met on the way, is refused: the line counts
// as 0 and says so, never holding a capped amount.
TEST(Sprzedaz, BeyondTheRangeTheLineIsRefused) {
    // The rows go out of range at different steps. In the second, 90000000000 plus 23 % is
    // 110700000000, so only the gross is too large; in the sixth, a discount of -100 doubles the
    // price.
    const struct {
        const char* price;
        const char* discount;
        const char* quantity;
        const char* rate;
    } cases[] = {
        {"99999999999,99", "0", "2", "0"}, // net value
        {"90000000000", "0", "1", "23"},   // gross value, with net and VAT in range
        {"100000000000", "0", "1", "0"},   // the price typed
        {"10", "0", "100000000000", "0"},  // the quantity typed
        {"10", "100000000000", "1", "0"},  // the discount typed
        {"99999999999", "-100", "1", "0"}, // the price after a negative discount
        {"10", "0", "1", "100000000000"},  // the rate
    };
    for (const auto& c : cases) {
        const Sprzedaz line = Line(c.price, c.discount, c.quantity, c.rate);
        SCOPED_TRACE(std::string(c.price) + " -" + c.discount + "% x" + c.quantity + " @" + c.rate);
        EXPECT_TRUE(line.BeyondRange());
        // The unit price is cleared as well, even in the first row, where it was in range and only
        // the net value was not.
        EXPECT_EQ(Figures(line.netUnitPrice), "0,00");
        EXPECT_EQ(Figures(line.netValue), "0,00");
        EXPECT_EQ(Figures(line.vatAmount), "0,00");
        EXPECT_EQ(Figures(line.grossValue), "0,00");
    }
}

TEST(Suma, AddsAmountsAndKeepsItsRate) {
    Suma a;
    a.rate = KLString("22");
    a.net = Waluta(KLString("10"));
    Suma b;
    b.rate = KLString("7");
    b.net = Waluta(KLString("2,50"));
    b.vatAmount = Waluta(KLString("0,18"));
    b.gross = Waluta(KLString("2,68"));
    // Fields never set count as 0, so VAT becomes 0,18 and gross 2,68, while net is 10,00 + 2,50.
    // The rate of b is ignored.
    a += b;
    EXPECT_STREQ(a.rate.data, "22");
    EXPECT_EQ(Figures(a.net), "12,50");
    EXPECT_EQ(Figures(a.vatAmount), "0,18");
    EXPECT_EQ(Figures(a.gross), "2,68");

    // Zero clears amounts but leaves the rate, so the sum can be filled again for the same rate.
    a.Zero();
    EXPECT_STREQ(a.rate.data, "22");
    EXPECT_EQ(a.net.Hundredths(), 0);
    EXPECT_EQ(a.gross.Hundredths(), 0);

    Suma c;
    // Unlike +=, assignment takes over the rate together with the amounts.
    c = b;
    EXPECT_STREQ(c.rate.data, "7");
    EXPECT_EQ(Figures(c.gross), "2,68");
}

} // namespace
