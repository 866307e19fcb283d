#pragma once
// Points, sizes and rectangles in 64-bit floating-point points, with the
// rectangle rules the window logic relies on: a rectangle may have a negative
// size until it is standardised; every min/mid/max, width and height reads the
// standardised rectangle; an empty intersection is the null rectangle (origin at
// +infinity, zero size); containment of a point includes the min edges and
// excludes the max edges. The coordinate frame (top-left or bottom-left) is the
// caller's: nothing here depends on it.

#include <cstddef>
#include <ostream>

namespace base {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }
    constexpr Rect(Point o, Size s)
        : origin(o)
        , size(s)
    {
    }

    // The null rectangle: the result of intersecting rectangles that do not meet.
    static Rect null();

    bool isNull() const;
    // Null, or zero width or zero height.
    bool isEmpty() const;
    // Finite origin and size (a frame reported by another application may not be).
    bool isFinite() const;

    Rect standardized() const;
    // Smallest rectangle with whole-number edges that contains this one.
    Rect integral() const;

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const;
    double height() const;

    // Null when the two do not meet. Rectangles that only share an edge meet in a
    // rectangle of zero width or height, which is not null.
    Rect intersection(const Rect& other) const;
    bool intersects(const Rect& other) const { return !intersection(other).isNull(); }
    // width × height of the intersection; 0 when it is null.
    double intersectionArea(const Rect& other) const;
    // Smallest rectangle that contains both; the null rectangle contributes nothing.
    Rect united(const Rect& other) const;

    // min edges included, max edges excluded.
    bool contains(Point p) const;
    bool contains(const Rect& other) const;

    Rect offsetBy(double dx, double dy) const;
    Rect insetBy(double dx, double dy) const;

    // Exact comparison of the stored values; a null rectangle equals any other null one.
    friend bool operator==(const Rect& a, const Rect& b);
};

// Whether a difference equal to the tolerance still counts as close:
// `inclusive` for "at most" and "within", `strict` for "less than".
enum class Bound { inclusive, strict };

// Min x, min y, width and height (standardised) each differ by at most (or by
// less than) `tolerance`. A rectangle with a value that is not a number is
// close to none, itself included: a frame that cannot be read is never where a
// window was put. "More than the tolerance apart" is the negation.
bool within(const Rect& a, const Rect& b, double tolerance, Bound bound);

std::size_t hashValue(const Rect& r);

std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);

} // namespace base

template <> struct std::hash<base::Rect> {
    std::size_t operator()(const base::Rect& r) const noexcept { return base::hashValue(r); }
};
