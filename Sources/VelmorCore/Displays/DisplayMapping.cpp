#include "VelmorCore/Displays/DisplayMapping.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "VelmorCore/Geometry/Geometry.h"
#include "VelmorCore/Geometry/ScreenClass.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmor {

using base::Rect;

namespace {

// How far a frame's edge may lie from a grid line and still sit on it.
constexpr double edgeTolerance = 7;
// Points of a window that must stay on the target when proportion cannot be taken.
constexpr double fitReach = 40;

bool sameId(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (!a || !b)
        return !a && !b;
    return base::text::canonicallyEqual(*a, *b);
}

struct AxisCell {
    std::int64_t start = 0;
    std::int64_t span = 0;
    std::int64_t count = 0;
};

// The grid line index nearest `edge`, or none when the quotient does not fit.
std::optional<std::int64_t> nearestLine(double edge, double areaMin, double cell)
{
    return base::toInteger<std::int64_t>(base::roundHalfAwayFromZero((edge - areaMin) / cell));
}

// The first candidate count whose lines the span [lo, hi] sits on.
std::optional<AxisCell> fitAxis(double lo, double hi, double areaMin, double areaLength, double gap,
    std::optional<std::int64_t> preferred, std::int64_t most)
{
    std::vector<std::int64_t> candidates;
    if (preferred)
        candidates.push_back(*preferred);
    for (std::int64_t n = 1; n <= most; ++n)
        candidates.push_back(n);
    for (std::int64_t n : candidates) {
        if (n <= 0)
            continue;
        const double cell = areaLength / static_cast<double>(n);
        const auto c0 = nearestLine(lo, areaMin, cell);
        const auto c1 = nearestLine(hi, areaMin, cell);
        if (!c0 || !c1 || *c0 < 0 || *c1 > n || *c1 <= *c0)
            continue;
        const double lead = *c0 == 0 ? gap : gap / 2;
        const double trail = *c1 == n ? gap : gap / 2;
        const double start = areaMin + static_cast<double>(*c0) * cell + lead;
        const double end = areaMin + static_cast<double>(*c1) * cell - trail;
        if (std::fabs(lo - start) <= edgeTolerance && std::fabs(hi - end) <= edgeTolerance)
            return AxisCell { *c0, *c1 - *c0, n };
    }
    return std::nullopt;
}

struct Span {
    double low, high;
};

// A span of `length` cells from `start` of k carried onto m cells. Multiplying
// before dividing keeps a line that falls exactly on a target line exact.
Span carry(std::int64_t start, std::int64_t length, std::int64_t k, std::int64_t m)
{
    const double mm = static_cast<double>(m);
    const double kk = static_cast<double>(k);
    double low = std::floor(static_cast<double>(start) * mm / kk);
    double high = std::ceil((static_cast<double>(start) + static_cast<double>(length)) * mm / kk);
    low = std::min(low, static_cast<double>(m - 1));
    high = std::min(high, static_cast<double>(m));
    high = std::max(high, low + 1);
    return { low, high };
}

// The display of `from` that holds the most of the frame.
const DisplayMapping::Display* displayOf(const Rect& frame, std::span<const DisplayMapping::Display> from)
{
    std::vector<Rect> screens;
    screens.reserve(from.size());
    for (const DisplayMapping::Display& d : from)
        screens.push_back(d.frame);
    const auto screen = Geometry::bestScreen(frame, screens);
    if (!screen)
        return nullptr;
    const auto found = std::ranges::find_if(from, [&](const DisplayMapping::Display& d) { return d.frame == *screen; });
    return found == from.end() ? nullptr : &*found;
}

// A whole-number origin for a span of whole-number `length` that keeps it
// between `low` and `high`, nearest to `origin`.
double wholeOrigin(double origin, double length, double low, double high)
{
    double whole = base::roundHalfAwayFromZero(std::min(std::max(origin, low), high - length));
    if (whole + length > high)
        whole = std::floor(high - length);
    if (whole < low)
        whole = std::ceil(low);
    return whole;
}

} // namespace

bool operator==(const DisplayMapping::Display& a, const DisplayMapping::Display& b)
{
    return sameId(a.id, b.id) && a.frame == b.frame && a.visible == b.visible && a.grid == b.grid;
}

