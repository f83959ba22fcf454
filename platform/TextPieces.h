#pragma once

#include <cstddef>

namespace platform {

// Text of any length on the screen. An X server takes no request beyond its maximum request
// size: one text request for a line of 130,000 characters is refused (BadLength), and Xlib
// then ends the program. So a text is measured and drawn in pieces of at most kTextPieceBytes
// bytes, and only the pieces that reach into the part of the view that can show them: a
// line of ten megabytes costs what the visible part of it costs.
inline constexpr std::size_t kTextPieceBytes = 256;

// Where a piece of at most `most` bytes from `from` ends: never inside a UTF-8 character (a
// piece always moves on by at least one whole character, however odd the bytes).
std::size_t PieceEnd(const char* text, std::size_t length, std::size_t from, std::size_t most);

// Measures pieces with `width` and hands those that reach into [clipLeft, clipRight) to
// `draw` with the x each starts at; the text starts at `x`. Pieces wholly left of the clip
// are measured only, and the walk ends at the first piece that starts right of it.
template <typename Width, typename Draw>
void ForVisiblePieces(const char* text, std::size_t length, double x, double clipLeft,
                      double clipRight, Width width, Draw draw) {
    for (std::size_t at = 0; at < length && x < clipRight;) {
        const std::size_t end = PieceEnd(text, length, at, kTextPieceBytes);
        const double w = width(text + at, end - at);
        if (x + w >= clipLeft)
            draw(text + at, end - at, x);
        x += w;
        at = end;
    }
}

// With FLTK's current font and colour, on the toolkit thread while drawing: the text from x
// on the baseline, what falls inside [clipLeft, clipRight) of the window.
void DrawTextInPieces(const char* text, std::size_t length, int x, int baseline, int clipLeft,
                      int clipRight);

// The width of the whole text with FLTK's current font, measured piece by piece.
double TextWidthInPieces(const char* text, std::size_t length);
// Whether the text is wider than `limit` with FLTK's current font; measures no further.
bool TextWiderThan(const char* text, std::size_t length, double limit);

} // namespace platform
