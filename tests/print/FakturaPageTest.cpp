// The printed invoice page against its layout: every text's left end and baseline, the font
// sizes, the variant words, the rules, Polish letters and the amount in words, read back from
// the PDF by poppler.
#include "PageCheck.h"
#include "PdfPages.h"
#include "PrintedInvoice.h"
#include "tests/support/LongestWords.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string S(const KLString& s) {
    return std::string(s.data, size_t(s.length));
}

class FakturaPageTest : public ::testing::Test {
protected:
    std::vector<pdf::Word> Print(Faktura& f, int variant = 0) {
        path = dir.File("faktura-" + std::to_string(variant) + ".pdf");
        std::string error;
        EXPECT_TRUE(printed::ToFile(f, variant, path, &error)) << error;
        return pdf::Words(path);
    }

    TempDir dir;
    std::string path;
};

TEST_F(FakturaPageTest, HeaderBlockStandsWhereTheLayoutPutsIt) {
    Faktura f;
    FillSampleInvoice(f);
    f.buyer.address = KLString("ul. Krótka 1");
    f.buyer.idNumber = KLString("526-00-00-000");
    f.Calculate(true);
    const auto words = Print(f);
    ASSERT_EQ(pdf::PageCount(path), 1);

    const Osoba& s = f.seller;
    const Osoba& b = f.buyer;
    struct Row {
        float x, y, size;
        std::string text;
    };
    const Row rows[] = {
        {20, 20, 15, "FAKTURA VAT nr " + S(f.number)},
        {400, 20, 10, S(f.placeOfIssue) + ", dnia " + S(f.issueDate)},
        {400, 35, 10, "Data sprzedaży : " + S(f.saleDate)},
        {20, 50, 15, "Sprzedawca:"},
        {20, 65, 10, "Nazwa: " + S(s.name)},
        {20, 80, 10, "Adres: " + S(s.address)},
        {20, 95, 10, "       " + S(s.postalCode) + " " + S(s.town)},
        {20, 115, 10, "nr ident.: " + S(s.idNumber)},
        {20, 130, 10, "Bank: " + S(s.bank)},
        {20, 145, 10, "nr Konta: " + S(s.accountNumber)},
        {300, 50, 15, "Nabywca:"},
        {300, 65, 10, "Nazwa: " + S(b.name)},
        {300, 80, 10, "Adres: " + S(b.address)},
        {300, 95, 10, "       " + S(b.postalCode) + " " + S(b.town)},
        {300, 110, 10, "nr ident.: " + S(b.idNumber)},
        {300, 130, 10, "Sposób zapłaty: " + S(f.paymentMethod)},
    };
    for (const Row& row : rows)
        check::ExpectText(words, 0, row.x, row.y, row.size, row.text,
                          row.x < 300   ? 300
                          : row.x < 400 ? 400
                                        : 1e9);
}

TEST_F(FakturaPageTest, VariantWordFollowsTheNumberInSmallerLetters) {
    Faktura f;
    FillSampleInvoice(f);
    f.Calculate(true);
    struct Case {
        int variant;
        const char* word; // null: nothing follows the number
    };
    const Case cases[] = {{0, "(oryginał)"}, {1, "(kopia)"}, {2, "(duplikat)"}, {3, nullptr}};
    std::vector<std::string> pages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const auto words = Print(f, c.variant);
        const std::string title = check::LineAt(words, 0, 20, 20, 400);
        const std::string plain = "FAKTURA VAT nr " + S(f.number);
        EXPECT_EQ(title, c.word ? plain + " " + c.word : plain);
        if (c.word != nullptr) {
            const pdf::Word* number = nullptr;
            const pdf::Word* variant = nullptr;
            for (const pdf::Word& w : words) {
                if (w.text == S(f.number))
                    number = &w;
                if (w.text == c.word)
                    variant = &w;
            }
            ASSERT_TRUE(number && variant);
            EXPECT_NEAR(number->Size(), 15, 0.2);
            EXPECT_NEAR(variant->Size(), 10, 0.2);
            // "  (kopia)": two blanks on from where the number ended.
            EXPECT_NEAR(variant->xMin, number->xMax + check::BlanksWidth(2, 10), 0.5);
        }
        // Apart from the title the page is the same in every variant.
        std::string rest;
        for (const pdf::Word& w : words)
            if (std::abs(w.Baseline() - check::kTop - 20) > 1 || w.xMin - check::kLeft > 390)
                rest += w.text + "@" + std::to_string(int(w.xMin)) + "," +
                        std::to_string(int(w.yMax)) + " ";
        pages.push_back(rest);
    }
    for (const std::string& page : pages)
        EXPECT_EQ(page, pages[0]);
}

