#pragma once

#include "platform/BView.h"

class Fl_Scrollbar;

// A scroll bar over a range of values. Moving it (by the user or SetValue) calls ValueChanged
// on the window's thread, which scrolls the target view to the value; scrolling the target
// moves the bar with it.
class BScrollBar : public BView {
public:
    BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
               orientation direction);
    ~BScrollBar() override;

    void SetRange(float min, float max);
    void GetRange(float* min, float* max) const;
    void SetSteps(float smallStep, float largeStep);
    void GetSteps(float* smallStep, float* largeStep) const;
    void SetValue(float value);
    float Value() const;
    // Part of the whole that is visible (0 to 1); 0 computes it from the target's size.
    void SetProportion(float proportion);
    float Proportion() const;
    void SetTarget(BView* target);
    BView* Target() const;
    orientation Orientation() const { return fOrientation; }

    virtual void ValueChanged(float newValue);

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void LayoutNative(int x, int y, int w, int h) override;

    // --- Platform internals. ---
    // Under the lock: show the value without calling ValueChanged (the target scrolled).
    void ShowValue(float value);
    // Window thread: the user moved the bar; applies the new value.
    void ApplyUserValue();
    // Toolkit thread: moves the bar by whole small steps, as the mouse wheel does.
    void StepBy(int steps);
    // Toolkit thread, under the lock: moves the bar as the user would, just enough that the
    // target's content from first to last (inclusive) is in view, or its start if it is longer.
    void RevealByUser(float first, float last);
    // Toolkit thread: the native bar moved.
    void UserMoved();
    Fl_Scrollbar* NativeBar() const { return fBar; }

private:
    void UpdateNative();

    Fl_Scrollbar* fBar;
    BView* fTarget = nullptr;
    orientation fOrientation;
    float fMin;
    float fMax;
    float fSmallStep = 1;
    float fLargeStep = 10;
    float fValue = 0;
    float fProportion = 0;
    // While ApplyUserValue has the target follow a user move, the native value it read: a
    // native value other than this one is a newer move of the user's (window thread only).
    bool fApplying = false;
    double fAppliedNative = 0;
};
