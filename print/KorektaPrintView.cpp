/*
 * Turns the page plan of LayOutKorektaPages into print, one page for each call of Draw. PageCount
 * and Draw build the plan anew from the same three row counts, so the correction must not change
 * while it is being spooled, or the number of pages and their content drift apart.
 * SpoolKorektaPages steps the view's page and hands the view to the job; Draw then sends the
 * blocks of that page to the drawing methods. A block's top is measured from the page's own top,
 * and the offsets used in the drawing methods have to stay within the heights that
 * KorektaBlock::Height reserves.
 */
#include "print/KorektaPrintView.h"

#include "platform/BPrintJob.h"
#include "print/FakturaPrinting.h"
#include "print/KorektaPages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The item table of the printed invoice: the same columns, titles and figures.
constexpr float kColumns[] = {15, 42, 177, 204, 231, 285, 321, 375, 429, 456, 510, 564};
// Both equal the outer entries of kColumns, so the horizontal rules end exactly on the first and
// last vertical ones.
constexpr float kTableLeft = 15;
constexpr float kTableRight = 564;

// A title of one or two lines; `second` is null when one line is enough.
struct ColumnTitle {
    float x;
    const char* first;
    const char* second;
};

// The x values repeat kColumns without its last entry, the table's right edge, which has no title.
// The blank before each text keeps it off the vertical rule.
constexpr ColumnTitle kColumnTitles[] = {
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

// The sums' columns: the rate, then net, VAT and gross before, after and their difference.
constexpr float kSumColumns[] = {20, 60, 115, 170, 230, 285, 340, 400, 455, 510};

// Any other number adds nothing to the title.
const char* VariantText(int variant) {
    switch (variant) {
    case 0:
        return "  (oryginał)";
    case 1:
        return "  (kopia)";
    case 2:
        return "  (duplikat)";
    default:
        return "";
    }
}

// The default text has no date in it; DrawHeading adds the date after it for ZInnaData.
const char* EffectText(int effect) {
    switch (effect) {
    case Korekta::ZDataFakturyPierwotnej:
        return "z datą faktury pierwotnej";
    case Korekta::ZDataKorekty:
        return "z datą korekty";
    default:
        return "z inną datą";
    }
}

// The layout and the bound in DrawSums both take the rate count from here, as an int like the row
// indexes of a block.
int Rates(const Korekta& k) {
    return int(k.differences.size());
}

} // namespace

