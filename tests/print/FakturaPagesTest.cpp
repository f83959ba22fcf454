// An invoice is never cut: rows go on on the next pages under a repeated title and column
// header, the totals, rate sums and signatures follow the last row, and every page of several
// says which one it is. Checked on the layout of pages and on the printed PDF.
#include "print/FakturaPages.h"
#include "PageCheck.h"
#include "PdfPages.h"
#include "PrintedInvoice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::string S(const KLString& s) {
    return std::string(s.data, size_t(s.length));
}

// Everything the layout promises, for lines and rate sums from none to the tables' limits.
TEST(FakturaPagesLayout, EveryRowAndSumIsPlacedOnceInOrderAndNothingFallsOffAPage) {
    std::vector<std::pair<int, int>> sizes;
    for (int n : {0, 1, 2, 10, 23, 24, 25, 26, 27, 31, 32, 33, 34, 40, 72, 73, 74, 100, 999, 1000})
        for (int v : {0, 1, 2, 5, 12, 30, 33, 34, 40, 41, 100, 1000})
            if (v <= n || (n == 0 && v == 0))
                sizes.emplace_back(n, v);
    for (const auto& [n, v] : sizes) {
        SCOPED_TRACE("lines " + std::to_string(n) + ", sums " + std::to_string(v));
        const std::vector<FakturaPage> pages = LayOutFakturaPages(n, v);
        ASSERT_FALSE(pages.empty());
        const bool single = 325 + 15 * (n + v) <= 700;
        EXPECT_EQ(pages.size() == 1, single);

        int line = 0, sum = 0, totals = 0, signatures = 0;
        for (size_t k = 0; k < pages.size(); ++k) {
            SCOPED_TRACE("page " + std::to_string(k + 1));
            const FakturaPage& p = pages[k];
            EXPECT_EQ(p.tableTop, k == 0 ? 170 : 40);
            EXPECT_EQ(p.firstLine, line);
            EXPECT_GE(p.endLine, p.firstLine);
            line = p.endLine;
            EXPECT_EQ(p.firstSum, sum);
            EXPECT_GE(p.endSum, p.firstSum);
            sum = p.endSum;
            // The lowest thing on the page: the last row, the words, the last sum or the
            // captions under the signature lines.
            float lowest = p.TableBottom() - 5;
            if (p.totals) {
                ++totals;
                // The totals come right after the last row, never on a page of their own.
                EXPECT_EQ(p.endLine, n);
                if (n > 0) {
                    EXPECT_GT(p.endLine, p.firstLine);
                }
                EXPECT_EQ(p.firstSumBaseline, p.TableBottom() + 45);
                lowest = std::max(lowest, p.TableBottom() + 60);
                // "w tym:" never stands without a rate sum under it.
                if (v > 0) {
                    EXPECT_GT(p.endSum, p.firstSum);
                }
                // Unless the rate sums are more than a page holds under one row, the
                // totals, all rate sums and the signatures stand together.
                if (40 + 25 + 15 + 130 + 15 * v <= FakturaPage::kContentBottom) {
                    EXPECT_EQ(p.endSum, v);
                    EXPECT_TRUE(p.signatures);
                }
            } else if (p.endSum > p.firstSum || p.signatures) {
                EXPECT_TRUE(p.sumsLabel);
                EXPECT_EQ(p.firstLine, n);
                EXPECT_EQ(p.firstSumBaseline, p.TableBottom() + 30);
            }
            if (p.endSum > p.firstSum)
                lowest =
                    std::max(lowest, p.firstSumBaseline + 15 * float(p.endSum - p.firstSum - 1));
            if (p.signatures) {
                ++signatures;
                EXPECT_EQ(k + 1, pages.size());
                EXPECT_EQ(sum, v);
                // The signatures stand under a rate sum or under the totals, never alone.
                EXPECT_TRUE(p.totals || p.endSum > p.firstSum);
                lowest = std::max(lowest, p.SignatureBaseline() + 15);
            }
            EXPECT_LE(lowest, single ? 700 : FakturaPage::kContentBottom);
            // Every page carries something of the invoice.
            EXPECT_TRUE(p.endLine > p.firstLine || p.totals || p.endSum > p.firstSum ||
                        p.signatures);
        }
        EXPECT_EQ(line, n);
        EXPECT_EQ(sum, v);
        EXPECT_EQ(totals, 1);
        EXPECT_EQ(signatures, 1);
    }
}

