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

// The scan's listed windows, as an undo record finds its windows among them.
std::vector<OrganizeUndo::LiveWindow> liveWindows(const ScannedWindows& scan)
{
    std::vector<OrganizeUndo::LiveWindow> live;
    for (const auto& [id, window] : scan)
        if (window.listed)
            live.push_back({ id, window.signature, window.frame, maximizedState(window) });
    return live;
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
    , m_undo(services.stateFile.organizeUndo())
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
    if (!m_restorer->canOrganize())
        return;
    if (m_checking) {
        trace([] { return TraceText::organizeWaitsForCheck(); });
        waitForCheck({ Waiting::Kind::organize, {} });
        return;
    }
    if (m_busy)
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
    // The scan was made for this run: its own listing of the stacking is current.
    OrganizePlan plan = layout(brantle::organizeFacts(scan, m_services.list.frontToBack), setup);

    Targets toMove;
    std::vector<OrganizeUndo::Entry> entries;
    OrganizeMoves::SettledWindows settled;
    for (const auto& [id, target] : plan.targets) {
        const auto found = scan.find(id);
        if (found == scan.end() || !found->second.frame)
            continue;
        const base::Rect& frame = *found->second.frame;
        // Windows already in place are recorded too: an undo puts back the whole arrangement.
        entries.push_back({ id, found->second.signature, frame, maximizedState(found->second) });
        // A window at the nearest size it took there last time would only take it again.
        const auto last = m_settled.find(id);
        const OrganizeMoves::Settled* lastSettled = last == m_settled.end() ? nullptr : &last->second;
        if (!OrganizeMoves::inPlace(target, frame, lastSettled))
            toMove.emplace(id, OrganizeUndo::Target { target });
        else if (lastSettled)
            settled.emplace(id, *lastSettled);
    }

    const Summary summary { now(), setup.key(), std::move(entries), liveWindows(scan),
        static_cast<std::int64_t>(plan.areas.size()), static_cast<std::int64_t>(setup.displays.size()),
        static_cast<std::int64_t>(plan.skipped.size()) };
    Pass pass = moveWindows(toMove, scan);
    settled.merge(pass.judged.settled(pass.moves));
    m_settled = std::move(settled);
    publish(m_plan, std::optional(std::move(plan)), Property::plan);
    m_cycles.clear();
    // A window that stayed where it was may yet move: its window manager may
    // have answered after the batch stopped waiting. The check pass tells.
    if (pass.judged.stayed.empty()) {
        summarize(summary, pass.judged);
        checkLater(std::move(pass), std::nullopt, {});
    } else {
        checkLater(std::move(pass), summary, {});
    }
}

void Organizer::summarize(const Summary& summary, const OrganizeMoves& judged)
{
    // Only windows seen elsewhere count as moved: a tiling window manager
    // keeps its windows where they are, and then there is nothing to undo.
    const auto moved = static_cast<std::int64_t>(judged.moved.size());
    const auto stayed = static_cast<std::int64_t>(judged.stayed.size());
    if (moved > 0) {
        OrganizeUndo record(summary.config, summary.at, summary.entries);
        // An undo not made yet keeps its windows' places from before the
        // earlier run: the undo puts back what the user had arranged.
        if (m_undo && m_undo->config == summary.config)
            record = record.mergedOnto(
                *m_undo, summary.live, m_undoFromThisRun ? OrganizeUndo::Run::same : OrganizeUndo::Run::earlier);
        keepUndo(std::move(record));
        m_undoFromThisRun = true;
    }
    // A run that moved nothing leaves the line of the run an undo puts back.
    if (moved > 0 || !canUndo())
        publish(m_lastRun, std::optional(LastRun { summary.at, moved, summary.leftAlone, stayed }), Property::lastRun);
    trace([&] { return TraceText::organized(summary.areas, summary.displays, moved, summary.leftAlone); });
    if (moved == 0 && stayed > 0)
        trace([&] { return TraceText::organizeNothingMoved(stayed); });
    traceSkipped(judged);
}

