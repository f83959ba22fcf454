#include "platform/WindowWidget.h"

#include "platform/BWindow.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>

namespace platform {

namespace {

void CloseBox(Fl_Widget* widget, void*) {
    // Escape is not a close box.
    if (Fl::event() == FL_SHORTCUT || Fl::event() == FL_KEYBOARD)
        return;
    auto* window = static_cast<WindowWidget*>(widget);
    if (!(window->Owner()->Flags() & B_NOT_CLOSABLE))
        window->Owner()->PostMessage(B_QUIT_REQUESTED);
}

} // namespace

WindowWidget::WindowWidget(BWindow* owner, int x, int y, int w, int h, const char* title)
    : Fl_Double_Window(x, y, w, h, title), fOwner(owner) {
    end();
    callback(CloseBox);
    Fl::watch_widget_pointer(fLastFocus);
}

WindowWidget::~WindowWidget() {
    Fl::release_widget_pointer(fLastFocus);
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

int WindowWidget::handle(int event) {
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
            return 1;
        }
        // No arrow-key navigation between widgets; unused keys become shortcuts.
        return 0;
    case FL_PUSH:
        // Every window accepts the first click: it activates the window and acts.
        if (!fOwner->IsActive())
            fOwner->ActivateNative();
        BWindow::FloatingMayBeCovered();
        return Fl_Double_Window::handle(event);
    case FL_RELEASE:
        BWindow::FloatingMayBeCovered();
        return Fl_Double_Window::handle(event);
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
