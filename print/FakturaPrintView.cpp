#include "print/FakturaPrintView.h"

#include "platform/PdfDrawTarget.h"
#include "print/FakturaPages.h"
#include "print/FittedText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The left rules of the item table's columns and its right edge.
constexpr float kColumns[] = {15, 42, 177, 204, 231, 285, 321, 375, 429, 456, 510, 564};
constexpr float kTableLeft = 15;
constexpr float kTableRight = 564;
constexpr int kCells = 11;
// A cell's text starts 5 points right of its rule and keeps 1.5 points off the next one: so
// much that 99 999 999 999,99 fits a figure's column in 6 points.
constexpr float kCellLeft = 5;
constexpr float kCellRight = 1.5;
// The right edge of all that is printed, and of each party's half.
constexpr float kPageRight = 576;
constexpr float kSellerRight = 292;
constexpr float kWordsRight = 372;
constexpr float kSize = 10;
constexpr float kMinSize = 6;
constexpr float kHeaderSize = 9;
// A text of more lines than this ends there, with "…": a goods name of ten lines or a firm's
// name of five is more than any invoice needs, and a damaged file must not fill pages with
// one name.
constexpr size_t kMaxCellLines = 10;
constexpr size_t kMaxPartyLines = 5;
constexpr float kPitch = FakturaPage::kLinePitch;

struct ColumnTitle {
    const char* first;
    const char* second;
};

constexpr ColumnTitle kColumnTitles[kCells] = {
    {" Lp", nullptr},
    {" Nazwa towaru / usługi", nullptr},
    {" Ilość", nullptr},
    {" Jed.", nullptr},
    {" Cena", " bez pod."},
    {" Rabat", " (%)"},
    {" Cena jedn.", " bez pod."},
    {" Wartość", " bez pod."},
    {" VAT", " (%)"},
    {" Podatek", nullptr},
    {" Wartość", " z pod."},
};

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

const TextWidth kPaper = [](const char* text, std::size_t length, float size) {
    return PdfDrawTarget::PrintedStringWidth(text, length, size);
};

std::string S(const KLString& s) {
    return std::string(s.data, size_t(std::max(0, s.length)));
}

// A figure as printed: refused ones say so rather than show a wrong number.
std::string Figure(const Waluta& amount, bool wholeWithoutHundredths = false) {
    return amount.BeyondRange() ? std::string("poza zakresem")
                                : S(amount.ToString(wholeWithoutHundredths));
}

// Figures, units and rates are short: one too wide is set smaller first. Names and addresses
// wrap in the text's own size, a word longer than the line broken in it.
FittedText Fit(const std::string& text, float width, bool smaller = true,
               size_t maxLines = kMaxCellLines) {
    return FitText(text, width, kSize, smaller ? kMinSize : kSize, kPaper, maxLines);
}

// One line whatever its length: the type gets smaller until it fits, down to 6 points.
FittedText FitOneLine(const std::string& text, float width, float size) {
    FittedText fitted;
    fitted.size = size;
    fitted.lines.push_back(text);
    const float full = kPaper(text.data(), text.size(), size);
    if (full > width && full > 0)
        fitted.size = std::max(kMinSize, std::floor(size * width / full * 2) / 2);
    while (fitted.size > kMinSize && kPaper(text.data(), text.size(), fitted.size) > width)
        fitted.size -= 0.5f;
    return fitted;
}

float CellX(int cell) {
    return kColumns[cell] + kCellLeft;
}

float CellWidth(int cell) {
    return kColumns[cell + 1] - kCellRight - CellX(cell);
}

// A labelled text of a party's block, "Nazwa: " and the name: the label on the first line,
// the text wrapped in the room right of it.
struct Labelled {
    float x = 0;
    float y = 0;
    std::string label;
    float labelWidth = 0;
    FittedText text;
};

} // namespace

struct FakturaPrintView::Prepared {
    struct Row {
        std::array<FittedText, kCells> cells;
        int lines = 1;
    };
    struct Sum {
        std::array<FittedText, 4> cells; // net, rate, VAT, gross
        int lines = 1;
    };
    FittedText title;
    std::vector<Labelled> header; // place and dates, both parties, bank and payment
    std::array<FittedText, kCells> titles;
    std::array<FittedText, kCells> secondTitles;
    std::vector<Row> rows;
    std::vector<Sum> sums;
    std::array<FittedText, 3> totals;
    FittedText due;
    FittedText words;
    FakturaPrintedSizes sizes;
    std::vector<FakturaPage> pages;
};

