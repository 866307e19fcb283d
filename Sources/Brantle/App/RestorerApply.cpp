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

bool sameSize(const base::Rect& a, const base::Rect& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

} // namespace

std::optional<base::Rect> Restorer::readFrame(const AXWindow& window)
{
    const std::optional<base::Point> position
        = m_services.ax.point(window.element(), platform::ax::attribute::position);
    const std::optional<base::Size> size = m_services.ax.size(window.element(), platform::ax::attribute::size);
    if (!position || !size)
        return std::nullopt;
    return base::Rect(*position, *size);
}

bool Restorer::place(const AXWindow& window, const std::optional<base::Rect>& frame, const base::Rect& target)
{
    if (!frame || !sameSize(*frame, target))
        return window.setFrame(target);
    if (!m_services.ax.set(window.element(), platform::ax::attribute::position, target.origin).timedOut)
        return true;
    m_services.backoff.timedOut(window.pid());
    return false;
}

bool Restorer::rememberedMaximized(base::WindowId id, const std::string& key, const base::Rect& target) const
{
    const std::optional<base::Rect> remembered = m_memory.frame(id, key);
    return m_memory.maximized(id, key) && remembered && !velmor::DisplaySettle::moved(*remembered, target);
}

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

void Restorer::apply(const Plan& plan, RestoreTrigger trigger)
{
    m_snapshots.freeze(FreezeReason::restoring, plan.key, now());
    const base::Date start = now();
    m_undo.begin(start);
    RestoreReport report { .at = start, .trigger = trigger, .placed = 0, .skipped = {} };
    velmor::DisplaySettle::Frames settleTargets;
    velmor::DisplaySettle::Frames settleTaken;
    std::set<base::WindowId> settleMaximized;
    std::map<base::WindowId, base::Rect> otherSpace;
    Backoff& backoff = m_services.backoff;
    auto appName = [&](const std::string& bundleID) { return AppNames::name(m_services.workspace, bundleID); };

    for (base::WindowId id : plan.unminimize) {
        const auto found = plan.scan.find(id);
        if (found == plan.scan.end() || !found->second.minimized)
            continue;
        const AXWindow& window = found->second.window;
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
    m_goneMinimized.done(plan.unminimize);

    // Every move goes out at once and the window manager's answers are awaited
    // together; each window's outcome is then judged in decision order, on the
    // frame it had when its answer came.
    std::vector<AXWindow::FrameChange> changes;
    std::vector<base::WindowId> changed;
    for (const auto& [facts, decision] : plan.decisions) {
        if (decision.kind() != RestoreDecision::Kind::move)
            continue;
        const auto found = plan.scan.find(facts.id);
        if (found == plan.scan.end() || backoff.isSkipped(found->second.window.pid()))
            continue;
        const base::Rect target = *decision.target();
        // A window whose size already matches gets only a position write.
        const bool resize = !facts.frame || !sameSize(*facts.frame, target);
        changes.push_back({ found->second.window, target.origin, resize ? std::optional(target.size) : std::nullopt });
        changed.push_back(facts.id);
    }
    const std::vector<AXWindow::FrameResult> results = AXWindow::setFrames(changes);
    // The windows whose write went through, each where it landed.
    std::map<base::WindowId, std::optional<base::Rect>> landed;
    for (std::size_t i = 0; i < changed.size() && i < results.size(); ++i) {
        if (results[i].write == AXWindow::FrameResult::Write::sent)
            landed.emplace(changed[i], results[i].frame);
    }

    for (const auto& [facts, decision] : plan.decisions) {
        if (decision.kind() == RestoreDecision::Kind::skip) {
            if (decision.reason() == SkipReason::otherSpace) {
                if (const auto target = plan.targets.find(facts.id); target != plan.targets.end())
                    otherSpace.insert(*target);
            }
            report.noteSkipped(appName(facts.bundleID), *decision.reason());
            continue;
        }
        if (decision.kind() != RestoreDecision::Kind::move)
            continue;
        const auto found = plan.scan.find(facts.id);
        if (found == plan.scan.end())
            continue;
        const AXWindow& window = found->second.window;
        const base::Rect target = *decision.target();
        auto notAnswering
            = [&] { trace([&] { return TraceText::restoreSkippedNotAnswering(facts.id, facts.bundleID); }); };
        const auto landing = landed.find(facts.id);
        if (landing == landed.end()) {
            notAnswering();
            continue;
        }
        const bool maximized = maximizeAsRemembered(window, facts.id, plan.key, target);
        // Maximized after its move, it is where its window manager maximized it.
        const std::optional<base::Rect> actual = maximized ? readFrame(window) : landing->second;
        const RestoreOutcome outcome = RestoreOutcome::check(target, actual,
            maximized && m_services.ax.flag(window.element(), platform::ax::attribute::maximized)
                ? RestoreOutcome::Maximized::yes
                : RestoreOutcome::Maximized::no);
        if (facts.frame)
            m_undo.note(facts.id, *facts.frame, actual.value_or(target));
        trace([&] { return TraceText::restoreMoved(facts.id, facts.bundleID, facts.frame, target, outcome, actual); });
        if (outcome == RestoreOutcome::refused && !plan.unminimize.contains(facts.id))
            report.noteSkipped(appName(facts.bundleID), SkipReason::refusedSize);
        else
            ++report.placed;
        // The settle checks guard what was asked for, and try again a window
        // that refused it. Where a window went instead counts as settled only
        // as its nearest size, and not when it was maximized (a frame read
        // then may be one the window manager passes through).
        settleTargets[facts.id] = target;
        if (maximized)
            settleMaximized.insert(facts.id);
        else if (outcome == RestoreOutcome::nearestSize && actual && velmor::DisplaySettle::moved(*actual, target))
            settleTaken[facts.id] = *actual;
    }

    if (plan.tidy) {
        std::vector<base::WindowId> tidyMinimized;
        const Exclusions& exclusions = m_services.prefs.exclusions();
        for (base::WindowId id : plan.tidy->minimize) {
            const auto found = plan.scan.find(id);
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
            report.noteSkipped(appName(scanned.signature.bundleID), SkipReason::waitingForDisplay);
        }
        m_goneMinimized.note(tidyMinimized, plan.from);
        if (!plan.tidy->tidied.empty())
            m_tidyLedger.begin(plan.key, plan.tidy->tidied);
        trace([&] { return TraceText::unplugTidy(*plan.tidy); });
    }

    markScanStale();
    const auto skipped = static_cast<std::int64_t>(report.skipped.size());
    const std::int64_t placed = report.placed;
    publish(m_lastReport, std::optional(std::move(report)), Property::lastReport);
    publish(m_canUndo, m_undo.canUndo(), Property::canUndo);
    trace([&] { return TraceText::restoreDone(trigger, plan.key, placed, skipped); });

    std::set<base::WindowId> known;
    for (const auto& [id, window] : plan.scan)
        known.insert(id);
    m_followUp.begin(plan.key, known, std::move(otherSpace), start);
    m_lateSeen.clear();

    const bool guarded = !settleTargets.empty();
    m_settle.begin(
        std::move(settleTargets), std::move(known), start, std::move(settleTaken), std::move(settleMaximized));
    scheduleSettleCheck();
    if (m_settle.isActive() && guarded)
        return;
    m_settle.end();
    finish();
}

} // namespace brantle
