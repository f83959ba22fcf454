/*
 * Draws a frame in one of several border styles with an optional label in its top edge. SetLabel()
 * and SetBorder() store the new state and invalidate the view, and Draw() paints the border first
 * and the label over it. SetLabel() and Draw() take the toolkit lock around the label string.
 */
#include "platform/BBox.h"

#include "platform/Toolkit.h"

#include <cmath>

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW), fBorder(border) {}

void BBox::SetLabel(const char* label) {
    {
        platform::ToolkitLock lock;
        fLabel = label ? label : "";
    }
    Invalidate();
}

void BBox::SetBorder(border_style border) {
    fBorder = border;
    Invalidate();
}

void BBox::AttachedToWindow() {
    if (Parent() != nullptr) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
}

void BBox::Draw(BRect) {
    const BRect b = Bounds();
    const rgb_color dark{150, 150, 150, 255};
    const rgb_color light{255, 255, 255, 255};
    const rgb_color text{0, 0, 0, 255};
    // Drawing uses a copy, so this block holds the lock just long enough to read the label.
    std::string label;
    {
        platform::ToolkitLock lock;
        label = fLabel;
    }
    const float ascent = float(platform::kDefaultFontSize);
    // With a label the top edge runs through the middle of the label's letters.
    const float top = label.empty() ? b.top : b.top + std::floor(ascent / 2);
    // A dark rectangle with light lines beside its edges, offset by one, makes the frame look
    // etched.
    if (fBorder == B_FANCY_BORDER) {
        SetHighColor(dark);
        StrokeRect(BRect(b.left, top, b.right - 1, b.bottom - 1));
        SetHighColor(light);
        StrokeLine(BPoint(b.left + 1, top + 1), BPoint(b.right - 2, top + 1));
        StrokeLine(BPoint(b.left + 1, top + 1), BPoint(b.left + 1, b.bottom - 2));
        StrokeLine(BPoint(b.left, b.bottom), BPoint(b.right, b.bottom));
        StrokeLine(BPoint(b.right, top), BPoint(b.right, b.bottom));
    } else if (fBorder == B_PLAIN_BORDER) {
        SetHighColor(dark);
        StrokeRect(BRect(b.left, top, b.right, b.bottom));
    }
    if (!label.empty()) {
        const float width = StringWidth(label.c_str());
        // Clears the stretch of border behind the letters in the low colour. The patch runs from 6
        // to 10 + width and the text from 8 to 8 + width, which leaves a gap of 2 on either side.
        FillRect(BRect(b.left + 6, b.top, b.left + 10 + width, b.top + ascent + 2), B_SOLID_LOW);
        SetHighColor(text);
        MovePenTo(b.left + 8, b.top + ascent);
        DrawString(label.c_str());
    }
    SetHighColor(text);
}