FakturaPrintView::FakturaPrintView(Faktura* invoice_)
    : BView(BRect(0, 0, 2000, 2000), "PrintView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
      invoice(invoice_), variant(0), page(0) {
    // It lives on the form only while printing and never shows there: shown, its frame would
    // cover the form.
    Hide();
}

FakturaPrintView::~FakturaPrintView() = default;

int FakturaPrintView::PageCount() {
    if (invoice == nullptr)
        return 1;
    const int pages = int(Prepare(true).pages.size());
    fFresh = true;
    return pages;
}

int FakturaPrintView::Lines() const {
    return std::clamp(invoice->lineCount, 0, int(Faktura::MaxLines));
}

int FakturaPrintView::Sums() const {
    return std::clamp(invoice->vatSumCount, 0, int(Faktura::MaxVatSums));
}

const FakturaPrintView::Prepared& FakturaPrintView::Prepare(bool anew) {
    if (fPrepared && !anew)
        return *fPrepared;
    auto p = std::make_unique<Prepared>();
    const Faktura& f = *invoice;
    p->title = FitOneLine("FAKTURA VAT nr " + S(f.number) + VariantText(variant), 375, 15);

    // Place and dates right, then the two parties, each in its own half.
    const auto add = [&](float x, float y, const std::string& label, const std::string& text,
                         float right) {
        Labelled l;
        l.x = x;
        l.y = y;
        l.label = label;
        l.labelWidth = label.empty() ? 0 : kPaper(label.data(), label.size(), kSize);
        l.text = Fit(text, right - x - l.labelWidth, false, kMaxPartyLines);
        p->header.push_back(l);
        return y + kPitch * float(l.text.lines.size());
    };
    float dateY = add(400, 20, "", S(f.placeOfIssue) + ", dnia " + S(f.issueDate), kPageRight);
    dateY = add(400, dateY, "Data sprzedaży : ", S(f.saleDate), kPageRight);
    // The parties start under the dates, where those take more lines than usual.
    const float partiesTop = std::max(65.0f, dateY);
    float y = add(20, partiesTop, "Nazwa: ", S(f.seller.name), kSellerRight);
    y = add(20, y, "Adres: ", S(f.seller.address), kSellerRight);
    y = add(20, y, "       ", S(f.seller.postalCode) + " " + S(f.seller.town), kSellerRight);
    y = add(20, y + 5, "nr ident.: ", S(f.seller.idNumber), kSellerRight);
    y = add(20, y, "Bank: ", S(f.seller.bank), kSellerRight);
    const float sellerEnd = add(20, y, "nr Konta: ", S(f.seller.accountNumber), kSellerRight);
    y = add(300, partiesTop, "Nazwa: ", S(f.buyer.name), kPageRight);
    y = add(300, y, "Adres: ", S(f.buyer.address), kPageRight);
    y = add(300, y, "       ", S(f.buyer.postalCode) + " " + S(f.buyer.town), kPageRight);
    y = add(300, y, "nr ident.: ", S(f.buyer.idNumber), kPageRight);
    const float buyerEnd = add(300, y + 5, "Sposób zapłaty: ", S(f.paymentMethod), kPageRight);
    // The last baseline of either block, 25 points over the table (145 and 170 as usual).
    p->sizes.firstTableTop =
        std::max(FakturaPage::kFirstTableTop, std::max(sellerEnd, buyerEnd) - kPitch + 25);

    for (int c = 0; c < kCells; ++c) {
        const float width = kColumns[c + 1] - kColumns[c] - 2;
        p->titles[size_t(c)] = FitOneLine(kColumnTitles[c].first, width, kHeaderSize);
        if (kColumnTitles[c].second != nullptr)
            p->secondTitles[size_t(c)] = FitOneLine(kColumnTitles[c].second, width, kHeaderSize);
    }

    const int n = Lines();
    p->rows.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        Prepared::Row& row = p->rows[size_t(i)];
        const Sprzedaz* line = f.lines[i];
        std::array<std::string, kCells> texts;
        char position[16];
        std::snprintf(position, sizeof position, "%i.", i + 1);
        texts[0] = position;
        if (line != nullptr) {
            const bool refused = line->BeyondRange();
            texts[1] = S(line->name);
            texts[2] = Figure(line->quantity, true);
            texts[3] = S(line->unit);
            texts[4] = Figure(line->price);
            texts[5] = Figure(line->discount);
            texts[6] = refused ? "poza zakresem" : Figure(line->netUnitPrice);
            texts[7] = refused ? "poza zakresem" : Figure(line->netValue);
            texts[8] = S(line->vatRateText);
            texts[9] = refused ? "poza zakresem" : Figure(line->vatAmount);
            texts[10] = refused ? "poza zakresem" : Figure(line->grossValue);
        }
        for (int c = 0; c < kCells; ++c) {
            row.cells[size_t(c)] = Fit(texts[size_t(c)], CellWidth(c), c != 1);
            row.lines = std::max(row.lines, int(row.cells[size_t(c)].lines.size()));
        }
        p->sizes.rowLines.push_back(row.lines);
    }

    const int v = Sums();
    p->sums.resize(size_t(v));
    for (int j = 0; j < v; ++j) {
        Prepared::Sum& sum = p->sums[size_t(j)];
        const Suma* s = f.vatSums[j];
        if (s != nullptr) {
            const std::string texts[4] = {Figure(s->net), S(s->rate), Figure(s->vatAmount),
                                          Figure(s->gross)};
            const int cells[4] = {7, 8, 9, 10};
            for (int k = 0; k < 4; ++k) {
                sum.cells[size_t(k)] = Fit(texts[k], CellWidth(cells[k]));
                sum.lines = std::max(sum.lines, int(sum.cells[size_t(k)].lines.size()));
            }
        }
        p->sizes.sumLines.push_back(sum.lines);
    }

    const Suma& t = f.totals;
    p->totals = {Fit(Figure(t.net), CellWidth(7)), Fit(Figure(t.vatAmount), CellWidth(9)),
                 Fit(Figure(t.gross), CellWidth(10))};
    p->due = FitOneLine("Do zapłaty zł: " + Figure(t.gross), 326 - 5 - 47, 15);
    // The words keep left of the rate sums, however many lines they take.
    const std::string words = t.gross.BeyondRange() ? "poza zakresem" : S(t.gross.ToText());
    p->words = Fit("Słownie: " + words, kWordsRight - 47, false);
    p->sizes.wordsLines = int(p->words.lines.size());

    p->pages = LayOutFakturaPages(p->sizes);
    fPrepared = std::move(p);
    return *fPrepared;
}

