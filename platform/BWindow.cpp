/*
 * Gives each shown window a message loop on a thread of its own and keeps it in step with an FLTK
 * window driven on the toolkit thread. Native work goes through RunOnToolkit; the draw, frame and
 * scroll bar queues are guarded by fEventMutex. Toolkit events such as a resize, a scroll or a
 * focus change store state and post a message, and DispatchMessage then does the layout, drawing
 * or hook on the window's thread. Show starts that thread once, Quit ends its loop, and Close
 * hides and deletes the window. The active window is tracked by token, with a counter that exposes
 * outdated reports.
 */
#include "platform/BWindow.h"

#include <cctype>

#include "platform/BApplication.h"
#include "platform/BScrollBar.h"
#include "platform/BView.h"
#include "platform/LooperRegistry.h"
#include "platform/ModalWindows.h"
#include "platform/PlatformMessages.h"
#include "platform/Toolkit.h"
#include "platform/ViewGroup.h"
#include "platform/WindowWidget.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>

// FLTK's record of the window X has given the keyboard focus.
extern Fl_Window* fl_xfocus;

using platform::RunOnToolkit;
using platform::ToolkitLock;
using platform::WindowWidget;

namespace {

// Token of the active window; read and written on the toolkit thread under the lock.
int32 gActiveToken = 0;

// Set by Run and cleared at the end of Close; null on a thread that runs no window loop.
thread_local BWindow* tWindowOfThread = nullptr;

// Halves round towards positive infinity on both sides of zero: 2.5 gives 3 and -2.5 gives -2, so
// shifting a frame by whole pixels does not change its rounded size.
int Pixel(float v) {
    return int(std::floor(v + 0.5f));
}

void TypeToLookAndFeel(window_type type, window_look* look, window_feel* feel) {
    *feel = B_NORMAL_WINDOW_FEEL;
    switch (type) {
    case B_DOCUMENT_WINDOW:
        *look = B_DOCUMENT_WINDOW_LOOK;
        break;
    case B_MODAL_WINDOW:
        *look = B_MODAL_WINDOW_LOOK;
        *feel = B_MODAL_APP_WINDOW_FEEL;
        break;
    case B_FLOATING_WINDOW:
        *look = B_FLOATING_WINDOW_LOOK;
        *feel = B_FLOATING_APP_WINDOW_FEEL;
        break;
    case B_BORDERED_WINDOW:
        *look = B_BORDERED_WINDOW_LOOK;
        break;
    case B_UNTYPED_WINDOW:
    case B_TITLED_WINDOW:
    default:
        *look = B_TITLED_WINDOW_LOOK;
        break;
    }
}

// The window a property of type WINDOW names, or 0.
Window WindowProperty(Window on, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window value = 0;
    // Xlib hands back format 32 data as an array of longs, whatever the width of a long, which is
    // why the value can be read as a Window directly.
    if (XGetWindowProperty(fl_display, on, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        value = *reinterpret_cast<Window*>(data);
    // Freed apart from the checks above, because a property of the wrong type or size may still
    // have come with a buffer.
    if (data != nullptr)
        XFree(data);
    return value;
}

// WM_NAME and WM_ICON_NAME in an encoding their type declares. FLTK writes the title's UTF-8
// bytes there typed as Latin-1 (STRING), which tools and window managers that read only
// these properties show as "UsÅ\302\202ugi"; _NET_WM_NAME, which FLTK sets right, is left
// alone. A title of Latin-1 characters becomes STRING, any other compound text.
void SetLegacyTitle(Window xid, const std::string& title) {
    if (xid == 0)
        return;
    char* list[] = {const_cast<char*>(title.c_str())};
    XTextProperty property{};
    // Only a negative result is a failure; a positive one counts characters that could not be
    // converted, and the property is still usable.
    if (Xutf8TextListToTextProperty(fl_display, list, 1, XStdICCTextStyle, &property) < 0 ||
        property.value == nullptr) {
        // No converter: the Latin-1 characters as they are, "?" for the others.
        std::string latin1;
        for (size_t i = 0; i < title.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(title[i]);
            if (c < 0x80) {
                latin1.push_back(char(c));
            } else if ((c == 0xC2 || c == 0xC3) && i + 1 < title.size()) {
                // The lead bytes C2 and C3 cover exactly U+0080 to U+00FF. For C3 A9 the result is
                // (3 << 6) | 0x29 = 0xE9, which is é in Latin-1.
                latin1.push_back(char(((c & 0x03) << 6) | (title[++i] & 0x3F)));
            } else {
                latin1.push_back('?');
                // Skips the continuation bytes, so a character of several bytes leaves one
                // question mark and not one per byte.
                while (i + 1 < title.size() && (title[i + 1] & 0xC0) == 0x80)
                    ++i;
            }
        }
        XChangeProperty(fl_display, xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
        XChangeProperty(fl_display, xid, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
        return;
    }
    XSetWMName(fl_display, xid, &property);
    XSetWMIconName(fl_display, xid, &property);
    XFree(property.value);
}

// A window manager that runs names a window of its own on the root window, and that window
// names itself; a manager that has gone leaves the root's property behind.
bool WindowManagerRunning() {
    Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window manager = WindowProperty(RootWindow(fl_display, fl_screen), check);
    if (manager == 0)
        return false;
    // Xlib's default handler ends the process on an error such as BadWindow, so it is replaced
    // while a possibly stale window is queried. The handler is process-wide and must be put back.
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler([](Display*, XErrorEvent*) {
        return 0; // the window may be gone: that is the answer, not an error
    });
    const bool running = WindowProperty(manager, check) == manager;
    // Brings in any outstanding errors while the quiet handler is still installed.
    XSync(fl_display, False);
    XSetErrorHandler(previous);
    return running;
}

// Requests to a window manager are sent to the root window with the substructure masks, which is
// where a manager listens; the window they concern is named inside the event. The data words not
// set here stay zero.
void SendToWindowManager(Window window, const char* message, long a, long b, long c) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(fl_display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Null for a widget whose top window is not a WindowWidget, such as a menu popup.
// UpdateActiveWindow relies on this to tell foreign windows from its own.
BWindow* OwnerOf(Fl_Widget* widget) {
    if (widget == nullptr)
        return nullptr;
    auto* native = dynamic_cast<WindowWidget*>(widget->top_window());
    return native ? native->Owner() : nullptr;
}

// Activation changes, counted on the toolkit thread; each message carries the count of the
// change it reports.
std::atomic<int64> gActivations{0};

// Windows handle their activation messages on their own threads, in no order between them:
// a window activated a moment ago could hear of it after the window activated since, and a
// program that follows "the window activated last" would then follow the wrong one. So the
// hooks run one at a time, and an activation that another has overtaken is not reported.
std::mutex gActivationHooks;
// True on the thread that is inside WindowActivated and so holds gActivationHooks; the leave and
// return functions test it before touching the mutex.
thread_local bool tInActivationHook = false;

// The window is addressed by token, not by pointer, as it runs on another thread. Token 0 stands
// for no window.
void PostActivated(int32 token, bool active, int64 activation) {
    if (token == 0)
        return;
    BMessage message(platform::kMsgActivated);
    message.AddBool("active", active);
    message.AddInt64("activation", activation);
    platform::LooperRegistry::Post(token, message);
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32) {
    Init(frame, title, look, feel, flags);
}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32) {
    window_look look;
    window_feel feel;
    TypeToLookAndFeel(type, &look, &feel);
    Init(frame, title, look, feel, flags);
}

// Builds from the outside in: the native window on the toolkit thread, the top view that fills it,
// the size limits, and last the registry entry, so that a window found through the registry has
// its native part and top view.
void BWindow::Init(BRect frame, const char* title, window_look look, window_feel feel,
                   uint32 flags) {
    fFrame = frame;
    fTitle = title ? title : "";
    fLook = look;
    fFeel = feel;
    fFlags = flags;
    const int x = Pixel(frame.left), y = Pixel(frame.top);
    // Frame edges are inclusive, hence the added 1: left 10 and right 109 make 100 pixels. An
    // empty or inverted frame still gets one pixel.
    const int w = std::max(1, Pixel(frame.right) - x + 1);
    const int h = std::max(1, Pixel(frame.bottom) - y + 1);
    RunOnToolkit([&] {
        // With no current group the new window does not become a child of whichever group is open.
        // An FLTK window makes itself current when constructed, so this is reset again after it.
        Fl_Group::current(nullptr);
        fNative = new WindowWidget(this, x, y, w, h, nullptr);
        Fl_Group::current(nullptr);
        fNative->copy_label(fTitle.c_str());
        if (look == B_NO_BORDER_WINDOW_LOOK || look == B_BORDERED_WINDOW_LOOK)
            fNative->border(0);
    });
    fTop = new BView(BRect(0, 0, w - 1, h - 1), "", B_FOLLOW_ALL_SIDES, 0);
    {
        ToolkitLock lock;
        fTop->fViewColor = rgb_color{216, 216, 216, 255};
        fTop->fWindow = this;
        fNative->add(fTop->NativeWidget());
        fNative->resizable(fTop->NativeWidget());
        fTop->ApplyGeometry();
    }
    ApplySizeLimits();
    platform::LooperRegistry::Add(this, this);
}

// The order matters: first no one can find the window through the registry, then the views go
// while their native parent still exists, and the native window goes last, on the toolkit thread.
// The lambda takes a copy of the pointer because fNative is already null.
BWindow::~BWindow() {
    platform::LooperRegistry::Remove(this);
    {
        ToolkitLock lock;
        delete fTop;
        fTop = nullptr;
    }
    WindowWidget* native = fNative;
    fNative = nullptr;
    RunOnToolkit([native] { delete native; });
}

// Hides and shows are counted, so after two calls of Hide the window reappears at the second Show.
// Surplus calls of Show leave the count at 0.
void BWindow::Show() {
    {
        ToolkitLock lock;
        fHideCount = std::max(0, fHideCount - 1);
        if (fHideCount > 0)
            return;
    }
    // The exchange lets just one call start the thread, however often the window is hidden and
    // shown. The start is reported before the thread exists, so it cannot finish before it has
    // been counted.
    if (!fThreadStarted.exchange(true)) {
        SetRunning(true);
        platform::LooperRegistry::WindowThreadStarted();
        platform::LooperRegistry::AddThread(std::thread([this] { Run(); }));
    }
    // The X window exists only once show() has run, so the hints, the legacy title and the
    // activation have to follow it.
    RunOnToolkit([this] {
        fNative->show();
        ApplyWindowHints();
        SetLegacyTitle(fl_xid(fNative), fTitle);
        ActivateNative();
        platform::ModalWindowShown(this);
    });
}

// Only the first of several nested calls hides the native window. The thread keeps running and
// goes on handling messages.
void BWindow::Hide() {
    {
        ToolkitLock lock;
        if (fHideCount++ > 0)
            return;
    }
    RunOnToolkit([this] {
        if (gActiveToken == Token())
            gActiveToken = 0;
        platform::ReleaseBlocksOf(Token());
        fNative->hide();
    });
}

bool BWindow::IsHidden() const {
    ToolkitLock lock;
    return fHideCount > 0;
}

// Takes one of three ways. On the window's own thread it sets a flag, and Run closes the window
// after the current message, so the handler may still use it. A window never shown is deleted
// before the call returns, so the caller must not touch it again. From another thread a message is
// posted, which leads back here on the right thread.
void BWindow::Quit() {
    if (IsLooperThread()) {
        // Not idle from here on, though the message in hand may end before Close() begins.
        MarkClosing();
        fQuitting = true;
        return;
    }
    if (!fThreadStarted) {
        // Never shown: no thread will free it, so it goes now.
        platform::LooperRegistry::Remove(this);
        StopAccepting();
        delete this;
        return;
    }
    PostMessage(platform::kMsgQuitNow);
}

// Blocking is a matter of native input, so on a thread other than the toolkit's the answer is
// false.
bool BWindow::RefusesInput() const {
    return platform::IsToolkitThread() && fNative != nullptr && fNative->IsBlocked();
}

BWindow* BWindow::OfThisThread() {
    return tWindowOfThread;
}

// The thread id is stored before the first message is handled, since IsLooperThread and through it
// Quit depend on it. The loop ends on fQuitting or when NextMessage returns null. Close deletes
// the window, so no member may be used after it.
void BWindow::Run() {
    fThreadId = std::this_thread::get_id();
    tWindowOfThread = this;
    while (!fQuitting) {
        std::unique_ptr<BMessage> message = NextMessage();
        if (!message)
            break;
        Handle(std::move(message));
    }
    Close();
}

// Runs on the window's thread as its last act. The window leaves the registry and stops accepting
// messages before it is hidden and deleted, and what was left in its queue is looked through only
// for a pending quit question.
void BWindow::Close() {
    platform::LooperRegistry::Remove(this);
    // The application may have asked this window to quit just as it closed by itself: the
    // window is going, so that is a yes.
    for (const std::unique_ptr<BMessage>& message : StopAccepting()) {
        if (message->what == platform::kMsgAppQuitAsk && be_app != nullptr) {
            BMessage reply(platform::kMsgAppQuitReply);
            reply.AddBool("agreed", true);
            be_app->PostMessage(&reply);
        }
    }
    RunOnToolkit([this] {
        if (gActiveToken == Token())
            gActiveToken = 0;
        platform::ReleaseBlocksOf(Token());
        fNative->hide();
    });
    SetRunning(false);
    // Moved to a local because the member dies with the window. The notice is called when the
    // window is already gone and so must not refer to it.
    std::function<void()> notice = std::move(fClosedNotice);
    delete this;
    tWindowOfThread = nullptr;
    // What the window held goes back to the system, not only to the allocator: each window
    // thread allocates from an arena of its own, which keeps freed pages mapped (a closed
    // 1000-line invoice left 13 MB resident for good). Not under the sanitizers: their
    // allocator is not glibc's, whose unused arenas malloc_trim would walk.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    ::malloc_trim(0);
#endif
    if (notice)
        notice();
    platform::LooperRegistry::WindowThreadFinished();
}

bool BWindow::IsLooperThread() const {
    return fThreadId.load() == std::this_thread::get_id();
}

// The window's children are in fact children of fTop, the view that fills it, so the calls on the
// tree are passed on to that view.
void BWindow::AddChild(BView* child, BView* before) {
    fTop->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child) {
    return fTop->RemoveChild(child);
}

BView* BWindow::ChildAt(int32 index) const {
    return fTop->ChildAt(index);
}

int32 BWindow::CountChildren() const {
    return fTop->CountChildren();
}

// The search starts at the children of fTop, so fTop itself is never the result.
BView* BWindow::FindView(const char* name) const {
    ToolkitLock lock;
    for (int32 i = 0; i < fTop->CountChildren(); ++i)
        if (BView* found = fTop->ChildAt(i)->FindView(name))
            return found;
    return nullptr;
}

namespace {

// Views without a focus widget return null, and focus may be null too, as when NavigateFocus finds
// nothing focused; without the null test the two would match.
BView* FocusedIn(BView* view, Fl_Widget* focus) {
    if (Fl_Widget* widget = view->FocusWidget(); widget != nullptr && widget == focus)
        return view;
    for (int32 i = 0; i < view->CountChildren(); ++i)
        if (BView* found = FocusedIn(view->ChildAt(i), focus))
            return found;
    return nullptr;
}

// A view comes before its children and siblings keep their order; this sequence is the order in
// which NavigateFocus moves.
void CollectNavigable(BView* view, std::vector<BView*>& out) {
    if (view->IsNavigableNow())
        out.push_back(view);
    for (int32 i = 0; i < view->CountChildren(); ++i)
        CollectNavigable(view->ChildAt(i), out);
}

} // namespace

BView* BWindow::CurrentFocus() const {
    ToolkitLock lock;
    Fl_Widget* focus = Fl::focus();
    if (focus == nullptr || !fNative->contains(focus))
        return nullptr;
    return FocusedIn(fTop, focus);
}

// Must run on the toolkit thread under the lock, as it moves FLTK's focus and calls
// RevealForFocus, which requires both.
void BWindow::NavigateFocus(bool backward) {
    std::vector<BView*> order;
    CollectNavigable(fTop, order);
    if (order.empty())
        return;
    BView* current = FocusedIn(fTop, Fl::focus());
    auto at = std::find(order.begin(), order.end(), current);
    size_t next;
    // When the focus is on none of the listed views, moving forward starts at the first and
    // backward at the last. Otherwise it wraps: with three views, backward from index 0 gives (0 +
    // 3 - 1) % 3 = 2. Adding the size before subtracting keeps the unsigned value from going below
    // zero.
    if (at == order.end())
        next = backward ? order.size() - 1 : 0;
    else if (backward)
        next = (size_t(at - order.begin()) + order.size() - 1) % order.size();
    else
        next = (size_t(at - order.begin()) + 1) % order.size();
    Fl_Widget* widget = order[next]->FocusWidget();
    widget->take_focus();
    // A widget may decline the focus, and then nothing is scrolled.
    if (Fl::focus() == widget)
        order[next]->RevealForFocus();
}

BRect BWindow::Frame() const {
    ToolkitLock lock;
    return fFrame;
}

BRect BWindow::Bounds() const {
    ToolkitLock lock;
    return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

// The native window moves to whole pixels, while fFrame is set to the position as it was given.
void BWindow::MoveTo(BPoint where) {
    RunOnToolkit([this, where] { fNative->position(Pixel(where.x), Pixel(where.y)); });
    ToolkitLock lock;
    fFrame.OffsetTo(where);
}

void BWindow::ResizeTo(float width, float height) {
    // The upper bound is raised to the lower one because std::clamp needs them in order. With a
    // minimum of 200 and a maximum of 100 the width becomes 200: the minimum wins.
    width = std::clamp(width, fMinWidth, std::max(fMinWidth, fMaxWidth));
    height = std::clamp(height, fMinHeight, std::max(fMinHeight, fMaxHeight));
    RunOnToolkit([this, width, height] {
        fNative->resize(fNative->x(), fNative->y(), Pixel(width) + 1, Pixel(height) + 1);
    });
    // On its own thread, or before that thread exists, the window lays out its views before
    // returning. From other threads this is left to kMsgWindowResized. If that message arrives as
    // well, LayoutTop finds the size unchanged and does nothing.
    if (IsLooperThread() || !fThreadStarted)
        LayoutTop();
}

// Stores the limits, passes them to the native window, then resizes only if the present size lies
// outside them.
void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
    {
        ToolkitLock lock;
        fMinWidth = minWidth;
        fMaxWidth = maxWidth;
        fMinHeight = minHeight;
        fMaxHeight = maxHeight;
    }
    ApplySizeLimits();
    BRect frame = Frame();
    const float w = std::clamp(frame.Width(), minWidth, std::max(minWidth, maxWidth));
    const float h = std::clamp(frame.Height(), minHeight, std::max(minHeight, maxHeight));
    if (w != frame.Width() || h != frame.Height())
        ResizeTo(w, h);
}

// A pointer may be null when the caller does not want that value.
void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
                            float* maxHeight) const {
    ToolkitLock lock;
    if (minWidth)
        *minWidth = fMinWidth;
    if (maxWidth)
        *maxWidth = fMaxWidth;
    if (minHeight)
        *minHeight = fMinHeight;
    if (maxHeight)
        *maxHeight = fMaxHeight;
}

// Limits are widths in the sense of right minus left, so each gains 1 as a pixel count: 99 becomes
// 100. A direction that may not be resized gets the native window's present size as both minimum
// and maximum.
void BWindow::ApplySizeLimits() {
    RunOnToolkit([this] {
        int minW = Pixel(fMinWidth) + 1, maxW = Pixel(fMaxWidth) + 1;
        int minH = Pixel(fMinHeight) + 1, maxH = Pixel(fMaxHeight) + 1;
        if (fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE))
            minW = maxW = fNative->w();
        if (fFlags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE))
            minH = maxH = fNative->h();
        fNative->SetLimits(minW, minH, maxW, maxH);
        fNative->size_range(minW, minH, maxW, maxH);
    });
}

void BWindow::ApplyWindowHints() {
    // What the window manager may offer: the close box, zoom, minimise, resize, move.
    const bool fixed = (fFlags & B_NOT_RESIZABLE) != 0;
    // These are the function bits of the Motif hints. A window with only B_NOT_RESIZABLE gets 4 +
    // 8 + 32 = 44: zoom is dropped as well, since it would change the size.
    long functions = 0;
    if (!fixed)
        functions |= 2; // resize
    if (!(fFlags & B_NOT_MOVABLE))
        functions |= 4;
    if (!(fFlags & B_NOT_MINIMIZABLE))
        functions |= 8;
    if (!(fFlags & B_NOT_ZOOMABLE) && !fixed)
        functions |= 16;
    if (!(fFlags & B_NOT_CLOSABLE))
        functions |= 32;
    const bool borderless = fLook == B_NO_BORDER_WINDOW_LOOK || fLook == B_BORDERED_WINDOW_LOOK;
    // The first word says which of the others count: 1 for the functions, 2 for the decorations. A
    // borderless window thus has its zero decorations obeyed, and another keeps the manager's
    // default. The elements are longs because Xlib expects that for format 32.
    long hints[5] = {1 | (borderless ? 2 : 0), functions, 0, 0, 0};
    Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(fNative), motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    // The 1 asks the manager to add the state. Without a manager no one would act on it, and
    // stacking is left to RaiseFloatingWindows.
    if (IsFloating() && WindowManagerRunning())
        SendToWindowManager(fl_xid(fNative), "_NET_WM_STATE", 1,
                            long(XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False)), 0);
}

void BWindow::SetTitle(const char* title) {
    {
        ToolkitLock lock;
        fTitle = title ? title : "";
    }
    // The legacy title has to be written after copy_label, which makes FLTK write its own version
    // of it. A window not yet shown has no X window to write to; Show does it then.
    RunOnToolkit([this] {
        fNative->copy_label(fTitle.c_str());
        if (fNative->shown())
            SetLegacyTitle(fl_xid(fNative), fTitle);
    });
}

std::string BWindow::Title() const {
    ToolkitLock lock;
    return fTitle;
}

bool BWindow::IsFloating() const {
    return fFeel == B_FLOATING_APP_WINDOW_FEEL || fFeel == B_FLOATING_SUBSET_WINDOW_FEEL ||
           fFeel == B_FLOATING_ALL_WINDOW_FEEL;
}

// A window becomes inactive when the focus goes elsewhere, so a request to deactivate is ignored.
void BWindow::Activate(bool active) {
    if (!active)
        return;
    RunOnToolkit([this] { ActivateNative(); });
}

bool BWindow::IsActive() const {
    ToolkitLock lock;
    return gActiveToken == Token();
}

// Toolkit thread only. Does nothing for a window that is not shown or that avoids the focus.
void BWindow::ActivateNative() {
    if (!fNative->shown() || (fFlags & B_AVOID_FOCUS))
        return;
    const Window xid = fl_xid(fNative);
    if (WindowManagerRunning()) {
        // The window manager decides; the focus change it makes arrives as an X event.
        SendToWindowManager(xid, "_NET_ACTIVE_WINDOW", 1, CurrentTime, 0);
    } else {
        XRaiseWindow(fl_display, xid);
        XWindowAttributes attributes{};
        // X answers XSetInputFocus with a BadMatch error when the window is not viewable, which it
        // may not be yet just after being mapped.
        if (XGetWindowAttributes(fl_display, xid, &attributes) &&
            attributes.map_state == IsViewable)
            XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
        // FLTK's focus moves at once, so keys typed next go to this window.
        if (!fNative->contains(Fl::focus()))
            fNative->take_focus();
    }
    // Raising an ordinary window can cover the floating ones, so they are put back on top.
    if (!IsFloating())
        RaiseFloatingWindows();
    UpdateActiveWindow();
}

namespace {

// Set when FLTK may have raised a window over the floating ones (it does so itself when the
// focus moves and on clicks); the toolkit thread raises them again after the event.
bool gRaiseFloating = false;

} // namespace

void BWindow::FloatingMayBeCovered() {
    gRaiseFloating = true;
}

void BWindow::RaiseFloatingWindowsIfCovered() {
    if (!gRaiseFloating)
        return;
    gRaiseFloating = false;
    RaiseFloatingWindows();
}

void BWindow::RaiseFloatingWindows() {
    for (BWindow* window : platform::LooperRegistry::Windows())
        if (window->IsFloating() && window->fNative != nullptr && window->fNative->shown())
            XRaiseWindow(fl_display, fl_xid(window->fNative));
}

// Derives the active window from FLTK's focus, or from the X focus when FLTK has none. Focus in a
// foreign native window changes nothing; no focus at all means no active window. Runs on the
// toolkit thread.
void BWindow::UpdateActiveWindow() {
    // An open menu holds the keyboard for a moment; that does not change the active window.
    if (Fl::grab() != nullptr)
        return;
    Fl_Widget* focus = Fl::focus();
    BWindow* now = OwnerOf(focus);
    if (now == nullptr) {
        if (focus != nullptr)
            return; // the focus is in a menu or another native popup: nothing changed
        now = OwnerOf(fl_xfocus);
        if (now == nullptr && fl_xfocus != nullptr)
            return;
    }
    // Remembers the focused widget for the window, but not the window itself, which would say
    // nothing about where inside it the focus was.
    if (now != nullptr && focus != nullptr && focus != now->fNative)
        now->fNative->SetLastFocus(focus);
    const int32 token = now ? now->Token() : 0;
    if (token == gActiveToken)
        return;
    gRaiseFloating = true;
    // Both messages of one change carry the same number. If window B is activated as change 8 and
    // window C as change 9 before B has handled its message, B sees 8 against 9 and drops the
    // activation.
    const int64 activation = ++gActivations;
    PostActivated(gActiveToken, false, activation);
    gActiveToken = token;
    PostActivated(token, true, activation);
}

void BWindow::ReportActivation(bool active, int64 activation) {
    std::lock_guard<std::mutex> lock(gActivationHooks);
    if (active && activation != gActivations.load())
        return; // another window has been activated since
    // Also drops the deactivation that follows a dropped activation, so the hook sees strictly
    // alternating values.
    if (active == fToldActive)
        return;
    fToldActive = active;
    tInActivationHook = true;
    WindowActivated(active);
    tInActivationHook = false;
}

// For a hook that has to wait: gives up the mutex so that other windows can run their hooks
// meanwhile. ReturnToActivationHook must follow on the same thread before the hook ends, because
// the lock guard in ReportActivation will unlock the mutex.
void BWindow::LeaveActivationHookForWait() {
    if (tInActivationHook)
        gActivationHooks.unlock();
}

void BWindow::ReturnToActivationHook() {
    if (tInActivationHook)
        gActivationHooks.lock();
}

void BWindow::DispatchMessage(BMessage* message) {
    switch (message->what) {
    case platform::kMsgUpdate:
        RunUpdates();
        return;
    case platform::kMsgFrameEvents:
        RunFrameEvents();
        return;
    case platform::kMsgScrollMoved: {
        // The bars are copied so that ApplyUserValue runs without fEventMutex; scrolling can lead
        // back to functions that take this mutex, which is not recursive. The flag is cleared
        // first, so a later movement posts a new message.
        std::vector<BScrollBar*> bars;
        {
            std::lock_guard<std::mutex> lock(fEventMutex);
            fScrollPosted = false;
            bars = fScrollBars;
        }
        for (BScrollBar* bar : bars)
            bar->ApplyUserValue();
        return;
    }
    case platform::kMsgWindowResized:
        LayoutTop();
        return;
    case platform::kMsgActivated: {
        bool active = false;
        int64 activation = 0;
        if (message->FindBool("active", &active) && message->FindInt64("activation", &activation))
            ReportActivation(active, activation);
        return;
    }
    case platform::kMsgQuitNow:
        Quit();
        return;
    case platform::kMsgAppQuitAsk: {
        // The application gets an answer either way, and it is posted before Quit begins.
        const bool agreed = QuitRequested();
        BMessage reply(platform::kMsgAppQuitReply);
        reply.AddBool("agreed", agreed);
        if (be_app != nullptr)
            be_app->PostMessage(&reply);
        if (agreed)
            Quit();
        return;
    }
    case B_QUIT_REQUESTED:
        if (QuitRequested())
            Quit();
        return;
    default:
        MessageReceived(message);
        return;
    }
}

void BWindow::MessageReceived(BMessage*) {}

bool BWindow::QuitRequested() {
    return true;
}

void BWindow::WindowActivated(bool) {}

void BWindow::FrameResized(float, float) {}

void BWindow::FrameMoved(BPoint) {}

// Two flags merge requests: fDrawQueued keeps a view in the queue once, fUpdatePosted keeps one
// message under way. Ten calls for one view before the window gets to them cause a single
// recording. The message is posted after the mutex is released.
void BWindow::ScheduleDraw(BView* view) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(fEventMutex);
        if (!view->fDrawQueued) {
            view->fDrawQueued = true;
            fDrawQueue.push_back(view);
        }
        if (!fUpdatePosted)
            post = fUpdatePosted = true;
    }
    if (post)
        PostMessage(platform::kMsgUpdate);
}

