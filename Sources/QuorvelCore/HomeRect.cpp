/*
 * Does the geometry of rectangles held as fractions of a display: tests them, intersects, splits
 * and clamps them, and converts them to and from screen points, text and JSON. Comparisons between
 * unit rectangles allow a small tolerance, while equality and hashing use the exact fields. Text
 * is read back through the validity test, whereas the JSON path takes the four numbers as they
 * stand. The grid type at the end brings its counts into range in its constructor, which its
 * decoding also goes through.
 */
#include "QuorvelCore/HomeRect.h"

#include "Base/Hashing.h"
#include "Base/Json.h"
#include "QuorvelCore/DecimalText.h"

#include <algorithm>
#include <vector>

namespace quorvel {

namespace {

// A side closer than this to the display's edge counts as on the edge and gets
// the full gap.
constexpr double edgeNear = 0.0001;

// The overlap along one axis, as (start, length).
std::pair<double, double> overlap(double start1, double end1, double start2, double end2)
{
    const double start = std::max(start1, start2);
    // The length is negative when the spans are apart: 0 to 0.3 and 0.5 to 1 give start 0.5 and
    // length -0.2. Callers must test it before use.
    return { start, std::min(end1, end2) - start };
}

} // namespace

bool HomeRect::isValid() const
{
    // Every comparison with NaN is false, so a rectangle with a NaN field is not valid.
    return w > tolerance && h > tolerance && x >= -tolerance && y >= -tolerance && x + w <= 1 + tolerance
        && y + h <= 1 + tolerance;
}

bool HomeRect::matches(const HomeRect& other) const
{
    return std::fabs(x - other.x) < tolerance && std::fabs(y - other.y) < tolerance
        && std::fabs(w - other.w) < tolerance && std::fabs(h - other.h) < tolerance;
}

std::optional<HomeRect> HomeRect::intersection(const HomeRect& other) const
{
    const auto [left, width] = overlap(x, maxX(), other.x, other.maxX());
    // Rectangles that only share an edge have a width of about 0 here and do not intersect.
    if (!(width > tolerance))
        return std::nullopt;
    const auto [top, height] = overlap(y, maxY(), other.y, other.maxY());
    if (!(height > tolerance))
        return std::nullopt;
    return HomeRect { left, top, width, height };
}

double HomeRect::overlapShare(const HomeRect& other) const
{
    const auto common = intersection(other);
    if (!common)
        return 0;
    const double smaller = std::min(size(), other.size());
    if (!(smaller > 0))
        return 0;
    // Dividing by the smaller area makes a rectangle lying wholly inside another score 1, however
    // large the outer one is.
    return common->size() / smaller;
}

bool HomeRect::contains(double px, double py) const
{
    // With half-open sides, a point on the border shared by two neighbours belongs to just one of
    // them.
    return x <= px && px < x + w && y <= py && py < y + h;
}

base::Rect HomeRect::frame(const base::Rect& area, double gap) const
{
    double left = area.minX() + area.width() * x;
    double top = area.minY() + area.height() * y;
    // The far sides are taken from the near sides before the gap moves those; otherwise the near
    // inset would be added to the far side as well.
    double right = left + area.width() * w;
    double bottom = top + area.height() * h;
    if (gap > 0) {
        // With an area 1000 wide from 0 and a gap of 10, the left half runs from 10 to 495 and the
        // right half from 505 to 990, which leaves 10 between them.
        left += x <= edgeNear ? gap : gap / 2;
        top += y <= edgeNear ? gap : gap / 2;
        right -= x + w >= 1 - edgeNear ? gap : gap / 2;
        bottom -= y + h >= 1 - edgeNear ? gap : gap / 2;
    }
    return base::Rect(left, top, right - left, bottom - top).integral();
}

HomeRect HomeRect::unit(const base::Rect& frame, const base::Rect& area)
{
    if (!(area.width() > 0 && area.height() > 0))
        return full;
    return HomeRect { (frame.minX() - area.minX()) / area.width(), (frame.minY() - area.minY()) / area.height(),
        frame.width() / area.width(), frame.height() / area.height() };
}

std::pair<HomeRect, HomeRect> HomeRect::split(double aspect) const
{
    // `w` and `h` are fractions of different lengths, so the width is scaled by the aspect first.
    // At aspect 1.6, a rectangle 0.5 by 1 compares 0.8 with 1 and is cut into an upper and a lower
    // half.
    if (aspect * w >= h) {
        const double half = w / 2;
        return { HomeRect { x, y, half, h }, HomeRect { x + half, y, w - half, h } };
    }
    const double half = h / 2;
    return { HomeRect { x, y, w, half }, HomeRect { x, y + half, w, h - half } };
}

HomeRect HomeRect::clampedInside() const
{
    // The size is limited first, so that `1 - width` and `1 - height` cannot be negative. An `x`
    // of 0.8 with `w` 0.5 then moves to 0.5.
    const double width = std::clamp(w, 0.0, 1.0);
    const double height = std::clamp(h, 0.0, 1.0);
    return HomeRect { std::min(std::max(x, 0.0), 1 - width), std::min(std::max(y, 0.0), 1 - height), width, height };
}

std::string HomeRect::descriptor() const
{
    return decimalText(x) + "," + decimalText(y) + "," + decimalText(w) + "," + decimalText(h);
}

std::optional<HomeRect> HomeRect::fromDescriptor(std::string_view text)
{
    std::vector<double> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma, `find` returns npos; the limit to the text's size makes the
        // last piece end there and lets `start` pass the end, which stops the loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (const auto number = readDecimal(text.substr(start, comma - start)))
            numbers.push_back(*number);
        start = comma + 1;
    }
    // Dropped pieces leave no hole, so later numbers move up: "0,,0,1,1" reads as 0, 0, 1, 1.
    if (numbers.size() != 4)
        return std::nullopt;
    const HomeRect r { numbers[0], numbers[1], numbers[2], numbers[3] };
    if (!r.isValid())
        return std::nullopt;
    return r;
}

