/*
 * Runs the application under test on a thread of its own, drives its windows as a user would and
 * reads back what they show. Clicks, keys and menu picks are handed to FLTK on the toolkit thread
 * as made-up events, while the readers ask the controls or replay a view's recorded drawing.
 * StartApplication comes first, and WaitIdle has to follow an action before its results are read,
 * because windows handle their messages on other threads. An input function that cannot reach its
 * target returns false. Start and stop share the thread, the pointer and the messenger under one
 * mutex.
 */
#include "tests/harness/Harness.h"

#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BControl.h"
#include "platform/BListItem.h"
#include "platform/BListView.h"
#include "platform/BMenuBar.h"
#include "platform/BMenuItem.h"
#include "platform/BMessenger.h"
#include "platform/BScrollBar.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "platform/BWindow.h"
#include "platform/LooperRegistry.h"
#include "platform/PlatformMessages.h"
#include "platform/Toolkit.h"
#include "platform/WindowWidget.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace harness {

namespace {

// Guards the three variables below. It is held while StopApplication joins and while
// StartApplication waits for the factory, so code on the application thread must call neither, or
// both sides wait for ever.
std::mutex gAppMutex;
std::thread gAppThread;
// Created and deleted by the application thread. Stale once the application has quit by itself, so
// StartApplication hands it out again only while gAppMessenger is valid.
BApplication* gApp = nullptr;
BMessenger gAppMessenger; // fails once the application has ended

Fl_Window* NativeOf(BWindow* window) {
    return window ? window->NativeWindow() : nullptr;
}

// Lets FLTK handle what the X server has sent so far (focus changes, exposes), so that input
// made up here comes after it, as typed input would.
void Settle() {
    if (fl_display == nullptr)
        return;
    // The round trip makes sure that events the server has already sent have arrived. At most 100
    // rounds follow, so that a steady stream of events cannot hold the test here.
    XSync(fl_display, False);
    for (int i = 0; i < 100 && XPending(fl_display) > 0; ++i)
        Fl::check();
}

bool Shown(BWindow* window) {
    Fl_Window* native = NativeOf(window);
    return native != nullptr && native->shown() && native->visible();
}

// A key press and release delivered like X delivers them.
void SendKey(Fl_Window* window, int keysym, const std::string& text, int state) {
    Settle();
    // A copy, because Fl::e_text is a pointer to writable characters; it has to live until the
    // key-down has been handled.
    std::string buffer = text;
    Fl::e_keysym = keysym;
    Fl::e_state = state;
    Fl::e_text = buffer.data();
    Fl::e_length = int(buffer.size());
    Fl::e_is_click = 0;
    Fl::handle(FL_KEYDOWN, window);
    // Static, since e_text keeps pointing at it after this function returns and buffer is gone.
    static char empty[] = "";
    Fl::e_text = empty;
    Fl::e_length = 0;
    Fl::handle(FL_KEYUP, window);
    Fl::e_state = 0;
}

void SendClick(Fl_Window* window, int x, int y, int clicks) {
    Settle();
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = window->x() + x;
    Fl::e_y_root = window->y() + y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    // FLTK counts the clicks beyond the first: a double click is 1. Only one push is sent either
    // way.
    Fl::e_clicks = clicks > 1 ? clicks - 1 : 0;
    Fl::e_is_click = 1;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_MOVE, window);
    Fl::handle(FL_PUSH, window);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, window);
}

// Centre of the widget the user would click for this view, in window pixels.
bool CentreOf(BView* view, int* x, int* y) {
    Fl_Widget* widget = view->FocusWidget();
    if (widget == nullptr)
        widget = view->NativeWidget();
    if (widget == nullptr || widget->w() <= 0 || widget->h() <= 0)
        return false;
    *x = widget->x() + widget->w() / 2;
    *y = widget->y() + widget->h() / 2;
    return true;
}

// UTF-8 characters of the text, one string each.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The length follows from the lead byte: for "ł" (C5 82), C5 >> 5 is 6, so two bytes. A
        // stray or invalid byte counts as one, so the loop moves on whatever the text holds.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

