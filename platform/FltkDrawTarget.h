#pragma once

#include "platform/DrawTarget.h"

// Replays onto the window being drawn by FLTK. Use on the toolkit thread inside a draw(),
// or under ToolkitLock for measuring only.
class FltkDrawTarget : public DrawTarget {
public:
    // offset: where the view's coordinate (0, 0) lies in window pixels.
    explicit FltkDrawTarget(BPoint offset = BPoint()) : fOffset(offset) {}

    void SetFontSize(float size) override;
    float StringWidth(const char* text, std::size_t length) override;
    void DrawString(const char* text, std::size_t length, BPoint baseline,
                    rgb_color color) override;
    void StrokeLine(BPoint from, BPoint to, float penSize, rgb_color color) override;
    void FillRect(BRect rect, rgb_color color) override;
    void StrokeRect(BRect rect, float penSize, rgb_color color) override;

    // Text width in the screen font; takes the toolkit lock itself.
    static float ScreenStringWidth(const char* text, std::size_t length, float size);

private:
    int X(float x) const;
    int Y(float y) const;

    BPoint fOffset;
    int fSize = 9;
};
