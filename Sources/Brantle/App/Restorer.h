#pragma once
// The restore controller: remembers where the windows of every regular
// application sit for each display configuration and puts them back after a
// display change, a wake, an unlock or the user's request. It owns the restore
// engine's decision values (snapshot guard, session gate, topology watch,
// settle watch, undo, follow-up, ...), drives the window list and the window
// watcher, listens to the desktop's session, display and application events,
// and carries out what the pure decisions plan through the window access layer.
//
// One per process, in a std::shared_ptr made by `create`: every timer, signal
// connection, observer callback, scan completion and prompt answer holds it
// weakly and does nothing once it is gone. Main thread only; the scans run on
// the window list's queue and come back on the main thread.
//
// Frames are top-left coordinates relative to the primary display, y down.
// Published properties announce their changes through `changed` (only when a
// value really changes); `onStateChange` is told after every pause update so
// that the shell can re-register hot keys.
//
// The organize controller and the views see it only as a RestoreCoordination
// (RestoreCoordination.h), the status menu only as a RestoreStatus
// (RestoreStatus.h); the members that serve one of those interfaces alone are
// private here. The shell and the tests see the rest; the controller's
// decision values are theirs to read, the snapshot guard also to set up.

#include "Brantle/App/NamedTimers.h"
#include "Brantle/App/RestoreCoordination.h"
#include "Brantle/App/RestoreStatus.h"
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/MainTimer.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/WindowList.h"
#include "Brantle/Windows/WindowWatcher.h"
#include "BrantleCore/Organize/OrganizeTypes.h"
#include "BrantleCore/Organize/OrganizeUndo.h"
#include "BrantleCore/Restore/DeclinedRestore.h"
#include "BrantleCore/Restore/FollowUp.h"
#include "BrantleCore/Restore/FreezeReason.h"
#include "BrantleCore/Restore/GoneMinimized.h"
#include "BrantleCore/Restore/RestorePlanner.h"
#include "BrantleCore/Restore/RestoreReport.h"
#include "BrantleCore/Restore/RestoreTrigger.h"
#include "BrantleCore/Restore/RestoreUndo.h"
#include "BrantleCore/Restore/RestoreVerdict.h"
#include "BrantleCore/Restore/SessionGate.h"
#include "BrantleCore/Restore/SnapshotGuard.h"
#include "BrantleCore/Restore/TidyLedger.h"
#include "BrantleCore/Restore/TopologyWatch.h"
#include "BrantleCore/Restore/UnplugTidy.h"
#include "BrantleCore/Scan/ScanGate.h"
#include "BrantleCore/Scan/ScanMode.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Platform.h"
#include "Platform/Session.h"
#include "Platform/Signal.h"
#include "VelmorCore/Displays/DisplayMemory.h"
#include "VelmorCore/Displays/DisplaySettle.h"

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/Rect.h"
#include "Base/Result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brantle {

class Prefs;

class Restorer : public RestoreCoordination, public RestoreStatus, public std::enable_shared_from_this<Restorer> {
public:
    // The Accessibility time limit the controller works under, in seconds.
    static constexpr float axLimit = 0.25f;
    // Seconds between sweeps (watch what is missing, take a snapshot) and
    // between access polls while access is missing.
    static constexpr double sweepEvery = 60;
    static constexpr double trustEvery = 2;
    // Seconds a wake check waits, and how recent a run keeps it from requesting.
    static constexpr double wakeDelay = 2;
    static constexpr double wakeAfterRun = 5;
    // Seconds between tries while a mouse button is held down.
    static constexpr double buttonRetry = 0.5;
    static constexpr double saveDelay = 2;
    static constexpr double clearDelay = 1;
    static constexpr double spaceDelay = 0.6;
    static constexpr double lateDelay = 1;
    static constexpr double lateRetry = 2;
    // Points of a window that must show on a display for it to be recorded or placed.
    static constexpr double sliver = 40;

    // The properties the status menu and the shell observe.
    enum class Property : std::uint8_t {
        trusted,
        mirelleRunning,
        watching,
        setupName,
        lastReport,
        lastSaved,
        waitingFor,
        canUndo,
    };

    // The prompt's answer: restore (true) or not now (false).
    using Answer = std::function<void(bool restore)>;
    // Shows the restore prompt for a number of planned changes on a setup and
    // calls the answer once, on the main thread, later.
    using Ask = std::function<void(int moves, const std::string& setupName, Answer answer)>;

