/*
 * Fills one map of placements in two passes. The first takes the frames the memory matches; the
 * second handles windows still without a placement, asking `DisplayMapping::surviving` before
 * `DisplayMapping::map`. A window placed earlier is skipped later, so the order of the steps is
 * the order of preference.
 */
#include "VelmorCore/Displays/DisplayChange.h"

#include "VelmorCore/Geometry/Geometry.h"

#include <vector>

namespace velmor {

namespace {

PlacementSource sourceOf(DisplayMemory::Match how)
{
    switch (how) {
    case DisplayMemory::Match::tied:
        return PlacementSource::tied;
    case DisplayMemory::Match::title:
        return PlacementSource::title;
    case DisplayMemory::Match::arrangement:
        return PlacementSource::arrangement;
    }
    return PlacementSource::title;
}

} // namespace

std::map<base::WindowId, DisplayChange::Placement> DisplayChange::plan(const DisplayMemory::LiveWindows& windows,
    DisplayMemory& memory, std::string_view key, std::span<const DisplayMapping::Display> from,
    std::span<const DisplayMapping::Display> to, double gap, const std::set<base::WindowId>& remembered)
{
    std::vector<base::Rect> screens;
    screens.reserve(to.size());
    for (const DisplayMapping::Display& display : to)
        screens.push_back(display.frame);

    std::map<base::WindowId, Placement> placements;
    // A matched frame that no longer shows is dropped, which leaves its window to the second pass.
    for (const auto& [id, matched] : memory.match(windows, key, DisplayMemory::Arrange::on))
        if (Geometry::shows(matched.frame, screens, Geometry::keptOverlap))
            placements.emplace(id, Placement { matched.frame, sourceOf(matched.how) });

    for (const auto& [id, live] : windows) {
        if (placements.contains(id) || !live.frame)
            continue;
        if (remembered.contains(id)) {
            // None when the display is gone or resized; the window then falls through to the
            // mapping.
            if (auto kept = DisplayMapping::surviving(*live.frame, from, to)) {
                placements.emplace(id, Placement { *kept, PlacementSource::tied });
                continue;
            }
        }
        // Without a mapping, as on an unchanged display, the window gets no placement.
        if (auto mapped = DisplayMapping::map(*live.frame, from, to, gap))
            placements.emplace(id, *mapped);
    }
    return placements;
}

} // namespace velmor
