/*
 * Computes with rectangles as plain values: the methods below return new results and change
 * nothing in place. The edge getters standardise first, and the set operations, containment and
 * closeness tests are built on those getters, so they accept negative sizes. The null rectangle is
 * caught early almost everywhere, because arithmetic on its infinite origin would yield NaN or
 * infinite sizes. Equality and hashing instead read the stored values, so they tell apart two
 * spellings of the same area.
 */
#include "Base/Rect.h"

#include "Base/Hashing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace base {

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();

// Needed because std::max and std::min drop or keep a NaN depending on argument order: max(5, NaN)
// is 5, but max(NaN, 5) is NaN.
bool hasNaN(const Rect& r)
{
    return std::isnan(r.origin.x) || std::isnan(r.origin.y) || std::isnan(r.size.width) || std::isnan(r.size.height);
}
} // namespace

Rect Rect::null()
{
    return Rect(inf, inf, 0, 0);
}

// Only the origin decides, and both coordinates must be +infinity. The size is ignored, and an
// origin at -infinity is not null.
bool Rect::isNull() const
{
    return std::isinf(origin.x) && origin.x > 0 && std::isinf(origin.y) && origin.y > 0;
}

bool Rect::isEmpty() const
{
    return isNull() || size.width == 0 || size.height == 0;
}

bool Rect::isFinite() const
{
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width)
        && std::isfinite(size.height);
}

Rect Rect::standardized() const
{
    if (isNull())
        return *this;
    Rect r = *this;
    if (r.size.width < 0) {
        // The origin moves while the size is still negative: x 10 with width -4 becomes x 6 with
        // width 4.
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

Rect Rect::integral() const
{
    // Infinity minus infinity is NaN, so a null rectangle would come out of the rounding with a
    // NaN size.
    if (isNull())
        return *this;
    const Rect s = standardized();
    // Edges are rounded, not the size: x 1.8 with width 2.5 spans 1.8 to 4.3, which becomes 1 to 5
    // and width 4. Rounding the width alone would give 3 and cut off the end.
    const double x0 = std::floor(s.minX());
    const double y0 = std::floor(s.minY());
    const double x1 = std::ceil(s.maxX());
    const double y1 = std::ceil(s.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

double Rect::minX() const
{
    return standardized().origin.x;
}
double Rect::minY() const
{
    return standardized().origin.y;
}
double Rect::width() const
{
    return std::fabs(size.width);
}
double Rect::height() const
{
    return std::fabs(size.height);
}
double Rect::maxX() const
{
    return minX() + width();
}
double Rect::maxY() const
{
    return minY() + height();
}
double Rect::midX() const
{
    return minX() + width() / 2;
}
double Rect::midY() const
{
    return minY() + height() / 2;
}

Rect Rect::intersection(const Rect& other) const
{
    if (isNull() || other.isNull() || hasNaN(*this) || hasNaN(other))
        return null();
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x0 = std::max(a.minX(), b.minX());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y0 = std::max(a.minY(), b.minY());
    const double y1 = std::min(a.maxY(), b.maxY());
    // Negated so that a NaN edge, such as -infinity plus infinity, also ends as null. Spans 0 to
    // 10 and 10 to 20 give x0 = x1 = 10 and pass with width 0.
    if (!(x0 <= x1) || !(y0 <= y1))
        return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Rectangles that merely touch also give 0, so 0 does not prove that they are apart.
double Rect::intersectionArea(const Rect& other) const
{
    const Rect i = intersection(other);
    return i.isNull() ? 0 : i.width() * i.height();
}

Rect Rect::united(const Rect& other) const
{
    // The other rectangle is returned as stored, so a negative size survives here, while the
    // general path below returns a standardised one.
    if (isNull())
        return other;
    if (other.isNull())
        return *this;
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    const double x1 = std::max(maxX(), other.maxX());
    const double y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// With half-open edges, a point on the border shared by two adjoining rectangles belongs to just
// one of them, and a rectangle of zero width or height contains no point.
bool Rect::contains(Point p) const
{
    if (isNull())
        return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

// Unlike the point test, max edges may coincide, so a finite rectangle contains itself.
bool Rect::contains(const Rect& other) const
{
    if (isNull() || other.isNull())
        return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

Rect Rect::offsetBy(double dx, double dy) const
{
    if (isNull())
        return *this;
    Rect s = standardized();
    s.origin.x += dx;
    s.origin.y += dy;
    return s;
}

// Negative insets grow the rectangle. With width 10, dx 3 leaves 4, dx 5 leaves 0, which is kept,
// and dx 6 gives -2, which returns null.
Rect Rect::insetBy(double dx, double dy) const
{
    if (isNull())
        return *this;
    Rect s = standardized();
    s.origin.x += dx;
    s.origin.y += dy;
    s.size.width -= 2 * dx;
    s.size.height -= 2 * dy;
    // A negative size must not leave here: later getters would standardise it into a flipped
    // rectangle that looks valid.
    if (s.size.width < 0 || s.size.height < 0)
        return null();
    return s;
}

// Not standardised: (10, 0, -4, 2) and (6, 0, 4, 2) cover the same area but are unequal.
bool operator==(const Rect& a, const Rect& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.origin == b.origin && a.size == b.size;
}

// Since min and size are compared separately, max edges may differ by twice the tolerance. Two
// null rectangles are not close either, because infinity minus infinity is NaN.
bool within(const Rect& a, const Rect& b, double tolerance, Bound bound)
{
    auto close = [&](double x, double y) {
        const double difference = std::fabs(x - y);
        // Written so that a NaN difference is never close.
        return bound == Bound::inclusive ? difference <= tolerance : difference < tolerance;
    };
    return close(a.minX(), b.minX()) && close(a.minY(), b.minY()) && close(a.width(), b.width())
        && close(a.height(), b.height());
}

std::size_t hashValue(const Rect& r)
{
    // Null rectangles are equal whatever size they carry, so they must share one hash.
    if (r.isNull())
        return 0x9e3779b9u;
    return hashCombine(
        hashCombine(hashCombine(hashDouble(r.origin.x), hashDouble(r.origin.y)), hashDouble(r.size.width)),
        hashDouble(r.size.height));
}

std::ostream& operator<<(std::ostream& os, const Point& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}
std::ostream& operator<<(std::ostream& os, const Size& s)
{
    return os << "(" << s.width << " x " << s.height << ")";
}
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    if (r.isNull())
        return os << "(null)";
    return os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}

} // namespace base