    // The services the controller uses; all outlive it.
    struct Services {
        platform::Clock& clock;
        platform::MainLoop& loop;
        platform::SerialQueue& scanQueue;
        platform::WindowServer& windowServer;
        platform::AXObservers& observers;
        platform::Trust& trust;
        platform::Screens& screens;
        platform::Pointer& pointer;
        platform::Workspace& workspace;
        platform::Session& session;
        AX& ax;
        Backoff& backoff;
        Trace& trace;
        Prefs& prefs;
        // The bundle identifiers of the sibling product that restores windows itself.
        std::set<std::string> siblingBundleIDs;

        // Recognises the sibling by the identifiers set when the program was built.
        static Services over(const platform::Platform& platform, AX& ax, Backoff& backoff, Trace& trace, Prefs& prefs);
    };

    // One restore plan.
    struct Plan {
        std::string key; // the current setup's configuration key
        std::string from; // the key of the setup planned from
        ScannedWindows scan;
        std::map<base::WindowId, base::Rect> targets;
        std::vector<std::pair<WindowFacts, RestoreDecision>> decisions; // ascending window id
        std::optional<UnplugTidyPlan> tidy; // only when the configuration changed
        std::set<base::WindowId> unminimize; // minimized while their display was gone, and it is back

        // Planned changes: moves, windows to minimize for a gone display and
        // windows to show again (a window shown again and moved counts twice).
        int moves() const;
    };

    // Loads the state file; touches nothing else until `start`.
    static std::shared_ptr<Restorer> create(Services services, RestoreStore store);
    ~Restorer();
    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;

    // Connects the controller to the desktop and begins watching (or pauses);
    // a second call does nothing.
    void start();

    // Set by the shell.
    Ask ask;
    std::function<void()> onStateChange;
    platform::Signal<Property> changed;

    // Published properties.
    bool trusted() const override { return m_trusted; }
    bool mirelleRunning() const override { return m_mirelleRunning; }
    std::int64_t watching() const override { return m_watching; }
    const std::string& setupName() const override { return m_setupName; }
    const std::optional<RestoreReport>& lastReport() const override { return m_lastReport; }
    std::optional<base::Date> lastSaved() const { return m_lastSaved; }
    const std::optional<std::string>& waitingFor() const override { return m_waitingFor; }
    bool canUndo() const override { return m_canUndo; }

    // Paused while the sibling product runs or access is missing.
    bool isPaused() const { return m_mirelleRunning || !m_trusted; }
    bool canOrganize() const override;

    // Whether the session's screen is locked: locked when it says so, else when
    // the session is known not to be on the console.
    static bool screenIsLocked(const platform::SessionInfo& session);

    // Of the RestoreCoordination and the RestoreStatus, what the shell and the tests read too.
    const WindowList& list() const override { return *m_list; }
    const Prefs& prefs() const override { return m_services.prefs; }
    Prefs& prefs() override { return m_services.prefs; }
    const std::optional<OrganizeUndo>& organizeUndo() const override { return m_organizeUndo; }

    // The controller's state, to inspect.
    const DisplaySetup& setup() const { return m_setup; }
    const std::optional<DisplaySetup>& restoreFrom() const { return m_restoreFrom; }
    SnapshotGuard& snapshots() { return m_snapshots; }
    const velmor::DisplaySettle& settle() const { return m_settle; }
    const velmor::DisplayMemory& memory() const { return m_memory; }
    const SessionGate& gate() const { return m_gate; }
    const TopologyWatch& topology() const { return m_topology; }
    const RestoreUndo& undo() const { return m_undo; }
    const FollowUp& followUp() const { return m_followUp; }
    const GoneMinimized& goneMinimized() const { return m_goneMinimized; }
    const DeclinedRestore& declined() const { return m_declined; }
    const NamedTimers& timers() const { return m_timers; }
    void stopTimer(std::string_view name) { m_timers.stop(name); }

    // Snapshots and saving.
    void saveNow() override;
    void scheduleSave();
    // Writes the state file now (version 1, the memory, the organize undo)
    // through the store the state was loaded from: the one that knows whether
    // the file on disk could not be used and must not be replaced. Every save
    // of the program goes through here, the one at termination too.
    base::Status saveState();

    // Session gate, freezes and pauses.
    void freeze(FreezeReason reason);
    void thaw(FreezeReason reason);
    // Publishes `trusted` (the given value, else the trust service's answer)
    // and pauses or resumes to match.
    void updatePause(std::optional<bool> trusted = std::nullopt);
    // The trust service noticed access going or coming back (a window manager
    // went away or started): pause or resume at once, not at the next sweep.
    void accessChanged(bool trusted);
    void releaseGate();