void FakturaPrintView::Draw(BRect) {
    if (!IsPrinting() || invoice == nullptr)
        return;
    // The first page sets the texts anew unless the page count just did.
    const Prepared& prepared = Prepare(page == 0 && !fFresh);
    fFresh = false;
    const std::vector<FakturaPage>& pages = prepared.pages;
    if (page < 0 || page >= int(pages.size()))
        return;
    SetHighColor(0, 0, 0);
    DrawTitle(prepared);
    if (page == 0)
        DrawParties(prepared);
    DrawPage(prepared, pages[size_t(page)], int(pages.size()));
}

void FakturaPrintView::DrawHeader(int) {
    const Prepared& prepared = Prepare(false);
    DrawPage(prepared, prepared.pages.front(), int(prepared.pages.size()));
}

void FakturaPrintView::DrawTitle(const Prepared& prepared) {
    // The number in the title's size, the variant word in the text's.
    const Faktura& f = *invoice;
    const float size = prepared.title.size;
    SetFontSize(size);
    MovePenTo(20, 20);
    DrawString("FAKTURA VAT nr ");
    DrawString(f.number.data, f.number.length);
    SetFontSize(size * kSize / 15);
    DrawString(VariantText(variant));
}

void FakturaPrintView::DrawParties(const Prepared& prepared) {
    const float top = prepared.header.size() > 2 ? prepared.header[2].y : 65;
    SetFontSize(15);
    DrawText(20, top - 15, "Sprzedawca:");
    DrawText(300, top - 15, "Nabywca:");
    for (const Labelled& l : prepared.header) {
        SetFontSize(kSize);
        if (!l.label.empty())
            DrawText(l.x, l.y, l.label.c_str());
        DrawFitted(l.x + l.labelWidth, l.y, l.text);
    }
}

