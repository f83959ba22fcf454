// The line-item list of the form, its recalculation, the drawn page and the scroll ranges.

#include "editor/FakturaView.h"

#include "data/Towar.h"
#include "editor/TowarRecordView.h"
#include "platform/BButton.h"
#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"
#include "platform/FltkDrawTarget.h"
#include "platform/Toolkit.h"
#include "print/FittedText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLastSlot = Faktura::MaxLines - 1;
constexpr float kRowPitch = 23;
constexpr float kRowsTop = 270;
constexpr int kMinPageHeight = 668;
constexpr int kContentWidth = 680;
constexpr int kPageWidth = 660;
// The figures under the rows stand right-aligned under their row fields' columns (net value,
// rate, VAT, gross: right edges and widths); the words keep left of them.
constexpr float kNetRight = 466, kRateRight = 496, kVatRight = 556, kGrossRight = 616;
constexpr float kFigureWidth = 56, kRateWidth = 26;
constexpr float kWordsLeft = 50, kWordsRight = 404;
constexpr float kWordsPitch = 15;

float ScreenWidth(const char* text, std::size_t length, float size) {
    return FltkDrawTarget::ScreenStringWidth(text, length, size);
}

void MoveIfElsewhere(BView* view, float x, float y) {
    if (view->Frame().LeftTop() != BPoint(x, y))
        view->MoveTo(x, y);
}

} // namespace

void FakturaView::DodajTowar(Towar* towar) {
    if (invoice.lines[kLastSlot] != nullptr || locked)
        return;
    auto* line = new Sprzedaz();
    invoice.lines[kLastSlot] = line;
    ++invoice.lineCount;
    rows[kLastSlot] = new TowarRecordView(10000, "TowarRecordView", line);
    // Keyboard order is child order: the rows stand between the header's fields and the two
    // buttons under them, as on the page.
    AddChild(rows[kLastSlot], addStuffButton);
    if (towar != nullptr) {
        line->name = towar->name;
        line->price = towar->price;
        line->unit = towar->unit;
        line->vatRate = towar->vatRate;
        line->vatRateText = towar->vatRateText;
        line->quantity = Waluta(1);
        rows[kLastSlot]->PutAllDataToControls();
    }
    ZarzadzajTowarami();
}

void FakturaView::DodajPustyTowar() {
    const int before = invoice.lineCount;
    DodajTowar(nullptr);
    if (invoice.lineCount > before && rows[invoice.lineCount - 1] != nullptr)
        rows[invoice.lineCount - 1]->nazwa->MakeFocus();
}

// A row that held the keyboard (its "Usuń" pressed by keyboard or by a click) hands it to the
// "Usuń" of the row that takes its place, or of the one before when it was the last, so that
// the user goes on from where they were; with no row left, to "Nowy towar/usługa (pusty)".
void FakturaView::UsunTowar(int index) {
    if (index < 0 || index > kLastSlot || rows[index] == nullptr)
        return;
    TowarRecordView* row = rows[index];
    const bool focused = row->HoldsFocus();
    RemoveChild(row);
    delete row;
    delete invoice.lines[index];
    rows[index] = nullptr;
    invoice.lines[index] = nullptr;
    --invoice.lineCount;
    ZarzadzajTowarami();
    if (!focused)
        return;
    const int next = std::min(index, invoice.lineCount - 1);
    if (next >= 0 && rows[next] != nullptr && rows[next]->removeButton != nullptr)
        rows[next]->removeButton->MakeFocus();
    else
        addStuffButton->MakeFocus();
}

// Rows are placed at their content positions: the toolkit keeps children in the form's
// scrolled content coordinates, so the scroll offsets are not subtracted.
void FakturaView::ZarzadzajTowarami() {
    {
        // One hold of the toolkit lock for the whole walk instead of one per control.
        platform::ToolkitLock lock;
        int k = 0;
        for (int i = 0; i <= kLastSlot; ++i) {
            if (rows[i] == nullptr)
                continue;
            if (i != k) {
                rows[k] = rows[i];
                rows[i] = nullptr;
                invoice.lines[k] = invoice.lines[i];
                invoice.lines[i] = nullptr;
            }
            MoveIfElsewhere(rows[k], 10, kRowsTop + kRowPitch * float(k));
            rows[k]->SetIndex(k);
            ++k;
        }
        const float below = kRowsTop + kRowPitch * float(invoice.lineCount);
        MoveIfElsewhere(addStuffButton, 10, below);
        MoveIfElsewhere(database, 160, below);
    }
    Recalculate();
}

void FakturaView::Recalculate() {
    platform::ToolkitLock lock;
    for (TowarRecordView* row : rows)
        if (row != nullptr)
            row->ControlsToData();
    invoice.Calculate(true);
    for (TowarRecordView* row : rows)
        if (row != nullptr)
            row->DataToControls();
    const KLString words = invoice.totals.gross.ToText();
    slownie = FitText("Słownie: " + std::string(words.data, size_t(words.length)),
                      kWordsRight - kWordsLeft, 10, 6, ScreenWidth)
                  .lines;
    SetupScrolls(0, 0);
    Invalidate();
}