    // Display changes.
    void screensChanged();
    void scheduleTopology();
    void topologySettled();

    // Restores.
    void request(RestoreTrigger trigger);
    void run(RestoreTrigger trigger);
    void undoLastRestore() override;

private:
    Restorer(Services services, RestoreStore store);

    // What the organizer coordinates on (RestoreCoordination.h).
    const Shared& shared() const override { return m_shared; }
    DisplaySetup currentSetup() const override;
    void refreshList(WindowList::Force force, WindowList::Completion completion) override;
    void windowsMoved() override { markScanStale(); }
    bool place(const AXWindow& window, const std::optional<base::Rect>& frame, const base::Rect& target) override;
    std::optional<base::Rect> readFrame(const AXWindow& window) override;
    bool maximize(const AXWindow& window) override;
    void holdLearning() override;
    void releaseLearning() override;
    void keepOrganizeUndo(OrganizeUndo record) override;
    void dropOrganizeUndo() override;

    // What the status menu sends (RestoreStatus.h).
    void restoreNow() override { request(RestoreTrigger::manual); }
    void setMode(RestoreMode mode) override;

    base::Date now() const { return m_services.clock.now(); }
    template <class Message> void trace(Message&& message) { m_services.trace.log(std::forward<Message>(message)); }
    // A callback that runs `action` on this controller while it lives.
    template <class Action> MainTimer::Callback weakly(Action action)
    {
        return MainTimer::weakly(shared_from_this(), std::move(action));
    }
    void armOnce(std::string_view name, base::Date at, double tolerance, MainTimer::Callback action,
        NamedTimers::Earlier earlier = NamedTimers::Earlier::invalidate);
    // Asks the window list for a scan and continues with it on the main thread
    // while the controller lives.
    template <class Action> void scan(WindowList::Force force, ScanMode mode, Action action);
    // The list's latest scan when it is fresh, else a new unforced scan.
    template <class Action> void recentScan(Action action);
    bool mouseButtonDown();
    void markScanStale() { m_list->gate.invalidate(); }

    template <class T> void publish(T& field, T value, Property property)
    {
        if (field == value)
            return;
        field = std::move(value);
        changed.emit(property);
    }
    void setWaitingFor(std::optional<std::string> text)
    {
        publish(m_waitingFor, std::move(text), Property::waitingFor);
    }
    // What a pending restore waits for, after a gate flag changed.
    void updateWaitingText();

    // Snapshots and saving.
    void framesChanged();
    void windowsChanged(base::ProcessId pid, const std::string& name);
    void sweep();
    void takeSnapshot();
    // Arm "snapshot" at the guard's snapshot due date and "commit" at its commit
    // due date, when there is one.
    void armSnapshot();
    void armCommit();
    Snapshot snapshot(const ScannedWindows& scan) const;
    velmor::DisplayMemory::LiveWindows live(
        const ScannedWindows& scan, const std::optional<std::string>& comingFrom) const;
    void commit();
    void save();
    // Writes the state file; a failure is traced once for each new error.
    base::Status writeState();

    // Platform events.
    void listen();
    void mouseDown();
    void woke();
    void wakeCheck();
    // Whether a rebind traces how many windows it watches.
    enum class TraceWatching : std::uint8_t { no, yes };
    void rebind(const ScannedWindows& scan, TraceWatching traceWatching);
    void applicationLaunched(const platform::RunningApp& app);
    void applicationQuit(const platform::RunningApp& app);
    void spaceChanged();
    // Whether a copy of the sibling product runs, leaving out a quitting process.
    bool siblingRunning(std::optional<base::ProcessId> except);
    bool isSibling(const platform::RunningApp& app) const;

    // Restore runs.
    void makePlan(RestoreTrigger trigger, const DisplaySetup& from, std::function<void(Plan)> completion);
    Plan plan(RestoreTrigger trigger, const DisplaySetup& from, const ScannedWindows& scan);
    void continueRun(RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id, Plan plan);
    void decide(Plan plan, RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id);
    // What a plan put to the prompt leaves behind when it is declined.
    struct Declined {
        std::string key; // the configuration the plan was for
        std::map<base::WindowId, base::Rect> moving; // the windows it would have moved, where they were
    };
    static std::map<base::WindowId, base::Rect> movingFrames(const Plan& plan);
    void answered(
        bool restore, RestoreTrigger trigger, const DisplaySetup& from, std::uint64_t id, const Declined& declined);