TEST_F(FakturaPageTest, ColumnHeaderAndItemRowsStartOnTheirRules) {
    Faktura f;
    printed::FillLines(f, 3, 2);
    const auto words = Print(f);
    struct Title {
        float x;
        const char* first;
        const char* second;
    };
    const Title titles[] = {
        {15, " Lp", nullptr},
        {42, " Nazwa towaru / usługi", nullptr},
        {177, " Ilość", nullptr},
        {204, " Jed.", nullptr},
        {231, " Cena", " bez pod."},
        {285, " Rabat", " (%)"},
        {321, " Cena jedn.", " bez pod."},
        {375, " Wartość", " bez pod."},
        {429, " VAT", " (%)"},
        {456, " Podatek", nullptr},
        {510, " Wartość", " z pod."},
    };
    for (size_t c = 0; c < std::size(titles); ++c) {
        const float until = c + 1 < std::size(titles) ? titles[c + 1].x : 1e9f;
        check::ExpectText(words, 0, titles[c].x, 180, 9, titles[c].first, until);
        if (titles[c].second)
            check::ExpectText(words, 0, titles[c].x, 191, 9, titles[c].second, until);
        else
            EXPECT_EQ(check::LineAt(words, 0, titles[c].x, 190, until), "");
    }

    for (int i = 0; i < f.lineCount; ++i) {
        SCOPED_TRACE(i);
        const Sprzedaz& l = *f.lines[i];
        const float y = 205 + 15 * float(i);
        const std::pair<float, std::string> cells[] = {
            {20, std::to_string(i + 1) + "."},
            {47, S(l.name)},
            {182, S(l.quantity.ToString(true))},
            {209, S(l.unit)},
            {236, S(l.price.ToString(false))},
            {290, S(l.discount.ToString(false))},
            {326, S(l.netUnitPrice.ToString(false))},
            {380, S(l.netValue.ToString(false))},
            {434, S(l.vatRateText)},
            {461, S(l.vatAmount.ToString(false))},
            {515, S(l.grossValue.ToString(false))},
        };
        for (const auto& [x, text] : cells)
            check::ExpectText(words, 0, x, y, 10, text, x + 27);
    }
}

