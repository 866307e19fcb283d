// Restore requests and runs: the session gate, a fresh or recent scan, the
// plan, and the restore mode's decision to restore, ask or do nothing.

#include "Brantle/App/Restorer.h"

#include "Brantle/App/Prefs.h"
#include "Brantle/Windows/OrganizeFacts.h"
#include "Brantle/Windows/TraceText.h"
#include "BrantleCore/Restore/DisplayChangePlan.h"
#include "BrantleCore/Restore/RestoreMode.h"

namespace brantle {

// Collects, without duplicates, the windows the plan would unminimize, move or tidy away, and
// pairs each with its frame in the plan's scan: where it stands now, not its target. A window
// without a frame there is left out.
std::map<base::WindowId, base::Rect> Restorer::movingFrames(const Plan& plan)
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

void Restorer::request(RestoreTrigger trigger)
{
    // While paused, a request ends here and does not reach the gate, so this call leaves nothing
    // waiting.
    if (isPaused())
        return;
    if (m_gate.request(trigger)) {
        run(trigger);
        return;
    }
    const std::optional<std::string_view> blocked = m_gate.blockedBy();
    setWaitingFor(blocked ? std::optional<std::string>(*blocked) : std::nullopt);
    trace([&] { return TraceText::restoreWaits(trigger, blocked); });
}

void Restorer::run(RestoreTrigger trigger)
{
    if (isPaused())
        return;
    // A held button postpones the run with the same trigger. m_runID is untouched on this path, so
    // a run still waiting for its scan stays the latest.
    if (mouseButtonDown()) {
        // Kept beside an earlier retry: each starts a run, and only the latest
        // run's continuation acts.
        armOnce("run", now() + buttonRetry, 0.1, weakly([trigger](Restorer& r) { r.run(trigger); }),
            NamedTimers::Earlier::keep);
        return;
    }
    // A run dropped halfway leaves m_restoreFrom as it was, so the next one still starts from the
    // same setup. It is cleared once a plan is applied, declined or found to need nothing.
    DisplaySetup from = m_restoreFrom.value_or(m_setup);
    m_lastRun = now();
    // The new number makes earlier runs stale: if run 4 still waits for its scan or an answer when
    // run 5 starts, comparing 4 with m_runID fails and run 4 ends.
    const std::uint64_t id = ++m_runID;
    makePlan(trigger, from, [weak = weak_from_this(), trigger, from, id](Plan plan) {
        if (const auto self = weak.lock())
            self->continueRun(trigger, from, id, std::move(plan));
    });
}

void Restorer::makePlan(RestoreTrigger trigger, const DisplaySetup& from, std::function<void(Plan)> completion)
{
    // The scan may deliver after this function has returned, so the lambda holds copies of `from`
    // and `completion`, not references.
    auto planned = [trigger, from, completion](
                       Restorer& r, const ScannedWindows& scan) { completion(r.plan(trigger, from, scan)); };
    if (trigger == RestoreTrigger::manual)
        scan(WindowList::Force::yes, ScanMode::normal(), planned);
    else
        recentScan(planned);
}

void Restorer::continueRun(RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id, Plan plan)
{
    // Much can change while the scan is under way: a newer run, a pause or displays still changing
    // drops the plan. Nothing is reset here, so m_restoreFrom remains for the run that follows.
    if (id != m_runID || isPaused() || m_topology.isChanging())
        return;
    const RestoreMode mode = m_services.prefs.mode();
    switch (ModeDecision::decide(mode, trigger, plan.moves())) {
    case ModeDecision::restore:
        m_restoreFrom.reset();
        apply(plan, trigger);
        return;
    case ModeDecision::ask:
        // m_restoreFrom stays set while the question is open, so a run started meanwhile begins
        // from the same setup.
        decide(std::move(plan), trigger, from, id);
        return;
    case ModeDecision::nothing:
        trace([&] { return TraceText::restoreNothingToDo(trigger, plan.moves(), m_services.prefs.mode()); });
        m_restoreFrom.reset();
        finish();
        return;
    }
}

void Restorer::decide(Plan plan, RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id)
{
    // Without a handler to put the question, the plan is applied as if the answer were yes.
    if (!ask) {
        m_restoreFrom.reset();
        apply(plan, trigger);
        return;
    }
    trace([&] { return TraceText::restoreAsking(trigger, plan.moves()); });
    // The callback keeps just the key and the frames of the plan: a yes plans anew, and a no needs
    // these to record the decline. An answer that comes after the restorer is gone does nothing.
    ask(plan.moves(), m_setupName,
        [weak = weak_from_this(), trigger, from, id, key = plan.key, moving = movingFrames(plan)](bool restore) {
            if (const auto self = weak.lock())
                self->answered(restore, trigger, from, id, Declined { key, moving });
        });
}

void Restorer::answered(
    bool restore, RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id, const Declined& declined)
{
    // An answer overtaken by a newer run is ignored, a refusal included, so it neither records a
    // decline nor clears the newer run's m_restoreFrom.
    if (id != m_runID)
        return;
    trace(
        [&] { return TraceText::askAnswered(restore ? TraceText::AskAnswer::restore : TraceText::AskAnswer::notNow); });
    if (!restore) {
        // Not moving them is no reason to forget where they belong: their
        // places stay remembered until the user moves them.
        m_declined.decline(declined.moving, from.key(), declined.key);
        m_restoreFrom.reset();
        finish();
        return;
    }
    // The answer may come many seconds later: plan again from the windows as they are now.
    makePlan(trigger, from, [weak = weak_from_this(), trigger, id](Plan plan) {
        const auto self = weak.lock();
        if (!self || id != self->m_runID || self->isPaused())
            return;
        // The yes also covers this second plan: it is applied without consulting the mode again,
        // even if its moves differ from those asked about.
        self->m_restoreFrom.reset();
        self->apply(plan, trigger);
    });
}

// The order matters: the display change gives the targets, then the windows due to be unminimized
// are found, and the decisions need both. Each call also syncs m_goneMinimized with the scan, so
// planning changes state even when the plan is later dropped.
Restorer::Plan Restorer::plan(RestoreTrigger trigger, const DisplaySetup& from, const ScannedWindows& scan)
{
    Plan plan;
    plan.key = m_setup.key();
    plan.from = from.key();
    plan.scan = scan;
    // Going from setup "A" to "B" gives "A"; staying on "A" gives none, and then live() uses the
    // scanned frames and `remembered` stays empty.
    const std::optional<std::string> comingFrom = plan.from != plan.key ? std::optional(plan.from) : std::nullopt;

    // The windows `live` gives their remembered frame of before: on a display
    // that stays they keep that place, wherever the desktop put them meanwhile.
    std::set<base::WindowId> remembered;
    if (comingFrom)
        for (const auto& [id, frame] : m_memory.frames(*comingFrom))
            if (scan.contains(id))
                remembered.insert(id);
    // live() and `remembered` must be built from the same comingFrom: the set names the windows
    // whose frame comes from memory rather than from the scan.
    const DisplayChangePlan change = DisplayChangePlan::make(live(scan, comingFrom), remembered, m_memory,
        from.mapping(), m_setup.displays,
        { [this, &scan] { return organizeFacts(scan, ZOrder::current(m_services.windowServer)); },
            [this](const std::vector<quorvel::HomeDisplay>& homes) { return m_services.prefs.organizeSettings(homes); },
            m_services.prefs.goneDisplay() });
    plan.targets = change.targets;
    plan.tidy = change.tidy;

    std::set<base::WindowId> ids;
    std::set<base::WindowId> minimized;
    for (const auto& [id, window] : scan) {
        ids.insert(id);
        if (window.minimized)
            minimized.insert(id);
    }
    // The sync comes before due(), so that the answer rests on the windows of this scan and on
    // which of them are minimized.
    m_goneMinimized.sync(ids, minimized);
    plan.unminimize = m_goneMinimized.due(plan.key);

    std::vector<WindowFacts> facts;
    for (const auto& [id, window] : scan) {
        // A window about to be unminimized is presented as open: minimized in the scan, but with
        // its id in plan.unminimize, it gets false here and is judged like the open ones.
        facts.push_back(WindowFacts { .id = id,
            .bundleID = window.signature.bundleID,
            .frame = window.frame,
            .minimized = window.minimized && !plan.unminimize.contains(id),
            .fullScreen = window.fullScreen,
            .otherSpace = !window.listed,
            .remembered = plan.targets.contains(id) });
    }
    plan.decisions = RestorePlanner::decide(std::move(facts), plan.targets, m_services.prefs.exclusions().set(),
        trigger == RestoreTrigger::manual ? RestorePlanner::Unknowns::report : RestorePlanner::Unknowns::ignore);
    return plan;
}

} // namespace brantle
