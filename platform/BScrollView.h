#pragma once

#include "platform/BView.h"

class BScrollBar;

// Frames a target view with a border and one or both scroll bars. The target is moved into the
// scroll view (inside the border); the scroll view's frame is the target's frame grown by the
// border and B_V_SCROLL_BAR_WIDTH / B_H_SCROLL_BAR_HEIGHT. The mouse wheel over the target
// moves the vertical bar (the horizontal one with Shift, or when there is no vertical one).
class BScrollView : public BView {
public:
    BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                uint32 flags = 0, bool horizontal = false, bool vertical = false,
                border_style border = B_FANCY_BORDER);

    BScrollBar* ScrollBar(orientation direction) const;
    BView* Target() const { return fTarget; }
    border_style Border() const { return fBorder; }

    void Draw(BRect updateRect) override;
    int HandleNative(int event) override;

private:
    static BRect FrameFor(BView* target, bool horizontal, bool vertical, border_style border);

    BView* fTarget;
    BScrollBar* fHorizontal = nullptr;
    BScrollBar* fVertical = nullptr;
    border_style fBorder;
};
