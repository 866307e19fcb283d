// The desktop's session, power, display and application events: the session
// gate's flags, freezing and thawing snapshots, the wake check, releasing a
// waiting restore, pausing and resuming.

#include "Brantle/App/Restore/Restorer.h"

#include "Brantle/Windows/TraceText.h"
#include "BrantleCore/Restore/Coexistence.h"
#include "Platform/Pointer.h"
#include "Platform/Workspace.h"
#include "VelmorCore/Geometry/Geometry.h"

namespace brantle {

namespace {

using GateFlag = bool SessionGate::*;
enum class Effect : std::uint8_t { freeze, thaw };

// Seconds a wake check waits, and how recent a run keeps it from requesting.
constexpr double wakeDelay = 2;
constexpr double wakeAfterRun = 5;
// Seconds after the gate opens before the restore it held runs.
constexpr double clearDelay = 1;

} // namespace

// Called once, from `start`: a second call would add a second set of connections, and each event
// would then be handled twice. It runs before the first `updatePause`, so the gate flags are
// followed even when the controller starts out paused.
void Restorer::listen()
{
    platform::Session& session = m_context.services.session;
    auto connect = [this](auto& signal, auto action) { m_connections.push_back(signal.connect(weakly(action))); };
    // A session event sets its gate flag, says what a waiting restore waits for
    // and freezes or thaws the snapshots; these run while paused too.
    auto gateEvent = [&](platform::Signal<>& signal, GateFlag flag, bool value, Effect effect, FreezeReason reason) {
        // The flag is stored first because both later steps read the gate: the waiting text asks
        // what blocks it, and `thaw` ends in `releaseGate`, which could not let a held restore go
        // while the old flag still stood.
        connect(signal, [flag, value, effect, reason](Restorer& r) {
            r.m_gate.*flag = value;
            r.updateWaitingText();
            if (effect == Effect::freeze)
                r.freeze(reason);
            else
                r.thaw(reason);
        });
    };

    connect(m_context.services.screens.parametersChanged, [](Restorer& r) { r.screensChanged(); });
    gateEvent(session.willSleep, &SessionGate::asleep, true, Effect::freeze, FreezeReason::sleep);
    // Waking needs a delayed check besides the flag and the thaw, so it has its own method instead
    // of a `gateEvent`.
    connect(session.didWake, [](Restorer& r) { r.woke(); });
    gateEvent(session.screensDidSleep, &SessionGate::screensAsleep, true, Effect::freeze, FreezeReason::screensAsleep);
    gateEvent(session.screensDidWake, &SessionGate::screensAsleep, false, Effect::thaw, FreezeReason::screensAsleep);
    gateEvent(session.sessionDidResignActive, &SessionGate::sessionActive, false, Effect::freeze,
        FreezeReason::sessionInactive);
    gateEvent(
        session.sessionDidBecomeActive, &SessionGate::sessionActive, true, Effect::thaw, FreezeReason::sessionInactive);
    gateEvent(session.screenLocked, &SessionGate::locked, true, Effect::freeze, FreezeReason::locked);
    gateEvent(session.screenUnlocked, &SessionGate::locked, false, Effect::thaw, FreezeReason::locked);
    gateEvent(session.screenSaverDidStart, &SessionGate::screenSaver, true, Effect::freeze, FreezeReason::screenSaver);
    gateEvent(session.screenSaverDidStop, &SessionGate::screenSaver, false, Effect::thaw, FreezeReason::screenSaver);
    connect(m_context.services.workspace.activeSpaceDidChange, [](Restorer& r) { r.spaceChanged(); });
    // The actions given to `connect` receive only the controller, so the signals that carry a
    // value lock the weak pointer themselves.
    m_connections.push_back(
        m_context.services.workspace.didLaunch.connect([weak = weak_from_this()](const platform::RunningApp& app) {
            if (const auto self = weak.lock())
                self->applicationLaunched(app);
        }));
    m_connections.push_back(
        m_context.services.workspace.didTerminate.connect([weak = weak_from_this()](const platform::RunningApp& app) {
            if (const auto self = weak.lock())
                self->applicationQuit(app);
        }));
    connect(m_context.services.pointer.globalLeftMouseDown, [](Restorer& r) { r.mouseDown(); });
    m_connections.push_back(m_context.services.trust.accessChanged.connect([weak = weak_from_this()](bool trusted) {
        if (const auto self = weak.lock())
            self->accessChanged(trusted);
    }));
}

void Restorer::windowsChanged(base::ProcessId pid, const std::string& name)
{
    if (isPaused())
        return;
    // An application the watcher has just begun to watch counts like a new window. Creation,
    // minimizing and restoring from the Dock mark the process dirty; any other notification only
    // makes the scan stale and goes to the learning.
    const bool created = name == platform::ax::notification::windowCreated || name == WindowWatcher::watchedName;
    if (created || name == platform::ax::notification::windowMiniaturized
        || name == platform::ax::notification::windowDeminiaturized)
        m_context.list->dirty.insert(pid);
    m_context.markScanStale();
    m_learning->framesChanged();
    if (created)
        m_after->windowCreated();
}

void Restorer::sweep()
{
    // Access can end while we run (the window manager quits): notice it here,
    // since the trust poll only runs while paused.
    if (m_context.services.trust.isTrusted(platform::Trust::Prompt::no) != trusted()) {
        // Nothing more is needed in this sweep: a pause stops the watching, and a resume starts a
        // baseline scan whose `rebind` watches everything and tells the learning.
        updatePause();
        return;
    }
    if (isPaused())
        return;
    m_watcher->watchAll();
    m_learning->framesChanged();
}

void Restorer::mouseDown()
{
    const std::vector<platform::Screen> screens = m_context.services.screens.screens();
    // The flip uses the first screen's height whichever display the pointer is on. With no screen
    // attached the height is 0, since `front` must not be called on an empty vector.
    const double height = screens.empty() ? 0 : screens.front().frame.height();
    m_after->pressed(velmor::Geometry::flip(m_context.services.pointer.mouseLocation(), height));
}

void Restorer::freeze(FreezeReason reason)
{
    m_learning->freeze(reason);
    if (reason != FreezeReason::displayChange && reason != FreezeReason::restoring) {
        // Sleep, lock, the screen saver or a switched session end the settle
        // checking of the last restore, and its hold on learning.
        m_after->end();
    }
    m_context.trace([&] { return TraceText::freeze(reason); });
}

void Restorer::thaw(FreezeReason reason)
{
    m_learning->thaw(reason);
    m_context.trace([&] { return TraceText::thaw(reason); });
    releaseGate();
}

// Runs while paused too, so the gate does not stay asleep after a wake; `wakeCheck` tests the
// pause itself when its timer fires.
void Restorer::woke()
{
    m_gate.asleep = false;
    updateWaitingText();
    thaw(FreezeReason::sleep);
    armOnce("wake", now() + wakeDelay, 0.3, weakly([](Restorer& r) { r.wakeCheck(); }), NamedTimers::Earlier::keep);
}

// Asks for a restore after a wake only when nothing else brings one. A display change under way
// makes its own request once settled, and so does one that has altered the setup key but not been
// handled yet.
void Restorer::wakeCheck()
{
    if (m_topology.isChanging() || isPaused())
        return;
    // If the wake released a held restore, that one runs after about 1 second and this check comes
    // after about 2, so the run is 1 second old, below 5, and no second restore is requested.
    if (const std::optional<base::Date> lastRun = m_run->lastRun(); lastRun && now() - *lastRun < wakeAfterRun)
        return;
    if (DisplaySetup::current(m_context.services.screens).key() == m_setup.key())
        request(RestoreTrigger::wake);
}

// Either a held restore is scheduled or, with no trigger handed over, learning resumes at once;
// learning before the held restore could take the unrestored places for the layout.
void Restorer::releaseGate()
{
    const std::optional<RestoreTrigger> trigger = m_gate.clear();
    if (!trigger) {
        m_learning->learnAgain();
        return;
    }
    setWaitingFor(std::nullopt);
    // A display change that begins during this second takes over: `topologySettled` requests a
    // restore for the new setup, so the held one is dropped.
    armOnce("clear", now() + clearDelay, 0.2, weakly([trigger = *trigger](Restorer& r) {
        if (!r.m_topology.isChanging())
            r.m_run->run(trigger);
    }));
}

void Restorer::accessChanged(bool trusted)
{
    // Access that went and came back between two events arrives as false, then
    // true: the pause and the resume's fresh baseline scan both run.
    if (trusted != this->trusted())
        updatePause(trusted);
}

// Without a value the trust service is asked. `trusted` is published before the pause is tested,
// because the test depends on it; callers that change `mirelleRunning` publish that first for the
// same reason. Pause or resume runs on each call, even if the state stays the same.
void Restorer::updatePause(std::optional<bool> trusted)
{
    publish(&RestoreProperties::Values::trusted,
        trusted ? *trusted : m_context.services.trust.isTrusted(platform::Trust::Prompt::no));
    if (isPaused())
        pause();
    else
        resume();
    pauseUpdated.emit();
}

void Restorer::pause()
{
    m_learning->freezeQuietly(FreezeReason::paused, m_setup.key());
    m_watcher->stopAll();
    m_after->end();
    m_gate.cancelPending();
    m_timers.stop("trust");
    // Polling is needed only while access is missing; a pause for the sibling alone ends through
    // `applicationQuit`. If access returns while the sibling still runs, the poll's `updatePause`
    // lands here again and the timer stays stopped.
    if (!trusted()) {
        m_timers.arm("trust", m_timer.repeating(trustEvery, 0.5, weakly([](Restorer& r) {
            if (r.m_context.services.trust.isTrusted(platform::Trust::Prompt::no))
                r.updatePause();
        })));
    }
    m_context.trace([&] { return mirelleRunning() ? TraceText::pausedMirelleRunning() : TraceText::pausedNoAccess(); });
}

void Restorer::resume()
{
    m_timers.stop("trust");
    m_learning->thaw(FreezeReason::paused);
    // Screen notifications are ignored while paused, so the setup may be out of date and is read
    // again before the scan is matched.
    takeSetup(DisplaySetup::current(m_context.services.screens));
    // A display change the pause interrupted is over: its restore request
    // was ignored, so nothing else would end its freeze or its old setup.
    m_timers.stop("topology");
    m_topology.reset();
    m_run->displayChangeDropped();
    m_learning->thaw(FreezeReason::displayChange);
    m_context.list->onBaselineMerged = [weak = weak_from_this()](const ScannedWindows& scan) {
        if (const auto self = weak.lock())
            self->rebind(scan, TraceWatching::no);
    };
    m_context.scan(shared_from_this(), WindowList::Force::yes, ScanMode::baseline(),
        [](Restorer& r, const ScannedWindows& scan) { r.rebind(scan, TraceWatching::yes); });
}

// The scan finishes later, so a pause may have begun meanwhile; its result is then dropped, or
// watching would start again during the pause. Matching comes before `framesChanged`, so the
// learning knows the windows first.
void Restorer::rebind(const ScannedWindows& scan, TraceWatching traceWatching)
{
    if (isPaused())
        return;
    m_learning->match(scan);
    std::int64_t listed = 0;
    // Only listed windows count as watched: a scan of 12 windows with 9 listed publishes 9.
    for (const auto& [id, window] : scan)
        if (window.listed)
            ++listed;
    publish(&RestoreProperties::Values::watching, listed);
    if (traceWatching == TraceWatching::yes)
        m_context.trace([&] { return TraceText::watching(watching(), m_setup.key()); });
    m_watcher->watchAll();
    m_context.markScanStale();
    m_learning->framesChanged();
}

// A quitting process may still be among the running applications, hence `except`. With copies 10
// and 20 running, the quit of 10 still gives true because of 20, and the pause stays.
bool Restorer::siblingRunning(std::optional<base::ProcessId> except)
{
    std::vector<std::string> bundleIDs;
    for (const platform::RunningApp& app : m_context.services.workspace.runningApplications()) {
        if (app.terminated || (except && app.pid == *except) || !app.bundleID)
            continue;
        bundleIDs.push_back(*app.bundleID);
    }
    return Coexistence::anyIn(bundleIDs, m_context.services.siblingBundleIDs);
}

bool Restorer::isSibling(const platform::RunningApp& app) const
{
    return app.bundleID && Coexistence::anyIn({ *app.bundleID }, m_context.services.siblingBundleIDs);
}

void Restorer::applicationLaunched(const platform::RunningApp& app)
{
    if (isSibling(app)) {
        publish(&RestoreProperties::Values::mirelleRunning, true);
        updatePause();
        return;
    }
    // An application launched during a pause is not lost: `rebind` calls `watchAll` after the
    // resume.
    if (!isPaused())
        m_watcher->watchLaunched(app);
}

void Restorer::applicationQuit(const platform::RunningApp& app)
{
    if (isSibling(app)) {
        publish(&RestoreProperties::Values::mirelleRunning, siblingRunning(app.pid));
        updatePause();
        return;
    }
    m_watcher->unwatch(app.pid);
    m_learning->framesChanged();
}

void Restorer::spaceChanged()
{
    if (!isPaused())
        m_after->spaceChanged();
}

} // namespace brantle
