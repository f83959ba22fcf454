#include "platform/BTextControl.h"

#include "platform/FltkDrawTarget.h"
#include "platform/TextPieces.h"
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

    // Shows the beginning of the text: FLTK leaves the cursor, and with it the view, at the
    // end of a text that was set or typed. The cursor the user left is forgotten: the text
    // is new.
    void ShowBeginning() {
        fKept = false;
        if (Fl::focus() != this)
            position(0);
    }

    void draw() override {
        const Fl_Boxtype b = box();
        const int x0 = x() + Fl::box_dx(b);
        const int y0 = y() + Fl::box_dy(b);
        const int w0 = w() - Fl::box_dw(b);
        const int h0 = h() - Fl::box_dh(b);
        const bool aligned =
            fTextAlignment != B_ALIGN_LEFT && Fl::focus() != this && DrawAligned(b, x0, y0, w0, h0);
        if (aligned) {
            // drawn
        } else if (Fl::focus() != this && size() > kLongText) {
            DrawBeginning(b, x0, y0, w0, h0);
        } else {
            Fl_Input::draw();
        }
        if (fMarked) {
            // Inside the box's own edge, two pixels wide: plain to see, covering no letter.
            fl_color(fl_rgb_color(170, 20, 20));
            fl_rect(x() + 1, y() + 1, w() - 2, h() - 2);
            fl_rect(x() + 2, y() + 2, w() - 4, h() - 4);
        }
    }

    int handle(int event) override {
        if (event == FL_FOCUS)
            HandleFocus();
        if (event == FL_KEYBOARD &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            fOwner->EnterPressed();
            return 1;
        }
        const int used = Fl_Input::handle(event);
        // The release of a key typed here is used up here: FLTK offers a release nobody
        // used to every widget of the window, which on a form of thousands of fields costs
        // more than the keystroke itself.
        if (event == FL_KEYUP && Fl::focus() == this)
            return 1;
        if (event == FL_UNFOCUS) {
            fOwner->Commit();
            // The beginning is shown while the field waits; the cursor comes back with the
            // focus, so typing goes on where it stopped.
            fKeptPosition = position();
            fKeptMark = mark();
            fKept = true;
            position(0);
            redraw();
        }
        if (event == FL_FOCUS && fTextAlignment != B_ALIGN_LEFT)
            redraw();
        return used;
    }

    void HandleFocus() {
        if (fKept && fKeptPosition <= size() && fKeptMark <= size())
            position(fKeptPosition, fKeptMark);
        fKept = false;
    }

    BTextControl* fOwner;
    alignment fTextAlignment = B_ALIGN_LEFT;
    bool fMarked = false;
    bool fKept = false;
    int fKeptPosition = 0;
    int fKeptMark = 0;

private:
    // FLTK sets a long line in chunks of about a kilobyte, each on a row of its own, so a
    // field waiting with such a text would show a sliver of its second chunk under the
    // first. Its beginning is drawn here instead, as much as the field shows.
    static constexpr int kLongText = 1000;
    void DrawBeginning(Fl_Boxtype b, int x0, int y0, int w0, int h0) {
        draw_box(b, color());
        fl_push_clip(x0, y0, w0, h0);
        fl_font(textfont(), textsize());
        fl_color(active_r() ? textcolor() : fl_inactive(textcolor()));
        const int baseline = y0 + (h0 - fl_height()) / 2 + fl_height() - fl_descent();
        platform::DrawTextInPieces(value(), std::size_t(size()), x0 + 3, baseline, x0, x0 + w0);
        fl_pop_clip();
    }

    // The text at the right edge (or centred) when it fits; false when it does not, so that
    // the usual drawing shows its beginning.
    bool DrawAligned(Fl_Boxtype b, int x0, int y0, int w0, int h0) {
        fl_font(textfont(), textsize());
        const char* text = value();
        const int length = size();
        const int margin = 3;
        if (platform::TextWiderThan(text, std::size_t(length), double(w0 - 2 * margin)))
            return false; // measured no further than the field is wide, however long the text
        const double width = fl_width(text, length);
        draw_box(b, color());
        fl_push_clip(x0, y0, w0, h0);
        fl_color(active_r() ? textcolor() : fl_inactive(textcolor()));
        const int left = fTextAlignment == B_ALIGN_RIGHT ? x0 + w0 - margin - int(std::ceil(width))
                                                         : x0 + (w0 - int(std::ceil(width))) / 2;
        const int baseline = y0 + (h0 - fl_height()) / 2 + fl_height() - fl_descent();
        fl_draw(text, length, left, baseline);
        fl_pop_clip();
        return true;
    }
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
    entry->ShowBeginning();
    Group()->add(entry);
    LayoutNative(Group()->x(), Group()->y(), Group()->w(), Group()->h());
}

BTextControl::~BTextControl() = default;

void BTextControl::HideTyping(bool hide) {
    ToolkitLock lock;
    fEntry->input_type(hide ? FL_SECRET_INPUT : FL_NORMAL_INPUT);
    fEntry->redraw();
}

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
    static_cast<TextEntry*>(fEntry)->ShowBeginning();
    fDirty = false;
}

void BTextControl::SetAlignment(alignment, alignment forText) {
    ToolkitLock lock;
    auto* entry = static_cast<TextEntry*>(fEntry);
    if (entry->fTextAlignment == forText)
        return;
    entry->fTextAlignment = forText;
    entry->redraw();
}

void BTextControl::GetAlignment(alignment* forLabel, alignment* forText) const {
    ToolkitLock lock;
    if (forLabel != nullptr)
        *forLabel = B_ALIGN_LEFT;
    if (forText != nullptr)
        *forText = static_cast<TextEntry*>(fEntry)->fTextAlignment;
}

void BTextControl::SetMarked(bool marked) {
    ToolkitLock lock;
    auto* entry = static_cast<TextEntry*>(fEntry);
    if (entry->fMarked == marked)
        return;
    entry->fMarked = marked;
    entry->redraw();
}

bool BTextControl::CommitPending() const {
    ToolkitLock lock;
    return fDirty;
}

bool BTextControl::IsMarked() const {
    ToolkitLock lock;
    return static_cast<TextEntry*>(fEntry)->fMarked;
}

void BTextControl::SetModificationMessage(BMessage* message) {
    ToolkitLock lock;
    fModification.reset(message);
}

void BTextControl::SetEnterMessage(BMessage* message) {
    ToolkitLock lock;
    fEnter.reset(message);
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

void BTextControl::EnterPressed() {
    Commit();
    if (fEnter)
        Invoke(fEnter.get());
}

bool BTextControl::TakeUncommittedEdit() {
    ToolkitLock lock;
    const bool pending = fDirty;
    fDirty = false;
    return pending;
}

void BTextControl::Commit() {
    if (!fDirty)
        return;
    fDirty = false;
    Invoke();
}