// Merges like ScheduleDraw: a view resized several times before the message is handled gets one
// event, with its final size.
void BWindow::QueueFrameEvent(BView* view) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(fEventMutex);
        if (!view->fFrameEventQueued) {
            view->fFrameEventQueued = true;
            fFrameQueue.push_back(view);
        }
        if (!fFramePosted)
            post = fFramePosted = true;
    }
    if (post)
        PostMessage(platform::kMsgFrameEvents);
}

// The queues hold plain pointers, so a view has to be taken out of them before it is deleted or
// leaves the window. The flags spare the search when it is not queued.
void BWindow::ForgetView(BView* view) {
    std::lock_guard<std::mutex> lock(fEventMutex);
    if (view->fDrawQueued) {
        view->fDrawQueued = false;
        fDrawQueue.erase(std::remove(fDrawQueue.begin(), fDrawQueue.end(), view), fDrawQueue.end());
    }
    if (view->fFrameEventQueued) {
        view->fFrameEventQueued = false;
        fFrameQueue.erase(std::remove(fFrameQueue.begin(), fFrameQueue.end(), view),
                          fFrameQueue.end());
    }
}

void BWindow::RunUpdates() {
    // One view at a time, taken from the queue, so a Draw that removes views is safe.
    {
        std::lock_guard<std::mutex> lock(fEventMutex);
        // Cleared before the queue is emptied, so a request arriving meanwhile posts again; at
        // worst that message finds nothing to do.
        fUpdatePosted = false;
    }
    for (;;) {
        BView* view;
        {
            std::lock_guard<std::mutex> lock(fEventMutex);
            if (fDrawQueue.empty())
                return;
            view = fDrawQueue.front();
            // Cleared before drawing, so an Invalidate made inside Draw queues the view anew.
            view->fDrawQueued = false;
            // Swap-remove from the front keeps this O(1); drawing order does not matter.
            fDrawQueue.front() = fDrawQueue.back();
            fDrawQueue.pop_back();
        }
        // Called without the mutex, since Draw may call ScheduleDraw, which locks it.
        view->RecordForScreen();
    }
}

