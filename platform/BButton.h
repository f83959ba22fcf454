#pragma once

#include "platform/BControl.h"

class Fl_Button;

// A push button: a click (or Space while it has the focus) sends its message.
// SetValue(1) shows it pressed until SetValue(0); clicking does not change that.
// A frame too low for the label grows downwards to the label's height.
class BButton : public BControl {
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    void SetLabel(const char* label) override;
    void SetValue(int32 value) override;

    Fl_Widget* FocusWidget() const override;
    void LayoutNative(int x, int y, int w, int h) override;

    // Lowest height (Height(), in points) that shows a label of the default font.
    static float MinimumHeight();

protected:
    void EnabledChanged(bool enabled) override;

private:
    Fl_Button* fButton;
};