int KeysymOf(const std::string& character) {
    const unsigned char c = static_cast<unsigned char>(character[0]);
    if (character.size() == 1)
        return c == '\n' || c == '\r' ? FL_Enter : c == '\t' ? FL_Tab : c;
    // Non-ASCII letters: FLTK inserts the text; the keysym only needs to be a plain key.
    int code = 0;
    if (character.size() == 2)
        code = ((c & 0x1f) << 6) | (static_cast<unsigned char>(character[1]) & 0x3f);
    // In hex, "ó" (C3 B3) decodes to F3 and is its own keysym, while "ł" gives 142 and becomes
    // 1000142. Three- and four-byte characters leave code at 0 and share the keysym 1000000.
    return code > 0 && code < 0x100 ? code : 0x1000000 + code;
}

// Keeps what a view draws as data in place of pixels. The Drawing is only referenced and has to
// outlive this object.
class CaptureTarget : public DrawTarget {
public:
    explicit CaptureTarget(Drawing& out) : fOut(out) {}

    void SetFontSize(float size) override { fSize = size; }
    float StringWidth(const char* text, std::size_t length) override {
        // fl_width measures in the current font, so it is set every time; the size is rounded,
        // 11.5 becoming 12. The caller has to hold the toolkit lock, as DrawnBy does.
        fl_font(platform::DefaultFont(), int(fSize + 0.5f));
        return float(fl_width(text, int(length)));
    }
    void DrawString(const char* text, std::size_t length, BPoint baseline,
                    rgb_color color) override {
        fOut.texts.push_back(DrawnText{std::string(text, length), baseline, fSize,
                                       StringWidth(text, length), color});
    }
    void StrokeLine(BPoint from, BPoint to, float, rgb_color color) override {
        fOut.lines.push_back(DrawnLine{from, to, color});
    }
    void FillRect(BRect rect, rgb_color color) override {
        fOut.rects.push_back(DrawnRect{rect, color, true});
    }
    void StrokeRect(BRect rect, float, rgb_color color) override {
        fOut.rects.push_back(DrawnRect{rect, color, false});
    }

private:
    Drawing& fOut;
    float fSize = float(platform::kDefaultFontSize);
};

BMenuBar* MenuBarOf(BView* view) {
    if (auto* bar = dynamic_cast<BMenuBar*>(view))
        return bar;
    for (int32 i = 0; i < view->CountChildren(); ++i)
        if (BMenuBar* bar = MenuBarOf(view->ChildAt(i)))
            return bar;
    return nullptr;
}

BMenuItem* ItemByLabel(BMenu* menu, const std::string& label) {
    for (int32 i = 0; menu != nullptr && i < menu->CountItems(); ++i)
        if (label == menu->ItemAt(i)->Label())
            return menu->ItemAt(i);
    return nullptr;
}

void CollectButtons(BView* view, std::vector<BButton*>& out) {
    if (auto* button = dynamic_cast<BButton*>(view))
        out.push_back(button);
    for (int32 i = 0; i < view->CountChildren(); ++i)
        CollectButtons(view->ChildAt(i), out);
}

// The lock covers only the collecting. The pointers are used after it is let go, so the window has
// to stay open meanwhile.
std::vector<BButton*> ButtonsOf(BWindow* window) {
    std::vector<BButton*> buttons;
    platform::ToolkitLock lock;
    if (window != nullptr)
        CollectButtons(window->TopView(), buttons);
    return buttons;
}

} // namespace

// Gives back the running application if there is one, and then the factory is not called.
// Otherwise it returns as soon as the new object exists, which may be before its Run has begun.
BApplication* StartApplication(const std::function<BApplication*()>& factory) {
    std::lock_guard<std::mutex> lock(gAppMutex);
    if (gApp != nullptr && gAppMessenger.IsValid())
        return gApp;
    // An application that quit by itself (its launcher closed) is gone: start a new one.
    if (gAppThread.joinable())
        gAppThread.join();
    std::promise<BApplication*> started;
    std::future<BApplication*> ready = started.get_future();
    gAppThread = std::thread([&started, factory] {
        BApplication* app =
            factory ? factory() : new BApplication("application/x-vnd.kalmeno-test");
        // Comes before Run, which returns only when the application ends, while the caller is
        // waiting for this value. started lives in the caller's frame, so it must not be touched
        // later.
        started.set_value(app);
        app->Run();
        delete app;
    });
    gApp = ready.get();
    gAppMessenger = BMessenger(gApp);
    static bool registered = false;
    if (!registered) {
        registered = true;
        // Registered once. A program that ends with gAppThread still joinable would be terminated
        // by the thread's destructor.
        std::atexit(StopApplication);
    }
    return gApp;
}