// The single page is exactly the classic layout.
TEST(FakturaPagesLayout, AnInvoiceThatFitsKeepsTheClassicPlaces) {
    for (const auto& [n, v] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {20, 5}, {24, 1}}) {
        const std::vector<FakturaPage> pages = LayOutFakturaPages(n, v);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].TableBottom(), 195 + 15 * n);
        EXPECT_EQ(pages[0].firstSumBaseline, 240 + 15 * n);
        EXPECT_EQ(pages[0].SignatureBaseline(), 310 + 15 * (n + v));
    }
}

class FakturaPagesPdfTest : public ::testing::Test {
protected:
    // What the printed pages show of each item row: the page and baseline of its position
    // number "k." in the first column.
    struct Row {
        int page;
        double baseline;
    };

    std::vector<pdf::Word> Print(Faktura& f) {
        path = dir.File("faktura.pdf");
        std::string error;
        EXPECT_TRUE(printed::ToFile(f, 1, path, &error)) << error;
        return pdf::Words(path);
    }

    static std::vector<Row> Rows(const std::vector<pdf::Word>& words, int n) {
        std::map<std::string, int> index;
        for (int i = 0; i < n; ++i)
            index[std::to_string(i + 1) + "."] = i;
        std::vector<Row> rows(size_t(n), Row{-1, 0});
        for (const pdf::Word& w : words) {
            auto it = index.find(w.text);
            if (it == index.end() || std::abs(w.xMin - check::kLeft - 20) > 1)
                continue;
            EXPECT_EQ(rows[size_t(it->second)].page, -1) << "row printed twice: " << w.text;
            rows[size_t(it->second)] = Row{w.page, w.Baseline() - check::kTop};
        }
        return rows;
    }

    // The page and baseline of the first word with that text in that column, or page -1.
    static Row Find(const std::vector<pdf::Word>& words, const std::string& text, double x) {
        for (const pdf::Word& w : words)
            if (w.text == text && std::abs(w.xMin - check::kLeft - x) < 1)
                return Row{w.page, w.Baseline() - check::kTop};
        return Row{-1, 0};
    }

    TempDir dir;
    std::string path;
};