// Totals, rate sums, the amount due and in words, and the signatures, for invoices of
// different lengths that still take one page (n + V up to 25).
TEST_F(FakturaPageTest, TotalsAndSignaturesFollowTheLastRowAndRateSums) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {10, 3}, {24, 1}, {13, 12}};
    for (const auto& [n, rates] : sizes) {
        SCOPED_TRACE("lines " + std::to_string(n) + ", rates " + std::to_string(rates));
        Faktura f;
        printed::FillLines(f, n, rates);
        ASSERT_EQ(f.vatSumCount, rates);
        const auto words = Print(f);
        ASSERT_EQ(pdf::PageCount(path), 1);
        const float y = 210 + 15 * float(n);
        const Suma& t = f.totals;
        check::ExpectText(words, 0, 326, y, 10, "RAZEM:", 380);
        check::ExpectText(words, 0, 380, y, 10, S(t.net.ToString(false)), 461);
        check::ExpectText(words, 0, 461, y, 10, S(t.vatAmount.ToString(false)), 515);
        check::ExpectText(words, 0, 515, y, 10, S(t.gross.ToString(false)));
        check::ExpectText(words, 0, 326, y + 15, 10, "w tym:");
        for (int j = 0; j < f.vatSumCount; ++j) {
            const Suma& sum = *f.vatSums[j];
            const float ys = 240 + 15 * float(n + j);
            check::ExpectText(words, 0, 380, ys, 10, S(sum.net.ToString(false)), 434);
            check::ExpectText(words, 0, 434, ys, 10, S(sum.rate), 461);
            check::ExpectText(words, 0, 461, ys, 10, S(sum.vatAmount.ToString(false)), 515);
            check::ExpectText(words, 0, 515, ys, 10, S(sum.gross.ToString(false)));
        }
        check::ExpectText(words, 0, 47, 240 + 15 * float(n), 15,
                          "Do zapłaty zł: " + S(t.gross.ToString(false)), 380);
        check::ExpectText(words, 0, 47, 255 + 15 * float(n), 10, "Słownie: " + S(t.gross.ToText()),
                          380);
        const float sig = 310 + 15 * float(n + f.vatSumCount);
        check::ExpectText(words, 0, 20, sig, 10, std::string(37, '_'), 300);
        check::ExpectText(words, 0, 20, sig + 15, 10,
                          "Data i podpis osoby upoważnionej do odbioru faktury", 300);
        check::ExpectText(words, 0, 300, sig, 10, std::string(38, '_'));
        check::ExpectText(words, 0, 300, sig + 15, 10,
                          "Podpis i pieczęć osoby upoważnionej do wystawienia faktury");
        // Nothing, not even the longest caption, comes within 12 points (4 mm, what printers
        // do not reach) of the A4 sheet's edges, and the page stands centred across it.
        double left = 1e9, right = 0, top = 1e9;
        for (const pdf::Word& w : words) {
            left = std::min(left, w.xMin);
            right = std::max(right, w.xMax);
            top = std::min(top, w.yMin);
        }
        EXPECT_GE(left, 12);
        EXPECT_GE(595.28 - right, 12);
        EXPECT_GE(top, 12);
        EXPECT_NEAR(left, 595.28 - right, 8);
        EXPECT_EQ(pdf::Text(path).find("Strona"), std::string::npos);
    }
}

TEST_F(FakturaPageTest, InvoiceWithoutLinesKeepsTheHeaderAndZeroTotals) {
    Faktura f;
    printed::FillLines(f, 0, 0);
    const auto words = Print(f);
    ASSERT_EQ(pdf::PageCount(path), 1);
    check::ExpectText(words, 0, 15, 180, 9, " Lp", 42);
    check::ExpectText(words, 0, 326, 210, 10, "RAZEM:", 380);
    for (float x : {380.f, 461.f, 515.f})
        check::ExpectText(words, 0, x, 210, 10, "0,00", x + 50);
    check::ExpectText(words, 0, 326, 225, 10, "w tym:");
    // No rate rows: nothing in the rate sums' columns under "w tym:".
    for (const pdf::Word& w : words) {
        if (w.xMin - check::kLeft > 370 && w.Baseline() - check::kTop > 226) {
            EXPECT_GT(w.Baseline() - check::kTop, 300) << w.text;
        }
    }
    check::ExpectText(words, 0, 47, 255, 10, "Słownie: " + S(f.totals.gross.ToText()), 380);

    // The rules: the table's top at 170 and its header's bottom at 195, the column rules
    // between them and no further.
    const pdf::Raster page = pdf::Render(path, 0, dir.path.string());
    ASSERT_GT(page.width, 0);
    auto dark = [&](double x, double y) {
        return page.DarkestNear(x + check::kLeft, y + check::kTop) < 128;
    };
    for (float x :
         {15.f, 42.f, 177.f, 204.f, 231.f, 285.f, 321.f, 375.f, 429.f, 456.f, 510.f, 564.f}) {
        SCOPED_TRACE(x);
        for (float y = 171; y < 195; y += 3)
            EXPECT_TRUE(dark(x, y));
        EXPECT_FALSE(dark(x, 199));
        EXPECT_FALSE(dark(x, 166));
    }
    for (float x = 16; x < 564; x += 7) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(dark(x, 170));
        EXPECT_TRUE(dark(x, 195));
    }
}

