/*
 * Converts between a size preset and the unit rectangle it stands for. The forward step picks a
 * width and height from the preset, turned by the orientation for strips or taken from the grid
 * counts. The reverse step has no table of its own: it runs the forward step on candidate presets
 * in turn and keeps the first whose size agrees, so a changed size there changes both directions.
 */
#include "QuorvelCore/HomePreset.h"

#include "Base/CaseNames.h"

#include <cmath>

namespace quorvel {

std::optional<HomePreset> HomePreset::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<HomePreset>(raw);
}

std::string_view HomePreset::raw() const
{
    return base::caseName(*this);
}

void PrintTo(HomePreset::Orientation orientation, std::ostream* os)
{
    *os << (orientation == HomePreset::Orientation::portrait ? "portrait" : "landscape");
}

std::optional<HomeRect> HomePreset::rect(const std::optional<HomeGrid>& grid, Orientation orientation) const
{
    const auto sized = [](double w, double h) { return HomeRect { 0, 0, w, h }; };
    // A share of the display's long side, the whole of the other.
    const auto strip
        = [&](double share) { return orientation == Orientation::portrait ? sized(1, share) : sized(share, 1); };
    switch (m_case) {
    case automatic:
        return std::nullopt;
    case full:
        return sized(1, 1);
    case half:
        return strip(1.0 / 2.0);
    case third:
        return strip(1.0 / 3.0);
    case twoThirds:
        return strip(2.0 / 3.0);
    case quarter:
        return sized(1.0 / 2.0, 1.0 / 2.0);
    case HomePreset::grid: // the parameter `grid` hides the case name
        if (!grid || (grid->columns() < 2 && grid->rows() < 2))
            return std::nullopt;
        // `HomeGrid` keeps both counts at 1 or more, so neither division is by zero. A 4 x 1 grid
        // gives 0.25 by 1.
        return sized(1.0 / grid->columns(), 1.0 / grid->rows());
    }
    return std::nullopt;
}

std::optional<HomePreset> HomePreset::matching(
    const std::optional<HomeRect>& rect, const std::optional<HomeGrid>& grid, Orientation orientation)
{
    if (!rect)
        return automatic;
    // In landscape on a 2 x 1 grid, `half` and `grid` are both 0.5 by 1, and this order returns
    // `half`.
    for (HomePreset candidate : { full, half, third, twoThirds, quarter, HomePreset::grid }) {
        const auto size = HomePreset(candidate).rect(grid, orientation);
        if (size && std::fabs(size->w - rect->w) < HomeRect::tolerance
            && std::fabs(size->h - rect->h) < HomeRect::tolerance)
            return candidate;
    }
    return std::nullopt;
}

} // namespace quorvel
