#pragma once

// Drives the program's windows as a user would, inside the test process: the application
// loop runs on a thread of its own, input goes through FLTK's real event dispatch on that
// thread, and WaitIdle() returns once every window thread and the toolkit thread have
// nothing left to do. Read state only after WaitIdle().
//
// Dialogs and alerts: a window thread that waits for a modal window (platform::RunModal,
// BAlert::Go()) counts as idle, so a test can open one and answer it:
//     harness::Click(button);                // the window's thread calls BAlert::Go()
//     ASSERT_TRUE(harness::WaitIdle());
//     BWindow* alert = harness::FindWindow("Błąd");
//     EXPECT_EQ(harness::AlertText(alert), "...");
//     ASSERT_TRUE(harness::PressButton(alert, "OK"));
//     ASSERT_TRUE(harness::WaitIdle());      // Go() has returned and the window went on

#include "platform/BApplication.h"
#include "platform/BRect.h"
#include "platform/InterfaceDefs.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class BAlert;
class BButton;
class BControl;
class BListView;
class BScrollBar;
class BTextControl;
class BView;
class BWindow;

namespace harness {

// Keys and modifier states for PressKey (FLTK's values).
namespace key {
constexpr int BackSpace = 0xff08;
constexpr int Tab = 0xff09;
constexpr int Enter = 0xff0d;
constexpr int Escape = 0xff1b;
constexpr int Home = 0xff50;
constexpr int Left = 0xff51;
constexpr int Up = 0xff52;
constexpr int Right = 0xff53;
constexpr int Down = 0xff54;
constexpr int End = 0xff57;
constexpr int Delete = 0xffff;
constexpr int ShiftState = 0x00010000;
constexpr int CtrlState = 0x00040000;
} // namespace key

// Starts the application loop on its own thread, once per process; the factory (default: a
// plain BApplication) runs on that thread, so an application that shows windows in its
// constructor works unchanged. Returns the application; later calls return the same one.
BApplication* StartApplication(const std::function<BApplication*()>& factory = {});
// Closes every window, quits the application and joins its thread (also run at exit).
void StopApplication();
// Closes every open window at once (no QuitRequested) and waits until they are gone.
void CloseAllWindows();
// Waits until nothing is left to do; false if activity never settles, and false at once
// when no application is running.
bool WaitIdle();
// Runs fn on the toolkit thread and waits for it.
void OnToolkit(const std::function<void()>& fn);

// Windows that are open (shown or not), in creation order.
std::vector<BWindow*> Windows();
// The index-th open window with the title, or null.
BWindow* FindWindow(const std::string& title, int index = 0);
// The open alert (BAlert) with the title, or null.
BAlert* FindAlert(const std::string& title);
BView* FindView(BWindow* window, const char* name);
template <typename T> T* Find(BWindow* window, const char* name) {
    return dynamic_cast<T*>(FindView(window, name));
}

// --- Input. Each returns false when it could not be given (window not shown, ...). ---
// A left click at the centre of the view (of a text control's entry).
bool Click(BView* view, int clicks = 1);
// A left click at a point in the window's content, in window pixels.
bool ClickAt(BWindow* window, BPoint point, int clicks = 1);
// Unless the control has the focus, clicks it and presses End (so typing appends); then
// types each UTF-8 character as one key.
bool Type(BView* control, const std::string& text);
// Types into whatever has the focus in the window.
bool TypeKeys(BWindow* window, const std::string& text);
// One key press with its release; key is an FLTK key code such as FL_BackSpace.
bool PressKey(BWindow* window, int key, int state = 0);
bool Enter(BWindow* window);
bool Tab(BWindow* window, bool backward = false);
// Scrolls the row into view as the user would, then clicks it.
bool ClickListRow(BListView* list, int32 index, int clicks = 1);
// Chooses a menu item by its labels from the menu bar down, e.g. {"Plik", "Zamknij"}.
bool PickMenuItem(BWindow* window, const std::vector<std::string>& path);
bool CloseBox(BWindow* window);
// Clicks the window's first enabled button (BButton) with the label, through FLTK's event
// path like Click; false when the window has no such button or is not shown.
bool PressButton(BWindow* window, const std::string& label);
bool Activate(BWindow* window);
// Resizes the window's content as the window manager does (pixels).
bool ResizeByUser(BWindow* window, int width, int height);
// Drags the scroll bar's thumb to the value.
bool DragScrollBar(BScrollBar* bar, float value);
// Mouse wheel over the view's centre; positive goes down.
bool Wheel(BView* view, int steps);

// --- Reading. ---
std::string Text(BTextControl* control);
int32 Value(BControl* control);
bool Enabled(BView* view);
BRect Frame(BView* view);
std::vector<std::string> ListTexts(BListView* list);
int32 Selection(BListView* list);
BView* Focus(BWindow* window);
bool IsActive(BWindow* window);
std::vector<std::string> MenuLabels(BWindow* window, const std::string& menu);
// The text of an alert ("" for another window).
std::string AlertText(BWindow* window);
// Labels of the window's buttons, depth first in the order they were added.
std::vector<std::string> ButtonLabels(BWindow* window);
// True while the window waits for a modal window and takes no input.
bool IsBlocked(BWindow* window);

// What a view's last Draw drew, laid out in the screen font (baselines in view coordinates).
struct DrawnText {
    std::string text;
    BPoint baseline;
    float size = 0;
    float width = 0;
    rgb_color color;
};
struct DrawnLine {
    BPoint from, to;
    rgb_color color;
};
struct DrawnRect {
    BRect rect;
    rgb_color color;
    bool filled = false;
};
struct Drawing {
    std::vector<DrawnText> texts;
    std::vector<DrawnLine> lines;
    std::vector<DrawnRect> rects;
    // A copy of the first text equal to text, if any.
    std::optional<DrawnText> FindText(const std::string& text) const;
    // Texts joined with spaces, in drawing order.
    std::string AllText() const;
};
Drawing DrawnBy(BView* view);

} // namespace harness
