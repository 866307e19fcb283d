// Applying a restore plan: show windows whose displays are back, move every
// planned window and judge where it landed, keep what an undo needs, minimize
// for a gone display when the user chose so, report, and start the follow-up
// and the settle watch.

#include "Brantle/App/Restorer.h"

#include "Brantle/App/AppNames.h"
#include "Brantle/App/Prefs.h"
#include "Brantle/Windows/TraceText.h"

namespace brantle {

namespace {

// Carries out a restore plan on live windows through accessibility calls. The steps depend on
// their order: snapshots are frozen and an undo record opened before the first write, and windows
// are un-minimized before frames are sent. The frames that come back pass through land into
// RestoreVerdict, whose result feeds the undo notes, the report and the settle watch. Window ids
// tie the steps together, and an id missing from plan.scan is skipped. Timeouts are reported to
// the shared backoff, which several steps ask before they contact a process again. A run ends here
// through finish, or later when the settle watch has windows to guard.
bool sameSize(const base::Rect& a, const base::Rect& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

} // namespace

// Position and size come from two separate reads. If either gives nothing the result is empty, so
// callers never see half a frame.
std::optional<base::Rect> Restorer::readFrame(const AXWindow& window)
{
    const std::optional<base::Point> position
        = m_services.ax.point(window.element(), platform::ax::attribute::position);
    const std::optional<base::Size> size = m_services.ax.size(window.element(), platform::ax::attribute::size);
    if (!position || !size)
        return std::nullopt;
    return base::Rect(*position, *size);
}

// With a known frame of the target's size only the position is written: 800x600 at (0, 0) going to
// 800x600 at (100, 50) needs no size write. An unknown frame or another size takes the full
// setFrame. On the position path only a timeout returns false.
bool Restorer::place(const AXWindow& window, const std::optional<base::Rect>& frame, const base::Rect& target)
{
    if (!frame || !sameSize(*frame, target))
        return window.setFrame(target);
    if (!m_services.ax.set(window.element(), platform::ax::attribute::position, target.origin).timedOut)
        return true;
    m_services.backoff.timedOut(window.pid());
    return false;
}

// True only when memory holds both the maximized flag and a frame for this window under this
// setup, and that frame matches the target. A window sent anywhere else is therefore not maximized
// there.
bool Restorer::rememberedMaximized(base::WindowId id, const std::string& key, const base::Rect& target) const
{
    const std::optional<base::Rect> remembered = m_memory.frame(id, key);
    return m_memory.maximized(id, key) && remembered && !velmor::DisplaySettle::moved(*remembered, target);
}

// Any error gives false, but only a timeout also counts against the process in the backoff.
bool Restorer::maximize(const AXWindow& window)
{
    const AX::Call call = m_services.ax.set(window.element(), platform::ax::attribute::maximized, true);
    if (call.timedOut)
        m_services.backoff.timedOut(window.pid());
    return call.error == platform::AXError::success;
}

bool Restorer::maximizeAsRemembered(
    const AXWindow& window, base::WindowId id, const std::string& key, const base::Rect& target)
{
    // Put back at its maximized frame: maximized again, so that it stays the
    // window manager's maximized window (a tidy or a detach may have taken the
    // state off).
    return rememberedMaximized(id, key, target) && maximize(window);
}

// The trigger only goes into the report and the trace; what is moved depends on the plan alone.
void Restorer::apply(const Plan& plan, RestoreTrigger trigger)
{
    m_snapshots.freeze(FreezeReason::restoring, plan.key, now());
    const base::Date start = now();
    m_undo.begin(start);
    RestoreReport report { .at = start, .trigger = trigger, .placed = 0, .skipped = {} };

    showAgain(plan);
    // The nested calls run inside out: sendMoves writes the frames, land collects where the
    // windows ended up, and judge sees only those results.
    const RestoreVerdict verdict = RestoreVerdict::judge(land(plan, sendMoves(plan)));
    record(verdict, report);
    // Runs after the verdict, so minimizing cannot affect how the moves are judged, and before the
    // skipped count is taken, because it adds entries to the report.
    if (plan.tidy)
        minimizeForGoneDisplay(plan, report);

    markScanStale();
    // Both counts are copied now because the report is moved into m_lastReport before the trace
    // uses them.
    const auto skipped = static_cast<std::int64_t>(report.skipped.size());
    const std::int64_t placed = report.placed;
    publish(m_lastReport, std::optional(std::move(report)), Property::lastReport);
    publish(m_canUndo, m_undo.canUndo(), Property::canUndo);
    trace([&] { return TraceText::restoreDone(trigger, plan.key, placed, skipped); });

    std::set<base::WindowId> known;
    for (const auto& [id, window] : plan.scan)
        known.insert(id);
    // The follow-up must receive the known ids before m_settle.begin takes them by std::move; in
    // the other order it would get a moved-from set.
    m_followUp.begin(plan.key, known, verdict.otherSpace, start);
    m_lateSeen.clear();

    const bool guarded = !verdict.settleTargets.empty();
    m_settle.begin(verdict.settleTargets, std::move(known), start, verdict.settleTaken, verdict.settleMaximized);
    scheduleSettleCheck();
    // With targets to guard, the restoring freeze stays on and the last settle check calls finish.
    // Without any, the run is finished at once.
    if (m_settle.isActive() && guarded)
        return;
    // A settle timer armed just above may still fire; settleAllowed then finds the watch inactive
    // and the check does nothing.
    m_settle.end();
    finish();
}

void Restorer::showAgain(const Plan& plan)
{
    Backoff& backoff = m_services.backoff;
    for (base::WindowId id : plan.unminimize) {
        const auto found = plan.scan.find(id);
        // The plan may name a window that is absent from the scan, or one that the scan shows is
        // not minimized; neither needs a write.
        if (found == plan.scan.end() || !found->second.minimized)
            continue;
        const AXWindow& window = found->second.window;
        // Turns false in two ways: the backoff already skips the process, or this write times out.
        // Both are traced as not answering.
        bool answering = !backoff.isSkipped(window.pid());
        if (answering && m_services.ax.set(window.element(), platform::ax::attribute::minimized, false).timedOut) {
            backoff.timedOut(window.pid());
            answering = false;
        }
        trace([&] {
            return TraceText::shownAgain(id, found->second.signature.bundleID,
                answering ? TraceText::ShownAgain::shown : TraceText::ShownAgain::appNotAnswering);
        });
    }
    // The whole list is handed over, whatever the outcome was for each window.
    m_goneMinimized.done(plan.unminimize);
}

// An id is in the result only if its write was sent. Its value can still be empty when no frame
// came back, so a missing id and an empty frame mean different things to land.
std::map<base::WindowId, std::optional<base::Rect>> Restorer::sendMoves(const Plan& plan)
{
    // Every move goes out at once and the window manager's answers are awaited
    // together; each window's outcome is then judged in decision order, on the
    // frame it had when its answer came.
    std::vector<AXWindow::FrameChange> changes;
    // Runs parallel to changes: results[i] belongs to changed[i], so both vectors must grow
    // together.
    std::vector<base::WindowId> changed;
    for (const auto& [facts, decision] : plan.decisions) {
        if (decision.kind() != RestoreDecision::Kind::move)
            continue;
        const auto found = plan.scan.find(facts.id);
        if (found == plan.scan.end() || m_services.backoff.isSkipped(found->second.window.pid()))
            continue;
        // Relies on every decision of kind move carrying a target.
        const base::Rect target = *decision.target();
        // A window whose size already matches gets only a position write.
        const bool resize = !facts.frame || !sameSize(*facts.frame, target);
        changes.push_back({ found->second.window, target.origin, resize ? std::optional(target.size) : std::nullopt });
        changed.push_back(facts.id);
    }
    const std::vector<AXWindow::FrameResult> results = AXWindow::setFrames(changes);
    std::map<base::WindowId, std::optional<base::Rect>> landed;
    for (std::size_t i = 0; i < changed.size() && i < results.size(); ++i) {
        if (results[i].write == AXWindow::FrameResult::Write::sent)
            landed.emplace(changed[i], results[i].frame);
    }
    return landed;
}

// Decisions with no entry in sent get no landing; the verdict still receives all decisions and
// targets, and so can tell these windows apart.
RestoreVerdict::Moves Restorer::land(const Plan& plan, const std::map<base::WindowId, std::optional<base::Rect>>& sent)
{
    RestoreVerdict::Moves moves { plan.decisions, plan.targets, {}, {}, plan.unminimize };
    for (const auto& [id, window] : plan.scan)
        moves.scanned.insert(id);
    // In decision order: a window put back at its maximized frame is maximized
    // again, and then is where its window manager maximized it.
    for (const auto& [facts, decision] : plan.decisions) {
        const auto frame = sent.find(facts.id);
        if (decision.kind() != RestoreDecision::Kind::move || frame == sent.end())
            continue;
        // The lookup cannot fail, since sendMoves only sends ids it found in this same scan.
        const AXWindow& window = plan.scan.at(facts.id).window;
        RestoreVerdict::Landing landing { frame->second, RestoreVerdict::Maximized::no };
        if (maximizeAsRemembered(window, facts.id, plan.key, *decision.target())) {
            // Maximizing can change the frame, so the one from the batch is out of date and is
            // read again.
            landing.actual = readFrame(window);
            // Here asked means that the request succeeded but the read-back did not confirm the
            // state.
            landing.maximized = m_services.ax.flag(window.element(), platform::ax::attribute::maximized)
                ? RestoreVerdict::Maximized::kept
                : RestoreVerdict::Maximized::asked;
        }
        moves.landed.emplace(facts.id, landing);
    }
    return moves;
}

void Restorer::record(const RestoreVerdict& verdict, RestoreReport& report)
{
    for (const RestoreVerdict::UndoNote& note : verdict.undo)
        m_undo.note(note.id, note.from, note.to);
    for (const RestoreVerdict::Judged& judged : verdict.judged) {
        // A missing outcome means that the application did not answer; past this check the outcome
        // can be dereferenced.
        if (!judged.outcome) {
            trace([&] { return TraceText::restoreSkippedNotAnswering(judged.id, judged.bundleID); });
            continue;
        }
        trace([&] {
            return TraceText::restoreMoved(
                judged.id, judged.bundleID, judged.before, judged.target, *judged.outcome, judged.actual);
        });
    }
    for (const RestoreVerdict::Skipped& skipped : verdict.skipped)
        report.noteSkipped(AppNames::name(m_services.workspace, skipped.bundleID), skipped.reason);
    report.placed += verdict.placed;
}

// Needs plan.tidy to be set, which apply checks. Windows of excluded applications are left alone.
void Restorer::minimizeForGoneDisplay(const Plan& plan, RestoreReport& report)
{
    Backoff& backoff = m_services.backoff;
    std::vector<base::WindowId> tidyMinimized;
    const Exclusions& exclusions = m_services.prefs.exclusions();
    for (base::WindowId id : plan.tidy->minimize) {
        const auto found = plan.scan.find(id);
        // A window that was already minimized is not noted, so it is not mistaken later for one
        // this restore minimized.
        if (found == plan.scan.end() || found->second.minimized)
            continue;
        const ScannedWindow& scanned = found->second;
        if (exclusions.contains(scanned.signature.bundleID))
            continue;
        const AXWindow& window = scanned.window;
        bool minimized = !backoff.isSkipped(window.pid());
        if (minimized && m_services.ax.set(window.element(), platform::ax::attribute::minimized, true).timedOut) {
            backoff.timedOut(window.pid());
            minimized = false;
        }
        if (!minimized) {
            trace([&] { return TraceText::restoreNotMinimized(id, scanned.signature.bundleID); });
            continue;
        }
        tidyMinimized.push_back(id);
        // A window minimized successfully still appears among the skipped ones, with the reason
        // that it waits for its display.
        report.noteSkipped(
            AppNames::name(m_services.workspace, scanned.signature.bundleID), SkipReason::waitingForDisplay);
    }
    // The minimized windows are recorded against plan.from, whereas the tidied ones below are
    // recorded against plan.key.
    m_goneMinimized.note(tidyMinimized, plan.from);
    if (!plan.tidy->tidied.empty())
        m_tidyLedger.begin(plan.key, plan.tidy->tidied);
    trace([&] { return TraceText::unplugTidy(*plan.tidy); });
}

} // namespace brantle
