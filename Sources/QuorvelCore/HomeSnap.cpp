#include "QuorvelCore/HomeSnap.h"

#include "Base/CaseNames.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr double tolerance = HomeRect::tolerance;

// The next element of the ascending `list` past `current` in the direction of
// `direction`'s sign; `current` itself when there is none or no direction.
double step(int direction, std::span<const double> list, double current)
{
    if (direction > 0) {
        const auto it = std::find_if(list.begin(), list.end(), [&](double v) { return v > current + tolerance; });
        if (it != list.end())
            return *it;
    } else if (direction < 0) {
        const auto it = std::find_if(list.rbegin(), list.rend(), [&](double v) { return v < current - tolerance; });
        if (it != list.rend())
            return *it;
    }
    return current;
}

// The stops at or beyond `from` (less the tolerance): where a far edge may go
// and still leave the minimum size.
std::vector<double> farEdgeCandidates(const std::vector<double>& stops, double from)
{
    std::vector<double> candidates;
    std::copy_if(stops.begin(), stops.end(), std::back_inserter(candidates),
        [&](double s) { return s >= from + HomeSnap::minimum - tolerance; });
    return candidates;
}

// The stops at or before `to` (plus the tolerance): where a near edge may go
// and still leave the minimum size.
std::vector<double> nearEdgeCandidates(const std::vector<double>& stops, double to)
{
    std::vector<double> candidates;
    std::copy_if(stops.begin(), stops.end(), std::back_inserter(candidates),
        [&](double s) { return s <= to - HomeSnap::minimum + tolerance; });
    return candidates;
}

} // namespace

std::optional<HomeEdge> HomeEdge::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<HomeEdge>(raw);
}

std::string_view HomeEdge::raw() const
{
    switch (m_case) {
    case left:
        return "left";
    case right:
        return "right";
    case top:
        return "top";
    case bottom:
        return "bottom";
    }
    return "left";
}

std::vector<double> HomeSnap::stops(std::optional<int> lines)
{
    std::vector<double> values;
    if (lines && *lines > 1) {
        // A wide counter: with lines at the int maximum, k must still step past it.
        for (long long k = 0; k <= *lines; ++k)
            values.push_back(static_cast<double>(k) / static_cast<double>(*lines));
    }
    values.insert(values.end(), fractions.begin(), fractions.end());
    std::sort(values.begin(), values.end());

    std::vector<double> kept;
    for (double v : values) {
        if (kept.empty() || v - kept.back() > tolerance)
            kept.push_back(v);
    }
    return kept;
}

std::vector<double> HomeSnap::xStops(const std::optional<HomeGrid>& grid)
{
    return stops(grid ? std::optional(grid->columns()) : std::nullopt);
}

std::vector<double> HomeSnap::yStops(const std::optional<HomeGrid>& grid)
{
    return stops(grid ? std::optional(grid->rows()) : std::nullopt);
}

std::optional<double> HomeSnap::nearest(double value, std::span<const double> in)
{
    std::optional<double> best;
    for (double candidate : in) {
        // Strictly closer only: on a tie the earlier element stays.
        if (!best || std::fabs(candidate - value) < std::fabs(*best - value))
            best = candidate;
    }
    return best;
}

std::vector<double> HomeSnap::starts(double size, std::span<const double> stops)
{
    std::vector<double> positions;
    std::copy_if(
        stops.begin(), stops.end(), std::back_inserter(positions), [&](double s) { return s + size <= 1 + tolerance; });
    positions.push_back(std::max(0.0, 1 - size));
    std::sort(positions.begin(), positions.end());
    return positions;
}

HomeRect HomeSnap::move(const HomeRect& rect, double toX, double y, const std::optional<HomeGrid>& grid)
{
    // `starts` is never empty, so there is always a nearest position.
    const double newX = *nearest(toX, starts(rect.w, xStops(grid)));
    const double newY = *nearest(y, starts(rect.h, yStops(grid)));
    return HomeRect { newX, newY, rect.w, rect.h }.clampedInside();
}

HomeRect HomeSnap::resize(const HomeRect& rect, HomeEdge edge, double to, const std::optional<HomeGrid>& grid)
{
    HomeRect result = rect;
    switch (edge) {
    case HomeEdge::left:
        if (const auto s = nearest(to, nearEdgeCandidates(xStops(grid), rect.maxX()))) {
            result.x = *s;
            result.w = rect.maxX() - *s;
        }
        break;
    case HomeEdge::right:
        if (const auto s = nearest(to, farEdgeCandidates(xStops(grid), rect.x)))
            result.w = *s - rect.x;
        break;
    case HomeEdge::top:
        if (const auto s = nearest(to, nearEdgeCandidates(yStops(grid), rect.maxY()))) {
            result.y = *s;
            result.h = rect.maxY() - *s;
        }
        break;
    case HomeEdge::bottom:
        if (const auto s = nearest(to, farEdgeCandidates(yStops(grid), rect.y)))
            result.h = *s - rect.y;
        break;
    }
    return result;
}

HomeRect HomeSnap::nudge(const HomeRect& rect, int dx, int dy, const std::optional<HomeGrid>& grid)
{
    const double newX = step(dx, starts(rect.w, xStops(grid)), rect.x);
    const double newY = step(dy, starts(rect.h, yStops(grid)), rect.y);
    return HomeRect { newX, newY, rect.w, rect.h };
}

HomeRect HomeSnap::grow(const HomeRect& rect, int dx, int dy, const std::optional<HomeGrid>& grid)
{
    const double right = step(dx, farEdgeCandidates(xStops(grid), rect.x), rect.maxX());
    const double bottom = step(dy, farEdgeCandidates(yStops(grid), rect.y), rect.maxY());
    return HomeRect { rect.x, rect.y, right - rect.x, bottom - rect.y };
}

} // namespace quorvel
