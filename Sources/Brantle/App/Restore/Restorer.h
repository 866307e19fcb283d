#pragma once
// The restore controller: remembers where the windows of every regular
// application sit for each display configuration and puts them back after a
// display change, a wake, an unlock or the user's request. It keeps when a
// restore may run (the session gate, the pause while the sibling product runs
// or access is missing, the display topology's settling) and the display
// setup, which its three parts read through one context (RestoreContext.h):
// the layout learning (LayoutLearning.h), the restore run (RestoreRun.h) and
// what follows it (AfterRestore.h), each keeping its own state. It alone
// publishes the properties the status menu reads; the parts announce their
// news through signals it connects once.
//
// One per process, in a std::shared_ptr made by `create`: every timer, signal
// connection, observer callback, scan completion and prompt answer holds it
// (or its part) weakly. Main thread only; the scans run on the window list's
// queue and come back on the main thread. The organizer sees it as a
// RestoreCoordination, the status menu as a RestoreStatus; `pauseUpdated`
// announces every pause update, so that the program re-registers its hot keys.

#include "Brantle/App/Restore/AfterRestore.h"
#include "Brantle/App/Restore/LayoutLearning.h"
#include "Brantle/App/Restore/NamedTimers.h"
#include "Brantle/App/Restore/RestoreContext.h"
#include "Brantle/App/Restore/RestoreControls.h"
#include "Brantle/App/Restore/RestoreCoordination.h"
#include "Brantle/App/Restore/RestorePrompt.h"
#include "Brantle/App/Restore/RestoreProperties.h"
#include "Brantle/App/Restore/RestoreRun.h"
#include "Brantle/App/Restore/RestoreStatus.h"
#include "Brantle/Windows/MainTimer.h"
#include "Brantle/Windows/StateFile.h"
#include "Brantle/Windows/WindowWatcher.h"
#include "BrantleCore/Restore/FreezeReason.h"
#include "BrantleCore/Restore/RestoreTrigger.h"
#include "BrantleCore/Restore/SessionGate.h"
#include "BrantleCore/Restore/TopologyWatch.h"
#include "Platform/Session.h"
#include "Platform/Signal.h"

#include "Base/Ids.h"
#include "Base/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace brantle {