std::optional<DisplayPlacement> DisplayMapping::map(
    const Rect& frame, std::span<const Display> from, std::span<const Display> to, double gap)
{
    // A frame we cannot read says nothing about where the window should go.
    if (to.empty() || !frame.isFinite())
        return std::nullopt;
    const Display* source = displayOf(frame, from);
    if (!source)
        return std::nullopt;

    const Display* target = &to.front();
    if (source->id) {
        const auto same = std::ranges::find_if(to, [&](const Display& d) { return d.id && sameId(d.id, source->id); });
        if (same != to.end())
            target = &*same;
    }
    if (sameId(source->id, target->id) && target->frame == source->frame && target->visible == source->visible)
        return std::nullopt;

    if (const auto cell = gridCell(frame, source->visible, gap, source->grid)) {
        const GridSize grid = target->grid.value_or(
            GridSize { ScreenClass(target->frame.width(), target->frame.height()).columns(), cell->rows });
        return DisplayPlacement { Geometry::frame(unit(*cell, grid), target->visible, gap), PlacementSource::grid };
    }
    return DisplayPlacement { proportional(frame, source->visible, target->visible), PlacementSource::proportional };
}

std::optional<Rect> DisplayMapping::surviving(
    const Rect& frame, std::span<const Display> from, std::span<const Display> to)
{
    if (!frame.isFinite())
        return std::nullopt;
    const Display* source = displayOf(frame, from);
    if (!source)
        return std::nullopt;
    const auto target = std::ranges::find_if(to, [&](const Display& d) {
        return source->id ? d.id && sameId(d.id, source->id) : !d.id && d.frame == source->frame;
    });
    if (target == to.end() || target->frame.width() != source->frame.width()
        || target->frame.height() != source->frame.height())
        return std::nullopt;
    return frame.offsetBy(target->frame.minX() - source->frame.minX(), target->frame.minY() - source->frame.minY());
}

std::optional<DisplayMapping::GridCell> DisplayMapping::gridCell(
    const Rect& of, const Rect& in, double gap, std::optional<GridSize> preferred)
{
    if (!(in.width() > 0) || !(in.height() > 0) || !in.isFinite() || !of.isFinite())
        return std::nullopt;
    const auto columns = fitAxis(of.minX(), of.maxX(), in.minX(), in.width(), gap,
        preferred ? std::optional(preferred->columns) : std::nullopt, 8);
    if (!columns)
        return std::nullopt;
    const auto rows = fitAxis(of.minY(), of.maxY(), in.minY(), in.height(), gap,
        preferred ? std::optional(preferred->rows) : std::nullopt, 4);
    if (!rows)
        return std::nullopt;
    return GridCell { columns->start, columns->span, columns->count, rows->start, rows->span, rows->count };
}

UnitRect DisplayMapping::unit(const GridCell& of, GridSize on)
{
    const std::int64_t targetColumns = std::max<std::int64_t>(on.columns, 1);
    const std::int64_t targetRows = std::max<std::int64_t>(on.rows, 1);
    const Span x = carry(of.column, of.columnSpan, std::max<std::int64_t>(of.columns, 1), targetColumns);
    const Span y = carry(of.row, of.rowSpan, std::max<std::int64_t>(of.rows, 1), targetRows);
    const double c = static_cast<double>(targetColumns);
    const double r = static_cast<double>(targetRows);
    return UnitRect { x.low / c, y.low / r, (x.high - x.low) / c, (y.high - y.low) / r };
}

Rect DisplayMapping::proportional(const Rect& frame, const Rect& from, const Rect& to)
{
    if (!(from.width() > 0) || !(from.height() > 0)) {
        const Rect onto[] = { to };
        return Geometry::fit(frame, onto, fitReach);
    }
    const double kx = to.width() / from.width();
    const double ky = to.height() / from.height();

    double width = frame.width() * kx;
    double height = frame.height() * ky;
    width = std::max(width, std::min(frame.width(), minimumSize.width));
    height = std::max(height, std::min(frame.height(), minimumSize.height));
    width = std::min(width, to.width());
    height = std::min(height, to.height());

    // Size and origin are rounded each on its own: the integral rectangle of a
    // frame at a fractional origin is a point wider and taller, so a window
    // that keeps its size would grow with every display change.
    width = std::min(base::roundHalfAwayFromZero(width), std::floor(to.width()));
    height = std::min(base::roundHalfAwayFromZero(height), std::floor(to.height()));
    const double x = wholeOrigin(to.minX() + (frame.minX() - from.minX()) * kx, width, to.minX(), to.maxX());
    const double y = wholeOrigin(to.minY() + (frame.minY() - from.minY()) * ky, height, to.minY(), to.maxY());
    return Rect(x, y, width, height);
}

std::ostream& operator<<(std::ostream& os, const DisplayMapping::GridCell& c)
{
    return os << "GridCell(column " << c.column << "+" << c.columnSpan << " of " << c.columns << ", row " << c.row
              << "+" << c.rowSpan << " of " << c.rows << ")";
}

std::ostream& operator<<(std::ostream& os, const DisplayMapping::GridSize& s)
{
    return os << "GridSize(" << s.columns << " x " << s.rows << ")";
}

} // namespace velmor
