/*
 * Joins an FLTK scrollbar to a target view and keeps the native bar, fValue and the target's
 * position in step. A program's change goes through SetValue(), which sets the bar and then
 * scrolls the target by ValueChanged(). A user's move changes the native bar first and UserMoved()
 * only tells the window; ApplyUserValue() then takes the native value into fValue and scrolls the
 * target. ShowValue() sets the bar without scrolling. SetValue() and ApplyUserValue() leave their
 * ToolkitLock block before calling ValueChanged().
 */
#include "platform/BScrollBar.h"

#include "platform/BWindow.h"
#include "platform/Toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Scrollbar.H>

#include <algorithm>
#include <cmath>

using platform::ToolkitLock;

namespace {

class BarWidget : public Fl_Scrollbar {
public:
    explicit BarWidget(BScrollBar* owner) : Fl_Scrollbar(0, 0, 1, 1), fOwner(owner) {}

    BScrollBar* fOwner;
};

void Moved(Fl_Widget* widget, void*) {
    static_cast<BarWidget*>(widget)->fOwner->UserMoved();
}

} // namespace

BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
                       orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM
                                    : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
            0),
      fOrientation(direction), fMin(min), fMax(std::max(min, max)) {
    ToolkitLock lock;
    // FLTK adds a new widget to the current group by itself; with none set, the bar enters only
    // the group it is added to below.
    Fl_Group::current(nullptr);
    auto* bar = new BarWidget(this);
    fBar = bar;
    bar->type(direction == B_VERTICAL ? FL_VERTICAL : FL_HORIZONTAL);
    bar->callback(Moved);
    bar->when(FL_WHEN_CHANGED);
    Group()->add(bar);
    // fBar must be set by now, since SetTarget() calls UpdateNative() when there is a target.
    // Without one, the call below does it.
    SetTarget(target);
    UpdateNative();
    LayoutNative(Group()->x(), Group()->y(), Group()->w(), Group()->h());
}

BScrollBar::~BScrollBar() {
    ToolkitLock lock;
    SetTarget(nullptr);
}

void BScrollBar::SetRange(float min, float max) {
    float value;
    {
        ToolkitLock lock;
        fMin = min;
        fMax = std::max(min, max);
        UpdateNative();
        value = fValue;
    }
    // A value outside the new range is brought into it, which scrolls the target.
    const float clamped = std::clamp(value, fMin, fMax);
    // A value of 250 in a new range of 0 to 100 goes through SetValue(100).
    if (clamped != value)
        SetValue(clamped);
}

void BScrollBar::GetRange(float* min, float* max) const {
    ToolkitLock lock;
    if (min)
        *min = fMin;
    if (max)
        *max = fMax;
}

