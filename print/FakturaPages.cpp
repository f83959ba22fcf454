#include "print/FakturaPages.h"

#include <algorithm>

namespace {

constexpr float kRowPitch = 15;
// The lowest rule of a table: its last row's baseline stays at kContentBottom.
constexpr float kRowsBottom = FakturaPage::kContentBottom + 5;
// From the table's bottom rule to the baseline of the words (the lowest of the totals), and,
// without rate sums, to the signature captions.
constexpr float kTotalsDepth = 60;
constexpr float kSignaturesDepth = 130;
// An invoice has at most 1000 lines; a page is added only with progress, so this never binds.
constexpr int kMaxPages = 100000;

} // namespace

std::vector<FakturaPage> LayOutFakturaPages(int lineCount, int vatSumCount) {
    const int n = std::max(0, lineCount);
    const int v = std::max(0, vatSumCount);
    std::vector<FakturaPage> pages;

    // The single page: everything at the places of the classic layout.
    if (325 + 15 * (double(n) + v) <= 700) {
        FakturaPage page;
        page.endLine = n;
        page.totals = true;
        page.endSum = v;
        page.firstSumBaseline = page.TableBottom() + 45;
        page.signatures = true;
        pages.push_back(page);
        return pages;
    }

    int line = 0;
    int sum = 0;
    bool totalsPlaced = false;
    while (int(pages.size()) < kMaxPages) {
        FakturaPage page;
        page.tableTop = pages.empty() ? FakturaPage::kFirstTableTop : FakturaPage::kNextTableTop;
        page.firstLine = line;
        page.endLine = line;
        while (page.endLine < n && page.TableBottom() + kRowPitch <= kRowsBottom)
            ++page.endLine;

        // The closing block: the totals, every rate sum, the amount due, the words and the
        // signatures. When it fits whole under the last row on a next page but not under
        // the rows here, the last row goes on to the next page and takes the block along,
        // so the block is never split (no "w tym:" without its sums). Only more rate sums
        // than any page holds are carried on over pages.
        const float closing = kSignaturesDepth + kRowPitch * float(v);
        const bool closingFitsAPage =
            FakturaPage::kNextTableTop + 25 + kRowPitch + closing <= FakturaPage::kContentBottom;
        if (!totalsPlaced && page.endLine == n && closingFitsAPage &&
            page.TableBottom() + closing > FakturaPage::kContentBottom &&
            page.endLine - page.firstLine > 1) {
            --page.endLine;
        } else if (!totalsPlaced && page.endLine == n) {
            // The totals follow the last row and never stand on a page of their own: rows
            // move on to the next page until the totals fit under those that stay. Without
            // rate sums the signatures come right under the totals and go with them.
            const float depth = v == 0 ? kSignaturesDepth : kTotalsDepth;
            while (page.TableBottom() + depth > FakturaPage::kContentBottom &&
                   page.endLine - page.firstLine > 1)
                --page.endLine;
            if (page.endLine == n && page.TableBottom() + depth <= FakturaPage::kContentBottom) {
                page.totals = true;
                totalsPlaced = true;
                page.firstSumBaseline = page.TableBottom() + 45;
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
            while (page.endSum < v &&
                   page.firstSumBaseline + kRowPitch * float(page.endSum - page.firstSum) <=
                       FakturaPage::kContentBottom)
                ++page.endSum;
            if (page.endSum == v) {
                if (page.SignatureBaseline() + 15 <= FakturaPage::kContentBottom)
                    page.signatures = true;
                else if (page.endSum - page.firstSum > (page.totals ? 0 : 1))
                    --page.endSum; // the signatures never stand alone: the last sum goes along
            }
            sum = page.endSum;
        }
        pages.push_back(page);
        if (page.signatures)
            break;
    }
    return pages;
}
