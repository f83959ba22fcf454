/*
 * Wraps an FLTK button in a control. The native widget lives in the view's group and hands clicks
 * to the control's Invoke(), while changes to label, value and enabled state are passed on from
 * the control to the widget.
 */
#include "platform/BButton.h"

#include "platform/Toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>

using platform::ToolkitLock;

namespace {

class ButtonWidget : public Fl_Button {
public:
    // A plain FLTK button restores its value on release, so a button set pressed
    // (SetValue(1)) stays pressed through clicks.
    explicit ButtonWidget(BButton* owner) : Fl_Button(0, 0, 1, 1), fOwner(owner) {}

    BButton* fOwner;
};

// The cast relies on this callback being set only on a ButtonWidget, as the constructor does.
void Clicked(Fl_Widget* widget, void*) {
    static_cast<ButtonWidget*>(widget)->fOwner->Invoke();
}

// Runs before the base class is built, so the view itself gets the grown size. With a minimum of
// 18, a frame from top 5 to bottom 15 is extended to bottom 23.
BRect GrownFrame(BRect frame) {
    const float minimum = BButton::MinimumHeight();
    if (frame.Height() < minimum)
        frame.bottom = frame.top + minimum;
    return frame;
}

} // namespace

float BButton::MinimumHeight() {
    return float(platform::kDefaultFontSize + 6);
}

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(GrownFrame(frame), name, label, message, resizingMode, flags) {
    ToolkitLock lock;
    // FLTK adds a new widget to the current group by itself; clearing that leaves the explicit
    // add() below as the one that places it.
    Fl_Group::current(nullptr);
    auto* button = new ButtonWidget(this);
    fButton = button;
    // The escaped text is a temporary, so the widget must keep its own copy of it.
    button->copy_label(platform::EscapeLabel(label).c_str());
    button->labelfont(platform::DefaultFont());
    button->labelsize(platform::kDefaultFontSize);
    button->callback(Clicked);
    button->when(FL_WHEN_RELEASE);
    Group()->add(button);
    // The widget starts with a 1 by 1 placeholder size and takes the group's area here.
    LayoutNative(Group()->x(), Group()->y(), Group()->w(), Group()->h());
}

BButton::~BButton() = default;

void BButton::SetLabel(const char* label) {
    BControl::SetLabel(label);
    ToolkitLock lock;
    fButton->copy_label(platform::EscapeLabel(label).c_str());
    fButton->redraw();
}

void BButton::SetValue(int32 value) {
    ToolkitLock lock;
    BControl::SetValue(value);
    fButton->value(value != 0 ? 1 : 0);
    fButton->redraw();
}

Fl_Widget* BButton::FocusWidget() const {
    return fButton;
}

void BButton::LayoutNative(int x, int y, int w, int h) {
    fButton->resize(x, y, w, h);
}

void BButton::EnabledChanged(bool enabled) {
    if (enabled)
        fButton->activate();
    else
        fButton->deactivate();
}
