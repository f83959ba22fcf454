/*
 * Prints a sales summary as a table of nine columns over as many pages as its rows need. The
 * constructor takes the rows, the period and the totals line out of the summary, then LayOut
 * splits the rows into ranges in fPages. Draw works from these stored results: it picks the range
 * for `page` and draws the head, the rows and the page number, with the totals line on the last
 * page. Table cells and the other variable texts go through DrawFitted, which keeps them inside
 * their horizontal limits.
 */
#include "print/ZestawieniePrintView.h"

#include <algorithm>

namespace {

constexpr float kFontSize = 7;
// The shrinking in DrawFitted stops at this size; from 7 it tries 6.5, 6, 5.5, 5 and 4.5.
constexpr float kSmallestAmount = 4.5f;

// `field` points to the row member shown in the column, so the head and the cells come from one
// table.
struct PrintColumn {
    const char* caption;
    float left;
    float right;
    bool alignRight;
    std::string WierszZestawienia::*field;
};

// Neighbouring columns are 3 points apart. DrawRow also picks entries by number (the first five,
// then 3, 5 and 8), so a change of order here has to be carried over there.
const PrintColumn kColumns[] = {
    {"Numer", 15, 80, false, &WierszZestawienia::numer},
    {"Wystawiona", 83, 128, false, &WierszZestawienia::dataWystawienia},
    {"Sprzedaż", 131, 176, false, &WierszZestawienia::dataSprzedazy},
    {"Nabywca", 179, 318, false, &WierszZestawienia::nabywca},
    {"NIP nabywcy", 321, 384, false, &WierszZestawienia::nip},
    {"Stawka", 387, 415, true, &WierszZestawienia::stawka},
    {"Netto", 418, 470, true, &WierszZestawienia::netto},
    {"VAT", 473, 520, true, &WierszZestawienia::vat},
    {"Brutto", 523, 573, true, &WierszZestawienia::brutto},
};

// The rate is right-aligned too, so it is shrunk like the amounts.
bool IsAmountColumn(const PrintColumn& column) {
    return column.alignRight;
}

// The byte length of the longest start of `text` made of whole UTF-8 characters, at most
// `bytes` long.
size_t WholeCharacters(const std::string& text, size_t bytes) {
    // A continuation byte at the cut means that it falls inside a character. For "zł" (7A C5 82) a
    // cut at 2 moves back to 1; a cut at the text's full length stays.
    while (bytes > 0 && bytes < text.size() &&
           (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return bytes;
}

} // namespace

ZestawieniePrintView::ZestawieniePrintView(const Zestawienie& zestawienie, std::string firma)
    : BView(BRect(0, 0, 700, 700), "zestawienie", B_FOLLOW_NONE, B_WILL_DRAW),
      fRows(WierszeZestawienia(zestawienie)), fPeriod(zestawienie.okres.Opis()),
      fFirm(std::move(firma)), fSummary(OpisSum(zestawienie)) {
    // A description that already shows a range with a dash is left alone; any other gets its first
    // and last day in brackets.
    if (zestawienie.okres.Opis().find(" – ") == std::string::npos)
        fPeriod +=
            " (" + zestawienie.okres.od.Tekst() + " – " + zestawienie.okres.doDnia.Tekst() + ")";
    fPeriod +=
        zestawienie.wedlugDatySprzedazy ? ", według dat sprzedaży" : ", według dat wystawienia";
    // Must come after fRows is filled, as the page ranges are indexes into it.
    LayOut();
}

int ZestawieniePrintView::RowsPerPage() {
    // The first row stands on the first baseline itself, hence the + 1: room for 10.5 row heights
    // below it gives 11 rows.
    return int((kContentBottom - kFirstRowBaseline) / kRowHeight) + 1;
}

// A document's rows (its first rate and the rates that follow) stay on one page, and so do
// the rows of the totals with the line under them, unless they are more than a page holds.
void ZestawieniePrintView::LayOut() {
    using Rodzaj = WierszZestawienia::Rodzaj;
    const int perPage = RowsPerPage();
    const int count = int(fRows.size());
    int pageStart = 0, used = 0;
    int i = 0;
    while (i < count) {
        int end = i + 1;
        // From the first totals row on, everything to the end is one group, which relies on the
        // totals being the last rows.
        if (fRows[size_t(i)].rodzaj == Rodzaj::SumaStawki ||
            fRows[size_t(i)].rodzaj == Rodzaj::SumaOgolem)
            end = count;
        else
            while (end < count && (fRows[size_t(end)].rodzaj == Rodzaj::DalszaStawka ||
                                   fRows[size_t(end)].rodzaj == Rodzaj::Uwaga))
                ++end;
        // The line of what the totals hold takes two rows after the last one.
        const int need = end - i + (end == count ? 2 : 0);
        // With 40 rows to a page and 38 used, a group of 3 closes the page and begins the next.
        // The test of `used` prevents an empty page before a group that comes first.
        if (used > 0 && used + need > perPage) {
            fPages.push_back({pageStart, i});
            pageStart = i;
            used = 0;
        }
        if (need > perPage) {
            // Too long for any page: it goes on over as many as it takes.
            while (end - i + (end == count ? 2 : 0) > perPage - used) {
                const int take = perPage - used;
                i += take;
                fPages.push_back({pageStart, i});
                pageStart = i;
                used = 0;
            }
        }
        used += end - i;
        i = end;
    }
    // Closes the last page. A summary without rows still gets one page, with the range 0 to 0, so
    // PageCount is at least 1 and the clamp in Draw has a valid upper bound.
    fPages.push_back({pageStart, count});
}

int ZestawieniePrintView::PageCount() const {
    return int(fPages.size());
}

void ZestawieniePrintView::Draw(BRect) {
    if (!IsPrinting())
        return;
    const int pageCount = PageCount();
    // A page number out of range shows the nearest page.
    const int current = std::clamp(page, 0, pageCount - 1);
    DrawHead(pageCount);
    const auto [first, end] = fPages[size_t(current)];
    float baseline = kFirstRowBaseline;
    for (int i = first; i < end; ++i, baseline += kRowHeight)
        DrawRow(fRows[size_t(i)], baseline);
    // The row loop leaves the baseline one row under the last one and the line goes one further
    // down, which makes the two rows LayOut reserves.
    if (current == pageCount - 1) {
        SetFontSize(kFontSize);
        DrawFitted(fSummary, 15, 573, baseline + kRowHeight, false, false);
    }
    SetFontSize(kFontSize);
    const std::string number =
        "Strona " + std::to_string(current + 1) + " z " + std::to_string(pageCount);
    DrawFitted(number, 400, 573, kPageNumberBaseline, true, false);
}

void ZestawieniePrintView::DrawHead(int) {
    SetFontSize(13);
    MovePenTo(15, 20);
    DrawString("ZESTAWIENIE SPRZEDAŻY");
    SetFontSize(9);
    DrawFitted("Okres: " + fPeriod, 15, 573, 35, false, false);
    DrawFitted("Sprzedawca: " + fFirm, 15, 573, 48, false, false);
    SetFontSize(kFontSize);
    for (const PrintColumn& column : kColumns)
        DrawFitted(column.caption, column.left, column.right, 66, column.alignRight, false);
    StrokeLine(BPoint(15, 70), BPoint(573, 70));
}

void ZestawieniePrintView::DrawRow(const WierszZestawienia& row, float baseline) {
    const bool total = row.rodzaj == WierszZestawienia::Rodzaj::SumaStawki ||
                       row.rodzaj == WierszZestawienia::Rodzaj::SumaOgolem;
    // A rule sets the totals off from the rows before them. The row before is found by address, so
    // `row` must be an element of fRows, not a copy; the test for the first element comes first
    // because nothing precedes it. A total after another total gets no rule.
    if (total &&
        (&row == &fRows.front() || (&row - 1)->rodzaj == WierszZestawienia::Rodzaj::Dokument ||
         (&row - 1)->rodzaj == WierszZestawienia::Rodzaj::DalszaStawka ||
         (&row - 1)->rodzaj == WierszZestawienia::Rodzaj::Problem))
        StrokeLine(BPoint(15, baseline - kRowHeight + 2), BPoint(573, baseline - kRowHeight + 2));
    SetFontSize(kFontSize);
    // A note runs from the buyer's column to the right edge, and the row's other fields are not
    // drawn.
    if (row.rodzaj == WierszZestawienia::Rodzaj::Uwaga) {
        DrawFitted(row.uwagi, kColumns[3].left, kColumns[8].right, baseline, false, false);
        return;
    }
    // The first five columns are kept, and the explanation takes the place of the rate and the
    // amounts.
    if (row.rodzaj == WierszZestawienia::Rodzaj::Problem) {
        for (int c = 0; c < 5; ++c)
            DrawFitted(row.*kColumns[c].field, kColumns[c].left, kColumns[c].right, baseline, false,
                       false);
        DrawFitted(row.uwagi, kColumns[5].left, kColumns[8].right, baseline, false, false);
        return;
    }
    for (const PrintColumn& column : kColumns) {
        SetFontSize(kFontSize);
        DrawFitted(row.*column.field, column.left, column.right, baseline, column.alignRight,
                   IsAmountColumn(column));
    }
}

// Measures at the font size the caller has set, so that must be done first. Empty text draws
// nothing.
void ZestawieniePrintView::DrawFitted(const std::string& text, float left, float right,
                                      float baseline, bool alignRight, bool shrink) {
    if (text.empty())
        return;
    const float room = right - left;
    const float size = FontSize();
    float width = StringWidth(text.c_str());
    std::string shown = text;
    if (shrink) {
        // An amount is never shortened: it is set smaller until it fits.
        float smaller = size;
        while (width > room && smaller > kSmallestAmount) {
            smaller -= 0.5f;
            SetFontSize(smaller);
            width = StringWidth(text.c_str());
        }
    }
    // Applies after any shrinking, to whatever is still too wide.
    if (width > room) {
        // Halving search for the longest start that fits with the ellipsis.
        size_t low = 0, high = text.size();
        while (low < high) {
            // The middle is rounded up: between 4 and 5 it is 5, while rounded down it would be 4
            // and 5 would not be tried.
            const size_t mid = WholeCharacters(text, (low + high + 1) / 2);
            // Going back to the beginning of a character can bring `mid` down to `low`, which
            // would then never move; the search ends there.
            if (mid <= low)
                break;
            const std::string candidate = text.substr(0, mid) + "…";
            if (StringWidth(candidate.c_str()) <= room)
                low = mid;
            else
                high = mid - 1;
        }
        shown = text.substr(0, WholeCharacters(text, low)) + "…";
        width = StringWidth(shown.c_str());
    }
    // Right-aligned text 30 points wide in a column from 418 to 470 starts at 440, and it never
    // starts left of the column.
    MovePenTo(alignRight ? std::max(left, right - width) : left, baseline);
    DrawString(shown.c_str());
    // Undoes the shrinking, so that the next text is measured at the caller's size.
    SetFontSize(size);
}
