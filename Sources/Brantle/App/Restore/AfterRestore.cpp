// After a restore: the end of the run, the settle checks that put back windows
// an application moved again, late windows, and windows shown when their
// virtual desktop is.

#include "Brantle/App/Restore/AfterRestore.h"

#include "Brantle/App/Names/AppNames.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/TraceText.h"
#include "VelmorCore/Geometry/Geometry.h"

#include <algorithm>

namespace brantle {

// Always held by a shared pointer: the scans are handed `shared_from_this()`, and the timers hold
// the object weakly.
std::shared_ptr<AfterRestore> AfterRestore::create(RestoreContext& context, LayoutLearning& learning)
{
    return std::shared_ptr<AfterRestore>(new AfterRestore(context, learning));
}

AfterRestore::AfterRestore(RestoreContext& context, LayoutLearning& learning)
    : m_context(context)
    , m_learning(learning)
    , m_timer(context.services.loop)
{
}

// Arms a one-shot timer under a name, "settle", "late" or "space", so that each kind of pass can
// be replaced or stopped without touching the others.
void AfterRestore::armOnce(
    std::string_view name, base::Date at, double tolerance, MainTimer::Callback action, NamedTimers::Earlier earlier)
{
    m_timers.arm(name, m_timer.once(at, tolerance, std::move(action)), earlier);
}

// Starts everything that follows a restore: the follow-up for late windows and other desktops, and
// the settle checks for the windows just placed. The run's learning hold is kept until finish() or
// end() gives it back, so the run lasts as long as its checks do. With nothing to guard, the run
// finishes before this returns.
void AfterRestore::watch(const std::string& key, const ScannedWindows& scan, const RestoreVerdict& verdict,
    base::Date start, LayoutLearning::Hold hold)
{
    m_runHold = std::move(hold);
    std::set<base::WindowId> known;
    for (const auto& [id, window] : scan)
        known.insert(id);
    m_followUp.begin(key, known, verdict.otherSpace, start);
    m_lateSeen.clear();

    m_refused = verdict.refused;
    velmor::DisplaySettle::Frames targets = verdict.settleTargets;
    velmor::DisplaySettle::Frames taken = verdict.settleTaken;
    std::set<base::WindowId> maximized = verdict.settleMaximized;
    // Works on the copies of the verdict's sets and may add targets, so whether there is anything
    // to guard can only be asked after it.
    guardSlowWrites(key, verdict, targets, taken, maximized);
    const bool guarded = !targets.empty();
    m_settle.begin(std::move(targets), std::move(known), start, std::move(taken), std::move(maximized));
    scheduleSettleCheck();
    if (m_settle.isActive() && guarded)
        return;
    m_settle.end();
    finish();
}

void AfterRestore::guardSlowWrites(const std::string& key, const RestoreVerdict& verdict,
    velmor::DisplaySettle::Frames& targets, velmor::DisplaySettle::Frames& taken, std::set<base::WindowId>& maximized)
{
    // A move that timed out (or was not tried, its application being in the
    // back-off) tells only that an answer was slow, on X11 the window
    // manager's under load: the checks try the window again once its
    // application is out of the back-off. A window the memory holds maximized
    // at its target is guarded maximized even when its maximize did not go
    // through, unless its window manager refused its move.
    for (const RestoreVerdict::Judged& judged : verdict.judged) {
        // No outcome means the move was not answered or not tried. `try_emplace` leaves a target
        // the verdict already set as it is.
        if (!judged.outcome)
            targets.try_emplace(judged.id, judged.target);
    }
    for (const auto& [id, target] : targets) {
        if (maximized.contains(id) || verdict.refused.contains(id) || !m_learning.rememberedMaximized(id, key, target))
            continue;
        // From here the window is guarded by its maximized state, so the frame it took at the
        // restore is dropped and not handed to the checks.
        maximized.insert(id);
        taken.erase(id);
    }
}

// The regular end of a run. The hold goes back first, so that learning starts again without it;
// then listeners hear of the end, and the layout as it now stands is learned and its save
// scheduled.
void AfterRestore::finish()
{
    m_runHold.giveBack();
    runEnded.emit();
    m_learning.learnAgain();
    m_learning.scheduleSave();
}

// Stops the checks without finishing the run: no `runEnded`, no learning, and the run's hold
// stays. Clearing `m_refused` also means that no window can be reported as landed late any more.
void AfterRestore::endSettle()
{
    if (m_settle.isActive())
        m_settle.end();
    m_refused.clear();
    m_timers.stop("settle");
}

// Breaks the run off: the hold goes back, but unlike finish() this emits no `runEnded` and asks
// for no learning or save.
void AfterRestore::end()
{
    endSettle();
    m_runHold.giveBack();
}

// This hold is apart from the run's own, so a restore that finishes or is broken off does not give
// it back; release() does.
void AfterRestore::keep(LayoutLearning::Hold hold)
{
    m_organizeHold = std::move(hold);
}

void AfterRestore::release()
{
    m_organizeHold.giveBack();
}

void AfterRestore::displaysChanged()
{
    if (!m_settle.isActive())
        return;
    // The schedule starts over from now, and one extra check runs at once rather than at the next
    // planned time.
    m_settle.restart(now());
    settleCheck(velmor::DisplaySettle::Pass::extra);
}

void AfterRestore::pressed(base::Point point)
{
    m_settle.pressed(point);
}

void AfterRestore::scheduleSettleCheck()
{
    // Stopped first because there may be no next check, and then an older timer must not fire.
    m_timers.stop("settle");
    if (const std::optional<base::Date> next = m_settle.nextCheck())
        armOnce("settle", *next, 0.1,
            weakly([](AfterRestore& a) { a.settleCheck(velmor::DisplaySettle::Pass::counting); }));
}

// Asked twice for each check, before the scan is requested and again when it arrives, since a
// pause or the end of the checks may come in between.
bool AfterRestore::settleAllowed() const
{
    return m_settle.isActive() && !m_context.isPaused() && m_context.isQuiet();
}

void AfterRestore::settleCheck(velmor::DisplaySettle::Pass pass)
{
    if (!settleAllowed())
        return;
    if (m_context.mouseButtonDown()) {
        // Nothing is moved while a mouse button is down, as the user may be dragging a window. The
        // retry keeps `pass`, so an extra check stays an extra one.
        armOnce("settle", now() + buttonRetry, 0.1, weakly([pass](AfterRestore& a) { a.settleCheck(pass); }));
        return;
    }
    m_context.recentScan(shared_from_this(), [pass](AfterRestore& a, const ScannedWindows& scan) {
        if (a.settleAllowed())
            a.settleCheck(pass, scan);
    });
}

// Judges one scan: gathers the guarded windows that can be compared, lets late landings count,
// asks `m_settle` what to put back, and then either finishes the run or plans the next check.
void AfterRestore::settleCheck(velmor::DisplaySettle::Pass pass, const ScannedWindows& scan)
{
    velmor::DisplaySettle::Frames current;
    std::set<base::WindowId> maximized;
    for (const auto& [id, target] : m_settle.targets()) {
        const auto found = scan.find(id);
        if (found == scan.end())
            continue;
        const ScannedWindow& window = found->second;
        // A window that is hidden, minimized, full screen or without a frame has no place to
        // compare. It is left out of `current` but remains a target for later checks.
        if (!window.listed || window.minimized || window.fullScreen || !window.frame)
            continue;
        current.emplace(id, *window.frame);
        if (window.maximized)
            maximized.insert(id);
    }
    // Before the check, so that a refused window which has landed since is judged by the frame it
    // took, not by its old refusal.
    landLate(current, maximized);
    // A target on a monitor that has gone (the display change is not yet
    // noticed) is the display change's to plan; the trace says so once.
    velmor::DisplaySettle::Check check = m_settle.check(current, pass, maximized);
    const velmor::DisplaySettle::Frames gone = m_settle.newlyGone(
        velmor::DisplaySettle::takeGoneTargets(check, DisplaySetup::current(m_context.services.screens).frames()));
    for (const auto& [id, target] : gone) {
        if (const auto found = scan.find(id); found != scan.end())
            m_context.trace([&] {
                return TraceText::settleTargetGone(id, found->second.signature.bundleID, current.at(id), target);
            });
    }
    putBackWindows(check, current, scan);
    for (base::WindowId id : check.released)
        m_context.trace([&] { return TraceText::settleMovedByUser(id); });
    if (check.last) {
        m_context.trace([] { return TraceText::settleDone(); });
        finish();
    } else {
        scheduleSettleCheck();
    }
}

// Puts the moved windows back in one batch of frame writes, then maximizes those that were
// maximized. The answers can show that a refused window has landed after all, or that it was
// refused again.
void AfterRestore::putBackWindows(
    const velmor::DisplaySettle::Check& check, const velmor::DisplaySettle::Frames& current, const ScannedWindows& scan)
{
    std::vector<WindowWrites::Move> moves;
    std::vector<std::pair<base::WindowId, const ScannedWindow*>> written;
    std::vector<const ScannedWindow*> maximizeOnly;
    for (const auto& [id, target] : check.putBack) {
        const auto found = scan.find(id);
        if (found == scan.end())
            continue;
        const ScannedWindow& window = found->second;
        // `at` throws for an unknown id: each window to put back must be one the check was given
        // in `current`.
        const base::Rect& frame = current.at(id);
        m_context.trace([&] { return TraceText::settleMovedAgain(id, window.signature.bundleID, frame, target); });
        // Emitted before the back-off is looked at, so listeners hear of the move even when
        // nothing is written for that application now.
        putBack.emit(id, frame, target);
        if (m_context.services.backoff.isSkipped(window.window.pid()))
            continue;
        // A window the restore maximized goes back maximized; one at its
        // target that only lost the state needs no frame write.
        if (std::ranges::binary_search(check.maximize, id) && !velmor::DisplaySettle::moved(frame, target)) {
            // The binary search needs `check.maximize` sorted by id. Example: a window still at
            // its target that was only unmaximized goes here; one that was also moved gets its
            // frame written first and is maximized after it.
            maximizeOnly.push_back(&window);
            continue;
        }
        moves.push_back({ window.window, frame, target });
        // `moves` and `written` grow together: result i below belongs to window i in both.
        written.emplace_back(id, &window);
    }
    const std::vector<AXWindow::FrameResult> results = m_context.writes.placeAll(moves);
    velmor::DisplaySettle::Frames answered;
    for (std::size_t i = 0; i < written.size() && i < results.size(); ++i) {
        // A write that was not sent gives no answer to judge, and the window is not maximized at a
        // place it may not have reached.
        if (results[i].write != AXWindow::FrameResult::Write::sent)
            continue;
        const auto& [id, window] = written[i];
        if (std::ranges::binary_search(check.maximize, id))
            m_context.writes.maximize(window->window);
        if (results[i].frame)
            answered.emplace(id, *results[i].frame);
    }
    for (const ScannedWindow* window : maximizeOnly)
        m_context.writes.maximize(window->window);
    // The answers tell frames only, nothing about the maximized state, hence the empty set.
    landLate(answered, {});
    // A window whose window manager refused the put-back too stays where it
    // answered: the checks write it again only once it moves from there.
    for (const auto& [id, frame] : answered) {
        if (RestoreOutcome::check(check.putBack.at(id), frame) == RestoreOutcome::refused)
            m_settle.stayed(id, frame);
    }
}

// Moves windows from refused to landed once a live frame shows that they took their place. Each
// one is guarded from then on, traced and, where it can be undone, announced with its old and new
// frame. The last report is corrected on a copy and sent once for all of them.
void AfterRestore::landLate(const velmor::DisplaySettle::Frames& live, const std::set<base::WindowId>& liveMaximized)
{
    const std::vector<RestoreVerdict::Landed> landed = RestoreVerdict::landedLate(m_refused, live, liveMaximized);
    if (landed.empty())
        return;
    std::optional<RestoreReport> report = m_context.published().lastReport;
    for (const RestoreVerdict::Landed& window : landed) {
        // Guarded from now on as a window that took its frame at once.
        const bool maximize = m_refused.at(window.id).maximized != RestoreVerdict::Maximized::no;
        m_settle.landed(window.id, window.taken,
            maximize ? velmor::DisplaySettle::Maximize::yes : velmor::DisplaySettle::Maximize::no);
        // Only after the maximized state was read from this entry. Erasing it also keeps the same
        // window from landing, and being counted, twice.
        m_refused.erase(window.id);
        m_context.trace(
            [&] { return TraceText::restoreLandedLate(window.id, window.bundleID, window.actual, window.outcome); });
        if (window.undo)
            landedLate.emit(window.id, window.undo->from, window.undo->to);
        if (report)
            report->notePlacedLate(AppNames::name(m_context.services.workspace, window.bundleID));
    }
    if (report)
        amendReport(*report);
}

// Traces the corrected report and hands it to the listeners of `reportAmended`; nothing is stored
// here.
void AfterRestore::amendReport(const RestoreReport& report)
{
    m_context.trace([&] {
        return TraceText::restoreCorrected(
            report.trigger, m_followUp.config, report.placed, static_cast<std::int64_t>(report.skipped.size()));
    });
    reportAmended.emit(report);
}

// Only these four freeze reasons hold late windows back; learning may be frozen for another reason
// and they are still placed. The follow-up must also be open for the display setup of this moment,
// and no mouse button down.
bool AfterRestore::lateAllowed(base::Date at) const
{
    if (m_context.isPaused())
        return false;
    for (FreezeReason reason :
        { FreezeReason::displayChange, FreezeReason::locked, FreezeReason::sleep, FreezeReason::screensAsleep })
        if (m_learning.frozenFor().contains(reason))
            return false;
    return m_followUp.isOpen(at, m_context.setup().key()) && !m_context.mouseButtonDown();
}

void AfterRestore::windowCreated()
{
    // Only the follow-up is asked here. Pauses, freezes and the mouse are left to latePass(),
    // which runs after the delay, when they may have changed.
    if (m_followUp.isOpen(now(), m_context.setup().key()))
        armOnce("late", now() + lateDelay, 0.2, weakly([](AfterRestore& a) { a.latePass(); }));
}

void AfterRestore::latePass()
{
    if (!lateAllowed(now()))
        return;
    m_context.scan(
        shared_from_this(), WindowList::Force::no, ScanMode::normal(), [](AfterRestore& a, const ScannedWindows& scan) {
            if (a.lateAllowed(a.now()))
                a.placeLateWindows(scan);
        });
}

// Gives windows that appeared after the restore their remembered frames. Each pass tries the
// newcomers not yet marked as tried; one without a match stays a newcomer for later passes until
// `lateSettle` seconds have gone by since it was first seen.
void AfterRestore::placeLateWindows(const ScannedWindows& scan)
{
    const base::Date at = now();
    const std::string key = m_context.setup().key();
    std::vector<base::WindowId> candidates;
    for (const auto& [id, window] : scan)
        if (window.listed)
            candidates.push_back(id);
    const std::vector<base::WindowId> newcomers = m_followUp.newcomers(candidates, at, key);
    if (newcomers.empty())
        return;

    velmor::DisplayMemory::LiveWindows live;
    const Exclusions& exclusions = m_context.services.prefs.exclusions();
    for (base::WindowId id : newcomers) {
        // `try_emplace` keeps the time of the first sighting, so repeated passes do not prolong
        // the wait.
        m_lateSeen.try_emplace(id, at);
        const ScannedWindow& window = scan.at(id);
        // An excluded application's window is never offered for a match, but it still goes through
        // the waiting below and is marked as tried in the end.
        if (!exclusions.contains(window.signature.bundleID))
            live.emplace(id, velmor::DisplayMemory::Live(window.signature, window.frame));
    }
    const std::map<base::WindowId, base::Rect> restored = m_learning.placeLate(live, key);

    const std::vector<base::Rect> displays = m_context.setup().frames();
    int placed = 0;
    for (const auto& [id, target] : restored) {
        const ScannedWindow& window = scan.at(id);
        if (!velmor::Geometry::shows(target, displays, RestoreContext::sliver) || window.minimized || window.fullScreen)
            continue;
        // A window already in place is not counted, so the report's number grows only by windows
        // that were really moved or maximized.
        if (placeAsRemembered(window, id, target) != Placing::placed)
            continue;
        ++placed;
        m_context.trace([&] { return TraceText::lateWindow(id, window.signature.bundleID, target); });
    }

    std::vector<base::WindowId> tried;
    bool waiting = false;
    for (base::WindowId id : newcomers) {
        // A matched window counts as tried even if its write failed or it was minimized: it gets
        // one attempt here. An unmatched one waits.
        if (restored.contains(id) || at - m_lateSeen.at(id) >= FollowUp::lateSettle)
            tried.push_back(id);
        else
            waiting = true;
    }
    m_followUp.markTried(tried);

    if (placed > 0 && m_context.published().lastReport) {
        RestoreReport report = *m_context.published().lastReport;
        // With 5 windows placed by the restore and 2 late ones in this pass, the amended report
        // says 7.
        report.placed += placed;
        amendReport(report);
    }
    // Asks to keep a pass already armed under this name instead of putting this retry in its
    // place.
    if (waiting)
        armOnce("late", at + lateRetry, 0.3, weakly([](AfterRestore& a) { a.latePass(); }), NamedTimers::Earlier::keep);
}

void AfterRestore::spaceChanged()
{
    // With no window left waiting on another desktop, a switch needs no scan.
    if (m_followUp.otherSpace.empty())
        return;
    armOnce("space", now() + spaceDelay, 0.1, weakly([](AfterRestore& a) { a.spacePass(); }));
}

void AfterRestore::spacePass()
{
    if (!m_context.isQuiet())
        return;
    m_context.scan(
        shared_from_this(), WindowList::Force::no, ScanMode::normal(), [](AfterRestore& a, const ScannedWindows& scan) {
            if (!a.m_context.isPaused() && a.m_context.isQuiet())
                a.placeShown(scan);
        });
}

// Places windows that were on another virtual desktop during the restore and are listed now.
// Unlike late windows, they are traced but do not change the report.
void AfterRestore::placeShown(const ScannedWindows& scan)
{
    std::set<base::WindowId> listed;
    for (const auto& [id, window] : scan)
        if (window.listed)
            listed.insert(id);
    const std::map<base::WindowId, base::Rect> shown = m_followUp.spaceShown(listed, m_context.setup().key());
    for (const auto& [id, target] : shown) {
        const auto found = scan.find(id);
        if (found == scan.end() || found->second.minimized || found->second.fullScreen)
            continue;
        const ScannedWindow& window = found->second;
        if (placeAsRemembered(window, id, target) != Placing::placed)
            continue;
        m_context.trace([&] { return TraceText::spaceShown(id, window.signature.bundleID, target); });
    }
}

// Brings one window to its remembered frame and maximized state, writing only what differs. A
// window without a known frame is never taken to be at its target, so its frame is written.
AfterRestore::Placing AfterRestore::placeAsRemembered(
    const ScannedWindow& window, base::WindowId id, const base::Rect& target)
{
    // A window its window manager keeps maximized on the target's monitor is
    // where it should be, whatever maximized frame it has there.
    const bool maximized = m_learning.rememberedMaximized(id, m_context.setup().key(), target);
    const bool atTarget = window.frame && !velmor::DisplaySettle::moved(*window.frame, target);
    if (maximized ? window.maximized && window.frame && velmor::DisplaySettle::maximizedAt(*window.frame, target)
                  : atTarget)
        return Placing::inPlace;
    if (m_context.services.backoff.isSkipped(window.window.pid()))
        return Placing::notPlaced;
    if (!atTarget && !m_context.writes.place(window.window, window.frame, target))
        return Placing::notPlaced;
    // A failed maximize counts as not placed only when it was the sole change. If the frame was
    // written just before, the window did move and is reported as placed.
    if (maximized && !m_context.writes.maximize(window.window) && atTarget)
        return Placing::notPlaced;
    return Placing::placed;
}

// Drops the windows from the follow-up only; their first-seen times stay in `m_lateSeen` until the
// next watch() clears it.
void AfterRestore::forget(const std::set<base::WindowId>& ids)
{
    m_followUp.forget(ids);
}

// Leaves the settle checks and both holds as they are; endSettle(), end() and release() deal with
// those.
void AfterRestore::endFollowUp()
{
    m_followUp.end();
}

} // namespace brantle
