#pragma once

#include <vector>

// What goes on each page of a printed invoice. The printed rectangle of a page is 700 points
// high. An invoice whose signature captions still stand within it is the classic single page
// (n + V <= 25 for n one-line rows and V rate sums). A longer one is never cut: its item rows go
// on on the next pages, each of which repeats the title line and the column header, and the
// totals, the rate sums, the amount due, the words and the signatures follow the last row,
// together on one page unless there are more rate sums than a page holds. On such pages
// nothing stands below kContentBottom, so that the page number fits at the foot.
//
// A row or a rate sum whose texts wrap is as many lines high as its tallest cell; the words of
// the amount due may take several lines; long names of the parties push the table down.
struct FakturaPage {
    static constexpr float kFirstTableTop = 170;
    static constexpr float kNextTableTop = 40; // under the repeated title line
    static constexpr float kContentBottom = 680;
    static constexpr float kPageNumberBaseline = 700;
    static constexpr float kLinePitch = 15;

    float tableTop = kFirstTableTop; // the table's top rule; its header is 25 points high
    int firstLine = 0;               // item rows firstLine .. endLine - 1
    int endLine = 0;
    float rowsHeight = 0;   // of rows firstLine .. endLine - 1
    bool totals = false;    // "RAZEM:", "w tym:", the amount due and the words under the table
    bool sumsLabel = false; // "w tym:" again over rate sums carried on from the page before
    int firstSum = 0;       // rate sums firstSum .. endSum - 1
    int endSum = 0;
    float sumsHeight = 0; // of rate sums firstSum .. endSum - 1
    float firstSumBaseline = 0;
    float wordsBaseline = 0; // the last line of the words, on the page with the totals
    bool signatures = false; // the two signature lines under the last rate sum and the words

    float TableBottom() const { return tableTop + 25 + rowsHeight; }
    float SignatureBaseline() const;
};

// The heights of an invoice's parts, in lines of 15 points.
struct FakturaPrintedSizes {
    std::vector<int> rowLines; // each item row, at least 1
    std::vector<int> sumLines; // each rate sum, at least 1
    int wordsLines = 1;        // the words of the amount due
    float firstTableTop = FakturaPage::kFirstTableTop;
};

// The pages of an invoice of those sizes; always at least one page.
std::vector<FakturaPage> LayOutFakturaPages(const FakturaPrintedSizes& sizes);
// The same for one-line rows and sums under the classic header.
std::vector<FakturaPage> LayOutFakturaPages(int lineCount, int vatSumCount);
