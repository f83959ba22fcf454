#include "platform/TextPieces.h"

#include <FL/fl_draw.H>

namespace platform {

std::size_t PieceEnd(const char* text, std::size_t length, std::size_t from, std::size_t most) {
    if (from >= length)
        return length;
    std::size_t end = length - from > most ? from + most : length;
    // Back to the start of the character the cut would fall in (continuation bytes are
    // 10xxxxxx), at most three bytes: a longer run is no UTF-8 and is cut where it stands.
    const std::size_t limit = end;
    while (end < length && end > from + 1 && limit - end < 3 &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    if (end < length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        end = limit;
    return end;
}

void DrawTextInPieces(const char* text, std::size_t length, int x, int baseline, int clipLeft,
                      int clipRight) {
    if (text == nullptr)
        return;
    // Pieces wholly outside the clip region FLTK has set need no drawing either.
    int cx = 0, cy = 0, cw = 0, ch = 0;
    fl_clip_box(clipLeft, baseline - 1, clipRight - clipLeft, 2, cx, cy, cw, ch);
    if (cw <= 0)
        return;
    clipLeft = cx;
    clipRight = cx + cw;
    ForVisiblePieces(
        text, length, double(x), double(clipLeft), double(clipRight),
        [](const char* piece, std::size_t n) { return fl_width(piece, int(n)); },
        [baseline](const char* piece, std::size_t n, double at) {
            fl_draw(piece, int(n), int(at + 0.5), baseline);
        });
}

double TextWidthInPieces(const char* text, std::size_t length) {
    double width = 0;
    for (std::size_t at = 0; text != nullptr && at < length;) {
        const std::size_t end = PieceEnd(text, length, at, kTextPieceBytes);
        width += fl_width(text + at, int(end - at));
        at = end;
    }
    return width;
}

bool TextWiderThan(const char* text, std::size_t length, double limit) {
    double width = 0;
    for (std::size_t at = 0; text != nullptr && at < length && width <= limit;) {
        const std::size_t end = PieceEnd(text, length, at, kTextPieceBytes);
        width += fl_width(text + at, int(end - at));
        at = end;
    }
    return width > limit;
}

} // namespace platform