void FakturaPrintView::DrawPage(const Prepared& prepared, const FakturaPage& layout,
                                int pageCount) {
    DrawTable(prepared, layout.tableTop, layout.firstLine, layout.endLine);
    const float bottom = layout.TableBottom();
    if (layout.totals)
        DrawTotals(prepared, layout);
    if (layout.sumsLabel)
        DrawText(326, bottom + 15, "w tym:");
    DrawSums(prepared, layout.firstSumBaseline, layout.firstSum, layout.endSum);
    if (layout.signatures)
        DrawSignatures(layout.SignatureBaseline());
    if (pageCount > 1) {
        char number[64];
        std::snprintf(number, sizeof number, "Strona %d z %d", page + 1, pageCount);
        SetFontSize(kSize);
        DrawText(480, FakturaPage::kPageNumberBaseline, number);
    }
}

void FakturaPrintView::DrawTable(const Prepared& prepared, float top, int firstLine, int endLine) {
    for (int c = 0; c < kCells; ++c) {
        DrawFitted(kColumns[c], top + 10, prepared.titles[size_t(c)]);
        // The second line 11 points under the first: in 9 points the two never touch.
        if (kColumnTitles[c].second != nullptr)
            DrawFitted(kColumns[c], top + 21, prepared.secondTitles[size_t(c)]);
    }
    float height = 0;
    for (int i = firstLine; i < endLine; ++i)
        height += kPitch * float(prepared.rows[size_t(i)].lines);
    const float bottom = top + 25 + height;
    for (float x : kColumns)
        StrokeLine(BPoint(x, top), BPoint(x, bottom), B_SOLID_HIGH);
    StrokeLine(BPoint(kTableLeft, top), BPoint(kTableRight, top), B_SOLID_HIGH);
    float y = top + 25;
    StrokeLine(BPoint(kTableLeft, y), BPoint(kTableRight, y), B_SOLID_HIGH);
    for (int i = firstLine; i < endLine; ++i) {
        const Prepared::Row& row = prepared.rows[size_t(i)];
        for (int c = 0; c < kCells; ++c)
            DrawFitted(CellX(c), y + 10, row.cells[size_t(c)]);
        y += kPitch * float(row.lines);
        StrokeLine(BPoint(kTableLeft, y), BPoint(kTableRight, y), B_SOLID_HIGH);
    }
}

void FakturaPrintView::DrawTotals(const Prepared& prepared, const FakturaPage& layout) {
    const float bottom = layout.TableBottom();
    SetFontSize(kSize);
    DrawText(326, bottom + 15, "RAZEM:");
    DrawFitted(CellX(7), bottom + 15, prepared.totals[0]);
    DrawFitted(CellX(9), bottom + 15, prepared.totals[1]);
    DrawFitted(CellX(10), bottom + 15, prepared.totals[2]);
    SetFontSize(kSize);
    DrawText(326, bottom + 30, "w tym:");
    DrawFitted(47, bottom + 45, prepared.due);
    DrawFitted(47, bottom + 60, prepared.words);
}

void FakturaPrintView::DrawSums(const Prepared& prepared, float firstBaseline, int firstSum,
                                int endSum) {
    float y = firstBaseline;
    const int cells[4] = {7, 8, 9, 10};
    for (int j = firstSum; j < endSum; ++j) {
        const Prepared::Sum& sum = prepared.sums[size_t(j)];
        for (int k = 0; k < 4; ++k)
            DrawFitted(CellX(cells[k]), y, sum.cells[size_t(k)]);
        y += kPitch * float(sum.lines);
    }
}

void FakturaPrintView::DrawSignatures(float baseline) {
    SetFontSize(kSize);
    DrawText(20, baseline, "_____________________________________");
    DrawText(20, baseline + 15, "Data i podpis osoby upoważnionej do odbioru faktury");
    DrawText(300, baseline, "______________________________________");
    DrawText(300, baseline + 15, "Podpis i pieczęć osoby upoważnionej do wystawienia faktury");
}

void FakturaPrintView::DrawFitted(float x, float y, const FittedText& text) {
    SetFontSize(text.size);
    for (size_t k = 0; k < text.lines.size(); ++k) {
        if (text.lines[k].empty())
            continue;
        MovePenTo(x, y + kPitch * float(k));
        DrawString(text.lines[k].data(), int32(text.lines[k].size()));
    }
    SetFontSize(kSize);
}

void FakturaPrintView::DrawText(float x, float y, const KLString& text) {
    MovePenTo(x, y);
    DrawString(text.data, text.length);
}

void FakturaPrintView::DrawText(float x, float y, const char* text) {
    MovePenTo(x, y);
    DrawString(text);
}