base::json::Value HomeRect::encode() const
{
    return base::json::Value { { "x", x }, { "y", y }, { "w", w }, { "h", h } };
}

HomeRect HomeRect::decode(const base::json::Value& value)
{
    using namespace base::json;
    return HomeRect { asDouble(required(value, "x")), asDouble(required(value, "y")), asDouble(required(value, "w")),
        asDouble(required(value, "h")) };
}

std::size_t hashValue(const HomeRect& r)
{
    // Equality is exact, so the fields are hashed without rounding. Two rectangles that merely
    // satisfy `matches` can have different hashes and must not be expected to find each other in a
    // hash table.
    return base::hashCombine(
        base::hashCombine(base::hashCombine(base::hashDouble(r.x), base::hashDouble(r.y)), base::hashDouble(r.w)),
        base::hashDouble(r.h));
}

std::ostream& operator<<(std::ostream& os, const HomeRect& r)
{
    return os << "HomeRect(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// Counts of 1 or more let other code divide by them without a check of its own.
HomeGrid::HomeGrid(int columns, int rows)
    : m_columns(columns < 2 ? 1 : columns)
    , m_rows(rows < 2 ? 1 : rows)
{
}

base::json::Value HomeGrid::encode() const
{
    return base::json::Value { { "columns", m_columns }, { "rows", m_rows } };
}

HomeGrid HomeGrid::decode(const base::json::Value& value)
{
    using namespace base::json;
    return HomeGrid(asInteger<int>(required(value, "columns")), asInteger<int>(required(value, "rows")));
}

std::ostream& operator<<(std::ostream& os, const HomeGrid& g)
{
    return os << "HomeGrid(" << g.columns() << " x " << g.rows() << ")";
}

} // namespace quorvel