void FakturaView::OnLineEdited(const void* row) {
    for (TowarRecordView* present : rows)
        if (present != nullptr && present == row)
            present->Edited();
}

int FakturaView::GetDataHeight() {
    const int words = 15 * (std::max(1, int(slownie.size())) - 1);
    const int height = 370 + 23 * invoice.lineCount + std::max(20 * invoice.vatSumCount, words);
    return std::max(height, kMinPageHeight);
}

// Right-aligned at `right`; a figure wider than its column is set smaller, down to 6 points,
// so that it never reaches the next one.
void FakturaView::DrawFigure(float right, float width, float y, const KLString& text) {
    float size = 10;
    SetFontSize(size);
    float w = StringWidth(text.data, text.length);
    while (w > width && size > 6) {
        size -= 0.5f;
        SetFontSize(size);
        w = StringWidth(text.data, text.length);
    }
    MovePenTo(right - w, y);
    DrawString(text.data, text.length);
    SetFontSize(10);
}

void FakturaView::SetupScrolls(int width, int height) {
    if (scrollView == nullptr)
        return;
    const BRect bounds = Bounds();
    if (width == 0)
        width = int(bounds.right - bounds.left);
    if (height == 0)
        height = int(bounds.bottom - bounds.top);
    if (BScrollBar* bar = scrollView->ScrollBar(B_HORIZONTAL)) {
        bar->SetRange(0, float(std::max(0, kContentWidth - width)));
        bar->SetSteps(20, float(width));
    }
    if (BScrollBar* bar = scrollView->ScrollBar(B_VERTICAL)) {
        bar->SetRange(0, float(std::max(0, GetDataHeight() - height + 20)));
        bar->SetSteps(20, float(height));
    }
}

void FakturaView::FrameResized(float width, float height) {
    SetupScrolls(int(width), int(height));
}

void FakturaView::Draw(BRect) {
    const float shift = kRowPitch * float(invoice.lineCount);
    SetFontSize(15);
    MovePenTo(20, 70);
    DrawString("Sprzedawca:");
    MovePenTo(320, 70);
    DrawString("Nabywca:");

    SetFontSize(10);
    TowarRecordView::DrawHeader(this, 250);
    MovePenTo(360, 290 + shift);
    DrawString("RAZEM:");
    MovePenTo(360, 310 + shift);
    DrawString("w tym:");
    DrawFigure(kNetRight, kFigureWidth, 290 + shift, invoice.totals.net.ToString(false));
    DrawFigure(kVatRight, kFigureWidth, 290 + shift, invoice.totals.vatAmount.ToString(false));
    DrawFigure(kGrossRight, kFigureWidth, 290 + shift, invoice.totals.gross.ToString(false));
    for (int j = 0; j < invoice.vatSumCount; ++j) {
        const Suma* sum = invoice.vatSums[j];
        if (sum == nullptr)
            continue;
        const float y = 320 + shift + 20 * float(j);
        DrawFigure(kNetRight, kFigureWidth, y, sum->net.ToString(false));
        DrawFigure(kRateRight, kRateWidth, y, sum->rate);
        DrawFigure(kVatRight, kFigureWidth, y, sum->vatAmount.ToString(false));
        DrawFigure(kGrossRight, kFigureWidth, y, sum->gross.ToString(false));
    }
    SetFontSize(15);
    MovePenTo(50, 320 + shift);
    DrawString("Do zapłaty zł: ");
    DrawString(invoice.totals.gross.ToString(false).data);
    SetFontSize(10);
    for (size_t k = 0; k < slownie.size(); ++k) {
        MovePenTo(kWordsLeft, 340 + shift + kWordsPitch * float(k));
        DrawString(slownie[k].c_str());
    }

    const float h = float(GetDataHeight());
    const float w = kPageWidth;
    StrokeLine(BPoint(0, 0), BPoint(w, 0), B_SOLID_HIGH);
    StrokeLine(BPoint(w, 0), BPoint(w, h), B_SOLID_HIGH);
    StrokeLine(BPoint(0, h), BPoint(w, h), B_SOLID_HIGH);
    StrokeLine(BPoint(0, h), BPoint(0, 0), B_SOLID_HIGH);
    SetHighColor(150, 150, 150);
    FillRect(BRect(661, 10, 670, h + 10));
    FillRect(BRect(10, h + 1, 661, h + 10));
    SetHighColor(200, 200, 200);
    FillRect(BRect(661, 0, 670, 9));
    FillRect(BRect(0, h + 1, 9, h + 10));
    FillRect(BRect(0, h + 11, 10000, 10000));
    FillRect(BRect(670, 0, 10000, h + 11));
    SetHighColor(0, 0, 0);
}
