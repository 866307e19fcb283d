/*
 * Chooses the label for a rectangle by trying descriptions from the most specific to the plainest.
 * Full screen comes first, then names based on grid columns, then the names that need no grid. A
 * grid name requires both ends of the rectangle to lie on grid lines, which `span` tests one axis
 * at a time. Wherever a side has no grid name, its length is written by `fraction`.
 */
#include "QuorvelCore/HomeSizeName.h"

#include "Base/Numbers.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace quorvel {

namespace {

constexpr double tolerance = HomeRect::tolerance;

bool near(double a, double b)
{
    return std::fabs(a - b) < tolerance;
}

// The first and last grid line index (counted from 1) covered by the span from
// `start` of `length` on an axis of `count` divisions, when both ends lie on
// grid lines.
std::optional<std::pair<int, int>> span(int count, double start, double length)
{
    // Scaling by the count puts the grid lines on whole numbers. On 3 columns, a start of 1/3 and
    // a length of 1/3 give 1 and 2.
    const double a = start * count;
    const double roundedA = base::roundHalfAwayFromZero(a);
    // The distance has been scaled by `count`, so the tolerance is scaled too and stays the same
    // share of the display on any grid.
    if (!(std::fabs(a - roundedA) < tolerance * count))
        return std::nullopt;
    const double b = (start + length) * count;
    const double roundedB = base::roundHalfAwayFromZero(b);
    if (!(std::fabs(b - roundedB) < tolerance * count))
        return std::nullopt;
    // Both ends on the same line would cover no division.
    if (!(roundedB > roundedA))
        return std::nullopt;
    const auto first = base::toInteger<int>(roundedA + 1);
    const auto last = base::toInteger<int>(roundedB);
    if (!first || !last)
        return std::nullopt;
    return std::pair { *first, *last };
}

} // namespace

std::string HomeSizeName::fraction(double value)
{
    static const std::pair<double, const char*> named[] = {
        { 0.25, "1/4" },
        { 1.0 / 3.0, "1/3" },
        { 0.5, "1/2" },
        { 2.0 / 3.0, "2/3" },
        { 0.75, "3/4" },
        { 0.2, "1/5" },
        { 1.0 / 6.0, "1/6" },
        { 0.125, "1/8" },
    };
    // The named shares lie further apart than twice the tolerance, so at most one can fit and
    // their order does not matter.
    for (const auto& [share, text] : named) {
        if (near(value, share))
            return text;
    }
    // Callers pass fractions of checked rectangles; anything else has no percentage to show.
    const auto percent = base::toInteger<std::int64_t>(base::roundHalfAwayFromZero(value * 100));
    return percent ? std::to_string(*percent) + "%" : "?%";
}

HomeSizeName HomeSizeName::of(const HomeRect& rect, const std::optional<HomeGrid>& grid)
{
    // The width alone is not enough: the rectangle must also start at the left edge to count as
    // wide.
    const bool wide = near(rect.w, 1) && rect.x < tolerance;
    const bool tall = near(rect.h, 1) && rect.y < tolerance;
    if (wide && tall)
        return { FullScreen {} };

    // A wide rectangle skips the column test, so it is named as a full-width strip and not as a
    // run of all columns, even when a grid is set.
    const auto columns = grid && grid->columns() >= 2 && !wide ? span(grid->columns(), rect.x, rect.w) : std::nullopt;
    if (!columns) {
        if (tall)
            return { FullHeight { fraction(rect.w) } };
        if (wide)
            return { FullWidth { fraction(rect.h) } };
        // Reached only without a column run. On a 2 x 2 grid, an aligned quarter is named as cells
        // instead.
        if (near(rect.w, 0.5) && near(rect.h, 0.5))
            return { Quarter {} };
        return { Size { fraction(rect.w), fraction(rect.h) } };
    }

    const auto [first, last] = *columns;
    if (tall)
        return { Columns { first, last } };
    // A column run implies that `grid` is set, so it can be read here without a test.
    if (grid->rows() >= 2) {
        if (const auto rows = span(grid->rows(), rect.y, rect.h))
            return { Cells { first, last, rows->first, rows->second } };
    }
    // The columns fit but the rows do not, or the grid has a single row. On a 3 x 1 grid, the left
    // third at height 0.4 becomes columns 1 to 1 with "40%".
    return { ColumnsPart { first, last, fraction(rect.h) } };
}

std::ostream& operator<<(std::ostream& os, const HomeSizeName& n)
{
    using N = HomeSizeName;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The branches must be `if constexpr`, because each reads members that the other
            // alternatives lack. The final `else` takes `Quarter`, and would also take any
            // alternative added without a branch.
            if constexpr (std::is_same_v<T, N::Columns>)
                os << "columns(" << v.first << "-" << v.last << ")";
            else if constexpr (std::is_same_v<T, N::Cells>)
                os << "cells(columns " << v.firstColumn << "-" << v.lastColumn << ", rows " << v.firstRow << "-"
                   << v.lastRow << ")";
            else if constexpr (std::is_same_v<T, N::ColumnsPart>)
                os << "columnsPart(" << v.first << "-" << v.last << ", height " << v.height << ")";
            else if constexpr (std::is_same_v<T, N::FullHeight>)
                os << "fullHeight(width " << v.width << ")";
            else if constexpr (std::is_same_v<T, N::FullWidth>)
                os << "fullWidth(height " << v.height << ")";
            else if constexpr (std::is_same_v<T, N::Size>)
                os << "size(" << v.width << " x " << v.height << ")";
            else if constexpr (std::is_same_v<T, N::FullScreen>)
                os << "fullScreen";
            else
                os << "quarter";
        },
        n.name);
    return os;
}

} // namespace quorvel