void BScrollBar::SetSteps(float smallStep, float largeStep) {
    ToolkitLock lock;
    fSmallStep = std::max(1.0f, smallStep);
    fLargeStep = std::max(fSmallStep, largeStep);
    UpdateNative();
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const {
    ToolkitLock lock;
    if (smallStep)
        *smallStep = fSmallStep;
    if (largeStep)
        *largeStep = fLargeStep;
}

void BScrollBar::SetValue(float value) {
    {
        ToolkitLock lock;
        value = std::clamp(std::round(value), fMin, fMax);
        // Both must match: after a user's move not yet applied, fValue may equal the value while
        // the bar shows another.
        if (value == fValue && value == float(fBar->value()))
            return;
        fValue = value;
        // The base class call takes a double, where Fl_Scrollbar's own takes an int. Setting the
        // value runs no callback, so UserMoved() is not triggered.
        fBar->Fl_Slider::value(double(value));
        fBar->redraw();
    }
    ValueChanged(value);
}

float BScrollBar::Value() const {
    ToolkitLock lock;
    return fValue;
}

void BScrollBar::SetProportion(float proportion) {
    ToolkitLock lock;
    fProportion = std::clamp(proportion, 0.0f, 1.0f);
    UpdateNative();
}

float BScrollBar::Proportion() const {
    ToolkitLock lock;
    return float(fBar->slider_size());
}

void BScrollBar::SetTarget(BView* target) {
    ToolkitLock lock;
    if (fTarget != nullptr) {
        BScrollBar*& slot =
            fOrientation == B_VERTICAL ? fTarget->fVerticalBar : fTarget->fHorizontalBar;
        // Another bar may have taken the slot since, and its entry must stay.
        if (slot == this)
            slot = nullptr;
    }
    fTarget = target;
    if (target != nullptr) {
        (fOrientation == B_VERTICAL ? target->fVerticalBar : target->fHorizontalBar) = this;
        UpdateNative();
    }
}

BView* BScrollBar::Target() const {
    ToolkitLock lock;
    return fTarget;
}

void BScrollBar::ValueChanged(float newValue) {
    BView* target = Target();
    if (target == nullptr)
        return;
    BRect bounds = target->Bounds();
    if (fOrientation == B_VERTICAL)
        target->ScrollTo(bounds.left, newValue);
    else
        target->ScrollTo(newValue, bounds.top);
}

void BScrollBar::AttachedToWindow() {
    Window()->AddScrollBar(this);
}

void BScrollBar::DetachedFromWindow() {
    Window()->RemoveScrollBar(this);
}

void BScrollBar::LayoutNative(int x, int y, int w, int h) {
    fBar->resize(x, y, w, h);
    UpdateNative();
}

// A move the user made while the target was following the one before stays on the bar: the
// message it posted has the target follow it next. Set back to the earlier value here, the
// move was lost (a wheel turn right after a drag, now and then on a busy machine).
void BScrollBar::ShowValue(float value) {
    // fValue is updated even when the bar is left alone, so the next ApplyUserValue() can see that
    // the two differ.
    fValue = value;
    if (fApplying && fBar->value() != fAppliedNative)
        return;
    fBar->Fl_Slider::value(double(value));
    fBar->redraw();
}

void BScrollBar::ApplyUserValue() {
    float value;
    {
        ToolkitLock lock;
        fAppliedNative = fBar->value();
        value = std::clamp(float(fAppliedNative), fMin, fMax);
        // Moves to 10 and then 20 made before the first call are taken as one: it scrolls to 20,
        // and a second call finds nothing to do.
        if (value == fValue)
            return;
        fValue = value;
    }
    fApplying = true;
    ValueChanged(value);
    fApplying = false;
}

void BScrollBar::StepBy(int steps) {
    // Steps count from the native value, so quick steps add up before the target has followed any
    // of them.
    const double value =
        std::clamp(double(fBar->value()) + steps * double(fSmallStep), double(fMin), double(fMax));
    if (value == double(fBar->value()))
        return;
    fBar->Fl_Slider::value(value);
    fBar->redraw();
    UserMoved();
}

void BScrollBar::RevealByUser(float first, float last) {
    if (fTarget == nullptr)
        return;
    // The native value: a move not yet applied by the window thread is where the user is.
    const double current = fBar->value();
    // With the bar at 0 and a span of 99, revealing 150 to 170 gives 170 - 99 = 71.
    const double span =
        fOrientation == B_VERTICAL ? fTarget->fFrame.Height() : fTarget->fFrame.Width();
    double value = current;
    if (double(last) > value + span)
        value = std::ceil(double(last) - span);
    // Tested last, so the start wins when the stretch is longer than the view: from 0 with a span
    // of 99, revealing 50 to 300 first gives 201, then 50.
    if (double(first) < value)
        value = std::floor(double(first));
    value = std::clamp(value, double(fMin), double(fMax));
    if (value == current)
        return;
    // The way the user's moves go, so the window thread scrolls the target and the program
    // sees the bar and the view agree.
    fBar->Fl_Slider::value(value);
    fBar->redraw();
    UserMoved();
}

void BScrollBar::UserMoved() {
    if (BWindow* window = Window())
        window->ScrollBarMoved();
}

void BScrollBar::UpdateNative() {
    fBar->bounds(double(fMin), double(fMax));
    fBar->linesize(int(fSmallStep));
    double size = fProportion;
    // Without a set proportion the size comes from what the target shows. A frame height of 99
    // covers 100 pixels, and with a range of 300 that gives 100 / 400 = 0.25.
    if (size <= 0) {
        const float span = fMax - fMin;
        float visible = fLargeStep;
        if (fTarget != nullptr)
            visible = fOrientation == B_VERTICAL ? fTarget->fFrame.Height() + 1
                                                 : fTarget->fFrame.Width() + 1;
        size = span <= 0 ? 1.0 : double(visible) / double(visible + span);
    }
    // The slider never gets smaller than 0.05 of the bar, so Proportion() can return more than
    // SetProportion() was given.
    fBar->slider_size(std::clamp(size, 0.05, 1.0));
    if (fMax <= fMin)
        fBar->deactivate();
    else
        fBar->activate();
    fBar->redraw();
}
