/*
 * Draws on the current FLTK window. View coordinates are shifted by fOffset and rounded to whole
 * pixels just before each call. FLTK's font, colour and line style are global, so each method sets
 * what it needs and does not rely on an earlier call. Alpha is not used.
 */
#include "platform/FltkDrawTarget.h"

#include "platform/TextPieces.h"
#include "platform/Toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cmath>

namespace {

int Pixel(float v) {
    // Floor rounds halves upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2. A plain
    // cast would cut toward zero and shift negative coordinates.
    return int(std::floor(v + 0.5f));
}

int FontPixels(float size) {
    int px = Pixel(size);
    // A tiny size such as 0.3 rounds to 0, so it is raised to one pixel.
    return px < 1 ? 1 : px;
}

} // namespace

int FltkDrawTarget::X(float x) const {
    return Pixel(x + fOffset.x);
}

int FltkDrawTarget::Y(float y) const {
    return Pixel(y + fOffset.y);
}

void FltkDrawTarget::SetFontSize(float size) {
    fSize = FontPixels(size);
}

float FltkDrawTarget::StringWidth(const char* text, std::size_t length) {
    fl_font(platform::DefaultFont(), fSize);
    return float(platform::TextWidthInPieces(text, length));
}

// Only what the window can show, in pieces (see TextPieces.h).
void FltkDrawTarget::DrawString(const char* text, std::size_t length, BPoint baseline,
                                rgb_color color) {
    fl_font(platform::DefaultFont(), fSize);
    fl_color(color.red, color.green, color.blue);
    const Fl_Window* window = Fl_Window::current();
    platform::DrawTextInPieces(text, length, X(baseline.x), Y(baseline.y), 0,
                               window != nullptr ? window->w() : 32767);
}

void FltkDrawTarget::StrokeLine(BPoint from, BPoint to, float penSize, rgb_color color) {
    fl_color(color.red, color.green, color.blue);
    // Width 0 is FLTK's default thin line, used for pens up to 1.
    fl_line_style(FL_SOLID, penSize > 1 ? Pixel(penSize) : 0);
    fl_line(X(from.x), Y(from.y), X(to.x), Y(to.y));
    // Restores the default style, which would otherwise carry over to whatever is drawn next.
    fl_line_style(0);
}

void FltkDrawTarget::FillRect(BRect rect, rgb_color color) {
    if (!rect.IsValid())
        return;
    fl_color(color.red, color.green, color.blue);
    const int x = X(rect.left), y = Y(rect.top);
    // Right and bottom are inclusive, hence the + 1: edges at pixels 0 and 9 fill 10 pixels.
    // Rounding the edges, not the width, keeps neighbouring rectangles aligned.
    fl_rectf(x, y, X(rect.right) - x + 1, Y(rect.bottom) - y + 1);
}

void FltkDrawTarget::StrokeRect(BRect rect, float penSize, rgb_color color) {
    if (!rect.IsValid())
        return;
    fl_color(color.red, color.green, color.blue);
    fl_line_style(FL_SOLID, penSize > 1 ? Pixel(penSize) : 0);
    const int x = X(rect.left), y = Y(rect.top);
    fl_rect(x, y, X(rect.right) - x + 1, Y(rect.bottom) - y + 1);
    fl_line_style(0);
}

float FltkDrawTarget::ScreenStringWidth(const char* text, std::size_t length, float size) {
    // Held through the measuring, because fl_font() changes state shared with drawing.
    platform::ToolkitLock lock;
    // The estimate counts bytes, not characters: 10 bytes at size 9 give 49.5.
    if (fl_display == nullptr)
        return float(length) * size * 0.55f; // no display: an estimate keeps layout going
    fl_font(platform::DefaultFont(), FontPixels(size));
    return float(platform::TextWidthInPieces(text, length));
}
