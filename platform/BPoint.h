/*
 * Adds, subtracts and compares pairs of float coordinates, component by component and usable in
 * constant expressions; a default point is (0, 0), and equality is exact, so points that differ
 * only by rounding are unequal.
 */
#pragma once

class BPoint {
public:
    float x = 0;
    float y = 0;

    constexpr BPoint() = default;
    constexpr BPoint(float px, float py) : x(px), y(py) {}

    constexpr void Set(float px, float py) {
        x = px;
        y = py;
    }
    constexpr BPoint operator+(const BPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr BPoint operator-(const BPoint& o) const { return {x - o.x, y - o.y}; }
    constexpr BPoint& operator+=(const BPoint& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr BPoint& operator-=(const BPoint& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const BPoint&) const = default;
};

constexpr BPoint B_ORIGIN(0, 0);
