/*
 * Tests the arithmetic of an invoice held in memory, without files. Most tests fill slots through
 * AddLine, call Calculate and then read the line amounts, the rate groups in vatSums and the
 * totals. Calculate(true) fills the groups and the totals, Calculate(false) the totals only, and
 * GetDescription calculates by itself. Rate texts are brought to a common form by StawkaGrupa,
 * which decides which lines share a group. Expected amounts are compared as text, with a comma and
 * two decimals.
 */
#include <string>

#include <gtest/gtest.h>

#include "invoice/Faktura.h"
#include "invoice/StawkaGrupa.h"

namespace {

std::string Figures(const Waluta& w) {
    return w.ToString(false).data;
}

// Puts lines into the invoice the way the form keeps them: compact, from slot 0.
void AddLine(Faktura& invoice, const char* name, const char* price, const char* quantity,
             const char* rate) {
    // Discount and unit are not set, so the amounts expected in these tests are price times
    // quantity plus VAT.
    Sprzedaz* line = new Sprzedaz();
    line->name = KLString(name);
    line->price = Waluta(KLString(price));
    line->quantity = Waluta(KLString(quantity));
    line->vatRateText = KLString(rate);
    // The old count is the slot and is raised afterwards, which keeps the lines compact. There is
    // no bounds check, so a test may add at most MaxLines lines to one invoice.
    invoice.lines[invoice.lineCount++] = line;
}

// The line of a million złoty at 23 % has a VAT of 230 000,00, and a thousand lines at the
// top of the range add up exactly; a line beyond the range counts as 0 and marks the totals.
TEST(Faktura, LargeAmountsAreExactAndBeyondTheRangeMarked) {
    Faktura invoice;
    AddLine(invoice, "a", "1000000", "1", "23");
    invoice.Calculate(true);
    EXPECT_EQ(Figures(invoice.lines[0]->vatAmount), "230000,00");
    EXPECT_EQ(Figures(invoice.totals.gross), "1230000,00");
    EXPECT_FALSE(invoice.totals.gross.BeyondRange());

    // VAT on 81300813008,12 is 18699186991,8676, rounded to ,87, so the gross is 99999999999,99,
    // the largest a line may have. A thousand of these pass that bound in the totals, which
    // therefore have more room than a line. One hundredth more on the price, tried below, takes
    // the line out of range.
    Faktura big;
    for (int i = 0; i < Faktura::MaxLines; ++i)
        AddLine(big, "b", "81300813008,12", "1", "23");
    big.Calculate(true);
    EXPECT_EQ(Figures(big.lines[0]->grossValue), "99999999999,99");
    EXPECT_EQ(Figures(big.totals.gross), "99999999999990,00");
    EXPECT_EQ(Figures(big.vatSums[0]->vatAmount), "18699186991870,00");
    EXPECT_FALSE(big.totals.gross.BeyondRange());

    AddLine(invoice, "c", "81300813008,13", "1", "23"); // gross 100 000 000 000,00
    invoice.Calculate(true);
    EXPECT_TRUE(invoice.lines[1]->BeyondRange());
    EXPECT_FALSE(invoice.lines[0]->BeyondRange());
    EXPECT_EQ(Figures(invoice.lines[1]->grossValue), "0,00");
    EXPECT_TRUE(invoice.totals.gross.BeyondRange());
    // The total keeps the sum of the good lines, so the figure alone looks ordinary; only
    // BeyondRange tells that a line was left out.
    EXPECT_EQ(Figures(invoice.totals.gross), "1230000,00");
}

// A text that is a number loses blanks, no-break spaces, the percent sign and trailing zeros, and
// its point becomes a comma: "5.50%" gives "5,5". Other texts keep their inner blanks and only
// have their plain letters lowered, as "VAT 0" gives "vat 0". "2,3,4", "23abc" and a lone "-" do
// not count as numbers.
TEST(StawkaGrupa, RateTextsAsOneGroup) {
    const struct {
        const char* typed;
        const char* group;
    } cases[] = {
        {"23", "23"},
        {"23%", "23"},
        {" 23 ", "23"},
        {"23 %", "23"},
        {"23,00", "23"},
        {"23.0", "23"},
        {"\u00a023\u00a0", "23"},
        {"ZW", "zw"},
        {" Zw ", "zw"},
        {"np", "np"},
        {"NP", "np"},
        {"0", "0"},
        {"5,5", "5,5"},
        {"5.50%", "5,5"},
        {"8,25", "8,25"},
        {"-100", "-100"},
        {"", ""},
        {"%", ""},
        {"23abc", "23abc"},
        {"2,3,4", "2,3,4"},
        {"VAT 0", "vat 0"},
        {"2 3", "23"},
        {"-", "-"},
        {"Żółw", "Żółw"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(StawkaGrupa(KLString(c.typed)).data, c.group) << '"' << c.typed << '"';
}

// With no lines and no buyer the description keeps its labels and shows 0,00, and no rate group
// arises.
TEST(Faktura, EmptyInvoice) {
    Faktura invoice;
    invoice.number = KLString("00001/2004");
    invoice.issueDate = KLString("05.01.2004");
    invoice.Calculate(true);
    EXPECT_EQ(invoice.vatSumCount, 0);
    EXPECT_EQ(invoice.totals.gross.Hundredths(), 0);
    EXPECT_STREQ(invoice.GetDescription().data,
                 "00001/2004   05.01.2004   Nabywca: ,   kwota zł: 0,00");
}

// Rate groups appear in the order their rates first occur; a rate typed with "%", blanks or
// capitals is the group of the rate written plainly.
TEST(Faktura, RateGroupsInOrderOfFirstAppearance) {
    Faktura invoice;
    AddLine(invoice, "a", "10", "1", "22");
    AddLine(invoice, "b", "10", "1", "7");
    AddLine(invoice, "c", "20", "1", "22");
    AddLine(invoice, "d", "10", "1", "22%");
    AddLine(invoice, "e", "10", "1", " 22");
    AddLine(invoice, "f", "10", "1", "zw");
    AddLine(invoice, "g", "10", "1", "0");
    AddLine(invoice, "h", "5", "1", "7");
    AddLine(invoice, "i", "10", "1", "ZW");
    AddLine(invoice, "j", "10", "1", "22,00 %");
    invoice.Calculate(true);

    // The first group gathers lines a, c, d, e and j: 10 + 20 + 10 + 10 + 10 = 60,00 net and 13,20
    // VAT. The rate "zw" is no number and gives no VAT, yet it stays apart from "0".
    const struct {
        const char* rate;
        const char* net;
        const char* vat;
        const char* gross;
    } expected[] = {
        {"22", "60,00", "13,20", "73,20"},
        {"7", "15,00", "1,05", "16,05"},
        {"zw", "20,00", "0,00", "20,00"},
        {"0", "10,00", "0,00", "10,00"},
    };
    ASSERT_EQ(invoice.vatSumCount, 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(invoice.vatSums[i], nullptr);
        EXPECT_STREQ(invoice.vatSums[i]->rate.data, expected[i].rate);
        EXPECT_EQ(Figures(invoice.vatSums[i]->net), expected[i].net) << i;
        EXPECT_EQ(Figures(invoice.vatSums[i]->vatAmount), expected[i].vat) << i;
        EXPECT_EQ(Figures(invoice.vatSums[i]->gross), expected[i].gross) << i;
    }
    // The slot after the last group is empty, so the table can also be walked until the first
    // null.
    EXPECT_EQ(invoice.vatSums[4], nullptr);
    EXPECT_EQ(Figures(invoice.totals.net), "105,00");
    EXPECT_EQ(Figures(invoice.totals.vatAmount), "14,25");
    EXPECT_EQ(Figures(invoice.totals.gross), "119,25");
    EXPECT_EQ(invoice.totals.rate.length, 0);

    // Recalculating starts the table afresh; without rate sums it stays empty.
    invoice.Calculate(true);
    EXPECT_EQ(invoice.vatSumCount, 4);
    invoice.Calculate(false);
    EXPECT_EQ(invoice.vatSumCount, 0);
    EXPECT_EQ(invoice.vatSums[0], nullptr);
    EXPECT_EQ(Figures(invoice.totals.gross), "119,25");
}

// The VAT of a group is the sum of its lines' rounded VAT, not the VAT of the group's net.
TEST(Faktura, GroupVatIsTheSumOfRoundedLineVat) {
    Faktura invoice;
    for (int i = 0; i < 3; ++i)
        AddLine(invoice, "x", "0,02", "1", "22"); // 0,0044 → 0,00 per line
    invoice.Calculate(true);
    // Taken from the group's net the VAT would be 0,06 at 22 %, that is 0,0132 or 0,01 rounded;
    // the expected 0,00 tells the two ways apart.
    EXPECT_EQ(Figures(invoice.vatSums[0]->vatAmount), "0,00");
    EXPECT_EQ(Figures(invoice.totals.net), "0,06");
}

// Calculate walks all slots, so a line outside lineCount still counts, as the form relies on
// while it compacts.
TEST(Faktura, CalculateSkipsEmptySlots) {
    Faktura invoice;
    invoice.lines[5] = new Sprzedaz();
    invoice.lines[5]->price = Waluta(KLString("10"));
    invoice.lines[5]->quantity = Waluta(1);
    invoice.lines[5]->vatRateText = KLString("7");
    invoice.lines[999] = new Sprzedaz();
    invoice.lines[999]->price = Waluta(KLString("1"));
    invoice.lines[999]->quantity = Waluta(1);
    invoice.lines[999]->vatRateText = KLString("7");
    // lineCount is still 0 here, so both lines are found by their slots alone: 10,70 from slot 5
    // and 1,07 from slot 999 make 11,77.
    invoice.Calculate(true);
    EXPECT_EQ(invoice.vatSumCount, 1);
    EXPECT_EQ(Figures(invoice.totals.gross), "11,77");
}

TEST(Faktura, AddVatSumWithAFullTableCountsOnlyInTheTotals) {
    Faktura invoice;
    Suma sum;
    // Waluta made from an integer counts whole units, not hundredths, which is why two of them
    // show as 2,00 below.
    sum.net = Waluta(1);
    for (int i = 0; i < Faktura::MaxVatSums; ++i) {
        sum.rate = KLString(std::to_string(i).c_str());
        invoice.AddVatSum(sum);
    }
    EXPECT_EQ(invoice.vatSumCount, Faktura::MaxVatSums);
    // A rate not yet in the table finds no free slot, and the count must stay where it is without
    // a write past the end.
    sum.rate = KLString("new");
    invoice.AddVatSum(sum);
    EXPECT_EQ(invoice.vatSumCount, Faktura::MaxVatSums);
    // A known rate is still added to its group when the table is full. The rates went in as 0, 1,
    // 2 and so on, so rate 999 sits in slot 999.
    sum.rate = KLString("999");
    invoice.AddVatSum(sum);
    EXPECT_EQ(Figures(invoice.vatSums[999]->net), "2,00");
    invoice.ZeroVatSums();
    EXPECT_EQ(invoice.vatSumCount, 0);
    EXPECT_EQ(invoice.vatSums[999], nullptr);
}

TEST(Faktura, DescriptionRecalculates) {
    Faktura invoice;
    invoice.number = KLString("00012/2004");
    invoice.issueDate = KLString("05.01.2004");
    invoice.buyer.name = KLString("Firma");
    invoice.buyer.town = KLString("Kraków");
    AddLine(invoice, "Papier", "1000", "1", "22");
    AddLine(invoice, "Usługa", "12,30", "1", "zw");
    // Nothing called Calculate before, so the total of 1220,00 + 12,30 = 1232,30 can only come
    // from GetDescription itself, and so can the two groups checked after it.
    EXPECT_STREQ(invoice.GetDescription().data,
                 "00012/2004   05.01.2004   Nabywca: Firma,   kwota zł: 1232,30");
    EXPECT_EQ(invoice.vatSumCount, 2);
}

TEST(Faktura, ContainsString) {
    Faktura invoice;
    invoice.number = KLString("00012/2004");
    invoice.placeOfIssue = KLString("Gdańsk");
    invoice.paymentMethod = KLString("Przelew, termin: 12.01.2004");
    invoice.seller.bank = KLString("PKO BP");
    invoice.buyer.idNumber = KLString("123-456-78-90");
    AddLine(invoice, "Papier A4", "12,50", "3", "22");
    AddLine(invoice, "Toner", "99", "1", "7");

    // Capitals do not matter, and an underscore matches any one byte: "gda__sk" needs two because
    // ń takes two bytes in UTF-8. Rate texts are searched, but prices, computed amounts and the
    // labels of the description are not. An empty text is found in any invoice.
    const struct {
        const char* text;
        bool found;
    } cases[] = {
        {"00012", true},  {"gda__sk", true},   {"PRZELEW", true},  {"pko", true},
        {"456-78", true}, {"papier a4", true}, {"toner", true},    {"22", true},
        {"12,50", false}, {"37,50", false},    {"Nabywca", false}, {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(invoice.ContainsString(KLString(c.text)), c.found) << c.text;

    // Only lines within lineCount are searched.
    invoice.lineCount = 1;
    EXPECT_FALSE(invoice.ContainsString(KLString("toner")));
    // Sets the count back to the two slots that are really filled, so the invoice is whole again
    // when it is destroyed.
    invoice.lineCount = 2;
}

} // namespace
