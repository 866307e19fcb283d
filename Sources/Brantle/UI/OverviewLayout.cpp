/*
 * Works out the overview's geometry from its arguments and the header's constants alone, keeping
 * no state.
 */
#include "Brantle/UI/OverviewLayout.h"

#include "Base/Numbers.h"
#include "Brantle/UI/Planner/PanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace brantle::OverviewLayout {

base::Rect panelFrame(const base::Rect& visible)
{
    const base::Size size { base::roundHalfAwayFromZero(visible.width() / 2),
        base::roundHalfAwayFromZero(visible.height() * 0.8) };
    return base::Rect(PanelPlacement::centred(visible, size), size);
}

int columnCount(double width)
{
    if (!std::isfinite(width))
        return 1;
    // n columns need n widths and n - 1 gaps, so one gap is added before dividing: 700 points give
    // 712 / 232, about 3.07, hence 3 columns.
    const double fitting = std::floor((width + spacing) / (minimumCardWidth + spacing));
    // Capped before the conversion so that a huge width still fits an int.
    return std::clamp(base::toInteger<int>(std::min(fitting, double(maximumColumns))).value_or(1), 1, maximumColumns);
}

base::Rect thumbRect(std::size_t k, base::Point deckOrigin)
{
    const double step = static_cast<double>(k);
    return base::Rect(
        deckOrigin.x + deckStep.width * step, deckOrigin.y + deckStep.height * step, thumbSize.width, thumbSize.height);
}

std::vector<std::size_t> paintOrder(std::size_t windows)
{
    // Six windows give 3, 2, 1, 0. Counting k down to 1 and storing k - 1 keeps the unsigned
    // counter from wrapping below 0.
    std::vector<std::size_t> order;
    for (std::size_t k = std::min(windows, deckShown); k > 0; --k)
        order.push_back(k - 1);
    return order;
}

} // namespace brantle::OverviewLayout