// The rules of a table with rows: n + 1 horizontal rules 15 points apart from 195, the top
// rule at 170, and twelve column rules from 170 down to the last one.
TEST_F(FakturaPageTest, RulesCloseEveryRow) {
    for (int n : {1, 7}) {
        SCOPED_TRACE(n);
        Faktura f;
        printed::FillLines(f, n, 1);
        Print(f);
        const pdf::Raster page = pdf::Render(path, 0, dir.path.string());
        ASSERT_GT(page.width, 0);
        const float bottom = 195 + 15 * float(n);
        // Down the "Lp" column right of the position numbers: dark exactly at the rules.
        std::vector<int> rules;
        bool inRule = false;
        for (double y = 160; y < bottom + 10; y += 0.25) {
            const bool isDark = page.At(38 + check::kLeft, y + check::kTop) < 128;
            if (isDark && !inRule)
                rules.push_back(int(std::lround(y)));
            inRule = isDark;
        }
        std::vector<int> expected{170};
        for (int k = 0; k <= n; ++k)
            expected.push_back(195 + 15 * k);
        ASSERT_EQ(rules.size(), expected.size());
        for (size_t k = 0; k < rules.size(); ++k)
            EXPECT_NEAR(rules[k], expected[k], 1);
        for (float x :
             {15.f, 42.f, 177.f, 204.f, 231.f, 285.f, 321.f, 375.f, 429.f, 456.f, 510.f, 564.f}) {
            EXPECT_LT(page.DarkestNear(x + check::kLeft, bottom - 2 + check::kTop), 128) << x;
            EXPECT_GT(page.DarkestNear(x + check::kLeft, bottom + 4 + check::kTop), 127) << x;
        }
    }
}

TEST_F(FakturaPageTest, PolishLettersAreTextInAnEmbeddedDejaVuFont) {
    Faktura f;
    printed::FillLines(f, 2, 1);
    f.lines[0]->name = KLString("Zażółć gęślą jaźń ŻÓŁW");
    f.buyer.name = KLString("Łódź Śródmieście");
    f.buyer.town = KLString("Częstochowa");
    f.Calculate(true);
    const auto words = Print(f);
    check::ExpectText(words, 0, 47, 205, 10, "Zażółć gęślą jaźń ŻÓŁW");
    check::ExpectText(words, 0, 300, 65, 10, "Nazwa: Łódź Śródmieście");
    EXPECT_NE(pdf::Text(path).find("Częstochowa"), std::string::npos);
    const std::string fonts = pdf::Run("pdffonts '" + path + "'");
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
    // Every font is embedded: the last-but-three column of each font row says "yes".
    std::istringstream rows(fonts);
    std::string row;
    int fontRows = 0;
    while (std::getline(rows, row)) {
        if (row.find("DejaVu") == std::string::npos)
            continue;
        ++fontRows;
        std::istringstream cells(row);
        std::vector<std::string> cell{std::istream_iterator<std::string>(cells), {}};
        ASSERT_GE(cell.size(), 5u);
        EXPECT_EQ(cell[cell.size() - 5], "yes") << row;
    }
    EXPECT_GT(fontRows, 0);
}

// Texts typed or loaded may hold what a page cannot show: invalid UTF-8 and control
// characters. They are printed as a replacement character and blanks, and the rest stays.
TEST_F(FakturaPageTest, TextsThatAreNotPrintableDoNotSpoilTheLine) {
    Faktura f;
    printed::FillLines(f, 1, 1);
    f.lines[0]->name = KLString("Kawa\tmielona \xff\xfe 250g\nx");
    f.Calculate(true);
    const auto words = Print(f);
    EXPECT_EQ(check::LineAt(words, 0, 47, 205, 177),
              "Kawa mielona \xEF\xBF\xBD\xEF\xBF\xBD 250g x");
    check::ExpectText(words, 0, 515, 205, 10, S(f.lines[0]->grossValue.ToString(false)));
}

} // namespace