KorektaPrintView::KorektaPrintView(Korekta* correction)
    : BView(BRect(0, 0, 2000, 2000), "PrintView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
      korekta(correction), variant(0), page(0) {
    Hide();
}

int KorektaPrintView::PageCount() const {
    // Without a correction Draw returns at once, so spooling such a view gives one page with
    // nothing drawn on it.
    if (korekta == nullptr)
        return 1;
    return int(LayOutKorektaPages(korekta->przed.lineCount, korekta->po.lineCount, Rates(*korekta))
                   .size());
}

void KorektaPrintView::Draw(BRect) {
    if (!IsPrinting() || korekta == nullptr)
        return;
    const std::vector<KorektaPage> pages =
        LayOutKorektaPages(korekta->przed.lineCount, korekta->po.lineCount, Rates(*korekta));
    // A page outside the plan stays blank; it is not moved to the nearest one.
    if (page < 0 || page >= int(pages.size()))
        return;
    SetHighColor(0, 0, 0);
    DrawTitle();
    // The heading's last baseline is 187, above kFirstTop (205) where the blocks of page 0 begin.
    // Later pages begin theirs at kNextTop (40), which leaves room for the title alone.
    if (page == 0)
        DrawHeading();
    for (const KorektaBlock& block : pages[size_t(page)].blocks) {
        switch (block.kind) {
        case KorektaBlock::Przed:
            DrawTable(block, korekta->przed, "Przed korektą:");
            break;
        case KorektaBlock::Po:
            DrawTable(block, korekta->po, "Po korekcie:");
            break;
        case KorektaBlock::Sumy:
            DrawSums(block);
            break;
        case KorektaBlock::Podpisy:
            DrawSignatures(block.top);
            break;
        }
    }
    // A correction that fits on one page carries no page number. `page` counts from 0, so the
    // second of three prints as "Strona 2 z 3".
    if (pages.size() > 1) {
        char number[64];
        std::snprintf(number, sizeof number, "Strona %d z %d", page + 1, int(pages.size()));
        SetFontSize(10);
        DrawText(480, KorektaPage::kPageNumberBaseline, number);
    }
}

void KorektaPrintView::DrawTitle() {
    SetFontSize(15);
    // The pen is placed once and the strings follow one another from where it stopped, so the
    // smaller variant text lands on the title's baseline.
    MovePenTo(20, 20);
    DrawString("FAKTURA KORYGUJĄCA nr ");
    DrawString(korekta->number.data, korekta->number.length);
    SetFontSize(10);
    DrawString(VariantText(variant));
}

void KorektaPrintView::DrawHeading() {
    const Korekta& k = *korekta;
    SetFontSize(10);
    MovePenTo(400, 35);
    DrawString(k.placeOfIssue.data, k.placeOfIssue.length);
    DrawString(", dnia ");
    DrawString(k.issueDate.data, k.issueDate.length);
    MovePenTo(20, 40);
    DrawString("do faktury nr ");
    DrawString(k.originalNumber.data, k.originalNumber.length);
    DrawString(" z dnia ");
    DrawString(k.originalIssueDate.data, k.originalIssueDate.length);
    // The lines below have fixed baselines, so a missing KSeF number leaves a gap here and moves
    // nothing.
    if (k.originalKsefNumber.length > 0) {
        MovePenTo(20, 53);
        DrawString("nr KSeF faktury: ");
        DrawString(k.originalKsefNumber.data, k.originalKsefNumber.length);
    }

    struct Party {
        float x;
        const char* heading;
        const Osoba* who;
    };
    const Party parties[] = {{20, "Sprzedawca:", &k.po.seller}, {300, "Nabywca:", &k.po.buyer}};
    for (const Party& party : parties) {
        SetFontSize(15);
        DrawText(party.x, 75, party.heading);
        SetFontSize(10);
        // Baseline 120 is left out because postal code and town share it and are drawn after the
        // loop.
        const struct {
            float y;
            const char* label;
            const KLString* text;
        } lines[] = {{90, "Nazwa: ", &party.who->name},
                     {105, "Adres: ", &party.who->address},
                     {135, "nr ident.: ", &party.who->idNumber}};
        for (const auto& line : lines) {
            MovePenTo(party.x, line.y);
            DrawString(line.label);
            DrawString(line.text->data, line.text->length);
        }
        MovePenTo(party.x, 120);
        // The blanks stand in for the "Adres: " label, setting the line in under the street above.
        DrawString("       ");
        DrawString(party.who->postalCode.data, party.who->postalCode.length);
        DrawString(" ");
        DrawString(party.who->town.data, party.who->town.length);
    }
    MovePenTo(20, 150);
    DrawString("Bank: ");
    DrawString(k.po.seller.bank.data, k.po.seller.bank.length);
    MovePenTo(300, 150);
    DrawString("nr Konta: ");
    DrawString(k.po.seller.accountNumber.data, k.po.seller.accountNumber.length);

    MovePenTo(20, 172);
    DrawString("Przyczyna korekty: ");
    DrawString(k.reason.data, k.reason.length);
    MovePenTo(20, 187);
    DrawString("Skutek korekty: ");
    DrawString(EffectText(k.effect));
    if (k.effect == Korekta::ZInnaData) {
        DrawString(" ");
        DrawString(k.effectDate.data, k.effectDate.length);
    }
}

// The label, the header and the rows add up to the block's height. A block of 3 rows at top 205
// has its label at 217, the header from 222 to 247, row texts at 257, 272 and 287, and its last
// rule at 292, which is 205 + kTableHead + 3 * 15.
void KorektaPrintView::DrawTable(const KorektaBlock& block, const Faktura& side,
                                 const char* label) {
    SetFontSize(12);
    DrawText(20, block.top + 12, label);
    SetFontSize(10);
    const float top = block.top + 17;
    for (const ColumnTitle& title : kColumnTitles) {
        DrawText(title.x, top + 10, title.first);
        if (title.second != nullptr)
            DrawText(title.x, top + 20, title.second);
    }
    // A side without lines gives a block of 0 rows: the header is drawn, closed by a single rule
    // under it.
    const int rows = block.end - block.first;
    const float bottom = top + 25 + KorektaBlock::kRowPitch * float(rows);
    for (float x : kColumns)
        StrokeLine(BPoint(x, top), BPoint(x, bottom), B_SOLID_HIGH);
    StrokeLine(BPoint(kTableLeft, top), BPoint(kTableRight, top), B_SOLID_HIGH);
    // One rule more than there are rows, as r = 0 closes the header.
    for (int r = 0; r <= rows; ++r) {
        const float y = top + 25 + KorektaBlock::kRowPitch * float(r);
        StrokeLine(BPoint(kTableLeft, y), BPoint(kTableRight, y), B_SOLID_HIGH);
    }
    // The slot index is checked against Faktura::MaxLines as well as the block's end. An empty
    // slot leaves its ruled row blank, because the rows below take their place from the index, not
    // from how many were drawn.
    for (int i = block.first; i < block.end && i < Faktura::MaxLines; ++i) {
        const Sprzedaz* line = side.lines[i];
        if (line == nullptr)
            continue;
        // The place restarts with each block while the number goes on: with first = 20 the top row
        // reads "21.".
        const float y = top + 35 + KorektaBlock::kRowPitch * float(i - block.first);
        char position[16];
        std::snprintf(position, sizeof position, "%i.", i + 1);
        DrawText(20, y, position);
        // A name wider than its column is cut at the column's rule, so it never runs into
        // the quantity.
        int length = line->name.length;
        // Text starts 5 points right of its column's rule, here at 47, and must stop 2 points
        // before the next rule at 177, which leaves 128 points.
        while (length > 0 && StringWidth(line->name.data, length) > kColumns[2] - 47 - 2) {
            --length;
            // Steps back over UTF-8 continuation bytes so that no half character is printed: "ł"
            // is C5 82, and once 82 is dropped the byte at `length` is 82, so C5 goes too.
            while (length > 0 &&
                   (static_cast<unsigned char>(line->name.data[length]) & 0xC0) == 0x80)
                --length;
        }
        MovePenTo(47, y);
        DrawString(line->name.data, length);
        DrawText(182, y, line->quantity.ToString(true));
        DrawText(209, y, line->unit);
        DrawText(236, y, line->price.ToString(false));
        DrawText(290, y, line->discount.ToString(false));
        DrawText(326, y, line->netUnitPrice.ToString(false));
        DrawText(380, y, line->netValue.ToString(false));
        DrawText(434, y, line->vatRateText);
        DrawText(461, y, line->vatAmount.ToString(false));
        DrawText(515, y, line->grossValue.ToString(false));
    }
}

// With two rates and the closing in a block at top 100, the rates stand at 140 and 155, "Razem" at
// 170, the amount at 200 and the words at 215, inside the 125 points that Height gives the block.
void KorektaPrintView::DrawSums(const KorektaBlock& block) {
    const Korekta& k = *korekta;
    SetFontSize(9);
    const float top = block.top;
    DrawText(kSumColumns[0], top + 12, "Stawka");
    DrawText(kSumColumns[1], top + 12, "Przed korektą");
    DrawText(kSumColumns[4], top + 12, "Po korekcie");
    DrawText(kSumColumns[7], top + 12, "Różnica");
    // Group g fills columns 1 + 3g to 3 + 3g; the difference, g = 2, takes 7 to 9.
    for (int group = 0; group < 3; ++group) {
        DrawText(kSumColumns[1 + 3 * group], top + 24, "netto");
        DrawText(kSumColumns[2 + 3 * group], top + 24, "VAT");
        DrawText(kSumColumns[3 + 3 * group], top + 24, "brutto");
    }
    // Draws a rate row as well as the overall one. The nine figures must keep the order of
    // kSumColumns: before, after, difference, each as net, VAT, gross.
    auto row = [&](float y, const KLString& rate, const Suma& before, const Suma& after,
                   const Suma& difference) {
        DrawText(kSumColumns[0], y, rate);
        const Waluta* figures[] = {&before.net,     &before.vatAmount,     &before.gross,
                                   &after.net,      &after.vatAmount,      &after.gross,
                                   &difference.net, &difference.vatAmount, &difference.gross};
        for (int i = 0; i < 9; ++i)
            DrawText(kSumColumns[1 + i], y, figures[i]->ToString(false));
    };
    float y = top + KorektaBlock::kSumsHead + 10;
    // When the loop ends, y is already the baseline under the last rate, where "Razem" goes.
    for (int j = block.first; j < block.end && j < Rates(k); ++j) {
        const Korekta::Roznica& d = k.differences[size_t(j)];
        row(y, d.rate, d.przed, d.po, d.roznica);
        y += KorektaBlock::kRowPitch;
    }
    // Sums that go on to another page stop here, so the overall row and the amount are printed
    // once, with the last rates.
    if (!block.closing)
        return;
    row(y, KLString("Razem"), k.przed.totals, k.po.totals, k.difference);
    // The sign picks the wording and the figure is printed without it: -12345 hundredths gives "Do
    // zwrotu" with the amount made from 12345. Zero counts as an amount to pay. The words come
    // from the same `due`, so they match the figure.
    const long long difference = k.difference.gross.Hundredths();
    const Waluta due = Waluta::FromHundredths(std::llabs(difference));
    SetFontSize(15);
    MovePenTo(47, y + 30);
    DrawString(difference < 0 ? "Do zwrotu zł: " : "Do zapłaty zł: ");
    const KLString amount = due.ToString(false);
    DrawString(amount.data, amount.length);
    SetFontSize(10);
    MovePenTo(47, y + 45);
    DrawString("Słownie: ");
    const KLString words = due.ToText();
    DrawString(words.data, words.length);
}

// The last baseline, top + 30, lies within the 40 points of kSignatures.
void KorektaPrintView::DrawSignatures(float top) {
    SetFontSize(10);
    DrawText(20, top + 15, "_____________________________________");
    DrawText(20, top + 30, "Data i podpis osoby upoważnionej do odbioru faktury");
    DrawText(300, top + 15, "______________________________________");
    DrawText(300, top + 30, "Podpis i pieczęć osoby upoważnionej do wystawienia faktury");
}

void KorektaPrintView::DrawText(float x, float y, const KLString& text) {
    MovePenTo(x, y);
    DrawString(text.data, text.length);
}

void KorektaPrintView::DrawText(float x, float y, const char* text) {
    MovePenTo(x, y);
    DrawString(text);
}

// The page must be set before DrawView, since Draw reads it from the view. A job that stops
// between pages ends the loop, and the result is then false. After the loop the view is back on
// its first page.
bool SpoolKorektaPages(BPrintJob& job, KorektaPrintView& view) {
    job.BeginJob();
    if (!job.CanContinue())
        return false;
    const int pages = view.PageCount();
    for (int k = 0; k < pages && job.CanContinue(); ++k) {
        view.page = k;
        job.DrawView(&view, BRect(0, 0, kPrintedWidth, kPrintedHeight), BPoint(0, 0));
        job.SpoolPage();
    }
    view.page = 0;
    return job.CanContinue();
}

// The && keeps CommitJob from being called after a failed spooling.
bool PrintKorektaPages(BPrintJob& job, KorektaPrintView& view) {
    return SpoolKorektaPages(job, view) && job.CommitJob();
}