TEST_F(FakturaPagesPdfTest, RowsGoOnUnderARepeatedHeaderAndTheTotalsFollowTheLastRow) {
    // Lines and distinct rates: 1000 lines in 1000 rates is the most the tables hold.
    const std::pair<int, int> sizes[] = {{0, 0},  {1, 1},   {24, 1},  {25, 1},   {26, 2},
                                         {40, 3}, {40, 40}, {80, 75}, {1000, 4}, {1000, 1000}};
    for (const auto& [n, rates] : sizes) {
        SCOPED_TRACE("lines " + std::to_string(n) + ", rates " + std::to_string(rates));
        Faktura f;
        printed::FillLines(f, n, rates);
        ASSERT_EQ(f.vatSumCount, rates);
        const auto words = Print(f);
        const int pages = pdf::PageCount(path);
        ASSERT_GE(pages, 1);
        EXPECT_EQ(pages == 1, n + rates <= 25);
        const double bottom = pages == 1 ? 700 : 680;

        // Every row once, in order, each page's rows right under its table header.
        const std::vector<Row> rows = Rows(words, n);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            ASSERT_GE(rows[size_t(i)].page, 0) << "row missing";
            EXPECT_LE(rows[size_t(i)].baseline, bottom + 0.5);
            const Row& r = rows[size_t(i)];
            if (i == 0 || rows[size_t(i - 1)].page != r.page) {
                EXPECT_NEAR(r.baseline, r.page == 0 ? 205 : 75, 0.5);
                if (i > 0) {
                    EXPECT_EQ(r.page, rows[size_t(i - 1)].page + 1);
                }
            } else {
                EXPECT_NEAR(r.baseline, rows[size_t(i - 1)].baseline + 15, 0.5);
            }
            check::ExpectText(words, r.page, 47, r.baseline, 10, S(f.lines[i]->name), 177);
        }

        // Every page after the first: the title line and the column header over its table.
        for (int k = 1; k < pages; ++k) {
            SCOPED_TRACE("page " + std::to_string(k + 1));
            EXPECT_EQ(check::LineAt(words, k, 20, 20),
                      "FAKTURA VAT nr " + S(f.number) + " (kopia)");
            check::ExpectText(words, k, 15, 50, 9, " Lp", 42);
            check::ExpectText(words, k, 510, 50, 9, " Wartość");
            check::ExpectText(words, k, 510, 61, 9, " z pod.");
            EXPECT_EQ(Find(words, "Sprzedawca:", 20).page, 0);
        }

        // The totals once, 20 points under the last row's baseline.
        int razem = 0;
        for (const pdf::Word& w : words)
            razem += w.text == "RAZEM:";
        EXPECT_EQ(razem, 1);
        const Row total = Find(words, "RAZEM:", 326);
        ASSERT_GE(total.page, 0);
        if (n > 0) {
            EXPECT_EQ(total.page, rows.back().page);
            EXPECT_NEAR(total.baseline, rows.back().baseline + 20, 0.5);
        }
        check::ExpectFigure(words, total.page, 515, total.baseline,
                            S(f.totals.gross.ToString(false)));
        check::ExpectText(words, total.page, 47, total.baseline + 30, 15,
                          "Do zapłaty zł: " + S(f.totals.gross.ToString(false)), 380);
        // The words wrap left of the rate sums' columns (how they read is checked on short
        // invoices).
        check::ExpectText(words, total.page, 47, total.baseline + 45, 10, "Słownie:", 100);
        for (const pdf::Word& w : words)
            if (w.page == total.page && w.Baseline() - check::kTop > total.baseline + 40 &&
                w.xMin - check::kLeft < 370 && w.text[0] != '_') {
                EXPECT_LT(w.xMax - check::kLeft, 375) << w.text;
            }

        // Each rate sum once, in order, under "w tym:" on the totals' page and on the next.
        Row previous = Row{total.page, total.baseline + 15};
        for (int j = 0; j < f.vatSumCount; ++j) {
            SCOPED_TRACE("sum " + std::to_string(j + 1));
            const Suma& sum = *f.vatSums[j];
            Row at{-1, 0};
            for (const pdf::Word& w : words)
                // Rows come before the totals, so what follows them in this column is a sum.
                if (w.text == S(sum.rate) && std::abs(w.xMin - check::kLeft - 434) < 1 &&
                    (w.page > previous.page ||
                     (w.page == previous.page &&
                      w.Baseline() - check::kTop > previous.baseline + 1))) {
                    at = Row{w.page, w.Baseline() - check::kTop};
                    break;
                }
            ASSERT_GE(at.page, 0) << "rate sum missing";
            if (at.page == previous.page)
                EXPECT_NEAR(at.baseline, previous.baseline + 15, 0.5);
            else {
                EXPECT_EQ(at.page, previous.page + 1);
                check::ExpectText(words, at.page, 326, at.baseline - 15, 10, "w tym:");
            }
            EXPECT_LE(at.baseline, bottom + 0.5);
            check::ExpectFigure(words, at.page, 515, at.baseline, S(sum.gross.ToString(false)));
            previous = at;
        }

        // The signatures once, on the last page, under everything else.
        const Row caption = Find(words, "Podpis", 300);
        ASSERT_EQ(caption.page, pages - 1);
        EXPECT_LE(caption.baseline, bottom + 0.5);
        const double lastSum = f.vatSumCount > 0 ? previous.baseline : total.baseline + 15;
        EXPECT_NEAR(caption.baseline, lastSum + 100, 0.5);
        EXPECT_EQ(caption.page, f.vatSumCount > 0 ? previous.page : total.page);

        // "Strona k z N" at the foot of every page when there are several.
        if (pages == 1) {
            EXPECT_EQ(Find(words, "Strona", 480).page, -1);
        }
        for (int k = 0; k < pages && pages > 1; ++k)
            EXPECT_EQ(check::LineAt(words, k, 480, 700),
                      "Strona " + std::to_string(k + 1) + " z " + std::to_string(pages));
        for (const pdf::Word& w : words)
            EXPECT_LT(w.yMax, 841.89 - check::kTop) << w.text;
    }
}

} // namespace