namespace {

// Texts of ten megabytes (a buyer's name, a line's goods) print: one page, their beginning
// where the layout puts it, the rest of the page as usual.
TEST_F(FakturaPageTest, TextsOfTenMegabytesPrintTheirBeginningOnTheirOnePage) {
    std::string huge;
    while (huge.size() < (10u << 20))
        huge += "Zażółć gęślą jaźń ";
    Faktura f;
    printed::FillLines(f, 2, 1);
    f.buyer.name = KLString(huge.c_str());
    f.lines[1]->name = KLString(huge.c_str());
    f.Calculate(true);
    const auto words = Print(f);
    int pages = 0;
    int phrases = 0;
    for (const pdf::Word& w : words) {
        pages = std::max(pages, w.page + 1);
        phrases += w.text == "Zażółć" ? 1 : 0;
    }
    EXPECT_EQ(pages, 1);
    EXPECT_GE(phrases, 2) << "the long texts do not show";
    // The buyer's name takes its most lines and pushes the table down; the first row's
    // figures stand in their place in it.
    double first = 0;
    for (const pdf::Word& w : words)
        if (w.text == "1." && std::abs(w.xMin - check::kLeft - 20) < 1)
            first = w.Baseline() - check::kTop;
    EXPECT_GE(first, 205);
    check::ExpectText(words, 0, 515, first, 10, S(f.lines[0]->grossValue.ToString(false)));
}

} // namespace

namespace {

// The first two words on a page whose boxes overlap, or "" when none do. Boxes that only
// touch (a word's end on the next one's start within a tenth of a point) do not overlap.
std::string Overlapping(const std::vector<pdf::Word>& words) {
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j) {
            const pdf::Word& a = words[i];
            const pdf::Word& b = words[j];
            if (a.page == b.page && a.xMin < b.xMax - 0.1 && b.xMin < a.xMax - 0.1 &&
                a.yMin < b.yMax - 0.1 && b.yMin < a.yMax - 0.1)
                return "page " + std::to_string(a.page + 1) + ": \"" + a.text + "\" and \"" +
                       b.text + "\"";
        }
    return "";
}

// The first word outside the printed rectangle: from 10 to 578 points across the view and
// from its top to 705 points down.
std::string Outside(const std::vector<pdf::Word>& words) {
    for (const pdf::Word& w : words)
        if (w.xMin < check::kLeft + 10 || w.xMax > check::kLeft + 578 || w.yMin < check::kTop ||
            w.yMax > check::kTop + 705)
            return "page " + std::to_string(w.page + 1) + ": \"" + w.text + "\" at " +
                   std::to_string(w.xMin) + ".." + std::to_string(w.xMax) + ", " +
                   std::to_string(w.yMin) + ".." + std::to_string(w.yMax);
    return "";
}

// What stands in the strip from x to until, read line after line and page after page,
// without blanks: a text wrapped there, or with its words broken over lines, reads whole.
std::string Strip(std::vector<pdf::Word> words, double x, double until) {
    std::sort(words.begin(), words.end(), [](const pdf::Word& a, const pdf::Word& b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (std::abs(a.Baseline() - b.Baseline()) > 1)
            return a.Baseline() < b.Baseline();
        return a.xMin < b.xMin;
    });
    std::string text;
    for (const pdf::Word& w : words)
        if (w.xMin - check::kLeft >= x - 1 && w.xMin - check::kLeft < until)
            text += w.text;
    return text;
}

std::string NoBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

const char* const kLongFirm = "Przedsiębiorstwo Handlowo-Usługowe „Wielkopolska Hurtownia "
                              "Materiałów Budowlanych” Spółka z ograniczoną odpowiedzialnością";

} // namespace

