#pragma once

#include "platform/BRect.h"
#include "platform/DrawTarget.h"
#include "platform/InterfaceDefs.h"

#include <string>
#include <string_view>
#include <vector>

// What one Draw of a view drew, as operations in the view's coordinates. The pen position and
// the colours are state of the replay, so a DrawString placed after another continues where
// the first ended in the target's own font: the same recording lays out correctly on screen
// and on paper.
class DrawRecording {
public:
    enum class Op : uint8 {
        HighColor,
        LowColor,
        FontSize,
        PenSize,
        MovePen,
        String,
        Line,
        FillRect,
        StrokeRect
    };

    struct Step {
        Op op = Op::MovePen;
        pattern fill = B_SOLID_HIGH;
        rgb_color color;
        float a = 0, b = 0, c = 0, d = 0;
        std::size_t textOffset = 0;
        std::size_t textLength = 0;
    };

    void Clear();
    // Room for this many steps and bytes of text, so that a drawing of the size foreseen
    // grows its tables once.
    void Reserve(std::size_t steps, std::size_t textBytes);
    bool IsEmpty() const { return fSteps.empty(); }
    const std::vector<Step>& Steps() const { return fSteps; }
    std::string_view Text(const Step& step) const;
    std::size_t TextSize() const { return fText.size(); }

    void SetHighColor(rgb_color color);
    void SetLowColor(rgb_color color);
    void SetFontSize(float size);
    void SetPenSize(float size);
    void MovePenTo(BPoint point);
    void DrawString(const char* text, std::size_t length);
    void StrokeLine(BPoint from, BPoint to, const pattern& fill);
    void FillRect(BRect rect, const pattern& fill);
    void StrokeRect(BRect rect, const pattern& fill);

    // Replays every step onto the target, starting from black on white, size 9, pen at 0,0;
    // a recording begins by setting the state its view had.
    void Replay(DrawTarget& target) const;

private:
    std::vector<Step> fSteps;
    std::string fText;
};
