// The organize controller's state, the organize command, organize runs with
// their moves and check pass, undo, and the facts of the planner's model.

#include "Brantle/App/Organize/Organizer.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/OrganizeFacts.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "Brantle/Windows/ZOrder.h"
#include "BrantleCore/Organize/AutoOrganize.h"
#include "BrantleCore/Organize/OrganizeUndo.h"
#include "Platform/Clock.h"
#include "Platform/Pointer.h"
#include "VelmorCore/Displays/DisplaySettle.h"

#include <set>
#include <vector>

namespace brantle {

namespace {

OrganizeUndo::Maximized maximizedState(const ScannedWindow& window)
{
    return window.maximized ? OrganizeUndo::Maximized::yes : OrganizeUndo::Maximized::no;
}

} // namespace

std::shared_ptr<Organizer> Organizer::create(Services services, std::shared_ptr<RestoreCoordination> restorer)
{
    return std::shared_ptr<Organizer>(new Organizer(services, std::move(restorer)));
}

Organizer::Organizer(Services services, std::shared_ptr<RestoreCoordination> restorer)
    : m_services(services)
    , m_restorer(std::move(restorer))
    , m_timer(services.loop)
{
}

bool Organizer::mouseButtonDown() const
{
    return m_services.pointer.pressedMouseButtons() != 0;
}

std::vector<OrganizeWindow> Organizer::organizeFacts(const ScannedWindows& scan) const
{
    return brantle::organizeFacts(scan, ZOrder::current(m_services.windowServer));
}

// MARK: - The organize command

void Organizer::requestOrganize(Source source)
{
    if (!m_restorer->canOrganize())
        return;
    const Prefs& prefs = m_services.prefs;
    const quorvel::PlannerTrigger::Request request { .shortcut = source == Source::shortcut,
        .seen = prefs.plannerSeen(),
        .hasHomes = !prefs.homes().isEmpty() || !prefs.pins().empty() };
    if (m_trigger.organize(now(), request) == quorvel::PlannerTrigger::Action::planner)
        openPlanner();
    else
        organize();
}

void Organizer::openPlanner()
{
    if (!m_restorer->canOrganize())
        return;
    trace([] { return TraceText::plannerOpened(); });
    refreshHomes();
    plannerRequested.emit();
}

// MARK: - Organize runs

void Organizer::organize()
{
    if (!m_restorer->canOrganize() || m_busy)
        return;
    if (mouseButtonDown()) {
        // Not kept: the busy flag keeps a second try from running twice.
        m_timer.once(now() + buttonRetry, timerTolerance, weakly([](Organizer& o) { o.organize(); }));
        return;
    }
    m_busy = true;
    const std::uint64_t generation = ++m_generation;
    DisplaySetup setup = currentSetup();
    m_services.prefs.migratePins(setup.homeDisplays());
    scan(WindowList::Force::yes, [generation, setup](Organizer& o, const ScannedWindows& scan) {
        if (generation != o.m_generation)
            return;
        if (!o.m_restorer->canOrganize() || o.mouseButtonDown() || o.currentSetup().key() != setup.key()) {
            o.trace([] { return TraceText::organizeDropped(); });
            o.m_busy = false;
            return;
        }
        o.run(scan, setup);
    });
}

void Organizer::run(const ScannedWindows& scan, const DisplaySetup& setup)
{
    OrganizePlan plan = layout(organizeFacts(scan), setup);

    Targets toMove;
    std::vector<OrganizeUndo::Entry> entries;
    for (const auto& [id, target] : plan.targets) {
        const auto found = scan.find(id);
        if (found == scan.end() || !found->second.frame)
            continue;
        const base::Rect& frame = *found->second.frame;
        // Windows already in place are recorded too: an undo puts back the whole arrangement.
        entries.push_back({ id, found->second.signature, frame, maximizedState(found->second) });
        if (velmor::DisplaySettle::moved(frame, target))
            toMove.emplace(id, OrganizeUndo::Target { target });
    }

    const base::Date at = now();
    const Moves moves = moveWindows(toMove, scan);
    // Only windows read back elsewhere count as moved: a tiling window manager
    // keeps its windows where they are, and then there is nothing to undo.
    const auto moved = static_cast<std::int64_t>(moves.moved.size());
    const auto stayed = static_cast<std::int64_t>(toMove.size()) - moved;
    if (moved > 0) {
        m_restorer->keepOrganizeUndo(OrganizeUndo(setup.key(), at, std::move(entries)));
        m_undoFromThisRun = true;
    }

    const auto areas = static_cast<std::int64_t>(plan.areas.size());
    const auto skipped = static_cast<std::int64_t>(plan.skipped.size());
    publish(m_plan, std::optional(std::move(plan)), Property::plan);
    m_cycles.clear();
    publish(m_lastRun, std::optional(LastRun { at, moved, skipped, stayed }), Property::lastRun);
    trace(
        [&] { return TraceText::organized(areas, static_cast<std::int64_t>(setup.displays.size()), moved, skipped); });
    if (moved == 0 && stayed > 0)
        trace([&] { return TraceText::organizeNothingMoved(stayed); });
    traceSkipped(moves);
    checkLater(std::move(toMove), {});
}

OrganizePlan Organizer::layout(const std::vector<OrganizeWindow>& facts, const DisplaySetup& setup) const
{
    const OrganizeSettings settings = m_services.prefs.organizeSettings(setup.homeDisplays());
    return AutoOrganize::plan(facts, setup.visibleFrames(), settings, {});
}

// MARK: - Moving windows and the check pass

Organizer::Moves Organizer::moveWindows(const Targets& targets, const ScannedWindows& scan)
{
    Moves moves;
    if (targets.empty())
        return moves;
    m_restorer->holdLearning();

    const Backoff& backoff = m_services.backoff;
    for (const auto& [id, target] : targets) {
        const auto found = scan.find(id);
        if (found == scan.end())
            continue;
        const ScannedWindow& window = found->second;
        if (backoff.isSkipped(window.window.pid()) || !writeFrame(window, target)) {
            moves.skipped.insert(id);
            continue;
        }
        const bool maximize = target.maximized == OrganizeUndo::Maximized::yes;
        const bool maximized = maximize && m_services.writes.maximize(window.window);
        // Judged on the frame read back: a window manager may keep a window
        // where it is (tiled), or not maximize it.
        const std::optional<base::Rect> frame = m_services.writes.readFrame(window.window);
        if (!frame)
            continue;
        if (!window.frame || velmor::DisplaySettle::moved(*window.frame, *frame))
            moves.moved.insert(id);
        if (!velmor::DisplaySettle::moved(*frame, target.frame) && maximized == maximize)
            moves.arrived.insert(id);
    }
    windowsMoved();
    return moves;
}

bool Organizer::writeFrame(const ScannedWindow& window, const OrganizeUndo::Target& target)
{
    const bool inPlace = window.frame && !velmor::DisplaySettle::moved(*window.frame, target.frame);
    if (inPlace && target.maximized == OrganizeUndo::Maximized::yes)
        return true;
    return m_restorer->place(window.window, window.frame, target.frame);
}

void Organizer::traceSkipped(const Moves& moves)
{
    if (!moves.skipped.empty())
        trace([&] { return TraceText::organizeSkippedNotAnswering(static_cast<std::int64_t>(moves.skipped.size())); });
}

void Organizer::checkLater(Targets targets, std::function<void()> done)
{
    if (targets.empty()) {
        m_busy = false;
        if (done)
            done();
        return;
    }
    platform::invalidate(m_check);
    m_check = m_timer.once(now() + checkDelay, timerTolerance,
        weakly([targets = std::move(targets), done = std::move(done)](Organizer& o) {
            o.scan(WindowList::Force::no, [targets, done](Organizer& self, const ScannedWindows& later) {
                self.checkPass(targets, later, done);
            });
        }));
}

void Organizer::checkPass(const Targets& targets, const ScannedWindows& scan, const std::function<void()>& done)
{
    const Backoff& backoff = m_services.backoff;
    std::int64_t placedAgain = 0;
    for (const auto& [id, target] : targets) {
        const auto found = scan.find(id);
        if (found == scan.end() || !found->second.frame)
            continue;
        const ScannedWindow& window = found->second;
        const bool maximize = target.maximized == OrganizeUndo::Maximized::yes;
        if (!velmor::DisplaySettle::moved(*window.frame, target.frame) && (!maximize || window.maximized))
            continue;
        if (backoff.isSkipped(window.window.pid()) || !writeFrame(window, target))
            continue;
        if (maximize)
            m_services.writes.maximize(window.window);
        ++placedAgain;
    }
    if (placedAgain > 0)
        windowsMoved();

    // The arrangement is learned like any move the user makes.
    m_restorer->releaseLearning();
    m_busy = false;
    if (done)
        done();
}

// MARK: - Undo

std::optional<base::Date> Organizer::undoDate() const
{
    if (const std::optional<OrganizeUndo>& record = m_restorer->organizeUndo())
        return record->at;
    return std::nullopt;
}

bool Organizer::canUndo() const
{
    const std::optional<OrganizeUndo>& record = m_restorer->organizeUndo();
    return m_restorer->canOrganize() && record && record->config == currentSetup().key();
}

void Organizer::undo(std::function<void()> then)
{
    if (!canUndo() || m_busy) {
        if (then)
            then();
        return;
    }
    m_busy = true;
    const std::uint64_t generation = ++m_generation;
    scan(WindowList::Force::yes, [generation, then = std::move(then)](Organizer& o, const ScannedWindows& scan) {
        if (generation != o.m_generation)
            return;
        if (!o.canUndo()) {
            o.m_busy = false;
            if (then)
                then();
            return;
        }
        std::vector<OrganizeUndo::LiveWindow> live;
        for (const auto& [id, window] : scan)
            if (window.listed)
                live.push_back({ id, window.signature, window.frame, maximizedState(window) });
        const std::optional<OrganizeUndo>& record = o.m_restorer->organizeUndo();
        Targets targets
            = record->plan(live, o.m_undoFromThisRun ? OrganizeUndo::Run::same : OrganizeUndo::Run::earlier);
        const Moves moves = o.moveWindows(targets, scan);
        o.traceSkipped(moves);
        const std::set<base::WindowId>& skipped = moves.skipped;
        // Only windows back as they were count as put back; those of an
        // application that is not answering stay in the record for a later undo.
        o.trace([&] { return TraceText::organizeUndo(static_cast<std::int64_t>(moves.arrived.size())); });
        if (skipped.empty()) {
            o.m_restorer->dropOrganizeUndo();
            o.m_undoFromThisRun = false;
        } else {
            o.trace([&] { return TraceText::organizeUndoKept(static_cast<std::int64_t>(skipped.size())); });
            // Kept under the live ids, which hold for the rest of this run.
            std::vector<OrganizeUndo::Entry> left;
            for (base::WindowId id : skipped)
                left.push_back({ id, scan.at(id).signature, targets.at(id).frame, targets.at(id).maximized });
            o.m_restorer->keepOrganizeUndo(OrganizeUndo(record->config, record->at, std::move(left)));
            o.m_undoFromThisRun = true;
        }
        o.publish(o.m_plan, std::optional<OrganizePlan>(), Property::plan);
        o.m_cycles.clear();
        o.checkLater(std::move(targets), then);
    });
}

// MARK: - The planner's facts

void Organizer::refreshHomes()
{
    if (!m_restorer->canOrganize()) {
        publish(m_homesFacts, std::optional<std::vector<OrganizeWindow>>(), Property::homesFacts);
        return;
    }
    m_services.prefs.migratePins(currentSetup().homeDisplays());
    // The last known windows at once, so the planner has something to draw.
    const ScannedWindows& latest = m_services.list.latest;
    if (!latest.empty())
        publish(m_homesFacts, std::optional(organizeFacts(latest)), Property::homesFacts);
    publish(m_homesLoading, true, Property::homesLoading);
    recentScan([](Organizer& o, const ScannedWindows& scan) {
        o.publish(o.m_homesLoading, false, Property::homesLoading);
        o.publish(o.m_homesFacts,
            o.m_restorer->canOrganize() ? std::optional(o.organizeFacts(scan))
                                        : std::optional<std::vector<OrganizeWindow>>(),
            Property::homesFacts);
    });
}

// MARK: - Printing

void PrintTo(Organizer::Property property, std::ostream* os)
{
    switch (property) {
    case Organizer::Property::plan:
        *os << "plan";
        return;
    case Organizer::Property::lastRun:
        *os << "lastRun";
        return;
    case Organizer::Property::homesFacts:
        *os << "homesFacts";
        return;
    case Organizer::Property::homesLoading:
        *os << "homesLoading";
        return;
    }
}

void PrintTo(Organizer::Source source, std::ostream* os)
{
    *os << (source == Organizer::Source::shortcut ? "shortcut" : "menu");
}

std::ostream& operator<<(std::ostream& os, const Organizer::LastRun& run)
{
    return os << "(at " << run.at << ", " << run.moved << " moved, " << run.skipped << " left alone, " << run.stayed
              << " stayed)";
}

} // namespace brantle
