/*
 * Builds the text of the dry run from planning calls on copied layouts. `run` hands `report` a
 * reader that gathers the facts, and `report` calls it only after the access check. `report` then
 * plans a restore, takes in the lines of `tidyPlan`, and plans a change to another configuration
 * and back. These steps share one `DisplayMemory` that is recorded into along the way, so their
 * order decides what each plan sees.
 */
#include "Brantle/App/Launch/Simulate.h"

#include "Brantle/Windows/OrganizeFacts.h"
#include "Brantle/Windows/TraceText.h"
#include "Brantle/Windows/WindowList.h"
#include "BrantleCore/Restore/Coexistence.h"
#include "BrantleCore/Restore/DisplayChangePlan.h"
#include "Platform/Accessibility.h"
#include "Platform/Clock.h"
#include "Platform/Workspace.h"
#include "VelmorCore/Displays/DisplayChange.h"

// Qt's keywords (Prefs is a QObject) would clash with the headers above.
#include "Brantle/App/Settings/Prefs.h"

#include <algorithm>

namespace brantle::Simulate {

namespace {

using velmor::DisplayChange;
using velmor::DisplayMapping;
using velmor::DisplayMemory;
using Placements = std::map<base::WindowId, DisplayChange::Placement>;

constexpr std::string_view noOtherConfiguration
    = "display change: no other configuration remembered yet (plug a display in or out once)";

std::string id(base::WindowId window)
{
    return std::to_string(base::raw(window));
}

std::string boolText(bool value)
{
    return value ? "true" : "false";
}

std::map<base::WindowId, base::Rect> framesOf(const Placements& placements)
{
    std::map<base::WindowId, base::Rect> frames;
    for (const auto& [window, placement] : placements)
        frames.emplace(window, placement.frame);
    return frames;
}

// One entry per scanned window, in scan order. The values are positional and must follow the field
// order of `WindowFacts`: `listed` goes in inverted, and the last value tells whether the plan has
// a target frame for the window.
std::vector<WindowFacts> factsOf(const ScannedWindows& scan, const std::map<base::WindowId, base::Rect>& targets)
{
    std::vector<WindowFacts> facts;
    for (const auto& [window, scanned] : scan)
        facts.push_back({ window, scanned.signature.bundleID, scanned.frame, scanned.minimized, scanned.fullScreen,
            !scanned.listed, targets.contains(window) });
    return facts;
}

// Takes every scanned window, including those that are not listed or have no frame. The restore
// and tidy sections use this wider set.
DisplayMemory::LiveWindows liveOf(const ScannedWindows& scan)
{
    DisplayMemory::LiveWindows live;
    for (const auto& [window, scanned] : scan)
        live.emplace(window, DisplayMemory::Live(scanned.signature, scanned.frame));
    return live;
}

// The narrower set for the imagined change and the way back. `report` records these windows and
// later dereferences their frames without a test, so the frame condition here must stay.
DisplayMemory::LiveWindows listedLiveOf(const ScannedWindows& scan)
{
    DisplayMemory::LiveWindows live;
    for (const auto& [window, scanned] : scan)
        if (scanned.listed && scanned.frame)
            live.emplace(window, DisplayMemory::Live(scanned.signature, scanned.frame));
    return live;
}

// The newest remembered configuration, other than `current`, that passes `accept`.
template <class Accept>
std::optional<std::string> newestOther(const DisplayMemory& memory, const std::string& current, Accept accept)
{
    // The newest key is taken to be the last one, hence the walk from the back: with A, B, C and C
    // current, B is offered to `accept` first. The key is returned as a copy, so it stays valid
    // when the memory is recorded into later.
    const std::vector<std::string>& keys = memory.configurations();
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        if (*key != current && accept(*key))
            return *key;
    return std::nullopt;
}

std::string decisionLine(const WindowFacts& facts, const RestoreDecision& decision)
{
    return "  " + id(facts.id) + " " + facts.bundleID + " " + TraceText::rect(facts.frame) + " -> "
        + describe(decision);
}

} // namespace

std::optional<std::vector<DisplayMapping::Display>> displays(std::string_view key)
{
    const std::optional<std::vector<DisplayMemory::Screen>> screens = DisplayMemory::screens(key);
    // A key that does not parse and a key with no screens end alike, so a caller that gets a list
    // can count on at least one display.
    if (!screens || screens->empty())
        return std::nullopt;
    std::vector<DisplayMapping::Display> result;
    for (const DisplayMemory::Screen& screen : *screens) {
        // Moving the top edge down and shortening by the same amount keeps the bottom edge in
        // place: a frame at y 0 with height 1080 becomes a visible frame at y 33 with height 1047.
        base::Rect visible = screen.frame;
        visible.origin.y += menuBand;
        visible.size.height -= menuBand;
        result.push_back({ screen.id, screen.frame, visible, std::nullopt });
    }
    // Left edges -1920, 0 and 1920, all at y 0, come out as 0, -1920, 1920. Being at the origin
    // needs both coordinates, so a display at (0, -1080) is sorted by its left edge like the rest.
    // The stable sort keeps the key's order for equal left edges.
    std::stable_sort(
        result.begin(), result.end(), [](const DisplayMapping::Display& a, const DisplayMapping::Display& b) {
            const bool aAtOrigin = a.frame.origin == base::Point(0, 0);
            const bool bAtOrigin = b.frame.origin == base::Point(0, 0);
            if (aAtOrigin != bAtOrigin)
                return aAtOrigin;
            return a.frame.minX() < b.frame.minX();
        });
    return result;
}

std::string describe(const RestoreDecision& decision)
{
    // A move must carry a target and a skip must carry a reason, since each is dereferenced in its
    // own case only.
    switch (decision.kind()) {
    case RestoreDecision::Kind::move:
        return "move to " + TraceText::rect(*decision.target());
    case RestoreDecision::Kind::skip:
        return "skipped (" + std::string(decision.reason()->text()) + ")";
    case RestoreDecision::Kind::inPlace:
        return "in place";
    case RestoreDecision::Kind::none:
        return "untouched";
    }
    return "untouched";
}

// Skipped, in-place and untouched windows do not count, so the number in a heading can be smaller
// than the number of lines printed under it.
int count(const Decisions& decisions)
{
    return static_cast<int>(std::count_if(decisions.begin(), decisions.end(),
        [](const auto& entry) { return entry.second.kind() == RestoreDecision::Kind::move; }));
}

std::string areaLine(const OrganizeArea& area)
{
    std::string line = "  area " + area.slot.homeArea().descriptor() + " on display " + std::to_string(area.display)
        + " " + TraceText::rect(area.frame) + ": ";
    for (std::size_t i = 0; i < area.apps.size(); ++i)
        line += (i > 0 ? ", " : "") + area.apps[i];
    // The count follows the names after ", " even when there is no name.
    line += ", " + std::to_string(area.windows.size()) + " windows";
    if (area.shared)
        line += " (shared)";
    if (area.pinned)
        line += " (home)";
    return line;
}

// Imagines an unplugging in one of two ways. With fewer than two displays attached it looks back,
// to the arrival here from a remembered configuration with more; otherwise it looks ahead, to
// losing all displays but the first. Both branches fill `windows`, `remembered`, `from` and `to`,
// and one planning call serves them both.
std::vector<std::string> tidyPlan(const Facts& facts, const DisplayMemory::LiveWindows& live, DisplayMemory memory)
{
    std::vector<std::string> lines;
    const std::string currentKey = facts.setup.key();
    // The windows where they stand before the imagined change, and those of
    // them that stand where the configuration they come from has them.
    DisplayMemory::LiveWindows windows;
    std::set<base::WindowId> remembered;
    std::vector<DisplayMapping::Display> from;
    std::vector<DisplaySetup::Display> to;

    if (facts.setup.displays.size() < 2) {
        // Only a configuration with at least two screens can have lost one, so single-display keys
        // are passed over even when they are newer.
        const std::optional<std::string> source = newestOther(memory, currentKey, [](const std::string& key) {
            const auto screens = DisplayMemory::screens(key);
            return screens && screens->size() >= 2;
        });
        const auto sourceDisplays = source ? displays(*source) : std::nullopt;
        if (!sourceDisplays)
            return { "unplug tidy (dry run): one display attached and no remembered setup with more; nothing to plan" };
        lines.push_back("unplug tidy (dry run): coming here from " + *source);
        // The windows as they were in the source configuration.
        const auto matched = memory.match(live, *source, DisplayMemory::Arrange::on);
        // A window matched in the source configuration starts from its frame there and counts as
        // remembered. An unmatched one starts from where it stands now and stays out of
        // `remembered`. A window remembered at x 2000 on a display now gone is thus planned from x
        // 2000, not from its present spot.
        for (const auto& [window, entry] : live) {
            const auto match = matched.find(window);
            if (match != matched.end())
                remembered.insert(window);
            windows.emplace(window,
                DisplayMemory::Live(entry.signature, match != matched.end() ? match->second.frame : entry.frame));
        }
        from = *sourceDisplays;
        to = facts.setup.displays;
    } else {
        // The first display of the setup is the one that stays. Its key comes from the same
        // function that names configurations, so the lookup below finds what is remembered for
        // that display alone.
        const DisplaySetup::Display& primary = facts.setup.displays.front();
        const std::string primaryKey = DisplayMemory::key({ { primary.id, primary.frame } });
        lines.push_back("unplug tidy (dry run): unplugging all but " + primary.name + " (" + primaryKey + "), "
            + std::to_string(memory.entries(primaryKey).size()) + " windows remembered there");
        // Nothing has moved yet: every window stands where the setup it leaves has it.
        windows = live;
        // Windows without a frame remain in `windows` but cannot count as standing where the setup
        // has them.
        for (const auto& [window, entry] : live)
            if (entry.frame)
                remembered.insert(window);
        from = facts.setup.mapping();
        to = { primary };
    }

    // Tidy is requested whatever the user's setting is. The setting itself is only printed, next
    // to the note that the plan is for tidy.
    const DisplayChangePlan change = DisplayChangePlan::make(windows, remembered, memory, from, to,
        { [&facts] { return facts.organizeWindows; }, facts.organizeSettings, GoneDisplayChoice::tidy });
    // When the change brings no tidy plan, a default one stands in, and the setting and trace
    // lines are still written.
    const UnplugTidyPlan plan = change.tidy.value_or(UnplugTidyPlan {});

    lines.push_back("  setting: " + std::string(facts.goneDisplay.raw()) + " (plan below is for tidy)");
    lines.push_back("  " + plan.traceLine());
    for (const OrganizeArea& area : plan.areas)
        lines.push_back(areaLine(area));
    for (const auto& [window, target] : plan.targets) {
        const auto scanned = facts.scan.find(window);
        // The application id comes from the scan, so a target whose window is not in it gets no
        // line.
        if (scanned == facts.scan.end())
            continue;
        std::string label = "?";
        // Being tidied wins over a placement: a window found in both is labelled "tidied". The "?"
        // remains for a target that neither of them explains.
        if (plan.tidied.contains(window))
            label = "tidied";
        else if (const auto placement = change.placements.find(window); placement != change.placements.end())
            label = UnplugTidy::isLeftover(placement->second)
                ? "relative spot, not tidied"
                : "remembered (" + std::string(placement->second.source.raw()) + ")";
        lines.push_back("  " + id(window) + " " + scanned->second.signature.bundleID + " -> " + TraceText::rect(target)
            + " " + label);
    }
    return lines;
}

std::vector<std::string> report(bool trusted, const std::vector<std::string>& runningBundleIDs,
    const std::string& target, const std::function<Facts()>& read)
{
    std::vector<std::string> lines { "accessibility_trusted=" + boolText(trusted),
        "mirelle_running=" + boolText(Coexistence::mirelleRunning(runningBundleIDs)) };
    if (!trusted) {
        lines.emplace_back("cannot read windows without Accessibility");
        // This line closes every way out of the function, so it says that the report is complete,
        // not that anything could be planned.
        lines.emplace_back("SIMULATE OK");
        return lines;
    }
    const Facts facts = read();
    // A working copy: the records made below go into it, while `facts.memory` stays as it was
    // read.
    DisplayMemory memory = facts.memory;
    const std::string key = facts.setup.key();
    const auto mapping = facts.setup.mapping();
    const DisplayMemory::LiveWindows live = liveOf(facts.scan);
    const DisplayMemory::LiveWindows listed = listedLiveOf(facts.scan);

    // These counts are taken before anything is recorded, so they describe the memory as loaded.
    lines.push_back("setup: " + facts.setup.name() + " (" + key + "), " + std::to_string(memory.entries(key).size())
        + " windows remembered, " + std::to_string(memory.configurations().size()) + " configurations");

    // The same displays serve as source and destination: the plan asks where the memory for the
    // present configuration wants each window, with no display change involved.
    const auto now = framesOf(DisplayChange::plan(live, memory, key, mapping, mapping, 0));
    const Decisions restore
        = RestorePlanner::decide(factsOf(facts.scan, now), now, facts.exclusions, RestorePlanner::Unknowns::report);
    lines.push_back("restore now: " + std::to_string(count(restore)) + " to move");
    for (const auto& [window, decision] : restore)
        lines.push_back(decisionLine(window, decision));

    // Has to run before the record below, or the tidy section would plan from a memory that
    // already holds the present layout.
    const std::vector<std::string> tidy = tidyPlan(facts, live, memory);
    lines.insert(lines.end(), tidy.begin(), tidy.end());

    // Stores where the listed windows stand now under the present key. The way back is planned
    // from this entry, and without it the count of windows that come home would measure an older
    // layout.
    memory.record(listed, key, facts.now);
    const std::vector<std::string>& keys = memory.configurations();
    // The target counts only when it equals a remembered key exactly; other text falls back to the
    // newest other configuration. Only the fallback leaves out the present key, so a target that
    // names it is accepted.
    std::optional<std::string> chosen = std::find(keys.begin(), keys.end(), target) != keys.end()
        ? std::optional<std::string>(target)
        : newestOther(memory, key, [](const std::string&) { return true; });
    const auto targetDisplays = chosen ? displays(*chosen) : std::nullopt;
    if (!targetDisplays) {
        lines.emplace_back(noOtherConfiguration);
        lines.emplace_back("SIMULATE OK");
        return lines;
    }

    const Placements there = DisplayChange::plan(listed, memory, *chosen, mapping, *targetDisplays, 0);
    // The decisions cover the whole scan although the plan was made for listed windows only. The
    // others appear without a target, and their lines carry no source in parentheses.
    const Decisions change = RestorePlanner::decide(
        factsOf(facts.scan, framesOf(there)), framesOf(there), facts.exclusions, RestorePlanner::Unknowns::ignore);
    lines.push_back("display change to " + *chosen + ": " + std::to_string(count(change)) + " to move");
    for (const auto& [window, decision] : change) {
        std::string line = "  " + id(window.id) + " " + window.bundleID + " -> " + describe(decision);
        if (const auto placement = there.find(window.id); placement != there.end())
            line += " (" + std::string(placement->second.source.raw()) + ")";
        lines.push_back(line);
    }

    // The desktop as it would look after the change: planned windows at their new frames, the rest
    // where they were.
    DisplayMemory::LiveWindows moved;
    for (const auto& [window, entry] : listed) {
        const auto placement = there.find(window);
        moved.emplace(window,
            DisplayMemory::Live(entry.signature, placement != there.end() ? placement->second.frame : entry.frame));
    }
    // Recorded under the chosen key, as if that configuration had been in use, before the plan
    // back is made with the two display lists swapped.
    memory.record(moved, *chosen, facts.now);
    const Placements back = DisplayChange::plan(moved, memory, key, *targetDisplays, mapping, 0);
    int home = 0;
    // Home means an identical frame: if one of three windows returns at x 101 instead of 100, the
    // line says "2 of 3". A window with no placement on the way back is not counted either.
    for (const auto& [window, entry] : listed)
        if (const auto placement = back.find(window);
            placement != back.end() && placement->second.frame == *entry.frame)
            ++home;
    lines.push_back(
        "and back: " + std::to_string(home) + " of " + std::to_string(listed.size()) + " windows exactly home");
    lines.emplace_back("SIMULATE OK");
    return lines;
}

std::vector<std::string> run(const std::string& target, const Services& services)
{
    const Services& p = services;
    const bool trusted = p.trust.isTrusted(platform::Trust::Prompt::no);
    std::vector<std::string> running;
    for (const platform::RunningApp& app : p.workspace.runningApplications())
        if (app.bundleID)
            running.push_back(*app.bundleID);
    // `report` calls this reader before it returns, so what it captures by reference is still
    // alive.
    return report(trusted, running, target, [&services, &p] {
        Facts facts;
        RestoreStore store = services.store;
        facts.memory = store.load().state.memory;
        facts.setup = DisplaySetup::current(p.screens);
        facts.exclusions = services.prefs.exclusions().set();
        // The list must live until the organize facts are made, because its front-to-back order is
        // read after the scan.
        const auto list = WindowList::create(
            { { services.ax, services.backoff, p.loop, p.workspace }, p.windowServer, p.scanQueue, services.trace });
        facts.scan = list->refreshBlocking();
        // Done before the organize facts are built, so our own windows are missing from both the
        // scan and the planner's input.
        std::erase_if(facts.scan, [&ours = services.ours](const auto& entry) {
            return std::find(ours.begin(), ours.end(), entry.second.signature.bundleID) != ours.end();
        });
        facts.organizeWindows = services.organizeFacts ? services.organizeFacts(facts.scan)
                                                       : organizeFacts(facts.scan, list->frontToBack);
        facts.goneDisplay = services.prefs.goneDisplay();
        // Holds a reference to the preferences, which therefore have to outlive the facts; these
        // end with the report.
        facts.organizeSettings = [&prefs = services.prefs](const std::vector<quorvel::HomeDisplay>& displays) {
            return prefs.organizeSettings(displays);
        };
        facts.now = p.clock.now();
        return facts;
    });
}

} // namespace brantle::Simulate