void StopApplication() {
    std::lock_guard<std::mutex> lock(gAppMutex);
    if (!gAppThread.joinable())
        return;
    if (gAppMessenger.IsValid()) {
        CloseAllWindows();
        // Through the messenger: the application may end on its own at this very moment.
        gAppMessenger.PostMessage(B_QUIT_REQUESTED);
    }
    gAppThread.join();
    gApp = nullptr;
    gAppMessenger = BMessenger();
}

void CloseAllWindows() {
    for (BWindow* window : Windows())
        BMessenger(window).PostMessage(platform::kMsgQuitNow);
    // Windows never shown have no thread to close them. Asked of the registry under its
    // lock: the others may be freeing themselves at this very moment.
    for (BWindow* window : platform::LooperRegistry::WindowsNeverShown())
        window->Quit();
    WaitIdle();
}

// Settled means that all loopers are idle, the X queue is empty and nothing happened while that
// was being checked. False if there is no toolkit thread or if things do not settle within 100000
// rounds.
bool WaitIdle() {
    using platform::LooperRegistry::AllIdle;
    for (int round = 0; round < 100000; ++round) {
        // Without a running application nothing would ever count as settled. The toolkit
        // thread, not gAppMessenger: a test may run an application loop of its own.
        if (!platform::HasToolkitThread())
            return false;
        platform::WaitUntil([] { return AllIdle(); });
        // If the count is 40 here and 41 after the round trip below, only the round trip itself
        // happened; 42 means other work ran, and the loop goes round again.
        const std::uint64_t before = platform::ActivityCount();
        bool pending = false;
        platform::RunOnToolkit([&] {
            Fl::flush();
            if (fl_display != nullptr) {
                XSync(fl_display, False);
                pending = XPending(fl_display) > 0;
            }
        });
        if (pending) {
            platform::RunOnToolkit([] { Fl::check(); });
            continue;
        }
        // The round trip itself counts once.
        if (platform::ActivityCount() == before + 1 && AllIdle())
            return true;
    }
    return false;
}

// fn must have finished when this returns: callers let it write to their locals by reference and
// read them next.
void OnToolkit(const std::function<void()>& fn) {
    platform::RunOnToolkit(fn);
}

std::vector<BWindow*> Windows() {
    return platform::LooperRegistry::Windows();
}

// index counts only windows with this title: 1 gives the second of them. It is lowered only on a
// match, because && does not reach it otherwise.
BWindow* FindWindow(const std::string& title, int index) {
    for (BWindow* window : Windows())
        if (window->Title() == title && index-- == 0)
            return window;
    return nullptr;
}

BAlert* FindAlert(const std::string& title) {
    for (BWindow* window : Windows())
        if (auto* alert = dynamic_cast<BAlert*>(window);
            alert != nullptr && alert->Title() == title)
            return alert;
    return nullptr;
}

BView* FindView(BWindow* window, const char* name) {
    return window ? window->FindView(name) : nullptr;
}

// True means that the click was delivered, not that the program has dealt with it; call WaitIdle
// for that. A null view or a window not shown gives false.
bool Click(BView* view, int clicks) {
    bool done = false;
    OnToolkit([&] {
        BWindow* window = view ? view->Window() : nullptr;
        int x, y;
        if (!Shown(window) || !CentreOf(view, &x, &y))
            return;
        SendClick(NativeOf(window), x, y, clicks);
        done = true;
    });
    return done;
}

bool ClickAt(BWindow* window, BPoint point, int clicks) {
    bool done = false;
    OnToolkit([&] {
        if (!Shown(window))
            return;
        SendClick(NativeOf(window), int(point.x), int(point.y), clicks);
        done = true;
    });
    return done;
}

bool TypeKeys(BWindow* window, const std::string& text) {
    bool done = false;
    OnToolkit([&] {
        if (!Shown(window))
            return;
        for (const std::string& character : Characters(text))
            SendKey(NativeOf(window), KeysymOf(character), character, 0);
        done = true;
    });
    return done;
}

bool Type(BView* control, const std::string& text) {
    bool done = false;
    // One toolkit request, so nothing can take the focus between the click and the keys.
    OnToolkit([&] {
        BWindow* window = control ? control->Window() : nullptr;
        int x, y;
        if (!Shown(window) || !CentreOf(control, &x, &y))
            return;
        // A field that already has the focus gets neither click nor End, so the text goes in where
        // its cursor stands.
        if (Fl::focus() != control->FocusWidget()) {
            // Into the field, then End, so typing appends to what is there.
            SendClick(NativeOf(window), x, y, 1);
            SendKey(NativeOf(window), FL_End, "", 0);
        }
        for (const std::string& character : Characters(text))
            SendKey(NativeOf(window), KeysymOf(character), character, 0);
        done = true;
    });
    return done;
}

