#pragma once
// The controllers' door to the window scanner. Scans run on one serial
// background queue, never two at once; requests made while a scan runs are
// served together by one follow-up scan (forced when any of them asked for
// force); every result comes back on the main thread to all callers that asked,
// in the order they asked, and stays as `latest`. After a baseline scan (the
// patient scan made when watching resumes) the applications that did not answer
// are retried 2 s and then 6 s later, and each merged result is reported. Scan
// totals are written to the trace log every 10 minutes.
//
// Main thread only, except the scanner, which only the queue touches. Owned by
// a std::shared_ptr (make it with `create`): a scan in flight holds the list
// until its result is delivered; timers hold it weakly and do nothing once it is
// gone. `latest` is read by both controllers and the status menu; `gate` is
// marked stale by every window write (WindowWrites.h) and by the restore
// controller when windows change without one; `dirty` and `onBaselineMerged`
// are the restore controller's.

#include "Brantle/Windows/MainTimer.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/WindowScanner.h"
#include "BrantleCore/Scan/BaselinePlan.h"
#include "BrantleCore/Scan/ScanGate.h"
#include "BrantleCore/Scan/ScanMode.h"
#include "BrantleCore/Scan/ScanStats.h"
#include "Platform/MainLoop.h"
#include "Platform/SerialQueue.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"

#include "Base/Ids.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace brantle {

class WindowList : public std::enable_shared_from_this<WindowList> {
public:
    static constexpr double summaryEvery = 600; // seconds
    static constexpr double summaryTolerance = 30;
    static constexpr double retryTolerance = 0.2;

    struct ScanRequest {
        ScanMode mode = ScanMode::normal();
        std::optional<std::set<base::ProcessId>> only; // scan just these applications

        friend bool operator==(const ScanRequest&, const ScanRequest&) = default;
    };

    // Called on the main thread with the windows of the scan that served the call.
    using Completion = std::function<void(const ScannedWindows&)>;
    using Force = WindowScanner::Force;

    struct Services {
        WindowAccess access;
        platform::WindowServer& windowServer;
        platform::SerialQueue& queue;
        Trace& trace;
    };

    static std::shared_ptr<WindowList> create(Services services);
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;

    // The applications to scan: the regular, running ones other than this program.
    static std::vector<WindowScanner::App> regularApps(platform::Workspace& workspace);

    // The window of the latest scan with this id.
    const ScannedWindow* find(base::WindowId id) const;

    void refresh(Force force, ScanRequest request, Completion completion);
    // One forced normal scan of every application, waited for on the main thread
    // (the display-change simulation). Never call it from the scan queue.
    ScannedWindows refreshBlocking();

    ScannedWindows latest;
    // The on-screen windows front to back, as the scan that made `latest`
    // listed them as it began. A run that scanned for itself just now places
    // its windows by it rather than list them again; anything later reads the
    // stacking afresh (a click brings a window forward without making the scan
    // stale).
    std::vector<ZOrder::Entry> frontToBack;
    ScanGate gate;
    std::set<base::ProcessId> dirty; // read in full by the next scan
    std::function<void(const ScannedWindows&)> onBaselineMerged; // after each baseline retry

private:
    explicit WindowList(Services services);

    void start(Force force, ScanRequest request);
    void finished(const WindowScanner::Result& result);
    void baselineScanned(const WindowScanner::Result& result);
    void scheduleBaselineRetry();
    void retryBaseline(const std::set<base::ProcessId>& pids);
    void endBaseline();
    void logSummary();
    void traceScan(const ScanStats& stats);

    Services m_services;
    MainTimer m_timer;
    std::unique_ptr<WindowScanner> m_scanner; // the queue's alone
    std::vector<Completion> m_running;
    std::vector<Completion> m_queued;
    bool m_queuedForce = false;
    std::optional<ScanRequest> m_queuedRequest;
    ScanRequest m_runningRequest;
    std::optional<BaselinePlan> m_baseline;
    platform::TimerRef m_baselineTimer;
    ScanTotals m_totals;
    platform::TimerRef m_summary;
};

} // namespace brantle