OrganizePlan Organizer::layout(const std::vector<OrganizeWindow>& facts, const DisplaySetup& setup) const
{
    const OrganizeSettings settings = m_services.prefs.organizeSettings(setup.homeDisplays());
    return AutoOrganize::plan(facts, setup.visibleFrames(), settings, {});
}

// MARK: - Moving windows and the check pass

Organizer::Pass Organizer::moveWindows(const Targets& targets, const ScannedWindows& scan)
{
    Pass pass { targets, {}, {} };
    if (targets.empty())
        return pass;
    m_restorer->holdLearning();

    const Backoff& backoff = m_services.backoff;
    std::vector<WindowWrites::Move> batch;
    std::vector<base::WindowId> written;
    for (const auto& [id, target] : targets) {
        const auto found = scan.find(id);
        if (found == scan.end())
            continue;
        const ScannedWindow& window = found->second;
        OrganizeMoves::Move& move = pass.moves[id] = { window.frame, target, std::nullopt };
        if (backoff.isSkipped(window.window.pid()))
            continue;
        // A window where its target is only has to be maximized again.
        const bool inPlace = window.frame && !velmor::DisplaySettle::moved(*window.frame, target.frame);
        if (inPlace && target.maximized == OrganizeUndo::Maximized::yes) {
            move.landing = OrganizeMoves::Landing { window.frame };
            continue;
        }
        batch.push_back({ window.window, window.frame, target.frame });
        written.push_back(id);
    }
    // Every move goes out at once; each window is judged on the frame it had
    // when its window manager answered.
    const std::vector<AXWindow::FrameResult> results = m_services.writes.placeAll(batch);
    for (std::size_t i = 0; i < written.size() && i < results.size(); ++i) {
        // A window closed meanwhile lands nowhere, as one that cannot be read.
        if (results[i].write != AXWindow::FrameResult::Write::timedOut)
            pass.moves[written[i]].landing = OrganizeMoves::Landing { results[i].frame };
    }
    // Then maximized again where the target says so, and read once that is in force.
    for (auto& [id, move] : pass.moves) {
        if (!move.landing || move.target.maximized != OrganizeUndo::Maximized::yes)
            continue;
        const AXWindow& window = scan.at(id).window;
        move.landing->maximized = m_services.writes.maximize(window);
        if (move.landing->maximized)
            move.landing->frame = m_services.writes.readFrame(window);
    }
    pass.judged = OrganizeMoves::judge(pass.moves);
    return pass;
}

void Organizer::traceSkipped(const OrganizeMoves& judged)
{
    if (!judged.skipped.empty())
        trace([&] { return TraceText::organizeSkippedNotAnswering(static_cast<std::int64_t>(judged.skipped.size())); });
}

void Organizer::checkLater(Pass pass, std::optional<Summary> summary, std::function<void()> done)
{
    if (pass.targets.empty()) {
        endRun(done);
        return;
    }
    m_checking = true;
    platform::invalidate(m_check);
    m_check = m_timer.once(now() + checkDelay, timerTolerance,
        weakly([pass = std::move(pass), summary = std::move(summary), done = std::move(done)](Organizer& o) {
            o.scan(WindowList::Force::no, [pass, summary, done](Organizer& self, const ScannedWindows& later) {
                self.checkPass(pass, summary, later, done);
            });
        }));
}

void Organizer::endRun(const std::function<void()>& done)
{
    m_checking = false;
    m_busy = false;
    if (done)
        done();
    if (!m_waiting)
        return;
    Waiting request = std::move(*m_waiting);
    m_waiting.reset();
    if (request.kind == Waiting::Kind::organize)
        organize();
    else
        undo(std::move(request.then));
}

void Organizer::waitForCheck(Waiting request)
{
    if (m_waiting && m_waiting->then)
        m_waiting->then();
    m_waiting = std::move(request);
}

