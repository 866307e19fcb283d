// Piles: which windows make up the pile of a plan area and in which order,
// stepping through one pile, bringing a pile forward, and the piles handed to
// the overview and the status menu.

#include "Brantle/App/Organize/Organizer.h"

#include "Brantle/Windows/AXWindow.h"
#include "Platform/Pointer.h"
#include "Platform/Screens.h"
#include "Platform/Workspace.h"
#include "QuorvelCore/BundleMap.h"

#include <algorithm>

namespace brantle {

// Keeps the windows whose application belongs to the area, leaving out minimized, full-screen and
// other-space ones, and returns their ids sorted by order. Windows 7, 9 and 4 with orders 2, 1 and
// 1 come out as 4, 9, 7. An area without matching windows gives an empty list, so callers must
// check before using front().
std::vector<base::WindowId> Organizer::members(const OrganizeArea& area, const std::vector<OrganizeWindow>& facts)
{
    const quorvel::BundleSet apps(area.apps.begin(), area.apps.end());
    // Points into facts instead of copying it, so facts must not change until the ids are
    // collected.
    std::vector<const OrganizeWindow*> piled;
    for (const OrganizeWindow& fact : facts)
        if (apps.contains(fact.bundleID) && !fact.minimized && !fact.fullScreen && !fact.otherSpace)
            piled.push_back(&fact);
    // The id breaks ties because std::sort does not keep equal elements in their input order;
    // without it a pile could change order between calls.
    std::sort(piled.begin(), piled.end(), [](const OrganizeWindow* a, const OrganizeWindow* b) {
        return a->order != b->order ? a->order < b->order : a->id < b->id;
    });
    std::vector<base::WindowId> ids;
    ids.reserve(piled.size());
    for (const OrganizeWindow* fact : piled)
        ids.push_back(fact->id);
    return ids;
}

OrganizePlan Organizer::pilePlan(const std::vector<OrganizeWindow>& facts) const
{
    // An existing plan wins over a fresh layout, so area indexes keep their meaning while it is
    // held.
    if (m_plan)
        return *m_plan;
    return layout(facts, currentSetup());
}

Organizer::Piles Organizer::withMembers(const ScannedWindows& scan) const
{
    // Plan and members come from the same facts, so both describe one moment.
    const std::vector<OrganizeWindow> facts = organizeFacts(scan);
    const OrganizePlan plan = pilePlan(facts);
    Piles piles;
    piles.reserve(plan.areas.size());
    for (const OrganizeArea& area : plan.areas)
        piles.push_back({ area, members(area, facts) });
    return piles;
}

void Organizer::freshPiles(std::function<void(Piles)> done)
{
    recentScan([done = std::move(done)](Organizer& o, const ScannedWindows& scan) {
        if (done)
            done(o.withMembers(scan));
    });
}

base::Point Organizer::mousePoint() const
{
    const std::vector<platform::Screen> screens = m_services.screens.screens();
    // Flips the y axis against the height of the first screen: at height 900 a mouse y of 100
    // becomes 800. Without screens the height counts as 0.
    const double primaryHeight = screens.empty() ? 0 : screens.front().frame.height();
    const base::Point mouse = m_services.pointer.mouseLocation();
    return { mouse.x, primaryHeight - mouse.y };
}

void Organizer::cycle(PileCycle::Direction direction)
{
    if (!m_restorer->canOrganize())
        return;
    // Front application and mouse are read before the scan is requested, so they reflect the
    // moment of the command and not the moment the callback runs.
    std::optional<std::string> front;
    if (const std::optional<platform::RunningApp> app = m_services.workspace.frontmostApplication())
        front = bundleIdentifier(app->bundleID, app->pid); // as the scanner names its windows' applications
    const base::Point mouse = mousePoint();
    recentScan([direction, front, mouse](Organizer& o, const ScannedWindows& scan) {
        // Checked again because the answer may have changed by the time the scan is delivered.
        if (!o.m_restorer->canOrganize())
            return;
        const std::vector<OrganizeWindow> facts = o.organizeFacts(scan);
        const OrganizePlan plan = o.pilePlan(facts);
        // The front application's area is preferred; the area under the mouse is used only when
        // that application has none.
        std::optional<std::size_t> index = front ? plan.areaForApp(*front) : std::nullopt;
        if (!index)
            index = plan.areaAt(mouse);
        if (!index)
            return;
        const std::vector<base::WindowId> pile = members(plan.areas[*index], facts);
        const auto stored = o.m_cycles.find(*index);
        PileCycle cycle = stored != o.m_cycles.end() ? stored->second : PileCycle(pile);
        // Brings a remembered cycle in line with the present pile. The empty check guards front(),
        // which is undefined on an empty vector.
        cycle.sync(pile, pile.empty() ? std::nullopt : std::optional(pile.front()));
        const std::optional<base::WindowId> next = cycle.next(direction);
        if (!next)
            return;
        // Stored under the area's index only when there is a next window; otherwise the remembered
        // cycle stays as it was.
        o.m_cycles[*index] = std::move(cycle);
        if (const auto found = scan.find(*next); found != scan.end())
            found->second.window.bringToFront();
    });
}

void Organizer::bringToFront(base::WindowId id)
{
    if (!canOrganize())
        return;
    if (const ScannedWindow* window = m_services.list.find(id))
        window->window.bringToFront();
}

void Organizer::bring(std::int64_t area)
{
    if (!m_restorer->canOrganize())
        return;
    recentScan([area](Organizer& o, const ScannedWindows& scan) {
        if (!o.m_restorer->canOrganize())
            return;
        const std::vector<OrganizeWindow> facts = o.organizeFacts(scan);
        const OrganizePlan plan = o.pilePlan(facts);
        // The index can only be checked here, once the plan is known: with three areas, 0 to 2
        // pass.
        if (area < 0 || static_cast<std::uint64_t>(area) >= plan.areas.size())
            return;
        const std::vector<base::WindowId> pile = members(plan.areas[static_cast<std::size_t>(area)], facts);
        // Back to front, so the pile ends up stacked in its order with its first window focused.
        for (std::size_t i = pile.size(); i-- > 1;)
            if (const auto found = scan.find(pile[i]); found != scan.end())
                found->second.window.raise();
        if (pile.empty())
            return;
        if (const auto found = scan.find(pile.front()); found != scan.end())
            found->second.window.bringToFront();
    });
}

} // namespace brantle