void BWindow::RunFrameEvents() {
    {
        std::lock_guard<std::mutex> lock(fEventMutex);
        fFramePosted = false;
    }
    for (;;) {
        BView* view;
        {
            std::lock_guard<std::mutex> lock(fEventMutex);
            if (fFrameQueue.empty())
                return;
            view = fFrameQueue.front();
            view->fFrameEventQueued = false;
            // Erasing from the front, unlike the swap in RunUpdates, delivers the events in the
            // order the views were queued.
            fFrameQueue.erase(fFrameQueue.begin());
        }
        BRect bounds = view->Bounds();
        view->FrameResized(bounds.Width(), bounds.Height());
    }
}

// Bars are kept as plain pointers; each must be removed before it is deleted.
void BWindow::AddScrollBar(BScrollBar* bar) {
    std::lock_guard<std::mutex> lock(fEventMutex);
    fScrollBars.push_back(bar);
}

void BWindow::RemoveScrollBar(BScrollBar* bar) {
    std::lock_guard<std::mutex> lock(fEventMutex);
    fScrollBars.erase(std::remove(fScrollBars.begin(), fScrollBars.end(), bar), fScrollBars.end());
}

void BWindow::ScrollBarMoved() {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(fEventMutex);
        if (!fScrollPosted)
            post = fScrollPosted = true;
    }
    if (post)
        PostMessage(platform::kMsgScrollMoved);
}

