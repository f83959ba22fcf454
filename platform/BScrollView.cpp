/*
 * Wraps an existing view in a border with optional scroll bars, at the place the target's frame
 * gave it. The constructor works out its own frame from the target's before moving the target
 * inside, then creates the bars with that target to scroll. From then on bars and target deal with
 * each other directly; this view paints the border and turns wheel events into bar steps.
 */
#include "platform/BScrollView.h"

#include "platform/BScrollBar.h"
#include "platform/Toolkit.h"

#include <FL/Fl.H>

namespace {

float Inset(border_style border) {
    return border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
}

} // namespace

// Has to run while the target still has its original frame, as the constructor's base initializer
// does. Without a target the result is just the border and bars around an empty rectangle at 0, 0.
BRect BScrollView::FrameFor(BView* target, bool horizontal, bool vertical, border_style border) {
    BRect frame = target ? target->Frame() : BRect(0, 0, 0, 0);
    const float inset = Inset(border);
    frame.InsetBy(-inset, -inset);
    if (vertical)
        frame.right += B_V_SCROLL_BAR_WIDTH;
    if (horizontal)
        frame.bottom += B_H_SCROLL_BAR_HEIGHT;
    return frame;
}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BView(FrameFor(target, horizontal, vertical, border), name, resizingMode,
            flags | B_WILL_DRAW),
      fTarget(target), fBorder(border) {
    SetViewColor(216, 216, 216);
    const float inset = Inset(border);
    BRect t = target ? target->Frame() : BRect(0, 0, 0, 0);
    const float w = t.Width(), h = t.Height();
    if (target != nullptr) {
        // AddChild ignores a view that still has a parent, so the target must leave its old one
        // first.
        target->RemoveSelf();
        target->MoveTo(inset, inset);
        AddChild(target);
    }
    // Each bar takes the 14 pixels beside the target, inside the border.
    if (vertical) {
        // With a border of 2 and a target 100 wide, the target's inclusive right edge is 102 and
        // the bar spans 103 to 116.
        fVertical =
            new BScrollBar(BRect(inset + w + 1, inset, inset + w + B_V_SCROLL_BAR_WIDTH, inset + h),
                           "_VSB_", target, 0, 0, B_VERTICAL);
        AddChild(fVertical);
    }
    if (horizontal) {
        fHorizontal = new BScrollBar(
            BRect(inset, inset + h + 1, inset + w, inset + h + B_H_SCROLL_BAR_HEIGHT), "_HSB_",
            target, 0, 0, B_HORIZONTAL);
        AddChild(fHorizontal);
    }
}

BScrollBar* BScrollView::ScrollBar(orientation direction) const {
    return direction == B_VERTICAL ? fVertical : fHorizontal;
}

void BScrollView::Draw(BRect) {
    const BRect b = Bounds();
    if (fBorder == B_FANCY_BORDER) {
        SetHighColor(150, 150, 150);
        StrokeLine(BPoint(b.left, b.bottom), BPoint(b.left, b.top));
        StrokeLine(BPoint(b.right, b.top));
        SetHighColor(255, 255, 255);
        StrokeLine(BPoint(b.right, b.top + 1), BPoint(b.right, b.bottom));
        StrokeLine(BPoint(b.left + 1, b.bottom));
        SetHighColor(96, 96, 96);
        StrokeRect(b.InsetByCopy(1, 1));
    } else if (fBorder == B_PLAIN_BORDER) {
        SetHighColor(96, 96, 96);
        StrokeRect(b);
    }
    SetHighColor(0, 0, 0);
}

int BScrollView::HandleNative(int event) {
    if (event != FL_MOUSEWHEEL)
        return 0;
    const int dy = Fl::event_dy();
    const int dx = Fl::event_dx();
    BScrollBar* bar = fVertical;
    int steps = dy;
    // A plain wheel has no dx, so its dy drives the horizontal bar here. One notch of 1 becomes
    // three small steps.
    if (bar == nullptr || (Fl::event_state() & FL_SHIFT) || (dy == 0 && dx != 0)) {
        bar = fHorizontal;
        steps = dx != 0 ? dx : dy;
    }
    if (bar == nullptr || steps == 0)
        return 0;
    bar->StepBy(steps * 3);
    return 1;
}
