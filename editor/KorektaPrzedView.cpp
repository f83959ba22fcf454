/*
 * Paints the invoice lines as they stood before the correction, as plain text in fixed columns.
 * The constructor sizes the view from the line count, and Draw reads the lines through the
 * borrowed pointer at every repaint, so the invoice must outlive the view and its line count must
 * not grow afterwards.
 */
#include "editor/KorektaPrzedView.h"

#include "invoice/Faktura.h"

#include <algorithm>
#include <cstdio>

namespace {

// The left edges of the row fields (TowarRecordView), where each figure of a line begins.
constexpr float kLp = 3, kName = 33, kQuantity = 183, kUnit = 213, kPrice = 243, kDiscount = 303,
                kUnitNet = 343, kNet = 403, kRate = 463, kVat = 493, kGross = 553;

} // namespace

KorektaPrzedView::KorektaPrzedView(float top, const Faktura* invoice)
    : BView(BRect(10, top, 652, top + HeightFor(invoice->lineCount)), "PrzedKorekta", B_FOLLOW_NONE,
            B_WILL_DRAW),
      before(invoice) {
    SetViewColor(230, 230, 230);
}

float KorektaPrzedView::HeightFor(int lineCount) {
    // Draw puts the baseline of the last line at 15 points times the count, and the 6 leaves room
    // for the letters' tails: 3 lines give 51.
    return kPitch * float(std::clamp(lineCount, 0, 1000)) + 6;
}

void KorektaPrzedView::Draw(BRect) {
    SetFontSize(10);
    SetHighColor(0, 0, 0);
    const int n = std::clamp(before->lineCount, 0, int(Faktura::MaxLines));
    for (int i = 0; i < n; ++i) {
        const Sprzedaz* line = before->lines[i];
        // An empty slot still takes up its row, since y comes from the slot's index.
        if (line == nullptr)
            continue;
        const float y = kPitch * float(i + 1);
        char position[16];
        std::snprintf(position, sizeof position, "%i.", i + 1);
        DrawString(position, BPoint(kLp, y));
        // A name longer than its column is cut at the column's edge, as the row's field
        // shows it.
        int length = line->name.length;
        while (length > 0 && StringWidth(line->name.data, length) > kQuantity - kName - 4) {
            --length;
            // In UTF-8 the bytes 10xxxxxx continue a character. They are dropped down to and
            // including its first byte, so the cut never leaves half a letter such as "ż".
            while (length > 0 &&
                   (static_cast<unsigned char>(line->name.data[length]) & 0xC0) == 0x80)
                --length;
        }
        MovePenTo(kName, y);
        DrawString(line->name.data, length);
        const struct {
            float x;
            KLString text;
        } cells[] = {
            {kQuantity, line->quantity.ToString(true)},
            {kUnit, line->unit},
            {kPrice, line->price.ToString(false)},
            {kDiscount, line->discount.ToString(true)},
            {kUnitNet, line->netUnitPrice.ToString(false)},
            {kNet, line->netValue.ToString(false)},
            {kRate, line->vatRateText},
            {kVat, line->vatAmount.ToString(false)},
            {kGross, line->grossValue.ToString(false)},
        };
        for (const auto& cell : cells) {
            MovePenTo(cell.x, y);
            DrawString(cell.text.data, cell.text.length);
        }
    }
}
