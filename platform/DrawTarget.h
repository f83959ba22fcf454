#pragma once

#include "platform/BRect.h"
#include "platform/InterfaceDefs.h"

#include <cstddef>

// Where a recorded drawing is replayed: the screen now, a printed page later. Coordinates are
// in the drawing view's own coordinate system; text is placed at its baseline's left end.
class DrawTarget {
public:
    virtual ~DrawTarget() = default;

    // True when the drawing goes to paper (the view's IsPrinting() during its Draw).
    virtual bool IsPrinting() const { return false; }
    virtual void SetFontSize(float size) = 0;
    // Width of the text in this target's font at the current size; the pen advances by it.
    virtual float StringWidth(const char* text, std::size_t length) = 0;
    virtual void DrawString(const char* text, std::size_t length, BPoint baseline,
                            rgb_color color) = 0;
    virtual void StrokeLine(BPoint from, BPoint to, float penSize, rgb_color color) = 0;
    virtual void FillRect(BRect rect, rgb_color color) = 0;
    virtual void StrokeRect(BRect rect, float penSize, rgb_color color) = 0;
};
