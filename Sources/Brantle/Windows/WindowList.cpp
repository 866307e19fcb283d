/*
 * Keeps the latest list of windows for the main thread while scans run on a work queue. `refresh`
 * starts a scan or, when the gate holds it back, folds the request into one follow-up scan.
 * `start` hands the scan to the queue, and `finished` takes the result back on the main loop,
 * stores it and calls the waiting completions. After a baseline scan, the processes reported as
 * slow are scanned again by timer until the plan has no retry left.
 */
#include "Brantle/Windows/WindowList.h"

#include "Brantle/Windows/TraceText.h"

namespace brantle {

using base::ProcessId;

// Shared ownership is required from the start, because `start` calls shared_from_this, which
// throws for an object that no shared_ptr owns.
std::shared_ptr<WindowList> WindowList::create(Services services)
{
    return std::shared_ptr<WindowList>(new WindowList(services));
}

WindowList::WindowList(Services services)
    : m_services(services)
    , m_timer(services.access.loop)
    , m_scanner(std::make_unique<WindowScanner>(services.access, services.windowServer))
{
}

std::vector<WindowScanner::App> WindowList::regularApps(platform::Workspace& workspace)
{
    const ProcessId own = workspace.ownPid();
    std::vector<WindowScanner::App> apps;
    for (const platform::RunningApp& app : workspace.runningApplications()) {
        if (app.policy != platform::ActivationPolicy::regular || app.terminated || app.pid == own)
            continue;
        apps.push_back({ app.pid, bundleIdentifier(app.bundleID, app.pid) });
    }
    return apps;
}

// The pointer leads into `latest`, so do not keep it past the next scan result, which replaces
// that map; null means the window is not listed.
const ScannedWindow* WindowList::find(base::WindowId id) const
{
    const auto found = latest.find(id);
    return found == latest.end() ? nullptr : &found->second;
}

void WindowList::refresh(Force force, ScanRequest request, Completion completion)
{
    if (gate.request()) {
        m_running = { std::move(completion) };
        start(force, std::move(request));
        return;
    }
    // The queued completions share the follow-up scan's result, and one forced request among them
    // makes that whole scan forced.
    m_queued.push_back(std::move(completion));
    if (force == Force::yes)
        m_queuedForce = true;
    // A baseline or retry request outranks plain ones; the latest of those wins.
    if (request.mode.kind() != ScanMode::Kind::normal)
        m_queuedRequest = std::move(request);
}

void WindowList::start(Force force, ScanRequest request)
{
    m_runningRequest = request;
    if (!m_summary) {
        m_summary = m_timer.repeating(summaryEvery, summaryTolerance,
            MainTimer::weakly(shared_from_this(), [](WindowList& list) { list.logSummary(); }));
    }
    // Emptying `dirty` here keeps processes marked while the scan runs for the next one.
    std::set<ProcessId> taken = std::exchange(dirty, {});
    m_services.queue.async([self = shared_from_this(), force, taken = std::move(taken), request]() mutable {
        WindowScanner::Result result = self->m_scanner->scan(
            regularApps(self->m_services.access.workspace), force, taken, request.mode, request.only);
        platform::MainLoop& loop = self->m_services.access.loop;
        // The list travels on to the main thread, so it is never released here.
        loop.post([self = std::move(self), result = std::move(result)] { self->finished(result); });
    });
}

void WindowList::finished(const WindowScanner::Result& result)
{
    latest = result.windows;
    frontToBack = result.frontToBack;
    m_totals.add(result.stats);
    traceScan(result.stats);
    // Must come before `start` below, which overwrites m_runningRequest, the request this result
    // answers.
    baselineScanned(result);

    // Taken out first, since `start` may follow at once with the queued completions in m_running,
    // and a completion may itself call `refresh`.
    const std::vector<Completion> completions = std::exchange(m_running, {});
    if (gate.finished(m_services.access.ax.clock().now())) {
        m_running = std::exchange(m_queued, {});
        const bool force = std::exchange(m_queuedForce, false);
        ScanRequest request = std::exchange(m_queuedRequest, std::nullopt).value_or(ScanRequest {});
        start(force ? Force::yes : Force::no, std::move(request));
    }
    for (const Completion& completion : completions)
        if (completion)
            completion(result.windows);
}

void WindowList::baselineScanned(const WindowScanner::Result& result)
{
    const auto windows = static_cast<std::int64_t>(result.windows.size());
    switch (m_runningRequest.mode.kind()) {
    case ScanMode::Kind::normal:
        return;
    case ScanMode::Kind::baseline:
        // A retry timer left from an earlier baseline would otherwise fire against the new plan.
        platform::invalidate(m_baselineTimer);
        m_baseline = BaselinePlan { .missing = result.stats.slowPIDs, .windows = windows };
        scheduleBaselineRetry();
        return;
    case ScanMode::Kind::retry:
        if (!m_baseline)
            return;
        m_baseline->retryFinished(
            m_runningRequest.only.value_or(std::set<ProcessId>()), result.stats.slowPIDs, windows);
        if (onBaselineMerged)
            onBaselineMerged(result.windows);
        scheduleBaselineRetry();
        return;
    }
}

void WindowList::scheduleBaselineRetry()
{
    if (!m_baseline)
        return;
    const std::optional<BaselinePlan::Retry> retry = m_baseline->nextRetry();
    if (!retry) {
        endBaseline();
        return;
    }
    m_baselineTimer = m_timer.once(m_services.access.ax.clock().now() + retry->delay, retryTolerance,
        MainTimer::weakly(shared_from_this(), [pids = retry->pids](WindowList& list) { list.retryBaseline(pids); }));
}

void WindowList::retryBaseline(const std::set<ProcessId>& pids)
{
    if (!m_baseline)
        return;
    std::set<ProcessId> runningPIDs;
    for (const platform::RunningApp& app : m_services.access.workspace.runningApplications())
        if (!app.terminated)
            runningPIDs.insert(app.pid);
    // Processes that ended during the delay leave the plan before it is asked again: for pids 7
    // and 9 with only 7 still running, `gone` holds 9.
    std::set<ProcessId> gone;
    for (ProcessId pid : pids)
        if (!runningPIDs.contains(pid))
            gone.insert(pid);
    m_baseline->drop(gone);
    if (const auto next = m_baseline->nextRetry())
        refresh(Force::yes, ScanRequest { ScanMode::retry(next->final), next->pids }, {});
    else
        endBaseline();
}

void WindowList::endBaseline()
{
    if (m_baseline)
        m_services.trace.log([plan = *m_baseline] { return TraceText::baseline(plan); });
    m_baseline.reset();
}

void WindowList::logSummary()
{
    if (m_totals.scans == 0)
        return;
    m_services.trace.log([totals = m_totals] { return TraceText::scanSummary(totals); });
    // Cleared even when tracing is off, so a later summary does not count scans from that time.
    m_totals = ScanTotals();
}

void WindowList::traceScan(const ScanStats& stats)
{
    m_services.trace.log([&stats] { return TraceText::scan(stats); });
}

// Scans without asking the gate and waits for the result. It leaves `dirty`, the totals and the
// baseline plan as they are, and calls no completion.
ScannedWindows WindowList::refreshBlocking()
{
    WindowScanner::Result result;
    m_services.queue.sync([&] {
        result = m_scanner->scan(
            regularApps(m_services.access.workspace), Force::yes, {}, ScanMode::normal(), std::nullopt);
    });
    traceScan(result.stats);
    latest = result.windows;
    frontToBack = result.frontToBack;
    return latest;
}

} // namespace brantle
