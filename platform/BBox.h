#pragma once

#include "platform/BView.h"

#include <string>

// A frame around child views, with an optional label set into its top edge.
class BBox : public BView {
public:
    BBox(BRect frame, const char* name = nullptr,
         uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
         uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
         border_style border = B_FANCY_BORDER);

    void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }
    void SetBorder(border_style border);
    border_style Border() const { return fBorder; }

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;

private:
    std::string fLabel;
    border_style fBorder;
};