class Restorer : public RestoreCoordination,
                 public RestoreStatus,
                 public RestoreControls,
                 public std::enable_shared_from_this<Restorer> {
public:
    // Seconds between sweeps (watch what is missing, take a snapshot) and
    // between access polls while access is missing.
    static constexpr double sweepEvery = 60;
    static constexpr double trustEvery = 2;
    // Seconds between tries while a mouse button is held down.
    static constexpr double buttonRetry = 0.5;

    using Services = RestoreContext::Services;

    // Takes the memory the state file was loaded with; touches nothing else
    // until `start`. The prompt asks before a restore in the mode "Ask"; both
    // outlive the controller.
    static std::shared_ptr<Restorer> create(Services services, StateFile& stateFile, RestorePrompt& prompt);
    ~Restorer();
    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;

    // Connects the controller to the desktop and begins watching (or pauses);
    // a second call does nothing.
    void start() override;

    platform::Signal<> pauseUpdated;

    // Published properties.
    bool trusted() const override { return m_published.values().trusted; }
    bool mirelleRunning() const override { return m_published.values().mirelleRunning; }
    std::int64_t watching() const override { return m_published.values().watching; }
    const std::string& setupName() const override { return m_published.values().setupName; }
    const std::optional<RestoreReport>& lastReport() const override { return m_published.values().lastReport; }
    const std::optional<std::string>& waitingFor() const override { return m_published.values().waitingFor; }
    bool canUndo() const override { return m_published.values().canUndo; }

    bool canOrganize() const override;

    // Whether the session's screen is locked: locked when it says so, else when
    // the session is known not to be on the console.
    static bool screenIsLocked(const platform::SessionInfo& session);

    // Of the RestoreStatus, what the shell reads too.
    const WindowList& list() const override { return *m_context.list; }
    const Prefs& prefs() const override { return m_context.services.prefs; }

    // The layout learning, through its face.
    LayoutLearning& learning() { return *m_learning; }

    // The display setup it works against, and the one a display change left until a restore plans from it.
    const DisplaySetup& setup() const { return m_setup; }
    const std::optional<DisplaySetup>& restoreFrom() const { return m_run->restoreFrom(); }

    void saveNow() override { m_learning->saveNow(); }
    // Writes the state file now (the memory and the organize undo record);
    // every save of the program goes through here, the one at termination too.
    base::Status saveState() override { return m_learning->saveState(); }

    // Freezes snapshots for a reason of the session or the displays (the
    // restore benchmark freezes learning while it moves the windows away).
    void freeze(FreezeReason reason);
    // A restore request: runs once the session gate lets it, nothing while paused.
    void request(RestoreTrigger trigger);
    void undoLastRestore() override { m_run->undoLastRestore(); }

private:
    Restorer(Services services, StateFile& stateFile, RestorePrompt& prompt);

    // What the organizer coordinates on (RestoreCoordination.h).
    void holdLearning() override;
    void releaseLearning() override;

    // What the status menu sends (RestoreStatus.h).
    void restoreNow() override { request(RestoreTrigger::manual); }
    void setMode(RestoreMode mode) override;

    // Publishes every property change (the parts' news included).
    template <class T> void publish(T RestoreProperties::Values::*field, std::type_identity_t<T> value)
    {
        m_published.publish(field, std::move(value));
    }
    void setWaitingFor(std::optional<std::string> text);
    // Connects the parts' news to what the controller publishes and to the other parts.
    void connectParts();

    base::Date now() const { return m_context.now(); }
    bool isPaused() const { return m_context.isPaused(); }
    template <class Action> MainTimer::Callback weakly(Action action)
    {
        return MainTimer::weakly(shared_from_this(), std::move(action));
    }
    void armOnce(std::string_view name, base::Date at, double tolerance, MainTimer::Callback action,
        NamedTimers::Earlier earlier = NamedTimers::Earlier::invalidate);
    // What a pending restore waits for, after a gate flag changed.
    void updateWaitingText();

    // Platform events.
    void listen();
    void windowsChanged(base::ProcessId pid, const std::string& name);
    void sweep();
    void mouseDown();
    void thaw(FreezeReason reason);
    void woke();
    void wakeCheck();
    void releaseGate();
    // The trust service noticed access going or coming back (a window manager
    // went away or started): pause or resume at once, not at the next sweep.
    void accessChanged(bool trusted);
    // Publishes `trusted` (the given value, else the trust service's answer)
    // and pauses or resumes to match.
    void updatePause(std::optional<bool> trusted = std::nullopt);
    void pause();
    void resume();
    // Whether a rebind traces how many windows it watches.
    enum class TraceWatching : std::uint8_t { no, yes };
    void rebind(const ScannedWindows& scan, TraceWatching traceWatching);
    void applicationLaunched(const platform::RunningApp& app);
    void applicationQuit(const platform::RunningApp& app);
    void spaceChanged();
    // Whether a copy of the sibling product runs, leaving out a quitting process.
    bool siblingRunning(std::optional<base::ProcessId> except);
    bool isSibling(const platform::RunningApp& app) const;

    // Display changes.
    void screensChanged();
    void scheduleTopology();
    void topologySettled();
    void takeSetup(DisplaySetup current);

    // What the controller keeps; the parts read it through the context.
    DisplaySetup m_setup;
    SessionGate m_gate;
    TopologyWatch m_topology;
    RestoreProperties m_published;
    RestoreContext m_context;
    MainTimer m_timer;
    NamedTimers m_timers;
    std::shared_ptr<LayoutLearning> m_learning;
    std::shared_ptr<AfterRestore> m_after;
    std::shared_ptr<RestoreRun> m_run;
    std::vector<platform::Connection> m_news;
    std::shared_ptr<WindowWatcher> m_watcher;
    std::vector<platform::Connection> m_connections;
    bool m_started = false;
};

} // namespace brantle
