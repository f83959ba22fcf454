#include "print/FakturaPrintView.h"

#include "print/FakturaPages.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The left rules of the item table's columns and its right edge.
constexpr float kColumns[] = {15, 42, 177, 204, 231, 285, 321, 375, 429, 456, 510, 564};
constexpr float kTableLeft = 15;
constexpr float kTableRight = 564;

struct ColumnTitle {
    float x;
    const char* first;
    const char* second;
};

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

} // namespace

FakturaPrintView::FakturaPrintView(Faktura* invoice_)
    : BView(BRect(0, 0, 2000, 2000), "PrintView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
      invoice(invoice_), variant(0), page(0) {
    // It lives on the form only while printing and never shows there: shown, its frame would
    // cover the form.
    Hide();
}

int FakturaPrintView::PageCount() const {
    if (invoice == nullptr)
        return 1;
    return int(LayOutFakturaPages(Lines(), Sums()).size());
}

int FakturaPrintView::Lines() const {
    return std::clamp(invoice->lineCount, 0, int(Faktura::MaxLines));
}

int FakturaPrintView::Sums() const {
    return std::clamp(invoice->vatSumCount, 0, int(Faktura::MaxVatSums));
}

void FakturaPrintView::Draw(BRect) {
    if (!IsPrinting() || invoice == nullptr)
        return;
    const std::vector<FakturaPage> pages = LayOutFakturaPages(Lines(), Sums());
    if (page < 0 || page >= int(pages.size()))
        return;
    SetHighColor(0, 0, 0);
    DrawTitle();
    if (page == 0)
        DrawParties();
    if (pages.size() == 1)
        DrawHeader(Lines());
    else
        DrawPage(pages[size_t(page)], int(pages.size()));
}

void FakturaPrintView::DrawTitle() {
    SetFontSize(15);
    MovePenTo(20, 20);
    DrawString("FAKTURA VAT nr ");
    DrawString(invoice->number.data, invoice->number.length);
    SetFontSize(10);
    DrawString(VariantText(variant));
}

void FakturaPrintView::DrawParties() {
    const Faktura& f = *invoice;
    SetFontSize(10);
    MovePenTo(400, 20);
    DrawString(f.placeOfIssue.data, f.placeOfIssue.length);
    DrawString(", dnia ");
    DrawString(f.issueDate.data, f.issueDate.length);
    MovePenTo(400, 35);
    DrawString("Data sprzedaży : ");
    DrawString(f.saleDate.data, f.saleDate.length);

    struct Party {
        float x;
        const char* heading;
        const Osoba* who;
        float idBaseline;
    };
    // The seller's identification number stands lower than the buyer's, to leave room for
    // the bank lines under it.
    const Party parties[] = {{20, "Sprzedawca:", &f.seller, 115}, {300, "Nabywca:", &f.buyer, 110}};
    for (const Party& party : parties) {
        SetFontSize(15);
        DrawText(party.x, 50, party.heading);
        SetFontSize(10);
        MovePenTo(party.x, 65);
        DrawString("Nazwa: ");
        DrawString(party.who->name.data, party.who->name.length);
        MovePenTo(party.x, 80);
        DrawString("Adres: ");
        DrawString(party.who->address.data, party.who->address.length);
        MovePenTo(party.x, 95);
        DrawString("       ");
        DrawString(party.who->postalCode.data, party.who->postalCode.length);
        DrawString(" ");
        DrawString(party.who->town.data, party.who->town.length);
        MovePenTo(party.x, party.idBaseline);
        DrawString("nr ident.: ");
        DrawString(party.who->idNumber.data, party.who->idNumber.length);
    }
    MovePenTo(20, 130);
    DrawString("Bank: ");
    DrawString(f.seller.bank.data, f.seller.bank.length);
    MovePenTo(20, 145);
    DrawString("nr Konta: ");
    DrawString(f.seller.accountNumber.data, f.seller.accountNumber.length);
    MovePenTo(300, 130);
    DrawString("Sposób zapłaty: ");
    DrawString(f.paymentMethod.data, f.paymentMethod.length);
}

void FakturaPrintView::DrawHeader(int count) {
    const int n = std::clamp(count, 0, int(Faktura::MaxLines));
    const int v = Sums();
    const float bottom = FakturaPage::kFirstTableTop + 25 + 15 * float(n);
    DrawTable(FakturaPage::kFirstTableTop, 0, n);
    DrawTotals(bottom);
    DrawSums(bottom + 45, 0, v);
    DrawSignatures(bottom + 115 + 15 * float(v));
}

void FakturaPrintView::DrawPage(const FakturaPage& layout, int pageCount) {
    DrawTable(layout.tableTop, layout.firstLine, layout.endLine);
    const float bottom = layout.TableBottom();
    if (layout.totals)
        DrawTotals(bottom);
    if (layout.sumsLabel)
        DrawText(326, bottom + 15, "w tym:");
    DrawSums(layout.firstSumBaseline, layout.firstSum, layout.endSum);
    if (layout.signatures)
        DrawSignatures(layout.SignatureBaseline());
    char number[64];
    std::snprintf(number, sizeof number, "Strona %d z %d", page + 1, pageCount);
    SetFontSize(10);
    DrawText(480, FakturaPage::kPageNumberBaseline, number);
}

void FakturaPrintView::DrawTable(float top, int firstLine, int endLine) {
    SetFontSize(10);
    for (const ColumnTitle& title : kColumnTitles) {
        DrawText(title.x, top + 10, title.first);
        if (title.second != nullptr)
            DrawText(title.x, top + 20, title.second);
    }
    const int rows = endLine - firstLine;
    const float bottom = top + 25 + 15 * float(rows);
    for (float x : kColumns)
        StrokeLine(BPoint(x, top), BPoint(x, bottom), B_SOLID_HIGH);
    StrokeLine(BPoint(kTableLeft, top), BPoint(kTableRight, top), B_SOLID_HIGH);
    for (int k = 0; k <= rows; ++k) {
        const float y = top + 25 + 15 * float(k);
        StrokeLine(BPoint(kTableLeft, y), BPoint(kTableRight, y), B_SOLID_HIGH);
    }
    for (int i = firstLine; i < endLine; ++i) {
        const Sprzedaz* line = invoice->lines[i];
        if (line == nullptr)
            continue;
        const float y = top + 35 + 15 * float(i - firstLine);
        char position[16];
        std::snprintf(position, sizeof position, "%i.", i + 1);
        DrawText(20, y, position);
        DrawText(47, y, line->name);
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

void FakturaPrintView::DrawTotals(float bottom) {
    const Suma& totals = invoice->totals;
    SetFontSize(10);
    DrawText(326, bottom + 15, "RAZEM:");
    DrawText(380, bottom + 15, totals.net.ToString(false));
    DrawText(461, bottom + 15, totals.vatAmount.ToString(false));
    DrawText(515, bottom + 15, totals.gross.ToString(false));
    DrawText(326, bottom + 30, "w tym:");
    SetFontSize(15);
    MovePenTo(47, bottom + 45);
    DrawString("Do zapłaty zł: ");
    const KLString gross = totals.gross.ToString(false);
    DrawString(gross.data, gross.length);
    SetFontSize(10);
    MovePenTo(47, bottom + 60);
    DrawString("Słownie: ");
    const KLString words = totals.gross.ToText();
    DrawString(words.data, words.length);
}

void FakturaPrintView::DrawSums(float firstBaseline, int firstSum, int endSum) {
    SetFontSize(10);
    for (int j = firstSum; j < endSum; ++j) {
        const Suma* sum = invoice->vatSums[j];
        if (sum == nullptr)
            continue;
        const float y = firstBaseline + 15 * float(j - firstSum);
        DrawText(380, y, sum->net.ToString(false));
        DrawText(434, y, sum->rate);
        DrawText(461, y, sum->vatAmount.ToString(false));
        DrawText(515, y, sum->gross.ToString(false));
    }
}

void FakturaPrintView::DrawSignatures(float baseline) {
    SetFontSize(10);
    DrawText(20, baseline, "_____________________________________");
    DrawText(20, baseline + 15, "Data i podpis osoby upoważnionej do odbioru faktury");
    DrawText(300, baseline, "______________________________________");
    DrawText(300, baseline + 15, "Podpis i pieczęć osoby upoważnionej do wystawienia faktury");
}

void FakturaPrintView::DrawText(float x, float y, const KLString& text) {
    MovePenTo(x, y);
    DrawString(text.data, text.length);
}

void FakturaPrintView::DrawText(float x, float y, const char* text) {
    MovePenTo(x, y);
    DrawString(text);
}
