#include "platform/BTextControl.h"

#include "platform/FltkDrawTarget.h"
#include "platform/Toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::ToolkitLock;

namespace {

// Height of the entry box: the default font with room for its frame.
constexpr int kEntryHeight = platform::kDefaultFontSize + 12;

class TextEntry : public Fl_Input {
public:
    explicit TextEntry(BTextControl* owner) : Fl_Input(0, 0, 1, 1), fOwner(owner) {}

    int handle(int event) override {
        if (event == FL_KEYBOARD &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            fOwner->Commit();
            return 1;
        }
        const int used = Fl_Input::handle(event);
        // The release of a key typed here is used up here: FLTK offers a release nobody
        // used to every widget of the window, which on a form of thousands of fields costs
        // more than the keystroke itself.
        if (event == FL_KEYUP && Fl::focus() == this)
            return 1;
        if (event == FL_UNFOCUS)
            fOwner->Commit();
        return used;
    }

    BTextControl* fOwner;
};

void Changed(Fl_Widget* widget, void*) {
    static_cast<TextEntry*>(widget)->fOwner->UserChanged();
}

} // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
                           BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {
    fDivider = DefaultDivider();
    ToolkitLock lock;
    Fl_Group::current(nullptr);
    auto* entry = new TextEntry(this);
    fEntry = entry;
    entry->textfont(platform::DefaultFont());
    entry->textsize(platform::kDefaultFontSize);
    entry->labeltype(FL_NO_LABEL);
    entry->callback(Changed);
    entry->when(FL_WHEN_CHANGED);
    entry->value(text ? text : "");
    Group()->add(entry);
    LayoutNative(Group()->x(), Group()->y(), Group()->w(), Group()->h());
}

BTextControl::~BTextControl() = default;

float BTextControl::DefaultDivider() const {
    const char* label = Label();
    if (label == nullptr || label[0] == '\0')
        return 0;
    return std::ceil(FltkDrawTarget::ScreenStringWidth(label, std::strlen(label), FontSize())) + 4;
}

int BTextControl::EntryHeight() const {
    return std::min(Group()->h(), kEntryHeight);
}

const char* BTextControl::Text() const {
    ToolkitLock lock;
    fTextCopy = fEntry->value();
    return fTextCopy.c_str();
}

void BTextControl::SetText(const char* text) {
    ToolkitLock lock;
    fEntry->value(text ? text : "");
    fDirty = false;
}

void BTextControl::SetModificationMessage(BMessage* message) {
    ToolkitLock lock;
    fModification.reset(message);
}

void BTextControl::SetDivider(float divider) {
    {
        ToolkitLock lock;
        fDivider = std::max(0.0f, divider);
        fDividerSet = true;
        LayoutNative(Group()->x(), Group()->y(), Group()->w(), Group()->h());
        Group()->redraw();
    }
    Invalidate();
}

float BTextControl::Divider() const {
    ToolkitLock lock;
    return fDivider;
}

void BTextControl::SetLabel(const char* label) {
    BControl::SetLabel(label);
    ToolkitLock lock;
    if (!fDividerSet) {
        fDivider = DefaultDivider();
        LayoutNative(Group()->x(), Group()->y(), Group()->w(), Group()->h());
        Group()->redraw();
    }
}

void BTextControl::Draw(BRect) {
    const char* label = Label();
    if (label[0] == '\0')
        return;
    const float ascent = float(platform::kDefaultFontSize);
    const float baseline = std::floor((float(EntryHeight()) + ascent) / 2.0f) - 1;
    SetHighColor(IsEnabled() ? rgb_color{0, 0, 0, 255} : rgb_color{150, 150, 150, 255});
    MovePenTo(0, baseline);
    DrawString(label);
    SetHighColor(0, 0, 0);
}

Fl_Widget* BTextControl::FocusWidget() const {
    return fEntry;
}

void BTextControl::LayoutNative(int x, int y, int w, int) {
    const int divider = std::min(w, int(std::floor(fDivider + 0.5f)));
    fEntry->resize(x + divider, y, std::max(0, w - divider), EntryHeight());
}

void BTextControl::EnabledChanged(bool enabled) {
    if (enabled)
        fEntry->activate();
    else
        fEntry->deactivate();
}

void BTextControl::UserChanged() {
    fDirty = true;
    if (fModification)
        Invoke(fModification.get());
}

void BTextControl::Commit() {
    if (!fDirty)
        return;
    fDirty = false;
    Invoke();
}
