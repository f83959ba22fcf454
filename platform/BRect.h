/*
 * Describes a rectangle by four public float edges. Neither the constructors nor Set() put the
 * edges in order, so a rectangle can be invalid, and IsValid() is the way to tell.
 */
#pragma once

#include "core/Types.h"
#include "platform/BPoint.h"

// A rectangle by its edges. Edges are inclusive, as on the original platform: (0, 0, 140, 20)
// covers 141 by 21 pixels, and Width() is right - left.
class BRect {
public:
    float left = 0;
    float top = 0;
    // The defaults make an invalid rectangle, with right -1 below left 0. Zeros would not do for
    // an empty one, since edges 0 and 0 already cover one pixel.
    float right = -1;
    float bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

    constexpr void Set(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // Rounds up, so a width of 9.2 gives 10.
    int32 IntegerWidth() const;
    int32 IntegerHeight() const;
    // Equal edges are valid: such a rectangle is one pixel wide or high.
    constexpr bool IsValid() const { return left <= right && top <= bottom; }
    constexpr BPoint LeftTop() const { return {left, top}; }
    constexpr BPoint RightBottom() const { return {right, bottom}; }
    constexpr BPoint LeftBottom() const { return {left, bottom}; }
    constexpr BPoint RightTop() const { return {right, top}; }

    void OffsetTo(float x, float y);
    void OffsetTo(BPoint p) { OffsetTo(p.x, p.y); }
    void OffsetBy(float dx, float dy);
    void OffsetBy(BPoint d) { OffsetBy(d.x, d.y); }
    BRect OffsetToCopy(float x, float y) const;
    BRect OffsetByCopy(float dx, float dy) const;
    void InsetBy(float dx, float dy);
    BRect InsetByCopy(float dx, float dy) const;

    bool Contains(BPoint p) const;
    bool Contains(const BRect& r) const;
    bool Intersects(const BRect& r) const;
    BRect operator&(const BRect& r) const;
    BRect operator|(const BRect& r) const;
    constexpr bool operator==(const BRect&) const = default;
};