// A legal document is read whole: with long names of the parties and of goods, amounts of a
// thousand million złoty, figures refused as beyond the range and the longest amount in words,
// no two words overprint each other on any page, every word lies within the printed rectangle,
// and every text reads whole in its place.
TEST_F(FakturaPageTest, LongTextsAndLargeAmountsWrapInTheirPlacesAndNothingOverprints) {
    const std::string longName =
        "Kostka brukowa betonowa szara 8 cm, paleta 10,5 m², z dostawą na plac budowy "
        "i rozładunkiem HDS; Przedsiębiorstwo-Handlowo-Usługowe-bez-przerw";
    const std::string longest = std::to_string(LongestWordsZloty() - 2310) + ",57";
    struct Case {
        const char* what;
        int lines;
        bool refused; // the fifth line is beyond the range
    };
    for (const Case c :
         {Case{"a page", 4, false}, Case{"a refused line", 5, true}, Case{"pages", 60, false}}) {
        SCOPED_TRACE(c.what);
        Faktura f;
        FillSampleInvoice(f);
        f.seller.name = KLString(kLongFirm);
        f.seller.address = KLString("ul. Księcia Józefa Poniatowskiego 123/45, lokal użytkowy "
                                    "nr 6 na parterze, wejście od podwórza");
        f.buyer.name = KLString((std::string(kLongFirm) + " Oddział w Gorzowie").c_str());
        f.buyer.address = f.seller.address;
        f.buyer.town = KLString("Gorzów Wielkopolski");
        f.placeOfIssue = KLString("Gorzów Wielkopolski, Oddział Zamiejscowy w Kostrzynie");
        for (int i = 0; i < f.lineCount; ++i) {
            delete f.lines[i];
            f.lines[i] = nullptr;
        }
        // The fifth line at the top of the range: its gross is 99 999 999 999,99, or, three
        // times over, beyond it.
        const char* prices[] = {"1000",
                                "1000",
                                longest.c_str(),
                                "1000000000",
                                c.refused ? "99999999999,99" : "81300813008,12",
                                "1000000000",
                                "0,01"};
        const char* rates[] = {"23", "8", "zw", "23", "23", "8", "5"};
        const char* quantities[] = {"1", "1", "1", "1", c.refused ? "3" : "1", "12,34", "99999,99"};
        for (int i = 0; i < c.lines; ++i)
            f.lines[i] = NewLine(i % 3 == 0 ? longName.c_str() : "Towar", prices[i % 7],
                                 i % 2 ? "godz." : "szt.", rates[i % 7], quantities[i % 7],
                                 i % 5 == 4 ? "12,5" : "0");
        f.lineCount = c.lines;
        f.Calculate(true);
        EXPECT_EQ(f.totals.gross.BeyondRange(), c.refused);
        const auto words = Print(f);
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(Overlapping(words), "");
        EXPECT_EQ(Outside(words), "");
        const std::string seller = Strip(words, 20, 298);
        const std::string buyer = Strip(words, 300, 577);
        EXPECT_NE(seller.find(NoBlanks("Nazwa: " + std::string(kLongFirm))), std::string::npos)
            << seller;
        EXPECT_NE(buyer.find(NoBlanks(S(f.buyer.name))), std::string::npos) << buyer;
        EXPECT_NE(Strip(words, 47, 177).find(NoBlanks(longName)), std::string::npos);
        const std::string due = c.refused ? "poza zakresem" : S(f.totals.gross.ToText());
        EXPECT_NE(Strip(words, 47, 375).find(NoBlanks("Słownie: " + due)), std::string::npos)
            << Strip(words, 47, 375);
        if (c.refused) {
            EXPECT_NE(Strip(words, 380, 429).find("pozazakresem"), std::string::npos);
        }
        // The seller's words stay in the left half, the buyer's in the right one.
        for (const pdf::Word& w : words)
            if (w.page == 0 && w.yMax - check::kTop < 160 && w.yMin - check::kTop > 55) {
                const bool left = w.xMin - check::kLeft < 298;
                EXPECT_TRUE(left ? w.xMax - check::kLeft < 298 : w.xMin - check::kLeft >= 300)
                    << w.text;
            }
        if (c.lines < 10) {
            EXPECT_EQ(pdf::PageCount(path), 1);
            EXPECT_EQ(f.vatSumCount, 3);
        }
    }
}