    // Applying a restore.
    void apply(const Plan& plan, RestoreTrigger trigger);
    // Shows the windows whose display came back.
    void showAgain(const Plan& plan);
    // Sends every planned move at once: the windows whose write went through,
    // each with the frame it had when its answer came.
    std::map<base::WindowId, std::optional<base::Rect>> sendMoves(const Plan& plan);
    // Maximizes again what the memory holds maximized and gathers what the judging needs.
    RestoreVerdict::Moves land(const Plan& plan, const std::map<base::WindowId, std::optional<base::Rect>>& sent);
    // Keeps the verdict's undo notes, traces its moves and counts it into the report.
    void record(const RestoreVerdict& verdict, RestoreReport& report);
    // Minimizes the windows of a gone display, when the user chose so, and keeps the tidy.
    void minimizeForGoneDisplay(const Plan& plan, RestoreReport& report);
    // Maximizes a window just put at `target` when the memory of `key` holds it
    // maximized there. True when it asked and the window manager took the
    // request (one without the state, or a write that timed out, did not).
    bool maximizeAsRemembered(
        const AXWindow& window, base::WindowId id, const std::string& key, const base::Rect& target);
    // Whether the memory of `key` holds the window maximized at `target`.
    bool rememberedMaximized(base::WindowId id, const std::string& key, const base::Rect& target) const;

    // After a restore.
    void finish();
    void scheduleSettleCheck();
    void settleCheck(velmor::DisplaySettle::Pass pass);
    void settleCheck(velmor::DisplaySettle::Pass pass, const ScannedWindows& scan);
    bool settleAllowed() const;
    bool lateAllowed(base::Date at);
    void latePass();
    void placeLateWindows(const ScannedWindows& scan);
    void spacePass();
    // Puts a window that shows up after the restore (late, or on a desktop
    // shown again) at its target in the current configuration, maximized again
    // when the memory holds it maximized there.
    enum class Placing : std::uint8_t { inPlace, notPlaced, placed };
    Placing placeAsRemembered(const ScannedWindow& window, base::WindowId id, const base::Rect& target);

    Services m_services;
    Shared m_shared;
    MainTimer m_timer;

    bool m_trusted = false;
    bool m_mirelleRunning = false;
    std::int64_t m_watching = 0;
    std::string m_setupName;
    std::optional<RestoreReport> m_lastReport;
    std::optional<base::Date> m_lastSaved;
    std::optional<std::string> m_waitingFor;
    bool m_canUndo = false;

    RestoreStore m_store;
    // The last save's error; empty after a save that worked.
    std::string m_lastSaveError;
    velmor::DisplayMemory m_memory;
    SnapshotGuard m_snapshots;
    SessionGate m_gate;
    TopologyWatch m_topology;
    velmor::DisplaySettle m_settle;
    RestoreUndo m_undo;
    FollowUp m_followUp;
    GoneMinimized m_goneMinimized;
    TidyLedger m_tidyLedger;
    DeclinedRestore m_declined;
    std::shared_ptr<WindowList> m_list;
    std::shared_ptr<WindowWatcher> m_watcher;
    DisplaySetup m_setup;
    std::optional<DisplaySetup> m_restoreFrom;
    std::map<base::WindowId, base::Date> m_lateSeen;
    std::vector<platform::Connection> m_connections;
    NamedTimers m_timers;
    std::optional<base::Date> m_lastRun;
    std::uint64_t m_runID = 0;
    bool m_started = false;
    std::optional<OrganizeUndo> m_organizeUndo;
};

template <class Action> void Restorer::scan(WindowList::Force force, ScanMode mode, Action action)
{
    m_list->refresh(force, WindowList::ScanRequest { mode, std::nullopt },
        [weak = weak_from_this(), action = std::move(action)](const ScannedWindows& windows) {
            if (const std::shared_ptr<Restorer> self = weak.lock())
                action(*self, windows);
        });
}

template <class Action> void Restorer::recentScan(Action action)
{
    if (m_list->gate.isFresh(now(), ScanGate::freshFor)) {
        action(*this, m_list->latest);
        return;
    }
    scan(WindowList::Force::no, ScanMode::normal(), std::move(action));
}

void PrintTo(Restorer::Property property, std::ostream* os);

} // namespace brantle
