/*
 * Wraps an FLTK check button in a control. A click changes the native widget first, and Toggled()
 * then brings the control's value into line and sends the message. SetValue() works the other way,
 * from the control to the widget.
 */
#include "platform/BCheckBox.h"

#include "platform/Toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

using platform::ToolkitLock;

namespace {

class CheckWidget : public Fl_Check_Button {
public:
    explicit CheckWidget(BCheckBox* owner) : Fl_Check_Button(0, 0, 1, 1), fOwner(owner) {}

    void draw() override {
        // Own background in the view's colour, so redrawing the box alone leaves no traces.
        rgb_color c = fOwner->ViewColor();
        fl_color(c.red, c.green, c.blue);
        fl_rectf(x(), y(), w(), h());
        Fl_Check_Button::draw();
    }

    BCheckBox* fOwner;
};

void Toggled(Fl_Widget* widget, void*) {
    static_cast<CheckWidget*>(widget)->fOwner->Toggled();
}

} // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {
    ToolkitLock lock;
    // Keeps FLTK from adding the new widget to whichever group happens to be current.
    Fl_Group::current(nullptr);
    auto* box = new CheckWidget(this);
    fBox = box;
    box->copy_label(platform::EscapeLabel(label).c_str());
    box->labelfont(platform::DefaultFont());
    box->labelsize(platform::kDefaultFontSize);
    box->down_box(FL_DOWN_BOX);
    // With no box FLTK paints no background here; CheckWidget::draw() fills it instead.
    box->box(FL_NO_BOX);
    // The leading :: picks the free function above; a plain Toggled would name the member
    // function.
    box->callback(::Toggled);
    box->when(FL_WHEN_CHANGED);
    Group()->add(box);
    LayoutNative(Group()->x(), Group()->y(), Group()->w(), Group()->h());
}

BCheckBox::~BCheckBox() = default;

void BCheckBox::SetLabel(const char* label) {
    BControl::SetLabel(label);
    ToolkitLock lock;
    fBox->copy_label(platform::EscapeLabel(label).c_str());
    Group()->redraw();
}

void BCheckBox::SetValue(int32 value) {
    ToolkitLock lock;
    // Any nonzero value is stored as 1, so SetValue(5) reads back as 1.
    BControl::SetValue(value != 0 ? 1 : 0);
    // Setting the value from code does not run the FLTK callback, so no message goes out.
    fBox->value(value != 0 ? 1 : 0);
    fBox->redraw();
}

void BCheckBox::Toggled() {
    // The widget already shows the new state, so just the stored value is updated. This comes
    // before Invoke(), so that a receiver asking for Value() does not find the old one.
    SetValueNoUpdate(fBox->value());
    Invoke();
}

Fl_Widget* BCheckBox::FocusWidget() const {
    return fBox;
}

void BCheckBox::LayoutNative(int x, int y, int w, int h) {
    fBox->resize(x, y, w, h);
}

void BCheckBox::EnabledChanged(bool enabled) {
    if (enabled)
        fBox->activate();
    else
        fBox->deactivate();
    Group()->redraw();
}