// Expects the caller to hold the toolkit lock, as it touches fFrame without taking it. Pixel sizes
// become inclusive edges: x 10 and w 100 give a right edge of 109. The views are laid out later,
// on the window's thread.
void BWindow::NativeResized(int x, int y, int w, int h) {
    const BRect frame(float(x), float(y), float(x + w - 1), float(y + h - 1));
    if (frame == fFrame)
        return;
    fFrame = frame;
    PostMessage(platform::kMsgWindowResized);
}

// The top view's size shows whether there is anything to do, so repeated messages and plain moves
// do not call FrameResized. The hook runs after the lock is released.
void BWindow::LayoutTop() {
    float w, h;
    bool changed;
    {
        ToolkitLock lock;
        w = fFrame.Width();
        h = fFrame.Height();
        changed = fTop->fFrame.Width() != w || fTop->fFrame.Height() != h;
        if (changed)
            fTop->SetFrameInternal(BRect(0, 0, w, h), false);
    }
    if (changed)
        FrameResized(w, h);
}

// Takes ownership of the message. The key is stored in lower case, and ShortcutMessage compares
// without converting, so it must be asked with the lower-case letter.
void BWindow::AddShortcut(char key, BMessage* message) {
    platform::ToolkitLock lock;
    fShortcuts.emplace_back(char(std::tolower(static_cast<unsigned char>(key))),
                            std::unique_ptr<BMessage>(message));
}

void BWindow::SetEscapeCloses(bool closes) {
    platform::ToolkitLock lock;
    fEscapeCloses = closes;
}

// Returns a new message that the caller owns, or null; the stored one stays for the next key
// press. Without Ctrl only Escape counts, and only where closing is allowed. If a key was added
// twice, the earlier entry wins.
BMessage* BWindow::ShortcutMessage(int key, bool ctrl) const {
    if (!ctrl)
        return key == FL_Escape && fEscapeCloses && !(fFlags & B_NOT_CLOSABLE)
                   ? new BMessage(B_QUIT_REQUESTED)
                   : nullptr;
    for (const auto& [letter, message] : fShortcuts)
        if (key == letter && message)
            return new BMessage(*message);
    return nullptr;
}
