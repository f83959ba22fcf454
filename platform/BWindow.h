#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/BLooper.h"
#include "platform/BRect.h"
#include "platform/InterfaceDefs.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BView;
class BScrollBar;

namespace platform {
class WindowWidget;
}

// A window with its own thread. The thread starts at the first Show(); MessageReceived,
// QuitRequested, WindowActivated and the views' Draw and FrameResized run on it, one message
// at a time. The close box runs QuitRequested there and closes the window when it agrees;
// Quit() closes it at once. A closed window frees itself and its views on its own thread after
// its last message; messengers to it then fail.
//
// The frame is the content area in screen coordinates.
class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;
    // Closes the window: at once on its own thread (after the message being handled), or by
    // a message when called from another thread. A window never shown is deleted at once.
    virtual void Quit();

    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    BView* ChildAt(int32 index) const;
    int32 CountChildren() const;
    BView* FindView(const char* name) const;
    BView* CurrentFocus() const;

    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void ResizeTo(float width, float height);
    // Limits of Bounds() width and height; the window's size is kept within them.
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    // Ctrl + `key` (a letter) anywhere in the window posts a copy of `message` to it, unless a
    // menu item of the window has that shortcut. The window takes ownership of the message.
    void AddShortcut(char key, BMessage* message);
    // Escape, when no control uses it, closes the window as its close box does (a dialog's).
    void SetEscapeCloses(bool closes);
    // Toolkit thread: the message of the shortcut Ctrl + `key`, Escape's B_QUIT_REQUESTED, or
    // null. For the native window.
    BMessage* ShortcutMessage(int key, bool ctrl) const;
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
    void SetTitle(const char* title);
    std::string Title() const;
    window_look Look() const { return fLook; }
    window_feel Feel() const { return fFeel; }
    uint32 Flags() const { return fFlags; }
    bool IsFloating() const;

    // Makes the window the active one (raised, with the keyboard focus).
    void Activate(bool active = true);
    bool IsActive() const;

    void DispatchMessage(BMessage* message) override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    virtual void WindowActivated(bool active);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void FrameMoved(BPoint newPosition);

    bool IsLooperThread() const override;
    bool HasThread() const { return fThreadStarted.load(); }
    // The window whose thread is the calling thread, or null.
    static BWindow* OfThisThread();

    // --- Platform internals. ---
    // Runs on the window's thread once the window has closed and freed itself (RunModal
    // waits on it). Set before the window is shown.
    void SetClosedNotice(std::function<void()> notice) { fClosedNotice = std::move(notice); }
    platform::WindowWidget* NativeWindow() const { return fNative; }
    BView* TopView() const { return fTop; }
    void ScheduleDraw(BView* view);
    void QueueFrameEvent(BView* view);
    void ForgetView(BView* view);
    void AddScrollBar(BScrollBar* bar);
    void RemoveScrollBar(BScrollBar* bar);
    void ScrollBarMoved();
    // True on the toolkit thread while the window waits for a modal window: native input
    // must not become messages then.
    bool RefusesInput() const;
    // Toolkit thread, under the lock:
    void NativeResized(int x, int y, int w, int h);
    void NavigateFocus(bool backward);
    void ActivateNative();
    static void RaiseFloatingWindows();
    static void FloatingMayBeCovered();
    static void RaiseFloatingWindowsIfCovered();
    // Toolkit thread: the active window changed (from the activation watch).
    static void UpdateActiveWindow();
    // A wait for a modal window inside WindowActivated lets other windows' hooks run meanwhile.
    static void LeaveActivationHookForWait();
    static void ReturnToActivationHook();

private:
    void Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags);
    void ReportActivation(bool active, int64 activation);
    void Run();
    void Close();
    void RunUpdates();
    void RunFrameEvents();
    void LayoutTop();
    void ApplySizeLimits();
    void ApplyWindowHints();

    platform::WindowWidget* fNative = nullptr;
    BView* fTop = nullptr;
    BRect fFrame;
    std::string fTitle;
    window_look fLook = B_TITLED_WINDOW_LOOK;
    window_feel fFeel = B_NORMAL_WINDOW_FEEL;
    uint32 fFlags = 0;
    std::vector<std::pair<char, std::unique_ptr<BMessage>>> fShortcuts; // under the toolkit lock
    bool fEscapeCloses = false;
    float fMinWidth = 0, fMaxWidth = 32768, fMinHeight = 0, fMaxHeight = 32768;

    std::atomic<bool> fThreadStarted{false};
    std::atomic<std::thread::id> fThreadId{};
    bool fQuitting = false;
    int fHideCount = 1;
    bool fToldActive = false; // what WindowActivated last said (window thread)
    std::function<void()> fClosedNotice;

    std::mutex fEventMutex;
    std::vector<BView*> fDrawQueue;
    std::vector<BView*> fFrameQueue;
    bool fUpdatePosted = false;
    bool fFramePosted = false;
    bool fScrollPosted = false;
    std::vector<BScrollBar*> fScrollBars;
};
