// After a restore: the end of the run, the settle checks that put back windows
// an application moved again, undoing the restore, late windows, and windows
// shown when their virtual desktop is.

#include "Brantle/App/Restorer.h"

#include "Brantle/App/Prefs.h"
#include "Brantle/Windows/TraceText.h"
#include "VelmorCore/Geometry/Geometry.h"

namespace brantle {

// Ends a restore and handles what happens to its windows afterwards. The settle watch is a loop: a
// timer leads to settleCheck, which takes a scan, puts moved windows back and then either arms the
// next timer or calls finish to lift the freezes. Undo, late windows and desktop switches each
// take a scan too and repeat their conditions inside its callback, as a pause or display change
// may have come in between. The late and space passes place windows through placeAsRemembered,
// while settling and undo call place directly.
void Restorer::finish()
{
    m_snapshots.thaw(FreezeReason::restoring);
    // This freeze was set when the displays began to change and lasts through the restore that
    // followed, so it ends together with the run.
    m_snapshots.thaw(FreezeReason::displayChange);
    setWaitingFor(std::nullopt);
    // Reasons such as a locked screen may remain after the two thaws; frames must not be looked at
    // until those are gone too.
    if (!m_snapshots.isFrozen())
        framesChanged();
    scheduleSave();
}

// The old timer is stopped first, so at most one settle check is pending. When the watch names no
// next check, none is armed.
void Restorer::scheduleSettleCheck()
{
    stopTimer("settle");
    if (const std::optional<base::Date> next = m_settle.nextCheck())
        armOnce(
            "settle", *next, 0.1, weakly([](Restorer& r) { r.settleCheck(velmor::DisplaySettle::Pass::counting); }));
}

// Asked both before the scan is requested and when it arrives.
bool Restorer::settleAllowed() const
{
    return m_settle.isActive() && !isPaused() && m_gate.isClear() && !m_topology.isChanging();
}

void Restorer::settleCheck(velmor::DisplaySettle::Pass pass)
{
    if (!settleAllowed())
        return;
    if (mouseButtonDown()) {
        // A held button may mean that the user is dragging a window. The retry keeps the same
        // pass, so an extra check does not turn into a counting one.
        armOnce("settle", now() + buttonRetry, 0.1, weakly([pass](Restorer& r) { r.settleCheck(pass); }));
        return;
    }
    recentScan([pass](Restorer& r, const ScannedWindows& scan) {
        if (r.settleAllowed())
            r.settleCheck(pass, scan);
    });
}

// Compares the guarded windows with their targets. The watch decides which to put back, which to
// maximize and which to release to the user; this method carries that out.
void Restorer::settleCheck(velmor::DisplaySettle::Pass pass, const ScannedWindows& scan)
{
    velmor::DisplaySettle::Frames current;
    std::set<base::WindowId> maximized;
    for (const auto& [id, target] : m_settle.targets()) {
        const auto found = scan.find(id);
        if (found == scan.end())
            continue;
        const ScannedWindow& window = found->second;
        // A window that is unlisted, minimized, full screen or without a frame has no position to
        // compare, so it is left out of current for this pass instead of being judged as moved.
        if (!window.listed || window.minimized || window.fullScreen || !window.frame)
            continue;
        current.emplace(id, *window.frame);
        if (window.maximized)
            maximized.insert(id);
    }
    const velmor::DisplaySettle::Check check = m_settle.check(current, pass, maximized);
    for (const auto& [id, target] : check.putBack) {
        const auto found = scan.find(id);
        if (found == scan.end())
            continue;
        const ScannedWindow& window = found->second;
        // Relies on putBack naming only windows that were passed in through current.
        const base::Rect frame = current.at(id);
        trace([&] { return TraceText::settleMovedAgain(id, window.signature.bundleID, frame, target); });
        if (!m_services.backoff.isSkipped(window.window.pid())) {
            // A window the restore maximized goes back maximized; one at its
            // target that only lost the state needs no frame write.
            const bool again = std::ranges::binary_search(check.maximize, id);
            // The binary search needs check.maximize in ascending order of id.
            const bool back = again && !velmor::DisplaySettle::moved(frame, target);
            // Three cases: a window at its target that lost the state is only maximized; one that
            // moved is placed and then maximized if it should be; one that was never maximized is
            // only placed. If placing fails, maximizing is not tried.
            if ((back || place(window.window, frame, target)) && again)
                maximize(window.window);
        }
        m_undo.note(id, frame, target);
    }
    if (!check.putBack.empty())
        markScanStale();
    for (base::WindowId id : check.released)
        trace([&] { return TraceText::settleMovedByUser(id); });
    if (check.last) {
        trace([] { return TraceText::settleDone(); });
        finish();
    } else {
        scheduleSettleCheck();
    }
}

// Puts windows back where they were before the restore, except those the user has moved since,
// which the undo plan lists separately.
void Restorer::undoLastRestore()
{
    if (isPaused() || !m_undo.canUndo())
        return;
    // The watch has to end first, or its next check would take the undone windows back to the
    // restore's targets.
    if (m_settle.isActive())
        m_settle.end();
    stopTimer("settle");
    m_snapshots.thaw(FreezeReason::restoring);
    scan(WindowList::Force::no, ScanMode::normal(), [](Restorer& r, const ScannedWindows& scan) {
        if (r.isPaused() || !r.m_undo.canUndo())
            return;
        std::map<base::WindowId, base::Rect> current;
        for (const auto& [id, window] : scan)
            if (window.frame)
                current.emplace(id, *window.frame);
        const RestoreUndo::Plan undo = r.m_undo.plan(current);
        // Only windows that moved count as put back; those of an application
        // that is not answering stay to be undone later.
        std::int64_t putBack = 0;
        std::set<base::WindowId> notAnswering;
        for (const auto& [id, frame] : undo.back) {
            const auto found = scan.find(id);
            // A window that no longer exists counts neither as put back nor as not answering, so
            // it also drops out of the undo record.
            if (found == scan.end())
                continue;
            if (r.m_services.backoff.isSkipped(found->second.window.pid())
                || !r.place(found->second.window, found->second.frame, frame)) {
                notAnswering.insert(id);
                continue;
            }
            ++putBack;
        }
        r.markScanStale();
        r.trace([&] { return TraceText::undo(putBack, static_cast<std::int64_t>(undo.userMoved.size())); });
        if (!notAnswering.empty())
            r.trace([&] { return TraceText::undoKept(static_cast<std::int64_t>(notAnswering.size())); });
        // If three windows are to go back and one application times out, putBack is 2 and one id
        // is kept here; canUndo then reflects what is left for another try.
        r.m_undo.keepOnly(notAnswering);
        r.publish(r.m_canUndo, r.m_undo.canUndo(), Property::canUndo);
        // Ended so that late windows and desktop switches do not go on applying the restore that
        // was just undone.
        r.m_followUp.end();
        r.publish(r.m_lastReport, std::optional<RestoreReport>(), Property::lastReport);
        r.finish();
    });
}

bool Restorer::lateAllowed(base::Date at)
{
    if (isPaused())
        return false;
    // The restoring reason is not in this list, so late windows can be placed while the settle
    // watch still holds its freeze.
    for (FreezeReason reason :
        { FreezeReason::displayChange, FreezeReason::locked, FreezeReason::sleep, FreezeReason::screensAsleep })
        if (m_snapshots.reasons.contains(reason))
            return false;
    return m_followUp.isOpen(at, m_setup.key()) && !mouseButtonDown();
}

void Restorer::latePass()
{
    if (!lateAllowed(now()))
        return;
    // The conditions are tested again with a new time, because the follow-up period may have run
    // out while the scan was taken.
    scan(WindowList::Force::no, ScanMode::normal(), [](Restorer& r, const ScannedWindows& scan) {
        if (r.lateAllowed(r.now()))
            r.placeLateWindows(scan);
    });
}

// Gives remembered frames to windows that appeared after the restore. A newcomer that memory does
// not recognize is tried again on later passes until lateSettle has gone by.
void Restorer::placeLateWindows(const ScannedWindows& scan)
{
    const base::Date at = now();
    std::vector<base::WindowId> candidates;
    for (const auto& [id, window] : scan)
        if (window.listed)
            candidates.push_back(id);
    const std::vector<base::WindowId> newcomers = m_followUp.newcomers(candidates, at, m_setup.key());
    if (newcomers.empty())
        return;

    velmor::DisplayMemory::LiveWindows live;
    const Exclusions& exclusions = m_services.prefs.exclusions();
    for (base::WindowId id : newcomers) {
        // try_emplace keeps the time of the first sighting, so repeated passes do not restart a
        // window's waiting period.
        m_lateSeen.try_emplace(id, at);
        const ScannedWindow& window = scan.at(id);
        // Excluded windows never reach memory and so get no target, but they still age below and
        // end up marked as tried.
        if (!exclusions.contains(window.signature.bundleID))
            live.emplace(id, velmor::DisplayMemory::Live(window.signature, window.frame));
    }
    const std::map<base::WindowId, base::Rect> restored
        = m_memory.restore(live, m_setup.key(), velmor::DisplayMemory::Arrange::off);

    const std::vector<base::Rect> displays = m_setup.frames();
    int placed = 0;
    for (const auto& [id, target] : restored) {
        const ScannedWindow& window = scan.at(id);
        // A target that shows too little on the current displays is not used, so a window is not
        // moved out of reach.
        if (!velmor::Geometry::shows(target, displays, sliver) || window.minimized || window.fullScreen)
            continue;
        if (placeAsRemembered(window, id, target) != Placing::placed)
            continue;
        ++placed;
        trace([&] { return TraceText::lateWindow(id, window.signature.bundleID, target); });
    }
    if (placed > 0)
        markScanStale();

    std::vector<base::WindowId> tried;
    bool waiting = false;
    for (base::WindowId id : newcomers) {
        // A window memory gave a target for is done after this pass, even if it was not placed.
        // One without a target that was first seen now has age 0 and waits for another pass.
        if (restored.contains(id) || at - m_lateSeen.at(id) >= FollowUp::lateSettle)
            tried.push_back(id);
        else
            waiting = true;
    }
    m_followUp.markTried(tried);

    if (placed > 0 && m_lastReport) {
        RestoreReport report = *m_lastReport;
        // Late windows add to the restore's own count: 5 placed before and 2 now are reported as
        // 7.
        report.placed += placed;
        publish(m_lastReport, std::optional(std::move(report)), Property::lastReport);
    }
    if (waiting)
        armOnce("late", at + lateRetry, 0.3, weakly([](Restorer& r) { r.latePass(); }), NamedTimers::Earlier::keep);
}

// Places windows the restore could not reach because they were on another desktop, once a scan
// lists them.
void Restorer::spacePass()
{
    // Captured by copy in the callback below, so the same test runs before the scan and after it.
    auto allowed = [](const Restorer& r) { return r.m_gate.isClear() && !r.m_topology.isChanging(); };
    if (!allowed(*this))
        return;
    scan(WindowList::Force::no, ScanMode::normal(), [allowed](Restorer& r, const ScannedWindows& scan) {
        if (r.isPaused() || !allowed(r))
            return;
        std::set<base::WindowId> listed;
        for (const auto& [id, window] : scan)
            if (window.listed)
                listed.insert(id);
        const std::map<base::WindowId, base::Rect> shown = r.m_followUp.spaceShown(listed, r.m_setup.key());
        for (const auto& [id, target] : shown) {
            const auto found = scan.find(id);
            if (found == scan.end() || found->second.minimized || found->second.fullScreen)
                continue;
            const ScannedWindow& window = found->second;
            if (r.placeAsRemembered(window, id, target) != Placing::placed)
                continue;
            r.trace([&] { return TraceText::spaceShown(id, window.signature.bundleID, target); });
        }
        if (!shown.empty())
            r.markScanStale();
    });
}

// Tells apart a window that needed nothing, one that was moved or maximized, and one that could
// not be, so callers count and trace only real changes. The target must belong to the current
// setup, whose key is used for the lookup.
Restorer::Placing Restorer::placeAsRemembered(const ScannedWindow& window, base::WindowId id, const base::Rect& target)
{
    // A window its window manager keeps maximized on the target's monitor is
    // where it should be, whatever maximized frame it has there.
    const bool maximized = rememberedMaximized(id, m_setup.key(), target);
    const bool atTarget = window.frame && !velmor::DisplaySettle::moved(*window.frame, target);
    // For a window remembered as maximized, being at the target is not enough: if it has lost the
    // state, it goes on to be maximized below.
    if (maximized ? window.maximized && window.frame && velmor::DisplaySettle::maximizedAt(*window.frame, target)
                  : atTarget)
        return Placing::inPlace;
    if (m_services.backoff.isSkipped(window.window.pid()))
        return Placing::notPlaced;
    if (!atTarget && !place(window.window, window.frame, target))
        return Placing::notPlaced;
    // A failed maximize gives notPlaced only when the window was already at its target, as nothing
    // changed then. If it was moved first, the move still counts as placed.
    if (maximized && !maximize(window.window) && atTarget)
        return Placing::notPlaced;
    return Placing::placed;
}

} // namespace brantle
