#include <string>

#include <gtest/gtest.h>

#include "invoice/Faktura.h"

namespace {

std::string Figures(const Waluta& w) {
    return w.ToString(false).data;
}

// Puts lines into the invoice the way the form keeps them: compact, from slot 0.
void AddLine(Faktura& invoice, const char* name, const char* price, const char* quantity,
             const char* rate) {
    Sprzedaz* line = new Sprzedaz();
    line->name = KLString(name);
    line->price = Waluta(KLString(price));
    line->quantity = Waluta(KLString(quantity));
    line->vatRateText = KLString(rate);
    invoice.lines[invoice.lineCount++] = line;
}

TEST(Faktura, EmptyInvoice) {
    Faktura invoice;
    invoice.number = KLString("00001/2004");
    invoice.issueDate = KLString("05.01.2004");
    invoice.Calculate(true);
    EXPECT_EQ(invoice.vatSumCount, 0);
    EXPECT_EQ(invoice.totals.gross.value, 0.0);
    EXPECT_STREQ(invoice.GetDescription().data,
                 "00001/2004   05.01.2004   Nabywca: ,   kwota zł: 0,00");
}

// Rate groups appear in the order their texts first occur, keyed byte for byte.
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
    invoice.Calculate(true);

    const struct {
        const char* rate;
        const char* net;
        const char* vat;
        const char* gross;
    } expected[] = {
        {"22", "30,00", "6,60", "36,60"},  {"7", "15,00", "1,05", "16,05"},
        {"22%", "10,00", "2,20", "12,20"}, {" 22", "10,00", "2,20", "12,20"},
        {"zw", "10,00", "0,00", "10,00"},  {"0", "10,00", "0,00", "10,00"},
    };
    ASSERT_EQ(invoice.vatSumCount, 6);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(invoice.vatSums[i], nullptr);
        EXPECT_STREQ(invoice.vatSums[i]->rate.data, expected[i].rate);
        EXPECT_EQ(Figures(invoice.vatSums[i]->net), expected[i].net) << i;
        EXPECT_EQ(Figures(invoice.vatSums[i]->vatAmount), expected[i].vat) << i;
        EXPECT_EQ(Figures(invoice.vatSums[i]->gross), expected[i].gross) << i;
    }
    EXPECT_EQ(invoice.vatSums[6], nullptr);
    EXPECT_EQ(Figures(invoice.totals.net), "85,00");
    EXPECT_EQ(Figures(invoice.totals.vatAmount), "12,05");
    EXPECT_EQ(Figures(invoice.totals.gross), "97,05");
    EXPECT_EQ(invoice.totals.rate.length, 0);

    // Recalculating starts the table afresh; without rate sums it stays empty.
    invoice.Calculate(true);
    EXPECT_EQ(invoice.vatSumCount, 6);
    invoice.Calculate(false);
    EXPECT_EQ(invoice.vatSumCount, 0);
    EXPECT_EQ(invoice.vatSums[0], nullptr);
    EXPECT_EQ(Figures(invoice.totals.gross), "97,05");
}

// The VAT of a group is the sum of its lines' rounded VAT, not the VAT of the group's net.
TEST(Faktura, GroupVatIsTheSumOfRoundedLineVat) {
    Faktura invoice;
    for (int i = 0; i < 3; ++i)
        AddLine(invoice, "x", "0,02", "1", "22"); // 0,0044 → 0,00 per line
    invoice.Calculate(true);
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
    invoice.Calculate(true);
    EXPECT_EQ(invoice.vatSumCount, 1);
    EXPECT_EQ(Figures(invoice.totals.gross), "11,77");
}

TEST(Faktura, AddVatSumWithAFullTableCountsOnlyInTheTotals) {
    Faktura invoice;
    Suma sum;
    sum.net = Waluta(1);
    for (int i = 0; i < Faktura::MaxVatSums; ++i) {
        sum.rate = KLString(std::to_string(i).c_str());
        invoice.AddVatSum(sum);
    }
    EXPECT_EQ(invoice.vatSumCount, Faktura::MaxVatSums);
    sum.rate = KLString("new");
    invoice.AddVatSum(sum);
    EXPECT_EQ(invoice.vatSumCount, Faktura::MaxVatSums);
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
    invoice.lineCount = 2;
}

} // namespace
