#include "print/KodyKsefView.h"

#include <algorithm>

namespace {

// A QR code's quiet zone is four modules wide; white paper around the code gives it.
constexpr int kQuiet = 4;

float SideFor(const QrMatrix& m) {
    if (m.size == 0)
        return 0;
    return std::max(KodyKsefView::kMinSide, KodyKsefView::kMinModule * float(m.size + 2 * kQuiet));
}

} // namespace

KodyKsefView::KodyKsefView(const KodyKsef& kody)
    : BView(BRect(0, 0, 700, 140), "kodyksef", B_FOLLOW_NONE, B_WILL_DRAW) {
    fKodI.matrix = EncodeQr(kody.linkI);
    fKodI.caption = kody.podpisI;
    fKodI.side = SideFor(fKodI.matrix);
    if (!kody.linkII.empty()) {
        fKodII.matrix = EncodeQr(kody.linkII);
        fKodII.caption = "CERTYFIKAT";
        fKodII.side = SideFor(fKodII.matrix);
    }
}

float KodyKsefView::Height() const {
    return std::max(fKodI.side, fKodII.side) + kCaptionGap + 4;
}

void KodyKsefView::Draw(BRect) {
    if (!IsPrinting())
        return;
    SetHighColor(0, 0, 0);
    const float left = DrawCode(fKodI, kRight);
    if (fKodII.side > 0)
        DrawCode(fKodII, left - kBetween);
}

float KodyKsefView::DrawCode(const Code& code, float right) {
    const QrMatrix& m = code.matrix;
    if (m.size == 0)
        return right;
    SetFontSize(7);
    const float captionWidth = StringWidth(code.caption.c_str());
    const float place = std::max(code.side, captionWidth);
    const float left = right - place + (place - code.side) / 2;
    const float module = code.side / float(m.size + 2 * kQuiet);
    SetPenSize(module);
    const float top = 0;
    for (int row = 0; row < m.size; ++row) {
        int column = 0;
        while (column < m.size) {
            if (!m.Dark(row, column)) {
                ++column;
                continue;
            }
            int end = column;
            while (end < m.size && m.Dark(row, end))
                ++end;
            const float x = left + module * float(kQuiet + column);
            const float y = top + module * float(kQuiet + row);
            // A line as thick as a module with square-cut ends covers exactly the run's modules
            // (a filled rectangle would cover a point more each way than its frame, as the
            // view fills whole pixels, far more than a module of a third of a millimetre).
            StrokeLine(BPoint(x, y + module / 2),
                       BPoint(x + module * float(end - column), y + module / 2));
            column = end;
        }
    }
    SetPenSize(1);
    MovePenTo(right - place + (place - captionWidth) / 2, code.side + kCaptionGap - 4);
    DrawString(code.caption.c_str());
    return right - place;
}
