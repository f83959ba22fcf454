#pragma once

#include "platform/BControl.h"

class Fl_Check_Button;

// A check box with its label on the right. A click (or Space with the focus) toggles the value
// and sends the message; SetValue changes it silently.
class BCheckBox : public BControl {
public:
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BCheckBox() override;

    void SetLabel(const char* label) override;
    void SetValue(int32 value) override;

    Fl_Widget* FocusWidget() const override;
    void LayoutNative(int x, int y, int w, int h) override;
    // Toolkit thread: the user toggled the box.
    void Toggled();

protected:
    void EnabledChanged(bool enabled) override;

private:
    Fl_Check_Button* fBox;
};
