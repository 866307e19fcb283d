/*
 * Plans a change of displays in two stages. The display-change planner places windows from the
 * memory of the new configuration; then, only when the configuration keys of the two setups
 * differ, the unplug tidy works on those placements and its targets take over.
 */
#include "BrantleCore/Restore/DisplayChangePlan.h"

#include <string>

namespace brantle {

namespace {

template <class Display> std::string keyOf(std::span<const Display> displays)
{
    std::vector<velmor::DisplayMemory::Screen> screens;
    for (const Display& display : displays)
        screens.emplace_back(display.id, display.frame);
    return velmor::DisplayMemory::key(screens);
}

} // namespace

DisplayChangePlan DisplayChangePlan::make(const velmor::DisplayMemory::LiveWindows& live,
    const std::set<base::WindowId>& remembered, velmor::DisplayMemory& memory,
    std::span<const velmor::DisplayMapping::Display> from, std::span<const SetupDisplay> to, const Tidy& tidy)
{
    std::vector<velmor::DisplayMapping::Display> target;
    std::vector<base::Rect> visible;
    std::vector<quorvel::HomeDisplay> homes;
    for (const SetupDisplay& display : to) {
        target.push_back(display.mapping());
        visible.push_back(display.visible);
        homes.push_back(display.home());
    }
    const std::string key = keyOf(to);

    DisplayChangePlan plan;
    plan.placements = velmor::DisplayChange::plan(live, memory, key, from, target, 0, remembered);
    for (const auto& [id, placement] : plan.placements)
        plan.targets.emplace(id, placement.frame);
    // With an unchanged configuration the targets stay the placements' frames, `tidy` stays empty
    // and neither callback of `tidy` is called.
    if (keyOf(from) == key)
        return plan;

    // An unset callback stands for default settings here and for no windows below.
    const OrganizeSettings settings = tidy.settings ? tidy.settings(homes) : OrganizeSettings {};
    plan.tidy = UnplugTidy::plan(tidy.windows ? tidy.windows() : std::vector<OrganizeWindow> {}, plan.placements,
        visible, settings, tidy.choice);
    // Replaced whole, not merged: a window missing from the tidy's targets has none here, even if
    // it has a placement.
    plan.targets = plan.tidy->targets;
    return plan;
}

} // namespace brantle
