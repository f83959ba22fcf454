#pragma once

#include <FL/Fl_Double_Window.H>

#include <cstdint>
#include <functional>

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

    // While blocked (by a modal window it waits for), the window takes no input: clicks,
    // keys, shortcuts, the wheel and the close box are dropped, and a click brings the modal
    // window to the front instead. Counted, so modal windows may nest. Toolkit thread.
    void Block();
    void Unblock();
    bool IsBlocked() const { return fBlocked > 0; }
    // Called on the toolkit thread with each key the focused widget did not use (an FLTK
    // key code), before it becomes a shortcut; returns true when it used the key.
    void SetKeyHandler(std::function<bool(int key)> handler) { fKeyHandler = std::move(handler); }
    // The native window of the window with this looper token, or null once it is gone.
    // Toolkit thread, under the lock.
    static WindowWidget* ForToken(int32_t token);

private:
    // Remembers the focus when it has moved to a widget inside this window.
    void NoteFocus();

    BWindow* fOwner;
    int32_t fToken;
    int fBlocked = 0;
    std::function<bool(int)> fKeyHandler;
    Fl_Widget* fLastFocus = nullptr;
    int fMinW = 1, fMinH = 1, fMaxW = 32768, fMaxH = 32768;
};

} // namespace platform
