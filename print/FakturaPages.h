#pragma once

#include <vector>

// What goes on each page of a printed invoice. The printed rectangle of a page is 700 points
// high. An invoice whose signature captions still stand within it (n + V <= 25 for n lines and
// V rate sums) is the classic single page. A longer one is never cut: its item rows go on on
// the next pages, each of which repeats the title line and the column header, and the totals,
// the rate sums, the amount due, the words and the signatures follow the last row, together
// on one page unless there are more rate sums than a page holds. On such pages nothing
// stands below kContentBottom, so that the page number fits at the foot.
struct FakturaPage {
    static constexpr float kFirstTableTop = 170;
    static constexpr float kNextTableTop = 40; // under the repeated title line
    static constexpr float kContentBottom = 680;
    static constexpr float kPageNumberBaseline = 700;

    float tableTop = kFirstTableTop; // the table's top rule; its header is 25 points high
    int firstLine = 0;               // item rows firstLine .. endLine - 1
    int endLine = 0;
    bool totals = false;    // "RAZEM:", "w tym:", the amount due and the words under the table
    bool sumsLabel = false; // "w tym:" again over rate sums carried on from the page before
    int firstSum = 0;       // rate sums firstSum .. endSum - 1
    int endSum = 0;
    float firstSumBaseline = 0;
    bool signatures = false; // the two signature lines under the last rate sum

    float TableBottom() const { return tableTop + 25 + 15 * float(endLine - firstLine); }
    float SignatureBaseline() const {
        return firstSumBaseline + 70 + 15 * float(endSum - firstSum);
    }
};

// The pages of an invoice with that many lines and rate sums; always at least one page.
std::vector<FakturaPage> LayOutFakturaPages(int lineCount, int vatSumCount);
