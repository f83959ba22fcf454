#pragma once

#include "platform/BRect.h"
#include "platform/DrawRecording.h"
#include "platform/InterfaceDefs.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class BWindow;
class BScrollBar;
class Fl_Group;
class Fl_Widget;

namespace platform {
class ViewGroup;
}

// A rectangle of a window that draws itself and holds child views.
//
// Coordinates: the frame is in the parent's coordinate system; a view's own coordinate system
// is shifted by its scroll position (Bounds().LeftTop()), so children are placed in the
// parent's scrolled content coordinates and move with it when it scrolls.
//
// Drawing: Draw runs on the window's thread and is recorded; the toolkit thread shows the
// last recording (also after an expose). Drawing calls made outside Draw change the pen and
// colours but draw nothing. The view's colours, font size and pen carry over from one Draw to
// the next.
//
// Changes to geometry, colours and the tree are made under the toolkit lock, so any thread
// may read them while holding it; normally they are made on the window's thread.
class BView {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    virtual ~BView();
    BView(const BView&) = delete;
    BView& operator=(const BView&) = delete;

    // The view owns its children: deleting it deletes them.
    virtual void AddChild(BView* child, BView* before = nullptr);
    virtual bool RemoveChild(BView* child);
    bool RemoveSelf();
    BView* ChildAt(int32 index) const;
    int32 CountChildren() const { return int32(fChildren.size()); }
    BView* Parent() const { return fParent; }
    BWindow* Window() const { return fWindow; }
    // This view or the first descendant (depth first, in order added) with the name.
    BView* FindView(const char* name) const;

    const char* Name() const { return fName.c_str(); }
    void SetName(const char* name);
    uint32 Flags() const { return fFlags; }
    void SetFlags(uint32 flags);
    uint32 ResizingMode() const { return fResizingMode; }
    void SetResizingMode(uint32 mode);

    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh);
    void ScrollTo(BPoint where);
    void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
    void ScrollBy(float dx, float dy);
    BPoint ConvertToWindow(BPoint point) const;
    void Hide();
    void Show();
    bool IsHidden() const;

    virtual void MakeFocus(bool focus = true);
    bool IsFocus() const;
    // The scroll bar that scrolls this view in that direction, or null.
    BScrollBar* ScrollBar(orientation direction) const;

    void Invalidate();
    void Invalidate(BRect rect);
    void SetViewColor(rgb_color color);
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor({r, g, b, a}); }
    rgb_color ViewColor() const;
    void SetHighColor(rgb_color color);
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor({r, g, b, a}); }
    rgb_color HighColor() const { return fHighColor; }
    void SetLowColor(rgb_color color);
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor({r, g, b, a}); }
    rgb_color LowColor() const { return fLowColor; }
    void SetFontSize(float size);
    float FontSize() const { return fFontSize; }
    void SetPenSize(float size);
    float PenSize() const { return fPenSize; }
    void MovePenTo(BPoint where);
    void MovePenTo(float x, float y) { MovePenTo(BPoint(x, y)); }
    void MovePenBy(float dx, float dy);
    BPoint PenLocation() const { return fPen; }
    void DrawString(const char* text);
    void DrawString(const char* text, int32 length);
    void DrawString(const char* text, BPoint where);
    void StrokeLine(BPoint to, const pattern& fill = B_SOLID_HIGH);
    void StrokeLine(BPoint from, BPoint to, const pattern& fill = B_SOLID_HIGH);
    void FillRect(BRect rect, const pattern& fill = B_SOLID_HIGH);
    void StrokeRect(BRect rect, const pattern& fill = B_SOLID_HIGH);
    // Width in the screen font at the view's font size.
    float StringWidth(const char* text) const;
    float StringWidth(const char* text, int32 length) const;
    // True while Draw runs for a printed page.
    bool IsPrinting() const { return fPrinting; }

    virtual void Draw(BRect updateRect);
    // Called on the window's thread after the view's size changed, for views with
    // B_FRAME_EVENTS; the arguments are the new Bounds() width and height.
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();

    // Runs Draw now, on the calling thread, and returns what it drew; with printing true,
    // IsPrinting() is true during that Draw. The screen is not changed.
    DrawRecording RecordDraw(BRect updateRect, bool printing);
    // A copy of the recording the screen shows now.
    DrawRecording Recording() const;

    // Completion of drawing, for tests and benchmarks: the toolkit thread counts each time it
    // has shown this view's recording (after Invalidate, a scroll, an expose), once the view's
    // whole draw pass, its children included, has ended, and notes the scroll position shown.
    uint64 ReplayCount() const { return fReplays.load(); }
    BPoint ReplayedScrollPosition() const;
    // Waits until ReplayCount() exceeds `after` (a count taken before the change) and done()
    // holds for that replay. Only for a view in a shown window whose change will be drawn: a
    // view that draws nothing, or one hidden, is never replayed.
    void WaitForReplay(uint64 after, const std::function<bool()>& done = {}) const;

    // --- Platform internals: for controls built on this class, the window and tests. ---
    Fl_Group* NativeWidget() const;
    // The native widget that takes the keyboard focus; null when the view takes none.
    virtual Fl_Widget* FocusWidget() const;
    // True when Tab may move the focus here now.
    bool IsNavigableNow() const;
    // Toolkit thread, under the lock: after the view took the focus, scrolls the nearest
    // enclosing view that has scroll bars so that this view is fully visible.
    void RevealForFocus();
    // Where the view's coordinate (0, 0) lies in window pixels (scroll position included).
    BPoint DrawingOffset() const;
    // Called under the lock after the view's pixel box changed, to place native widgets.
    virtual void LayoutNative(int x, int y, int w, int h);
    // Called on the toolkit thread while the view is drawn, after the recording is replayed.
    virtual void DrawNative(int x, int y, int w, int h);
    // Called on the toolkit thread with events the children did not take; nonzero if used.
    virtual int HandleNative(int event);
    // Runs Draw into a fresh recording; the window then shows it (window thread).
    void RecordForScreen();
    void ShowRecording(DrawRecording&& recording);