void Organizer::checkPass(
    Pass pass, const std::optional<Summary>& summary, const ScannedWindows& scan, const std::function<void()>& done)
{
    if (summary) {
        std::map<base::WindowId, base::Rect> frames;
        for (const auto& [id, target] : pass.targets) {
            const auto found = scan.find(id);
            if (found != scan.end() && found->second.frame)
                frames.emplace(id, *found->second.frame);
        }
        pass.judged.answeredLate(pass.judged.lateMovers(pass.moves, frames));
        summarize(*summary, pass.judged);
    }

    // Windows that took their target and were moved away since go back, in
    // one batch; a window that refused its target is left alone.
    const Backoff& backoff = m_services.backoff;
    std::vector<WindowWrites::Move> again;
    std::vector<const AXWindow*> maximize;
    for (const auto& [id, target] : pass.targets) {
        const auto found = scan.find(id);
        if (!pass.judged.checkedAgain(id) || found == scan.end() || !found->second.frame)
            continue;
        const ScannedWindow& window = found->second;
        if (backoff.isSkipped(window.window.pid()))
            continue;
        switch (OrganizeMoves::check(target, window.frame, window.maximized)) {
        case OrganizeMoves::Check::there:
            continue;
        case OrganizeMoves::Check::write:
            again.push_back({ window.window, window.frame, target.frame });
            if (target.maximized == OrganizeUndo::Maximized::no)
                continue;
            break;
        case OrganizeMoves::Check::maximize:
            break;
        }
        maximize.push_back(&window.window);
    }
    m_services.writes.placeAll(again);
    for (const AXWindow* window : maximize)
        m_services.writes.maximize(*window);

    // The arrangement is learned like any move the user makes.
    m_restorer->releaseLearning();
    endRun(done);
}

// MARK: - Undo

std::optional<base::Date> Organizer::undoDate() const
{
    if (m_undo)
        return m_undo->at;
    return std::nullopt;
}

bool Organizer::canUndo() const
{
    return m_restorer->canOrganize() && m_undo && m_undo->config == currentSetup().key();
}

void Organizer::keepUndo(std::optional<OrganizeUndo> record)
{
    m_undo = std::move(record);
    m_services.stateFile.setOrganizeUndo(m_undo);
}

void Organizer::undo(std::function<void()> then)
{
    // Not sooner: a window whose window manager answers late has its move,
    // and the run its undo record, only once the check pass has seen it.
    if (m_checking && m_restorer->canOrganize()) {
        trace([] { return TraceText::organizeUndoWaitsForCheck(); });
        waitForCheck({ Waiting::Kind::undo, std::move(then) });
        return;
    }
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
        const OrganizeUndo record = *o.m_undo;
        Targets targets = record.plan(
            liveWindows(scan), o.m_undoFromThisRun ? OrganizeUndo::Run::same : OrganizeUndo::Run::earlier);
        Pass pass = o.moveWindows(targets, scan);
        o.traceSkipped(pass.judged);
        const std::set<base::WindowId>& skipped = pass.judged.skipped;
        // Only windows back as they were count as put back; those of an
        // application that is not answering stay in the record for a later undo.
        o.trace([&] { return TraceText::organizeUndo(static_cast<std::int64_t>(pass.judged.arrived.size())); });
        if (skipped.empty()) {
            o.keepUndo(std::nullopt);
            o.m_undoFromThisRun = false;
        } else {
            o.trace([&] { return TraceText::organizeUndoKept(static_cast<std::int64_t>(skipped.size())); });
            // Kept under the live ids, which hold for the rest of this run.
            std::vector<OrganizeUndo::Entry> left;
            for (base::WindowId id : skipped)
                left.push_back({ id, scan.at(id).signature, targets.at(id).frame, targets.at(id).maximized });
            o.keepUndo(OrganizeUndo(record.config, record.at, std::move(left)));
            o.m_undoFromThisRun = true;
        }
        o.publish(o.m_plan, std::optional<OrganizePlan>(), Property::plan);
        o.m_cycles.clear();
        o.checkLater(std::move(pass), std::nullopt, then);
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
