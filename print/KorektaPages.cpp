#include "print/KorektaPages.h"

#include <algorithm>

float KorektaBlock::Height() const {
    const float rows = kRowPitch * float(end - first);
    switch (kind) {
    case Przed:
    case Po:
        return kTableHead + rows;
    case Sumy:
        return kSumsHead + rows + (closing ? kSumsClose : 0);
    case Podpisy:
        return kSignatures;
    }
    return 0;
}

// Each block takes as many rows as fit under the blocks before it; the rest goes on on a
// fresh page, under the block's label and header again. A block is begun on a page only with
// at least one row (a label never stands alone), and the last rate row takes the sums'
// closing lines and the signatures along: when they do not fit under it, that row goes on to
// the next page with them. A fresh page always holds a header, a row and that closing.
std::vector<KorektaPage> LayOutKorektaPages(int linesBefore, int linesAfter, int rates) {
    using B = KorektaBlock;
    std::vector<KorektaPage> pages(1);
    float y = KorektaPage::kFirstTop;
    auto newPage = [&] {
        pages.emplace_back();
        y = KorektaPage::kNextTop;
    };
    auto room = [&] { return KorektaPage::kContentBottom - y; };
    auto place = [&](B::Kind kind, int first, int end, bool closing) {
        B block;
        block.kind = kind;
        block.top = y;
        block.first = first;
        block.end = end;
        block.closing = closing;
        pages.back().blocks.push_back(block);
        y += block.Height() + B::kGap;
    };

    for (B::Kind kind : {B::Przed, B::Po}) {
        const int n = std::max(0, kind == B::Przed ? linesBefore : linesAfter);
        int row = 0;
        do {
            if (B::kTableHead + (n > 0 ? B::kRowPitch : 0) > room())
                newPage();
            int end = row;
            while (end < n && B::kTableHead + B::kRowPitch * float(end + 1 - row) <= room())
                ++end;
            place(kind, row, end, false);
            row = end;
            if (row < n)
                newPage();
        } while (row < n);
    }

    const int n = std::max(0, rates);
    const float tail = B::kSumsClose + B::kGap + B::kSignatures;
    auto need = [&](int first, int end) {
        return B::kSumsHead + B::kRowPitch * float(end - first) + (end == n ? tail : 0);
    };
    int row = 0;
    for (;;) {
        if (need(row, std::min(n, row + 1)) > room())
            newPage();
        int end = row;
        while (end < n && B::kSumsHead + B::kRowPitch * float(end + 1 - row) <= room())
            ++end;
        if (end == n && need(row, n) <= room()) {
            place(B::Sumy, row, n, true);
            B signatures;
            signatures.kind = B::Podpisy;
            signatures.top = y;
            pages.back().blocks.push_back(signatures);
            break;
        }
        if (end == n)
            --end; // the last row goes on with the closing lines
        if (end > row)
            place(B::Sumy, row, end, false);
        row = end;
        newPage();
    }
    return pages;
}