bool PressKey(BWindow* window, int key, int state) {
    bool done = false;
    OnToolkit([&] {
        if (!Shown(window))
            return;
        std::string text;
        if (key == FL_Enter)
            text = "\r";
        else if (key == FL_Tab)
            text = "\t";
        else if (key == FL_BackSpace)
            text = "\b";
        else if (key == FL_Escape)
            text = "\033";
        SendKey(NativeOf(window), key, text, state);
        done = true;
    });
    return done;
}

bool Enter(BWindow* window) {
    return PressKey(window, FL_Enter);
}

bool Tab(BWindow* window, bool backward) {
    return PressKey(window, FL_Tab, backward ? FL_SHIFT : 0);
}

bool ClickListRow(BListView* list, int32 index, int clicks) {
    if (list == nullptr || index < 0 || index >= list->CountItems())
        return false;
    // Bring the row into view with the scroll bar, as the user would.
    const BRect bounds = list->Bounds();
    const float top = float(index) * BListView::ItemHeight();
    const float bottom = top + BListView::ItemHeight() - 1;
    if (top < bounds.top || bottom > bounds.bottom) {
        BScrollBar* bar = list->ScrollBar(B_VERTICAL);
        // Scrolls no further than needed. With rows 20 high and a view from 0 to 99, row 10 spans
        // 200 to 219: the target is 219 - 99 = 120, which makes it the last row in view.
        const float target = top < bounds.top ? top : bottom - bounds.Height();
        if (bar == nullptr || !DragScrollBar(bar, target) || !WaitIdle())
            return false;
    }
    bool done = false;
    OnToolkit([&] {
        BWindow* window = list->Window();
        if (!Shown(window))
            return;
        const BPoint offset = list->DrawingOffset();
        const int x = list->NativeWidget()->x() + 5;
        // top is in list coordinates, and the drawing offset, read after any scrolling, turns it
        // into window pixels at the middle of the row.
        const int y = int(offset.y + top + BListView::ItemHeight() / 2);
        SendClick(NativeOf(window), x, y, clicks);
        done = true;
    });
    return done;
}

// Walks the labels from the bar down. Stops with false at a missing or disabled item, and also
// when the path goes on past an item without a submenu, as ItemByLabel finds nothing in a null
// menu.
bool PickMenuItem(BWindow* window, const std::vector<std::string>& path) {
    if (window == nullptr || path.empty())
        return false;
    bool done = false;
    OnToolkit([&] {
        BMenuBar* bar = MenuBarOf(window->TopView());
        if (bar == nullptr || !Shown(window))
            return;
        BMenu* menu = bar;
        BMenuItem* item = nullptr;
        for (const std::string& label : path) {
            item = ItemByLabel(menu, label);
            if (item == nullptr || !item->IsEnabled())
                return;
            menu = item->Submenu();
        }
        const Fl_Menu_Item* entry = bar->NativeItem(item);
        if (entry == nullptr || !entry->active())
            return;
        bar->NativeBar()->picked(entry);
        done = true;
    });
    return done;
}

// Goes through the window's own close handling, so the window may still ask or stay open; true
// only says the request was delivered.
bool CloseBox(BWindow* window) {
    bool done = false;
    OnToolkit([&] {
        if (!Shown(window))
            return;
        Settle();
        Fl::handle(FL_CLOSE, NativeOf(window));
        done = true;
    });
    return done;
}

// Takes the first enabled button with exactly this label. A null window has no buttons, so the
// result of FindAlert can be passed in unchecked.
bool PressButton(BWindow* window, const std::string& label) {
    for (BButton* button : ButtonsOf(window))
        if (label == button->Label() && button->IsEnabled())
            return Click(button);
    return false;
}

bool Activate(BWindow* window) {
    if (!Shown(window))
        return false;
    window->Activate();
    OnToolkit([] { Settle(); });
    return true;
}

bool ResizeByUser(BWindow* window, int width, int height) {
    bool done = false;
    OnToolkit([&] {
        Fl_Window* native = NativeOf(window);
        if (!Shown(window))
            return;
        native->resize(native->x(), native->y(), width, height);
        done = true;
    });
    return done;
}

