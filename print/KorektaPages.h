#pragma once

#include <vector>

// What goes on each page of a printed correction invoice. The first page begins with the
// title, the reference to the corrected invoice, the parties and the reason; then come, each
// under its label, the lines before the correction, the lines after it, the sums before,
// after and the difference per rate with the whole, the amount due or to be given back and
// its words, and the signatures. Nothing is ever cut: a table that does not fit goes on on the
// next page under its label and its column header again, the closing lines of the sums (the
// whole, the amount, the words) stay with the last rate row, and the signatures never stand
// alone. Every page repeats the title line; nothing stands below kContentBottom, so the page
// number fits at the foot.
struct KorektaBlock {
    enum Kind { Przed, Po, Sumy, Podpisy };
    static constexpr float kRowPitch = 15;
    // A table: the label at top + 12, the column header's rules from top + 17, 25 high.
    static constexpr float kTableHead = 42;
    // The sums: the two header lines, then the rate rows from top + 40.
    static constexpr float kSumsHead = 30;
    // Under the last sums row: the whole, the amount due and its words.
    static constexpr float kSumsClose = 65;
    static constexpr float kSignatures = 40;
    static constexpr float kGap = 10;

    Kind kind = Przed;
    float top = 0;
    int first = 0; // rows (lines, or rate rows for Sumy) first .. end - 1
    int end = 0;
    bool closing = false; // Sumy: the whole, the amount due and the words follow the rows

    float Height() const;
};

struct KorektaPage {
    static constexpr float kFirstTop = 205; // under the parties and the reason
    static constexpr float kNextTop = 40;   // under the repeated title line
    static constexpr float kContentBottom = 680;
    static constexpr float kPageNumberBaseline = 700;

    std::vector<KorektaBlock> blocks;
};

// The pages of a correction with that many lines before and after and that many rate rows;
// always at least one page.
std::vector<KorektaPage> LayOutKorektaPages(int linesBefore, int linesAfter, int rates);
