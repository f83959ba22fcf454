/*
 * Implements a tree of views in which each view owns one native FLTK group and keeps its frame in
 * its parent's coordinates. Geometry changes update the frames first and then run down the tree,
 * turning them into window pixels for the native widgets. Drawing calls made inside Draw go into a
 * recording, which is swapped in under the toolkit lock and shown on the next redraw. The tree,
 * the frames and the shown recording are shared between threads under that lock, while the pen,
 * colours and sizes are set without it. Functions holding the lock call others that take it again,
 * so it has to allow nesting.
 */
#include "platform/BView.h"

#include "platform/BScrollBar.h"
#include "platform/BWindow.h"
#include "platform/FltkDrawTarget.h"
#include "platform/PdfDrawTarget.h"
#include "platform/Toolkit.h"
#include "platform/ViewGroup.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::ToolkitLock;

namespace {

// Rounds halves upward, also below zero: 2.5 gives 3 and -2.5 gives -2, so rounding does not
// change direction at the window's origin.
int Pixel(float v) {
    return int(std::floor(v + 0.5f));
}

// Number of steps a Draw starts with (the view's state); a recording of only these is empty.
constexpr std::size_t kStateSteps = 5;

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : fName(name ? name : ""), fFrame(frame), fResizingMode(resizingMode), fFlags(flags),
      fBaseFrame(frame), fFontSize(float(platform::kDefaultFontSize)) {
    ToolkitLock lock;
    // An FLTK widget joins whatever group is current when it is constructed, and a new group makes
    // itself current. Clearing it before and after keeps this widget out of a stranger's group and
    // later widgets out of this one.
    Fl_Group::current(nullptr);
    fWidget = new platform::ViewGroup(this, 0, 0, 1, 1);
    Fl_Group::current(nullptr);
    fWindowPos = frame.LeftTop();
    ApplyGeometry();
}

// Leaves the parent first, then deletes the children it owns, and tells the bars to drop their
// target before the widget goes. The subclass part is already destroyed here, so detaching from
// the window at this point runs the empty DetachedFromWindow of this class, not an override.
BView::~BView() {
    ToolkitLock lock;
    if (fParent != nullptr)
        fParent->RemoveChild(this);
    while (!fChildren.empty())
        delete fChildren.back(); // each child removes itself from fChildren
    if (fHorizontalBar != nullptr)
        fHorizontalBar->SetTarget(nullptr);
    if (fVerticalBar != nullptr)
        fVerticalBar->SetTarget(nullptr);
    delete fWidget;
    fWidget = nullptr;
}

// Takes the child in front of the given sibling, or at the end when that is null or not a child of
// this view. A child that already has a parent is left alone; it must be removed there first.
void BView::AddChild(BView* child, BView* before) {
    if (child == nullptr || child == this || child->fParent != nullptr)
        return;
    ToolkitLock lock;
    auto at = std::find(fChildren.begin(), fChildren.end(), before);
    // The native position is looked up rather than taken from fChildren, because a group can also
    // hold native widgets that are not views, such as a text control's entry.
    int widgetIndex = at == fChildren.end() ? fWidget->children() : fWidget->find((*at)->fWidget);
    fChildren.insert(at, child);
    fWidget->insert(*child->fWidget, widgetIndex);
    child->fParent = this;
    // Needs fParent set, since it stores the parent's current size as the reference for later
    // resizing. Attaching to the window comes last, so that AttachedToWindow finds parent and
    // geometry in place.
    child->RememberBase();
    child->ApplyGeometry();
    fWidget->redraw();
    if (fWindow != nullptr)
        child->SetWindow(fWindow);
}

// Unlinks the child without deleting it; ownership passes to the caller. The child is detached
// from the window while still linked, so its DetachedFromWindow can still reach the parent.
bool BView::RemoveChild(BView* child) {
    ToolkitLock lock;
    auto at = std::find(fChildren.begin(), fChildren.end(), child);
    if (child == nullptr || at == fChildren.end())
        return false;
    if (child->fWindow != nullptr) {
        // Focus anywhere inside the departing subtree is dropped, or key events would go on to a
        // widget no longer in the window.
        if (child->fWidget->contains(Fl::focus()))
            Fl::focus(nullptr);
        child->SetWindow(nullptr);
    }
    fChildren.erase(at);
    fWidget->remove(child->fWidget);
    child->fParent = nullptr;
    fWidget->redraw();
    return true;
}

bool BView::RemoveSelf() {
    return fParent != nullptr && fParent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const {
    if (index < 0 || size_t(index) >= fChildren.size())
        return nullptr;
    return fChildren[size_t(index)];
}

// Searches depth first, starting with this view itself, so with duplicate names the first one in
// child order wins.
BView* BView::FindView(const char* name) const {
    if (name == nullptr)
        return nullptr;
    if (fName == name)
        return const_cast<BView*>(this);
    for (BView* child : fChildren)
        if (BView* found = child->FindView(name))
            return found;
    return nullptr;
}

void BView::SetName(const char* name) {
    ToolkitLock lock;
    fName = name ? name : "";
}

void BView::SetFlags(uint32 flags) {
    ToolkitLock lock;
    fFlags = flags;
}

void BView::SetResizingMode(uint32 mode) {
    ToolkitLock lock;
    fResizingMode = mode;
}

BRect BView::Frame() const {
    ToolkitLock lock;
    return fFrame;
}

// The visible part in the view's own coordinates, so it moves with scrolling: a frame 100 wide and
// 80 high scrolled to (0, 50) gives 0, 50, 100, 130.
BRect BView::Bounds() const {
    ToolkitLock lock;
    return BRect(fOrigin.x, fOrigin.y, fOrigin.x + fFrame.Width(), fOrigin.y + fFrame.Height());
}

void BView::MoveTo(BPoint where) {
    ToolkitLock lock;
    SetFrameInternal(fFrame.OffsetToCopy(where.x, where.y), true);
}

void BView::MoveBy(float dx, float dy) {
    ToolkitLock lock;
    SetFrameInternal(fFrame.OffsetByCopy(dx, dy), true);
}

void BView::ResizeTo(float width, float height) {
    ToolkitLock lock;
    SetFrameInternal(BRect(fFrame.left, fFrame.top, fFrame.left + width, fFrame.top + height),
                     true);
}

void BView::ResizeBy(float dw, float dh) {
    ToolkitLock lock;
    ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

// Scrolling draws nothing anew: children are repositioned and the widget is redrawn. ShowValue
// moves the bars without calling ValueChanged, and an unchanged position returns early, so bar and
// view do not keep triggering each other.
void BView::ScrollTo(BPoint where) {
    {
        ToolkitLock lock;
        if (where == fOrigin)
            return;
        fOrigin = where;
        for (BView* child : fChildren)
            child->ApplyGeometry();
        fWidget->redraw();
        if (fHorizontalBar != nullptr)
            fHorizontalBar->ShowValue(where.x);
        if (fVerticalBar != nullptr)
            fVerticalBar->ShowValue(where.y);
    }
    // Called after this function has released its lock, so an override does not run under it.
    ScrollPositionChanged();
}

void BView::ScrollBy(float dx, float dy) {
    BPoint origin;
    {
        ToolkitLock lock;
        origin = fOrigin;
    }
    ScrollTo(BPoint(origin.x + dx, origin.y + dy));
}

void BView::ScrollPositionChanged() {}

BPoint BView::ConvertToWindow(BPoint point) const {
    ToolkitLock lock;
    return DrawingOffset() + point;
}

void BView::Hide() {
    ToolkitLock lock;
    if (fHidden)
        return;
    fHidden = true;
    fWidget->hide();
    if (fParent != nullptr)
        fParent->fWidget->redraw();
}

void BView::Show() {
    ToolkitLock lock;
    if (!fHidden)
        return;
    fHidden = false;
    fWidget->show();
    fWidget->redraw();
}

// A view that was never hidden itself still counts as hidden while an ancestor is.
bool BView::IsHidden() const {
    ToolkitLock lock;
    for (const BView* v = this; v != nullptr; v = v->fParent)
        if (v->fHidden)
            return true;
    return false;
}

void BView::MakeFocus(bool focus) {
    platform::RunOnToolkit([this, focus] {
        Fl_Widget* widget = FocusWidget();
        if (widget == nullptr)
            return;
        if (focus) {
            widget->take_focus();
            // take_focus can be refused, for example by an inactive widget, so scrolling into view
            // happens only if the focus really arrived.
            if (Fl::focus() == widget)
                RevealForFocus();
        } else if (Fl::focus() == widget)
            Fl::focus(widget->window());
    });
}

bool BView::IsFocus() const {
    ToolkitLock lock;
    Fl_Widget* widget = FocusWidget();
    return widget != nullptr && Fl::focus() == widget;
}

BScrollBar* BView::ScrollBar(orientation direction) const {
    ToolkitLock lock;
    return direction == B_HORIZONTAL ? fHorizontalBar : fVerticalBar;
}

// A view without B_WILL_DRAW has no Draw to run, so repainting its widget is enough. Others are
// queued at their window, outside this function's lock. With no window nothing is queued, because
// SetWindow schedules a draw on attaching.
void BView::Invalidate() {
    if (!(fFlags & B_WILL_DRAW)) {
        ToolkitLock lock;
        fWidget->redraw();
        return;
    }
    BWindow* window;
    {
        ToolkitLock lock;
        window = fWindow;
    }
    if (window != nullptr)
        window->ScheduleDraw(this);
}

void BView::Invalidate(BRect) {
    // The whole view is drawn again: Draw always records everything.
    Invalidate();
}

void BView::SetViewColor(rgb_color color) {
    ToolkitLock lock;
    fViewColor = color;
    fWidget->redraw();
}

rgb_color BView::ViewColor() const {
    ToolkitLock lock;
    return fViewColor;
}

// The colour is kept in the view as well as recorded, so one set outside Draw, or left over from
// the last Draw, is what the next one starts with. The other drawing state setters work the same
// way.
void BView::SetHighColor(rgb_color color) {
    fHighColor = color;
    if (fRecorder != nullptr)
        fRecorder->SetHighColor(color);
}

void BView::SetLowColor(rgb_color color) {
    fLowColor = color;
    if (fRecorder != nullptr)
        fRecorder->SetLowColor(color);
}

void BView::SetFontSize(float size) {
    // Written this way round so that NaN is refused along with zero and negative sizes.
    if (!(size > 0))
        return;
    fFontSize = size;
    if (fRecorder != nullptr)
        fRecorder->SetFontSize(size);
}

void BView::SetPenSize(float size) {
    if (size < 0)
        return;
    fPenSize = size;
    if (fRecorder != nullptr)
        fRecorder->SetPenSize(size);
}

void BView::MovePenTo(BPoint where) {
    fPen = where;
    if (fRecorder != nullptr)
        fRecorder->MovePenTo(where);
}

void BView::MovePenBy(float dx, float dy) {
    MovePenTo(BPoint(fPen.x + dx, fPen.y + dy));
}

void BView::DrawString(const char* text) {
    if (text != nullptr)
        DrawString(text, int32(std::strlen(text)));
}

void BView::DrawString(const char* text, int32 length) {
    if (text == nullptr || length <= 0)
        return;
    // The length is in bytes and stops at an earlier terminator: 10 with "abc" draws 3 bytes. The
    // pen advances below even when nothing is being recorded.
    const std::size_t n = strnlen(text, size_t(length));
    if (fRecorder != nullptr)
        fRecorder->DrawString(text, n);
    fPen.x += FltkDrawTarget::ScreenStringWidth(text, n, fFontSize);
}

void BView::DrawString(const char* text, BPoint where) {
    MovePenTo(where);
    DrawString(text);
}

void BView::StrokeLine(BPoint to, const pattern& fill) {
    StrokeLine(fPen, to, fill);
}

void BView::StrokeLine(BPoint from, BPoint to, const pattern& fill) {
    if (fRecorder != nullptr)
        fRecorder->StrokeLine(from, to, fill);
    fPen = to;
}

void BView::FillRect(BRect rect, const pattern& fill) {
    if (fRecorder != nullptr)
        fRecorder->FillRect(rect, fill);
}

void BView::StrokeRect(BRect rect, const pattern& fill) {
    if (fRecorder != nullptr)
        fRecorder->StrokeRect(rect, fill);
}

float BView::StringWidth(const char* text) const {
    return text ? StringWidth(text, int32(std::strlen(text))) : 0;
}

float BView::StringWidth(const char* text, int32 length) const {
    if (text == nullptr || length <= 0)
        return 0;
    const size_t bytes = strnlen(text, size_t(length));
    // A view that is printing lays its page out by the printed face's widths.
    if (fPrinting)
        return PdfDrawTarget::PrintedStringWidth(text, bytes, fFontSize);
    return FltkDrawTarget::ScreenStringWidth(text, bytes, fFontSize);
}

void BView::Draw(BRect) {}

void BView::FrameResized(float, float) {}

void BView::AttachedToWindow() {}

void BView::DetachedFromWindow() {}

// Runs Draw with the recorder in place, after writing the current state as the opening steps.
// Their number must match kStateSteps: if another state call is added here, the constant has to
// grow with it, or a Draw that added nothing would no longer be recognised as empty.
void BView::DrawWithState(DrawRecording& into, BRect update) {
    fRecorder = &into;
    // Reserves what the previous Draw needed, as a view tends to draw about the same amount again.
    into.Reserve(fDrawnSteps, fDrawnText);
    into.SetHighColor(fHighColor);
    into.SetLowColor(fLowColor);
    into.SetFontSize(fFontSize);
    into.SetPenSize(fPenSize);
    into.MovePenTo(fPen);
    Draw(update);
    fRecorder = nullptr;
    fDrawnSteps = into.Steps().size();
    fDrawnText = into.TextSize();
    if (into.Steps().size() == kStateSteps)
        into.Clear();
}

DrawRecording BView::RecordDraw(BRect updateRect, bool printing) {
    DrawRecording recording;
    fPrinting = printing;
    DrawWithState(recording, updateRect);
    fPrinting = false;
    return recording;
}

DrawRecording BView::Recording() const {
    ToolkitLock lock;
    return fShown;
}

BPoint BView::ReplayedScrollPosition() const {
    ToolkitLock lock;
    return fReplayedPosition;
}

// Blocks until more than the given number of replays have happened and the condition, if there is
// one, holds. With 4 passed in, the fifth replay is the first that can end the wait.
void BView::WaitForReplay(uint64 after, const std::function<bool()>& done) const {
    for (;;) {
        const uint64 seen = fReplays.load();
        if (seen > after && (!done || done()))
            return;
        // Sleeps only while the count still equals the value read before the condition was tested,
        // so a replay arriving in between is not missed.
        fReplays.wait(seen);
    }
}

void BView::NoteReplayed() {
    // Stored before the count goes up, so a thread woken by the new count finds the matching
    // position.
    fReplayedPosition = fOrigin;
    fReplays.fetch_add(1);
    fReplays.notify_all();
}

// Draw runs without this function holding the lock; only the swap in ShowRecording takes it, so a
// slow Draw does not hold up the toolkit.
void BView::RecordForScreen() {
    DrawRecording recording;
    DrawWithState(recording, Bounds());
    ShowRecording(std::move(recording));
}

void BView::ShowRecording(DrawRecording&& recording) {
    ToolkitLock lock;
    // Skips the redraw only when both are empty. An empty recording replacing a filled one must
    // still go through, to clear the old picture.
    if (recording.IsEmpty() && fShown.IsEmpty())
        return;
    fShown = std::move(recording);
    fWidget->redraw();
}

Fl_Group* BView::NativeWidget() const {
    return fWidget;
}

Fl_Group* BView::Group() const {
    return fWidget;
}

Fl_Widget* BView::FocusWidget() const {
    return nullptr;
}

bool BView::IsNavigableNow() const {
    if (!(fFlags & B_NAVIGABLE))
        return false;
    Fl_Widget* widget = FocusWidget();
    return widget != nullptr && widget->active_r() && widget->visible_r();
}

// Climbs to the nearest ancestor that has a scroll bar and moves only that one's bars; scrolling
// ancestors further up stay as they are.
void BView::RevealForFocus() {
    // The frame, carried up into each ancestor's own (scrolled) coordinates.
    BRect rect = fFrame;
    for (BView* view = fParent; view != nullptr; view = view->fParent) {
        if (view->fVerticalBar != nullptr || view->fHorizontalBar != nullptr) {
            if (view->fVerticalBar != nullptr)
                view->fVerticalBar->RevealByUser(rect.top, rect.bottom);
            if (view->fHorizontalBar != nullptr)
                view->fHorizontalBar->RevealByUser(rect.left, rect.right);
            return;
        }
        // From the ancestor's content coordinates to its parent's: a top of 300 inside a view at
        // 20 scrolled to 100 becomes 220.
        rect.OffsetBy(view->fFrame.left - view->fOrigin.x, view->fFrame.top - view->fOrigin.y);
    }
}

// Where the view's own point (0, 0) falls in the window. For a view at window y 40 scrolled to 100
// this is -60, so content at y 130 appears at 70.
BPoint BView::DrawingOffset() const {
    return fWindowPos - fOrigin;
}

void BView::LayoutNative(int, int, int, int) {}

void BView::DrawNative(int, int, int, int) {}

int BView::HandleNative(int) {
    return 0;
}

// Detaching goes children first, and fWindow is still set while DetachedFromWindow runs. Attaching
// goes parent first; a child added inside AttachedToWindow already gets the window from AddChild,
// and the early return keeps the loop at the end from attaching it twice.
void BView::SetWindow(BWindow* window) {
    if (fWindow == window)
        return;
    if (window == nullptr) {
        for (BView* child : fChildren)
            child->SetWindow(nullptr);
        DetachedFromWindow();
        fWindow->ForgetView(this);
        fWindow = nullptr;
        return;
    }
    fWindow = window;
    AttachedToWindow();
    if (fFlags & B_WILL_DRAW)
        window->ScheduleDraw(this);
    for (BView* child : fChildren)
        child->SetWindow(window);
}

void BView::ApplyGeometry() {
    fWindowPos = fParent ? fParent->DrawingOffset() + fFrame.LeftTop() : fFrame.LeftTop();
    if (fParent == nullptr && fWindow != nullptr)
        fWindowPos = BPoint(); // the window's top view
    // Both edges are rounded, not the size, so views sharing an edge stay aligned at fractional
    // positions. Frames include their last pixel, hence the + 1: left 10 and width 99 give 10 to
    // 109, 100 pixels. A width of -1 gives 0.
    const int x = Pixel(fWindowPos.x);
    const int y = Pixel(fWindowPos.y);
    const int w = std::max(0, Pixel(fWindowPos.x + fFrame.Width()) - x + 1);
    const int h = std::max(0, Pixel(fWindowPos.y + fFrame.Height()) - y + 1);
    fWidget->resize(x, y, w, h);
    LayoutNative(x, y, w, h);
    // Native positions are relative to the window, so any move or scroll has to be carried through
    // the whole subtree.
    for (BView* child : fChildren)
        child->ApplyGeometry();
}

void BView::RememberBase() {
    fBaseFrame = fFrame;
    if (fParent != nullptr) {
        fBaseParentWidth = fParent->fFrame.Width();
        fBaseParentHeight = fParent->fFrame.Height();
    }
}

// A frame set by the program becomes the new reference for following the parent, even if it equals
// the current frame, which may itself have come from a parent's resize.
void BView::SetFrameInternal(BRect frame, bool fromProgram) {
    const bool sizeChanged = frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height();
    const bool moved = frame.LeftTop() != fFrame.LeftTop();
    fFrame = frame;
    if (fromProgram)
        RememberBase();
    if (!sizeChanged && !moved)
        return;
    // Updates only the frames below; the ApplyGeometry that follows then places the entire subtree
    // in one pass.
    if (sizeChanged)
        ChildrenFollowResize();
    if (sizeChanged || moved) {
        if (fParent != nullptr)
            fParent->fWidget->redraw();
        ApplyGeometry();
        fWidget->redraw();
    }
    if (sizeChanged)
        FrameChanged(true);
}

void BView::ChildrenFollowResize() {
    for (BView* child : fChildren)
        child->ParentResized(fFrame.Width(), fFrame.Height());
}

// Works from the remembered base rather than the current frame, so rounding does not build up and
// a parent that shrinks and grows back restores the child exactly. For a base of 10 to 110 and a
// parent 60 wider, following both sides gives 10 to 170, right 70 to 170, centre 40 to 140.
void BView::ParentResized(float width, float height) {
    const float dw = width - fBaseParentWidth;
    const float dh = height - fBaseParentHeight;
    BRect frame = fBaseFrame;
    const uint32 h = fResizingMode & (B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_H_CENTER);
    if (h == (B_FOLLOW_LEFT | B_FOLLOW_RIGHT))
        frame.right += dw;
    else if (h == B_FOLLOW_RIGHT)
        frame.OffsetBy(dw, 0);
    else if (h == B_FOLLOW_H_CENTER)
        frame.OffsetBy(dw / 2, 0);
    const uint32 v = fResizingMode & (B_FOLLOW_TOP | B_FOLLOW_BOTTOM | B_FOLLOW_V_CENTER);
    if (v == (B_FOLLOW_TOP | B_FOLLOW_BOTTOM))
        frame.bottom += dh;
    else if (v == B_FOLLOW_BOTTOM)
        frame.OffsetBy(0, dh);
    else if (v == B_FOLLOW_V_CENTER)
        frame.OffsetBy(0, dh / 2);
    const bool sizeChanged = frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height();
    // The native widget is not touched here; the resize that started this calls ApplyGeometry once
    // the frames are settled.
    fFrame = frame;
    if (sizeChanged) {
        ChildrenFollowResize();
        FrameChanged(true);
    }
}

// A plain move needs neither event nor new Draw, as the recording is in the view's own
// coordinates.
void BView::FrameChanged(bool sizeChanged) {
    if (!sizeChanged || fWindow == nullptr)
        return;
    if (fFlags & B_FRAME_EVENTS)
        fWindow->QueueFrameEvent(this);
    if (fFlags & B_WILL_DRAW)
        fWindow->ScheduleDraw(this);
}
