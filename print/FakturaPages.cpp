#include "print/FakturaPages.h"

#include <algorithm>

namespace {

constexpr float kPitch = FakturaPage::kLinePitch;
// The lowest rule of a table: its last row's baseline stays at kContentBottom.
constexpr float kRowsBottom = FakturaPage::kContentBottom + 5;
// From the table's bottom rule to the first rate sum, to the words' first line, and from the
// last of either to the signature lines.
constexpr float kSumsOffset = 45;
constexpr float kWordsOffset = 60;
constexpr float kUnderSums = 70;
constexpr float kUnderWords = 55;
// An invoice has at most 1000 lines; a page is added only with progress, so this never binds.
constexpr int kMaxPages = 100000;

float Height(int lines) {
    return kPitch * float(std::max(1, lines));
}

} // namespace

float FakturaPage::SignatureBaseline() const {
    const float underSums = firstSumBaseline + kUnderSums + sumsHeight;
    return totals ? std::max(underSums, wordsBaseline + kUnderWords) : underSums;
}

std::vector<FakturaPage> LayOutFakturaPages(int lineCount, int vatSumCount) {
    FakturaPrintedSizes sizes;
    sizes.rowLines.assign(size_t(std::max(0, lineCount)), 1);
    sizes.sumLines.assign(size_t(std::max(0, vatSumCount)), 1);
    return LayOutFakturaPages(sizes);
}

std::vector<FakturaPage> LayOutFakturaPages(const FakturaPrintedSizes& sizes) {
    const int n = int(sizes.rowLines.size());
    const int v = int(sizes.sumLines.size());
    const float wordsDepth = kWordsOffset + kPitch * float(std::max(1, sizes.wordsLines) - 1);
    float allSums = 0;
    for (int lines : sizes.sumLines)
        allSums += Height(lines);
    float allRows = 0;
    for (int lines : sizes.rowLines)
        allRows += Height(lines);
    const auto placeTotals = [&](FakturaPage& page) {
        page.totals = true;
        page.firstSumBaseline = page.TableBottom() + kSumsOffset;
        page.wordsBaseline = page.TableBottom() + wordsDepth;
    };

    std::vector<FakturaPage> pages;
    // The single page: everything at the places of the classic layout.
    {
        FakturaPage page;
        page.tableTop = sizes.firstTableTop;
        page.endLine = n;
        page.rowsHeight = allRows;
        placeTotals(page);
        page.endSum = v;
        page.sumsHeight = allSums;
        page.signatures = true;
        if (page.SignatureBaseline() + kPitch <= 700) {
            pages.push_back(page);
            return pages;
        }
    }

    // The closing block below the last row: the totals, every rate sum, the amount due, the
    // words and the signatures with their captions.
    const float closing =
        std::max(kSumsOffset + allSums + kUnderSums, wordsDepth + kUnderWords) + kPitch;
    int line = 0;
    int sum = 0;
    bool totalsPlaced = false;
    while (int(pages.size()) < kMaxPages) {
        FakturaPage page;
        page.tableTop = pages.empty() ? sizes.firstTableTop : FakturaPage::kNextTableTop;
        page.firstLine = line;
        page.endLine = line;
        // A row taller than a whole page still goes on one of its own rather than nowhere.
        while (page.endLine < n &&
               (page.TableBottom() + Height(sizes.rowLines[size_t(page.endLine)]) <= kRowsBottom ||
                page.endLine == page.firstLine)) {
            page.rowsHeight += Height(sizes.rowLines[size_t(page.endLine)]);
            ++page.endLine;
        }
        const auto dropLastRow = [&] {
            --page.endLine;
            page.rowsHeight -= Height(sizes.rowLines[size_t(page.endLine)]);
        };

        // When the closing block fits whole under the last row on a next page but not under
        // the rows here, the last row goes on to the next page and takes the block along, so
        // the block is never split (no "w tym:" without its sums). Only more rate sums than
        // any page holds are carried on over pages.
        const float lastRow = n > 0 ? Height(sizes.rowLines[size_t(n - 1)]) : kPitch;
        const bool closingFitsAPage =
            FakturaPage::kNextTableTop + 25 + lastRow + closing <= FakturaPage::kContentBottom;
        if (!totalsPlaced && page.endLine == n && closingFitsAPage &&
            page.TableBottom() + closing > FakturaPage::kContentBottom &&
            page.endLine - page.firstLine > 1) {
            dropLastRow();
        } else if (!totalsPlaced && page.endLine == n) {
            // The totals follow the last row and never stand on a page of their own: rows
            // move on to the next page until the totals fit under those that stay. Without
            // rate sums the signatures come right under the totals and go with them.
            const float depth = v == 0 ? closing : wordsDepth;
            while (page.TableBottom() + depth > FakturaPage::kContentBottom &&
                   page.endLine - page.firstLine > 1)
                dropLastRow();
            if (page.endLine == n && page.TableBottom() + depth <= FakturaPage::kContentBottom) {
                placeTotals(page);
                totalsPlaced = true;
            }
        }
        line = page.endLine;

        if (totalsPlaced) {
            if (!page.totals) {
                page.sumsLabel = true;
                page.firstSumBaseline = page.TableBottom() + 30;
            }
            page.firstSum = sum;
            page.endSum = sum;
            while (page.endSum < v) {
                const float height = Height(sizes.sumLines[size_t(page.endSum)]);
                if (page.firstSumBaseline + page.sumsHeight + height - kPitch >
                    FakturaPage::kContentBottom)
                    break;
                page.sumsHeight += height;
                ++page.endSum;
            }
            if (page.endSum == v) {
                if (page.SignatureBaseline() + kPitch <= FakturaPage::kContentBottom) {
                    page.signatures = true;
                } else if (page.endSum - page.firstSum > (page.totals ? 0 : 1)) {
                    // The signatures never stand alone: the last sum goes along.
                    --page.endSum;
                    page.sumsHeight -= Height(sizes.sumLines[size_t(page.endSum)]);
                }
            }
            sum = page.endSum;
        }
        pages.push_back(page);
        if (page.signatures)
            break;
    }
    return pages;
}