protected:
    // For subclasses that add native widgets: they go into this group, in window pixels.
    Fl_Group* Group() const;
    // Called when the view's scroll position changed (e.g. to move scroll bars).
    virtual void ScrollPositionChanged();

private:
    friend class BWindow;
    friend class BScrollBar;
    friend class platform::ViewGroup;

    void SetWindow(BWindow* window);
    void ApplyGeometry();
    void SetFrameInternal(BRect frame, bool fromProgram);
    void ChildrenFollowResize();
    void ParentResized(float width, float height);
    void RememberBase();
    void FrameChanged(bool sizeChanged);
    // Toolkit thread, under the lock: the view's draw pass has ended.
    void NoteReplayed();
    void DrawWithState(DrawRecording& into, BRect update);

    std::string fName;
    BRect fFrame;
    BPoint fOrigin;
    BPoint fWindowPos;
    uint32 fResizingMode;
    uint32 fFlags;
    BView* fParent = nullptr;
    BWindow* fWindow = nullptr;
    std::vector<BView*> fChildren;

    // The frame and parent size from which resizing modes are computed, so nothing drifts.
    BRect fBaseFrame;
    float fBaseParentWidth = 0;
    float fBaseParentHeight = 0;

    rgb_color fViewColor{255, 255, 255, 255};
    rgb_color fHighColor{0, 0, 0, 255};
    rgb_color fLowColor{255, 255, 255, 255};
    float fFontSize = 9;
    float fPenSize = 1;
    BPoint fPen;
    DrawRecording* fRecorder = nullptr;
    // The size of the view's last drawing: the next is most often much the same.
    std::size_t fDrawnSteps = 0;
    std::size_t fDrawnText = 0;
    bool fPrinting = false;
    DrawRecording fShown;
    std::atomic<uint64> fReplays{0};
    BPoint fReplayedPosition;

    BScrollBar* fHorizontalBar = nullptr;
    BScrollBar* fVerticalBar = nullptr;
    bool fHidden = false;
    bool fDrawQueued = false;
    bool fFrameEventQueued = false;
    platform::ViewGroup* fWidget = nullptr;
};
