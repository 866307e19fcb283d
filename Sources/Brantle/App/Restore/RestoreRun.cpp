// A restore run: requests become runs over a fresh or recent scan, the plan,
// the restore mode's decision to restore, ask or do nothing, applying the
// plan, and undoing the last restore.

#include "Brantle/App/Restore/RestoreRun.h"

#include "Brantle/App/Names/AppNames.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/OrganizeFacts.h"
#include "Brantle/Windows/TraceText.h"
#include "Brantle/Windows/ZOrder.h"
#include "BrantleCore/Restore/DisplayChangePlan.h"
#include "BrantleCore/Restore/RestoreMode.h"

namespace brantle {

// The number that the mode's decision and the prompt work with. Decisions of other kinds do not
// count: three moves, one window to minimize and two to show again give 3 + 1 + 2 = 6.
int RestoreRun::Plan::moves() const
{
    int count = 0;
    for (const auto& [facts, decision] : decisions)
        if (decision.kind() == RestoreDecision::Kind::move)
            ++count;
    if (tidy)
        count += static_cast<int>(tidy->minimize.size());
    return count + static_cast<int>(unminimize.size());
}

std::shared_ptr<RestoreRun> RestoreRun::create(
    RestoreContext& context, LayoutLearning& learning, AfterRestore& after, RestorePrompt& prompt)
{
    // The signals are connected here and not in the constructor, because a weak pointer to the run
    // can be made only once a shared_ptr owns it.
    auto run = std::shared_ptr<RestoreRun>(new RestoreRun(context, learning, after, prompt));
    // A window the settle checks put back goes back from there when the restore is undone.
    run->m_putBack = after.putBack.connect(
        [weak = std::weak_ptr<RestoreRun>(run)](base::WindowId id, const base::Rect& from, const base::Rect& to) {
            if (const auto self = weak.lock())
                self->m_undo.note(id, from, to);
        });
    // So does a window judged refused that landed at its target later.
    run->m_landedLate = after.landedLate.connect(
        [weak = std::weak_ptr<RestoreRun>(run)](base::WindowId id, const base::Rect& from, const base::Rect& to) {
            if (const auto self = weak.lock()) {
                self->m_undo.note(id, from, to);
                // This window may be the first one the restore has to undo, so whether undo is
                // possible is announced again.
                self->undoable.emit(self->m_undo.canUndo());
            }
        });
    return run;
}

RestoreRun::RestoreRun(RestoreContext& context, LayoutLearning& learning, AfterRestore& after, RestorePrompt& prompt)
    : m_context(context)
    , m_learning(learning)
    , m_after(after)
    , m_prompt(prompt)
    , m_timer(context.services.loop)
{
}

// The ids are gathered in a set, so a window that is both shown again and moved appears once here
// although moves() counts it twice. Windows missing from the scan or without a frame are left out,
// so the result can be smaller than moves().
std::map<base::WindowId, base::Rect> RestoreRun::movingFrames(const Plan& plan)
{
    std::set<base::WindowId> moving = plan.unminimize;
    for (const auto& [facts, decision] : plan.decisions)
        if (decision.kind() == RestoreDecision::Kind::move)
            moving.insert(facts.id);
    if (plan.tidy)
        moving.insert(plan.tidy->minimize.begin(), plan.tidy->minimize.end());
    std::map<base::WindowId, base::Rect> frames;
    for (const base::WindowId id : moving)
        if (const auto window = plan.scan.find(id); window != plan.scan.end() && window->second.frame)
            frames.emplace(id, *window->second.frame);
    return frames;
}

void RestoreRun::displaysChanging(const DisplaySetup& setup)
{
    // For changes from A to B to C with no restore between them, the second call finds A stored
    // and leaves it, since the windows were last arranged on A.
    if (!m_restoreFrom)
        m_restoreFrom = setup;
}

// Without this, the next run, perhaps much later and on a settled setup, would still plan from the
// setup of the dropped change.
void RestoreRun::displayChangeDropped()
{
    m_restoreFrom.reset();
}

void RestoreRun::run(RestoreTrigger trigger)
{
    // The request is dropped, not queued: nothing here runs it again when the pause ends.
    if (m_context.isPaused())
        return;
    if (m_context.mouseButtonDown()) {
        // Kept beside an earlier retry: each starts a run, and only the latest
        // run's continuation acts.
        m_timers.arm("run",
            m_timer.once(now() + buttonRetry, 0.1, weakly([trigger](RestoreRun& r) { r.run(trigger); })),
            NamedTimers::Earlier::keep);
        return;
    }
    // A copy, because the stored setup may be reset while a scan or the prompt is pending. Without
    // a display change it is the current setup, so the plan's two keys are equal.
    DisplaySetup from = m_restoreFrom.value_or(m_context.setup());
    m_lastRun = now();
    // Makes every earlier run outdated. If run 4 waits at the prompt when run 5 starts, the answer
    // to run 4 finds 5 here and does nothing. It is raised before makePlan, which may call its
    // completion before it returns.
    const std::uint64_t id = ++m_runID;
    makePlan(trigger, from, [weak = weak_from_this(), trigger, from, id](Plan plan) {
        if (const auto self = weak.lock())
            self->continueRun(trigger, from, id, std::move(plan));
    });
}

// A manual request forces a new scan. Other triggers accept the latest scan while it is fresh, and
// then the completion runs at once, inside this call; otherwise it runs when the scan arrives. The
// closure holds its own copies of the setup and the completion, so it may outlive the arguments.
void RestoreRun::makePlan(RestoreTrigger trigger, const DisplaySetup& from, std::function<void(Plan)> completion)
{
    auto planned = [trigger, from, completion](
                       RestoreRun& r, const ScannedWindows& scan) { completion(r.plan(trigger, from, scan)); };
    if (trigger == RestoreTrigger::manual)
        m_context.scan(shared_from_this(), WindowList::Force::yes, ScanMode::normal(), planned);
    else
        m_context.recentScan(shared_from_this(), planned);
}

void RestoreRun::continueRun(RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id, Plan plan)
{
    // The scan may have taken a while, so the conditions are tested again. The stored setup is
    // left alone here: after a further display change the next run still plans from where the
    // windows came from.
    if (id != m_runID || m_context.isPaused() || m_context.isChanging())
        return;
    const RestoreMode mode = m_context.services.prefs.mode();
    switch (ModeDecision::decide(mode, trigger, plan.moves())) {
    case ModeDecision::restore:
        m_restoreFrom.reset();
        apply(plan, trigger);
        return;
    // The stored setup stays until the answer, so a run that starts while the prompt is open plans
    // from the same setup.
    case ModeDecision::ask:
        decide(std::move(plan), trigger, from, id);
        return;
    // Doing nothing still completes the request: the stored setup is forgotten and what follows a
    // restore is told to finish, as after a declined prompt.
    case ModeDecision::nothing:
        m_context.trace(
            [&] { return TraceText::restoreNothingToDo(trigger, plan.moves(), m_context.services.prefs.mode()); });
        m_restoreFrom.reset();
        m_after.finish();
        return;
    }
}

// Only the key and the frames of the affected windows are kept for a refusal. The plan itself is
// not, because a yes makes a new one.
void RestoreRun::decide(Plan plan, RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id)
{
    m_context.trace([&] { return TraceText::restoreAsking(trigger, plan.moves()); });
    m_prompt.ask(plan.moves(), m_context.published().setupName,
        [weak = weak_from_this(), trigger, from, id, key = plan.key, moving = movingFrames(plan)](bool restore) {
            if (const auto self = weak.lock())
                self->answered(restore, trigger, from, id, Declined { key, moving });
        });
}

void RestoreRun::answered(
    bool restore, RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id, const Declined& declined)
{
    // A newer run has taken over, so this answer neither restores nor declines anything, and the
    // stored setup is left to that run.
    if (id != m_runID)
        return;
    m_context.trace(
        [&] { return TraceText::askAnswered(restore ? TraceText::AskAnswer::restore : TraceText::AskAnswer::notNow); });
    if (!restore) {
        // Not moving them is no reason to forget where they belong: their
        // places stay remembered until the user moves them.
        m_learning.decline(declined.moving, from.key(), declined.key);
        m_restoreFrom.reset();
        m_after.finish();
        return;
    }
    // The answer may come many seconds later: plan again from the windows as they are now.
    makePlan(trigger, from, [weak = weak_from_this(), trigger, id](Plan plan) {
        const auto self = weak.lock();
        // This second scan can take time too, so a newer run or a pause in the meantime still
        // cancels the restore.
        if (!self || id != self->m_runID || self->m_context.isPaused())
            return;
        // The new plan is applied as it is, without consulting the mode or the prompt again, even
        // if its number of moves differs from the one the user was asked about.
        self->m_restoreFrom.reset();
        self->apply(plan, trigger);
    });
}

// Builds the plan without moving a window. It runs twice for a restore that is asked about and
// accepted, each time against the setup that is current at that moment.
RestoreRun::Plan RestoreRun::plan(RestoreTrigger trigger, const DisplaySetup& from, const ScannedWindows& scan)
{
    Plan plan;
    plan.key = m_context.setup().key();
    plan.from = from.key();
    plan.scan = scan;
    // Empty when the setup planned from has the same key as the current one, so the learning sees
    // a previous configuration only after a real change.
    const std::optional<std::string> comingFrom = plan.from != plan.key ? std::optional(plan.from) : std::nullopt;

    const DisplayChangePlan change = m_learning.plan(scan, comingFrom, from.mapping(), m_context.setup().displays,
        { [this, &scan] { return organizeFacts(scan, ZOrder::current(m_context.services.windowServer)); },
            [this](const std::vector<quorvel::HomeDisplay>& homes) {
                return m_context.services.prefs.organizeSettings(homes);
            },
            m_context.services.prefs.goneDisplay() });
    plan.targets = change.targets;
    plan.tidy = change.tidy;

    // Worked out before the facts below, which need it to tell which minimized windows are about
    // to be shown.
    plan.unminimize = dueToShow(scan, plan.key);

    // A window due to be shown again is described as not minimized, because apply() shows it
    // before any move is sent. The planner thus decides on the state the window will have by then.
    std::vector<WindowFacts> facts;
    for (const auto& [id, window] : scan) {
        facts.push_back(WindowFacts { .id = id,
            .bundleID = window.signature.bundleID,
            .frame = window.frame,
            .minimized = window.minimized && !plan.unminimize.contains(id),
            .fullScreen = window.fullScreen,
            .otherSpace = !window.listed,
            .remembered = plan.targets.contains(id) });
    }
    // Only a manual restore has the planner report unknowns; a run nobody asked for by hand
    // ignores them.
    plan.decisions = RestorePlanner::decide(std::move(facts), plan.targets, m_context.services.prefs.exclusions().set(),
        trigger == RestoreTrigger::manual ? RestorePlanner::Unknowns::report : RestorePlanner::Unknowns::ignore);
    return plan;
}

void RestoreRun::apply(const Plan& plan, RestoreTrigger trigger)
{
    // Taken before the first write, so that snapshots do not learn the moves of the restore itself
    // as the user's arrangement. It is handed on at the end, not released here.
    LayoutLearning::Hold hold = m_learning.hold(plan.key);
    const base::Date start = now();
    // Must come before record(), which adds this restore's notes to the undo.
    m_undo.begin(start);
    RestoreReport report { .at = start, .trigger = trigger, .placed = 0, .skipped = {}, .closed = 0 };

    // Windows are shown before the moves go out, since a window in this set may also have a move
    // in the plan. Moves are then sent, judged and recorded, and minimizing for a gone display
    // comes last, adding to the same report.
    showAgain(plan);
    const RestoreVerdict verdict = RestoreVerdict::judge(land(plan, sendMoves(plan)));
    record(verdict, report);
    if (plan.tidy)
        minimizeForGoneDisplay(plan, report);

    // Both counts are read now because the report is moved into the signal before the trace line
    // uses them.
    const auto skipped = static_cast<std::int64_t>(report.skipped.size());
    const std::int64_t placed = report.placed;
    reported.emit(std::optional(std::move(report)));
    undoable.emit(m_undo.canUndo());
    m_context.trace([&] { return TraceText::restoreDone(trigger, plan.key, placed, skipped); });

    // The hold passes to the watch, so learning stays held back while the placed windows are
    // followed up.
    m_after.watch(plan.key, plan.scan, verdict, start, std::move(hold));
}

void RestoreRun::showAgain(const Plan& plan)
{
    for (base::WindowId id : plan.unminimize) {
        const auto found = plan.scan.find(id);
        // The window has closed, or is already visible and needs no write.
        if (found == plan.scan.end() || !found->second.minimized)
            continue;
        const AXWindow& window = found->second.window;
        // The backoff is asked first, so an application it skips gets no write at all. A failed
        // write and a skipped application are traced alike.
        const bool answering
            = !m_context.services.backoff.isSkipped(window.pid()) && m_context.writes.setMinimized(window, false);
        m_context.trace([&] {
            return TraceText::shownAgain(id, found->second.signature.bundleID,
                answering ? TraceText::ShownAgain::shown : TraceText::ShownAgain::appNotAnswering);
        });
    }
    // The whole set is marked done, including windows whose application did not answer: showing
    // them is tried once, not at each later restore.
    m_goneMinimized.done(plan.unminimize);
}

std::map<base::WindowId, AXWindow::FrameResult> RestoreRun::sendMoves(const Plan& plan)
{
    // Every move goes out at once and the window manager's answers are awaited
    // together; each window's outcome is then judged in decision order, on the
    // frame it had when its answer came.
    std::vector<WindowWrites::Move> moves;
    // Runs parallel to `moves`: entry i is the id of move i, which is how the answers are matched
    // to windows below. Both must be added to together.
    std::vector<base::WindowId> changed;
    for (const auto& [facts, decision] : plan.decisions) {
        if (decision.kind() != RestoreDecision::Kind::move)
            continue;
        const auto found = plan.scan.find(facts.id);
        // A window left out here has no entry in the result, just like one whose write timed out.
        if (found == plan.scan.end() || m_context.services.backoff.isSkipped(found->second.window.pid()))
            continue;
        moves.push_back({ found->second.window, facts.frame, *decision.target() });
        changed.push_back(facts.id);
    }
    const std::vector<AXWindow::FrameResult> results = m_context.writes.placeAll(moves);
    std::map<base::WindowId, AXWindow::FrameResult> landed;
    for (std::size_t i = 0; i < changed.size() && i < results.size(); ++i) {
        // Timed-out writes are dropped but closed windows are kept, so that land() can tell them
        // apart. With windows 11, 12 and 13, where 12 timed out and 13 closed, the map holds 11
        // and 13.
        if (results[i].write != AXWindow::FrameResult::Write::timedOut)
            landed.emplace(changed[i], results[i]);
    }
    return landed;
}

// Turns the raw answers into what the verdict is judged from. Moves without an answer get no entry
// in `landed` or `closed`, while the decisions and targets go along complete, so the judging can
// still see that they were planned.
RestoreVerdict::Moves RestoreRun::land(const Plan& plan, const std::map<base::WindowId, AXWindow::FrameResult>& sent)
{
    RestoreVerdict::Moves moves { plan.decisions, plan.targets, {}, {}, plan.unminimize, {} };
    for (const auto& [id, window] : plan.scan)
        moves.scanned.insert(id);
    // In decision order: a window put back at its maximized frame is maximized
    // again, and then is where its window manager maximized it.
    for (const auto& [facts, decision] : plan.decisions) {
        const auto result = sent.find(facts.id);
        if (decision.kind() != RestoreDecision::Kind::move || result == sent.end())
            continue;
        if (result->second.write == AXWindow::FrameResult::Write::closed) {
            moves.closed.insert(facts.id);
            continue;
        }
        // The lookup cannot fail: sendMoves() only reports windows it found in this same scan.
        const AXWindow& window = plan.scan.at(facts.id).window;
        RestoreVerdict::Landing landing { result->second.frame, RestoreVerdict::Maximized::no };
        // The window is maximized only after its move was answered, and only if the memory holds
        // it maximized for this target. If the request fails, the landing keeps the frame from the
        // move's answer.
        if (m_learning.rememberedMaximized(facts.id, plan.key, *decision.target())
            && m_context.writes.maximize(window)) {
            // Maximizing changes the frame, so the one that came with the move's answer is out of
            // date.
            landing.actual = m_context.writes.readFrame(window);
            // The flag is read back from the window: set means it is maximized now, unset means
            // only that maximizing was asked for.
            landing.maximized = m_context.services.ax.flag(window.element(), platform::AXAttribute::maximized)
                ? RestoreVerdict::Maximized::kept
                : RestoreVerdict::Maximized::asked;
        }
        moves.landed.emplace(facts.id, landing);
    }
    return moves;
}

void RestoreRun::record(const RestoreVerdict& verdict, RestoreReport& report)
{
    // A line for each window: written to the log at once.
    const Trace::Gathering lines = m_context.services.trace.gather();
    for (const RestoreVerdict::UndoNote& note : verdict.undo)
        m_undo.note(note.id, note.from, note.to);
    for (const RestoreVerdict::Judged& judged : verdict.judged) {
        // A judgement without an outcome means the application did not answer. It is traced, and
        // the report's counts are taken from the verdict below.
        if (!judged.outcome) {
            m_context.trace([&] { return TraceText::restoreSkippedNotAnswering(judged.id, judged.bundleID); });
            continue;
        }
        m_context.trace([&] {
            return TraceText::restoreMoved(
                judged.id, judged.bundleID, judged.before, judged.target, *judged.outcome, judged.actual);
        });
    }
    for (const RestoreVerdict::Closed& closed : verdict.closed)
        m_context.trace(
            [&] { return TraceText::restoreClosed(closed.id, closed.bundleID, closed.before, closed.target); });
    for (const RestoreVerdict::Skipped& skipped : verdict.skipped)
        report.noteSkipped(AppNames::name(m_context.services.workspace, skipped.bundleID), skipped.reason);
    report.placed += verdict.placed;
    report.closed += static_cast<int>(verdict.closed.size());
}

// Needs `plan.tidy` to be set, which apply() checks.
void RestoreRun::minimizeForGoneDisplay(const Plan& plan, RestoreReport& report)
{
    std::vector<base::WindowId> tidyMinimized;
    const Exclusions& exclusions = m_context.services.prefs.exclusions();
    for (base::WindowId id : plan.tidy->minimize) {
        const auto found = plan.scan.find(id);
        // A window that is already minimized is not noted below, so the return of the display does
        // not show a window that this restore did not minimize.
        if (found == plan.scan.end() || found->second.minimized)
            continue;
        const ScannedWindow& scanned = found->second;
        // The user's exclusions are applied here because these windows come from the tidy, not
        // from the planner's decisions.
        if (exclusions.contains(scanned.signature.bundleID))
            continue;
        const AXWindow& window = scanned.window;
        if (m_context.services.backoff.isSkipped(window.pid()) || !m_context.writes.setMinimized(window, true)) {
            m_context.trace([&] { return TraceText::restoreNotMinimized(id, scanned.signature.bundleID); });
            continue;
        }
        tidyMinimized.push_back(id);
        report.noteSkipped(
            AppNames::name(m_context.services.workspace, scanned.signature.bundleID), SkipReason::waitingForDisplay);
    }
    // Noted under the setup planned from, the one that still had the display, and only for windows
    // this run really minimized. dueToShow() later asks with the key of the setup then in use.
    m_goneMinimized.note(tidyMinimized, plan.from);
    if (!plan.tidy->tidied.empty())
        m_learning.tidied(plan.key, plan.tidy->tidied);
    m_context.trace([&] { return TraceText::unplugTidy(*plan.tidy); });
}

void RestoreRun::undoLastRestore()
{
    if (m_context.isPaused() || !m_undo.canUndo())
        return;
    // Ended before the scan is even requested, so that the settle checks do not put windows back
    // at their targets while the undo moves them away.
    m_after.end();
    m_context.scan(
        shared_from_this(), WindowList::Force::no, ScanMode::normal(), [](RestoreRun& r, const ScannedWindows& scan) {
            // Tested again because the scan may answer later, when a pause has begun or another
            // undo has already used up the notes.
            if (!r.m_context.isPaused() && r.m_undo.canUndo())
                r.undone(scan);
        });
}

void RestoreRun::undone(const ScannedWindows& scan)
{
    std::map<base::WindowId, base::Rect> current;
    for (const auto& [id, window] : scan)
        if (window.frame)
            current.emplace(id, *window.frame);
    // Compares the frames of now with the notes: windows to put back come in `back`, and those the
    // user has moved since are only counted for the trace.
    const RestoreUndo::Plan undo = m_undo.plan(current);
    // Only windows that moved count as put back; those of an application
    // that is not answering stay to be undone later.
    std::int64_t putBack = 0;
    std::set<base::WindowId> notAnswering;
    for (const auto& [id, frame] : undo.back) {
        const auto found = scan.find(id);
        // The window has closed: it is neither counted nor kept for a later undo.
        if (found == scan.end())
            continue;
        if (m_context.services.backoff.isSkipped(found->second.window.pid())
            || !m_context.writes.place(found->second.window, found->second.frame, frame)) {
            notAnswering.insert(id);
            continue;
        }
        ++putBack;
    }
    m_context.trace([&] { return TraceText::undo(putBack, static_cast<std::int64_t>(undo.userMoved.size())); });
    if (!notAnswering.empty())
        m_context.trace([&] { return TraceText::undoKept(static_cast<std::int64_t>(notAnswering.size())); });
    // If five windows are to go back, one has closed and one does not answer, then putBack is 3
    // and only the silent one stays noted. Undo remains possible for it, and a second undo does
    // not touch the three already back.
    m_undo.keepOnly(notAnswering);
    undoable.emit(m_undo.canUndo());
    m_after.endFollowUp();
    reported.emit(std::nullopt);
    m_after.finish();
}

// Also updates the stored record: it is told which windows exist and which are minimized before it
// is asked what is due, so the answer rests on this scan and not on an earlier one.
std::set<base::WindowId> RestoreRun::dueToShow(const ScannedWindows& scan, const std::string& key)
{
    std::set<base::WindowId> ids;
    std::set<base::WindowId> minimized;
    for (const auto& [id, window] : scan) {
        ids.insert(id);
        if (window.minimized)
            minimized.insert(id);
    }
    m_goneMinimized.sync(ids, minimized);
    return m_goneMinimized.due(key);
}

} // namespace brantle
