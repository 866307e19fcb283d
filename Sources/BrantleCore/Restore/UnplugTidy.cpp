/*
 * Builds the plan for windows whose display went away. It starts from the frames of the
 * display-change plan, picks out the leftovers that can be handled, and then, depending on the
 * choice, leaves them, marks them for minimizing or passes them to the organize planner. The
 * planner also receives the frames of the other visible windows as space to avoid, and its targets
 * replace the mapped ones. Nothing is moved here; the result is a value for the caller to carry
 * out.
 */
#include "BrantleCore/Restore/UnplugTidy.h"

#include "Base/CaseNames.h"
#include "BrantleCore/Organize/AutoOrganize.h"

#include <algorithm>

namespace brantle {

std::optional<GoneDisplayChoice> GoneDisplayChoice::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<GoneDisplayChoice>(raw);
}

GoneDisplayChoice GoneDisplayChoice::setting(const std::optional<std::string>& raw)
{
    const auto choice = raw ? fromRaw(*raw) : std::nullopt;
    return choice.value_or(defaultChoice());
}

std::string_view GoneDisplayChoice::raw() const
{
    switch (m_case) {
    case tidy:
        return "tidy";
    case keepSpot:
        return "keepSpot";
    case minimize:
        return "minimize";
    }
    return "tidy";
}

std::string UnplugTidyPlan::traceLine() const
{
    std::string line = "unplug tidy: " + std::to_string(tidied.size()) + " windows tidied into "
        + std::to_string(areas.size()) + " areas, " + std::to_string(kept) + " kept remembered spots";
    if (!minimize.empty())
        line += ", " + std::to_string(minimize.size()) + " minimized until their display returns";
    if (piled)
        line += " (no free area, piled)";
    return line;
}

bool UnplugTidy::isLeftover(const velmor::DisplayChange::Placement& placement)
{
    return placement.source == velmor::DisplayChange::Source::proportional
        || placement.source == velmor::DisplayChange::Source::grid;
}

std::set<base::WindowId> UnplugTidy::leftovers(
    const std::map<base::WindowId, velmor::DisplayChange::Placement>& placements)
{
    std::set<base::WindowId> ids;
    for (const auto& [id, placement] : placements) {
        if (isLeftover(placement))
            ids.insert(id);
    }
    return ids;
}

namespace {

bool onCurrentSpaceAndVisible(const OrganizeWindow& window)
{
    return !window.minimized && !window.fullScreen && !window.otherSpace;
}

} // namespace

UnplugTidyPlan UnplugTidy::plan(const std::vector<OrganizeWindow>& windows,
    const std::map<base::WindowId, velmor::DisplayChange::Placement>& placements,
    const std::vector<base::Rect>& displays, const OrganizeSettings& settings, GoneDisplayChoice choice)
{
    UnplugTidyPlan result;
    // Every placement gets its planned frame first, so each early return below already yields
    // usable targets and a full kept count.
    for (const auto& [id, placement] : placements) {
        result.targets[id] = placement.frame;
        if (!isLeftover(placement))
            ++result.kept;
    }
    if (choice == GoneDisplayChoice::keepSpot)
        return result;

    const std::set<base::WindowId> leftover = leftovers(placements);
    if (leftover.empty() || displays.empty())
        return result;

    std::vector<const OrganizeWindow*> eligible;
    std::set<base::WindowId> eligibleIds;
    for (const OrganizeWindow& window : windows) {
        // A leftover is passed over when its application is excluded or it is minimized, full
        // screen or on another space. The last test keeps the first entry if an id occurs twice in
        // the scan.
        if (!leftover.contains(window.id) || settings.excluded.contains(window.bundleID)
            || !onCurrentSpaceAndVisible(window) || eligibleIds.contains(window.id))
            continue;
        eligible.push_back(&window);
        eligibleIds.insert(window.id);
    }
    if (eligible.empty())
        return result;

    if (choice == GoneDisplayChoice::minimize) {
        result.minimize.assign(eligibleIds.begin(), eligibleIds.end()); // a set: ascending
        // Windows to be minimized lose their target, so the plan does not also ask for a move;
        // other leftovers keep their mapped frame.
        for (base::WindowId id : eligibleIds)
            result.targets.erase(id);
        return result;
    }

    // The space the tidy must keep clear: every other visible window where it
    // will be (its planned frame) or else where it is, when that touches a display.
    std::vector<const OrganizeWindow*> byId;
    for (const OrganizeWindow& window : windows)
        byId.push_back(&window);
    // Ordering by id makes the avoid list independent of the scan order.
    std::stable_sort(byId.begin(), byId.end(),
        [](const OrganizeWindow* a, const OrganizeWindow* b) { return base::raw(a->id) < base::raw(b->id); });
    std::vector<base::Rect> avoid;
    for (const OrganizeWindow* window : byId) {
        // Excluded leftovers are not eligible, so they pass this test and their mapped frames are
        // kept clear too.
        if (eligibleIds.contains(window->id) || !onCurrentSpaceAndVisible(*window))
            continue;
        const auto placement = placements.find(window->id);
        const std::optional<base::Rect> frame
            = placement != placements.end() ? std::optional(placement->second.frame) : window->frame;
        if (!frame)
            continue;
        if (std::any_of(displays.begin(), displays.end(), [&](const base::Rect& d) { return d.intersects(*frame); }))
            avoid.push_back(*frame);
    }

    std::vector<OrganizeWindow> toTidy;
    for (const OrganizeWindow* window : eligible) {
        OrganizeWindow moved = *window;
        // The planner must see the mapped frame, not the scanned one from before the move. The
        // lookup cannot throw, because eligible ids were drawn from placements.
        moved.frame = placements.at(window->id).frame;
        toTidy.push_back(std::move(moved));
    }

    // Set when the avoided windows leave no unit to use; with nothing to avoid it stays false.
    result.piled = !avoid.empty() && AutoOrganize::units(displays, settings.gap, avoid).empty();
    const OrganizePlan organized = AutoOrganize::plan(toTidy, displays, settings, avoid);
    // Areas without windows are left out, so the area count in traceLine covers those that
    // received some.
    for (const OrganizeArea& area : organized.areas) {
        if (!area.windows.empty())
            result.areas.push_back(area);
    }
    result.tidied = organized.targets;
    // Overwrites the mapped frames set at the start; a window the planner returned no target for
    // keeps its mapped one.
    for (const auto& [id, frame] : organized.targets)
        result.targets[id] = frame;
    return result;
}

} // namespace brantle
