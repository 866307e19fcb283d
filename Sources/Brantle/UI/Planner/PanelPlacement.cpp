/*
 * Plain arithmetic for choosing a screen, a size and an origin, with no state kept between calls.
 * The results build on each other: the content size limits the minimum size.
 */
#include "Brantle/UI/Planner/PanelPlacement.h"

#include <algorithm>

namespace brantle::PanelPlacement {

std::optional<platform::Screen> screenUnder(
    base::Point mouse, const std::vector<platform::Screen>& screens, const std::optional<platform::Screen>& main)
{
    for (const platform::Screen& screen : screens) {
        if (screen.frame.contains(mouse))
            return screen;
    }
    return main;
}

base::Size contentSize(const base::Rect& visible, base::Size requested)
{
    // The sides are limited separately: 1000 by 900 requested in a visible 1440 by 900 gives 1000
    // by 860.
    return base::Size { std::min(visible.width() - screenMargin, requested.width),
        std::min(visible.height() - screenMargin, requested.height) };
}

base::Size minimumFor(base::Size content)
{
    return base::Size { std::min(minimumSize.width, content.width), std::min(minimumSize.height, content.height) };
}

base::Point centred(const base::Rect& visible, base::Size frame)
{
    return base::Point { visible.midX() - frame.width / 2, visible.midY() - frame.height / 2 };
}

} // namespace brantle::PanelPlacement