bool DragScrollBar(BScrollBar* bar, float value) {
    bool done = false;
    OnToolkit([&] {
        if (bar == nullptr || !Shown(bar->Window()))
            return;
        Fl_Scrollbar* native = bar->NativeBar();
        if (!native->active_r())
            return;
        native->value(native->clamp(double(value)));
        // Setting the value alone does not tell anyone; the callback is what a drag would fire and
        // what makes the view follow.
        native->do_callback();
        done = true;
    });
    return done;
}

bool Wheel(BView* view, int steps) {
    bool done = false;
    OnToolkit([&] {
        BWindow* window = view ? view->Window() : nullptr;
        int x, y;
        if (!Shown(window) || !CentreOf(view, &x, &y))
            return;
        Settle();
        Fl::e_x = x;
        Fl::e_y = y;
        Fl::e_dx = 0;
        Fl::e_dy = steps;
        Fl::e_state = 0;
        Fl::handle(FL_MOUSEWHEEL, NativeOf(window));
        done = true;
    });
    return done;
}

std::string Text(BTextControl* control) {
    platform::ToolkitLock lock;
    // Reads the native field, so this is the text on screen. It is copied into the result before
    // the lock is let go.
    return control ? control->Entry()->value() : "";
}

int32 Value(BControl* control) {
    return control ? control->Value() : 0;
}

bool Enabled(BView* view) {
    if (auto* control = dynamic_cast<BControl*>(view))
        return control->IsEnabled();
    platform::ToolkitLock lock;
    return view != nullptr && view->NativeWidget()->active_r();
}

BRect Frame(BView* view) {
    return view ? view->Frame() : BRect();
}

std::vector<std::string> ListTexts(BListView* list) {
    std::vector<std::string> texts;
    platform::ToolkitLock lock;
    for (int32 i = 0; list != nullptr && i < list->CountItems(); ++i)
        texts.emplace_back(list->ItemAt(i)->DisplayText());
    return texts;
}

int32 Selection(BListView* list) {
    return list ? list->CurrentSelection() : -1;
}

BView* Focus(BWindow* window) {
    return window ? window->CurrentFocus() : nullptr;
}

bool IsActive(BWindow* window) {
    return window != nullptr && window->IsActive();
}

// An empty menu name means the bar itself and gives the menu titles. An unknown name gives an
// empty list, just like a menu without items.
std::vector<std::string> MenuLabels(BWindow* window, const std::string& menu) {
    std::vector<std::string> labels;
    platform::ToolkitLock lock;
    BMenuBar* bar = window ? MenuBarOf(window->TopView()) : nullptr;
    BMenu* target = bar;
    if (!menu.empty()) {
        BMenuItem* item = bar ? ItemByLabel(bar, menu) : nullptr;
        target = item ? item->Submenu() : nullptr;
    }
    for (int32 i = 0; target != nullptr && i < target->CountItems(); ++i)
        labels.emplace_back(target->ItemAt(i)->Label());
    return labels;
}

std::string AlertText(BWindow* window) {
    auto* alert = dynamic_cast<BAlert*>(window);
    return alert ? alert->Text() : "";
}

std::vector<std::string> ButtonLabels(BWindow* window) {
    std::vector<std::string> labels;
    for (BButton* button : ButtonsOf(window))
        labels.emplace_back(button->Label());
    return labels;
}

bool IsBlocked(BWindow* window) {
    bool blocked = false;
    OnToolkit([&] {
        if (window != nullptr && window->NativeWindow() != nullptr)
            blocked = window->NativeWindow()->IsBlocked();
    });
    return blocked;
}

// Matches a whole drawn string; for a part of one, or a phrase spread over several, search
// AllText.
std::optional<DrawnText> Drawing::FindText(const std::string& text) const {
    for (const DrawnText& t : texts)
        if (t.text == text)
            return t;
    return std::nullopt;
}

std::string Drawing::AllText() const {
    std::string out;
    for (const DrawnText& t : texts) {
        if (!out.empty())
            out += ' ';
        out += t.text;
    }
    return out;
}

Drawing DrawnBy(BView* view) {
    Drawing drawing;
    if (view == nullptr)
        return drawing;
    DrawRecording recording = view->Recording();
    // Held for the replay, because measuring the texts sets FLTK's font.
    platform::ToolkitLock lock;
    CaptureTarget target(drawing);
    recording.Replay(target);
    return drawing;
}

} // namespace harness
