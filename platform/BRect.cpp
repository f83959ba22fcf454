/*
 * Moves, shrinks, compares and combines rectangles given by four edges; the Copy variants change a
 * copy and return it, while their counterparts change the rectangle in place.
 */
#include "platform/BRect.h"

#include <algorithm>
#include <cmath>

int32 BRect::IntegerWidth() const {
    return int32(std::ceil(right - left));
}

int32 BRect::IntegerHeight() const {
    return int32(std::ceil(bottom - top));
}

void BRect::OffsetTo(float x, float y) {
    // right and bottom are moved first, while left and top still hold the old position the shift
    // is measured from.
    right += x - left;
    bottom += y - top;
    left = x;
    top = y;
}

void BRect::OffsetBy(float dx, float dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

BRect BRect::OffsetToCopy(float x, float y) const {
    BRect r = *this;
    r.OffsetTo(x, y);
    return r;
}

BRect BRect::OffsetByCopy(float dx, float dy) const {
    BRect r = *this;
    r.OffsetBy(dx, dy);
    return r;
}

// Insetting by more than half the size crosses the edges and makes the rectangle invalid; negative
// amounts enlarge it.
void BRect::InsetBy(float dx, float dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
}

BRect BRect::InsetByCopy(float dx, float dy) const {
    BRect r = *this;
    r.InsetBy(dx, dy);
    return r;
}

bool BRect::Contains(BPoint p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool BRect::Contains(const BRect& r) const {
    return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
}

bool BRect::Intersects(const BRect& r) const {
    return IsValid() && r.IsValid() && r.left <= right && r.right >= left && r.top <= bottom &&
           r.bottom >= top;
}

// Rectangles that do not meet give an invalid result, with left > right or top > bottom, so test
// it with IsValid().
BRect BRect::operator&(const BRect& r) const {
    return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                 std::min(bottom, r.bottom));
}

BRect BRect::operator|(const BRect& r) const {
    return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                 std::max(bottom, r.bottom));
}
