#pragma once

#include <FL/Fl_Double_Window.H>

class BWindow;

namespace platform {

// The native window of a BWindow. Its events arrive on the toolkit thread; it turns the close
// box into a quit request, Tab into the window's own focus order, a click into activation,
// and a resize into a message for the window's thread.
class WindowWidget : public Fl_Double_Window {
public:
    WindowWidget(BWindow* owner, int x, int y, int w, int h, const char* title);
    ~WindowWidget() override;

    BWindow* Owner() const { return fOwner; }
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    // The widget that had the focus when the window was last active (or null).
    Fl_Widget* LastFocus() const { return fLastFocus; }
    void SetLastFocus(Fl_Widget* widget);
    // Size limits in pixels, applied to every resize.
    void SetLimits(int minW, int minH, int maxW, int maxH);

private:
    BWindow* fOwner;
    Fl_Widget* fLastFocus = nullptr;
    int fMinW = 1, fMinH = 1, fMaxW = 32768, fMaxH = 32768;
};

} // namespace platform
