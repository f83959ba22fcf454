#include "platform/WindowWidget.h"

#include "platform/BMessage.h"
#include "platform/BWindow.h"
#include "platform/ModalWindows.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <map>

namespace platform {

namespace {

// Native windows by their owner's token; changed and read on the toolkit thread only.
std::map<int32_t, WindowWidget*> gByToken;

void CloseBox(Fl_Widget* widget, void*) {
    // Escape is not a close box.
    if (Fl::event() == FL_SHORTCUT || Fl::event() == FL_KEYBOARD)
        return;
    auto* window = static_cast<WindowWidget*>(widget);
    // A window that waits for a modal window cannot be closed by the user meanwhile.
    if (window->IsBlocked())
        return;
    if (!(window->Owner()->Flags() & B_NOT_CLOSABLE))
        window->Owner()->PostMessage(B_QUIT_REQUESTED);
}

bool IsInput(int event) {
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOUSEWHEEL:
    case FL_KEYBOARD:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE:
    case FL_PASTE:
        return true;
    default:
        return false;
    }
}

} // namespace

WindowWidget::WindowWidget(BWindow* owner, int x, int y, int w, int h, const char* title)
    : Fl_Double_Window(x, y, w, h, title), fOwner(owner), fToken(owner->Token()) {
    end();
    callback(CloseBox);
    Fl::watch_widget_pointer(fLastFocus);
    gByToken[fToken] = this;
}

WindowWidget::~WindowWidget() {
    gByToken.erase(fToken);
    Fl::release_widget_pointer(fLastFocus);
}

WindowWidget* WindowWidget::ForToken(int32_t token) {
    auto it = gByToken.find(token);
    return it == gByToken.end() ? nullptr : it->second;
}

void WindowWidget::SetLastFocus(Fl_Widget* widget) {
    fLastFocus = widget;
}

void WindowWidget::SetLimits(int minW, int minH, int maxW, int maxH) {
    fMinW = minW;
    fMinH = minH;
    fMaxW = maxW;
    fMaxH = maxH;
}

void WindowWidget::Block() {
    ++fBlocked;
}

void WindowWidget::Unblock() {
    fBlocked = std::max(0, fBlocked - 1);
}

void WindowWidget::NoteFocus() {
    Fl_Widget* focus = Fl::focus();
    if (focus != nullptr && focus != this && contains(focus))
        fLastFocus = focus;
}

int WindowWidget::handle(int event) {
    if (fBlocked > 0 && IsInput(event)) {
        if (event == FL_PUSH)
            BringModalWindowToFront();
        // Used, so FLTK offers it to no other widget; a shortcut is refused, so the key
        // reaches no menu of this window.
        return event == FL_SHORTCUT ? 0 : 1;
    }
    switch (event) {
    case FL_FOCUS:
        // The window became active: give the focus back to where it was, or keep it on the
        // window itself (nothing is focused until the user or the program chooses).
        if (fLastFocus != nullptr && fLastFocus != this && contains(fLastFocus) &&
            fLastFocus->visible_r() && fLastFocus->active_r())
            fLastFocus->take_focus();
        return 1;
    case FL_UNFOCUS:
        return 1;
    case FL_KEYBOARD:
        if (Fl::event_key() == FL_Tab && !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))) {
            fOwner->NavigateFocus((Fl::event_state() & FL_SHIFT) != 0);
            NoteFocus();
            return 1;
        }
        // Keys the focused widget left unused reach this window before they become shortcuts.
        if (fKeyHandler && fKeyHandler(Fl::event_key()))
            return 1;
        // No arrow-key navigation between widgets; unused keys become shortcuts.
        return 0;
    case FL_PUSH: {
        // Every window accepts the first click: it activates the window and acts.
        if (!fOwner->IsActive())
            fOwner->ActivateNative();
        BWindow::FloatingMayBeCovered();
        const int used = Fl_Double_Window::handle(event);
        // The widget clicked into keeps the focus whatever order X reports the activation's
        // focus changes in: a FocusIn that arrives after this click hands it back here.
        NoteFocus();
        return used;
    }
    case FL_RELEASE:
        BWindow::FloatingMayBeCovered();
        return Fl_Double_Window::handle(event);
    case FL_SHORTCUT: {
        // The menus first: a menu item's shortcut is the one that acts.
        if (Fl_Double_Window::handle(event))
            return 1;
        const bool ctrl = (Fl::event_state() & FL_CTRL) != 0;
        if (BMessage* message = fOwner->ShortcutMessage(Fl::event_key(), ctrl)) {
            fOwner->PostMessage(message);
            delete message;
            return 1;
        }
        return 0;
    }
    default:
        return Fl_Double_Window::handle(event);
    }
}

void WindowWidget::resize(int x, int y, int w, int h) {
    const int cw = std::clamp(w, fMinW, std::max(fMinW, fMaxW));
    const int ch = std::clamp(h, fMinH, std::max(fMinH, fMaxH));
    Fl_Double_Window::resize(x, y, cw, ch);
    // A size outside the limits (from the window manager or X) is pushed back.
    if ((cw != w || ch != h) && shown())
        XResizeWindow(fl_display, fl_xid(this), unsigned(cw), unsigned(ch));
    fOwner->NativeResized(x, y, cw, ch);
}

} // namespace platform
