// The desktop's session, power, display and application events: the session
// gate's flags, freezing and thawing snapshots, the wake check, releasing a
// waiting restore, pausing and resuming.

#include "Brantle/App/Restorer.h"

#include "Brantle/Windows/TraceText.h"
#include "BrantleCore/Restore/Coexistence.h"
#include "Platform/Pointer.h"
#include "VelmorCore/Geometry/Geometry.h"

namespace brantle {

namespace {

using GateFlag = bool SessionGate::*;
// Turns desktop signals into gate flags, snapshot freezes and restore runs. Session events set
// their flag first and then freeze or thaw; each thaw ends in releaseGate, which can start a
// waiting restore after a short delay. Pausing and resuming both go through updatePause, reached
// when access changes and when a sibling application starts or quits. A resume discards
// interrupted display-change state and takes a fresh scan, and rebind then matches memory to the
// live windows before watching starts again. Delayed steps test their conditions again when they
// fire, because the state may have changed meanwhile.
enum class Effect : std::uint8_t { freeze, thaw };

} // namespace

// The object must already be owned by a shared_ptr, because weak_from_this gives an empty pointer
// before that, for instance in a constructor. A second call would connect every handler twice.
void Restorer::listen()
{
    platform::Session& session = m_services.session;
    auto connect = [this](auto& signal, auto action) { m_connections.push_back(signal.connect(weakly(action))); };
    // A session event sets its gate flag, says what a waiting restore waits for
    // and freezes or thaws the snapshots; these run while paused too.
    auto gateEvent = [&](platform::Signal<>& signal, GateFlag flag, bool value, Effect effect, FreezeReason reason) {
        // The values are captured by copy because the parameters of gateEvent are gone by the time
        // the signal fires.
        connect(signal, [flag, value, effect, reason](Restorer& r) {
            // The flag has to change before thaw runs, since thaw goes on to ask the gate whether
            // a waiting restore may start.
            r.m_gate.*flag = value;
            r.updateWaitingText();
            if (effect == Effect::freeze)
                r.freeze(reason);
            else
                r.thaw(reason);
        });
    };

    connect(m_services.screens.parametersChanged, [](Restorer& r) { r.screensChanged(); });
    gateEvent(session.willSleep, &SessionGate::asleep, true, Effect::freeze, FreezeReason::sleep);
    // Waking is not a plain gate event: besides clearing the flag and thawing, it also schedules a
    // check of the windows.
    connect(session.didWake, [](Restorer& r) { r.woke(); });
    gateEvent(session.screensDidSleep, &SessionGate::screensAsleep, true, Effect::freeze, FreezeReason::screensAsleep);
    gateEvent(session.screensDidWake, &SessionGate::screensAsleep, false, Effect::thaw, FreezeReason::screensAsleep);
    // This flag has the opposite sense to the others: false is the state that freezes, true the
    // one that thaws.
    gateEvent(session.sessionDidResignActive, &SessionGate::sessionActive, false, Effect::freeze,
        FreezeReason::sessionInactive);
    gateEvent(
        session.sessionDidBecomeActive, &SessionGate::sessionActive, true, Effect::thaw, FreezeReason::sessionInactive);
    gateEvent(session.screenLocked, &SessionGate::locked, true, Effect::freeze, FreezeReason::locked);
    gateEvent(session.screenUnlocked, &SessionGate::locked, false, Effect::thaw, FreezeReason::locked);
    gateEvent(session.screenSaverDidStart, &SessionGate::screenSaver, true, Effect::freeze, FreezeReason::screenSaver);
    gateEvent(session.screenSaverDidStop, &SessionGate::screenSaver, false, Effect::thaw, FreezeReason::screenSaver);
    connect(m_services.workspace.activeSpaceDidChange, [](Restorer& r) { r.spaceChanged(); });
    // This signal carries a value, which the connect helper's actions do not accept, so the weak
    // pointer is captured and locked by hand.
    m_connections.push_back(
        m_services.workspace.didLaunch.connect([weak = weak_from_this()](const platform::RunningApp& app) {
            if (const auto self = weak.lock())
                self->applicationLaunched(app);
        }));
    m_connections.push_back(
        m_services.workspace.didTerminate.connect([weak = weak_from_this()](const platform::RunningApp& app) {
            if (const auto self = weak.lock())
                self->applicationQuit(app);
        }));
    connect(m_services.pointer.globalLeftMouseDown, [](Restorer& r) { r.mouseDown(); });
    m_connections.push_back(m_services.trust.accessChanged.connect([weak = weak_from_this()](bool trusted) {
        if (const auto self = weak.lock())
            self->accessChanged(trusted);
    }));
}

void Restorer::mouseDown()
{
    const std::vector<platform::Screen> screens = m_services.screens.screens();
    // The first screen's height is the reference for the flip. An empty screen list gives 0, as
    // front() must not be called on it.
    const double height = screens.empty() ? 0 : screens.front().frame.height();
    m_settle.pressed(velmor::Geometry::flip(m_services.pointer.mouseLocation(), height));
}

// Freezing can hand back an earlier snapshot as a rollback. It is recorded again under its own
// configuration and time, not the current ones, and without the windows that m_declined holds
// back.
void Restorer::freeze(FreezeReason reason)
{
    const SnapshotGuard::Freeze frozen = m_snapshots.freeze(reason, m_setup.key(), now());
    if (frozen.droppedPending)
        trace([&] { return TraceText::pendingSnapshotDropped(reason); });
    if (const std::optional<Snapshot>& rollback = frozen.rollback) {
        m_memory.record(m_declined.unheld(rollback->windows, rollback->config), rollback->config, rollback->taken);
        scheduleSave();
        trace([&] { return TraceText::rolledBack(reason, rollback->taken); });
    }
    // A display change and a restore are left out here: screensChanged ends the watch itself, and
    // apply starts a new one.
    if (reason != FreezeReason::displayChange && reason != FreezeReason::restoring) {
        // Sleep, lock, the screen saver or a switched session end the settle
        // checking of the last restore.
        if (m_settle.isActive())
            m_settle.end();
        stopTimer("settle");
        // With the watch ended, no last settle check will call finish, so the restoring freeze
        // must be lifted here or it would stay on.
        m_snapshots.thaw(FreezeReason::restoring);
    }
    trace([&] { return TraceText::freeze(reason); });
}

// Removes one reason only. If the screen saver started and the screen was then locked, unlocking
// leaves the screenSaver reason in place, and the snapshots stay frozen until that stops too.
void Restorer::thaw(FreezeReason reason)
{
    m_snapshots.thaw(reason);
    trace([&] { return TraceText::thaw(reason); });
    releaseGate();
}

void Restorer::woke()
{
    // Cleared before the thaw, so that releaseGate already sees the machine as awake.
    m_gate.asleep = false;
    updateWaitingText();
    thaw(FreezeReason::sleep);
    armOnce("wake", now() + wakeDelay, 0.3, weakly([](Restorer& r) { r.wakeCheck(); }), NamedTimers::Earlier::keep);
}

// Asks for a restore only when nothing else covers the wake: a display change in progress makes
// its own request, and a run less than wakeAfterRun ago is recent enough.
void Restorer::wakeCheck()
{
    if (m_topology.isChanging() || isPaused())
        return;
    if (m_lastRun && now() - *m_lastRun < wakeAfterRun)
        return;
    // A different key is left to screensChanged, which compares the same keys and starts the
    // display-change path.
    if (DisplaySetup::current(m_services.screens).key() == m_setup.key())
        request(RestoreTrigger::wake);
}

void Restorer::releaseGate()
{
    const std::optional<RestoreTrigger> trigger = m_gate.clear();
    if (!trigger) {
        // Another freeze reason may still hold even though this one has gone, so frames are looked
        // at only when none is left.
        if (!m_snapshots.isFrozen())
            framesChanged();
        return;
    }
    setWaitingFor(std::nullopt);
    // The trigger is copied into the timer's action. If a display change begins during the delay,
    // this run is dropped, because the settled change requests its own restore.
    armOnce("clear", now() + clearDelay, 0.2, weakly([trigger = *trigger](Restorer& r) {
        if (!r.m_topology.isChanging())
            r.run(trigger);
    }));
}

void Restorer::accessChanged(bool trusted)
{
    // Access that went and came back between two events arrives as false, then
    // true: the pause and the resume's fresh baseline scan both run.
    if (trusted != m_trusted)
        updatePause(trusted);
}

// A given value is used as it is; without one the system is asked, with no prompt shown. m_trusted
// is updated before isPaused is asked, so both branches work with the new value.
void Restorer::updatePause(std::optional<bool> trusted)
{
    publish(m_trusted, trusted ? *trusted : m_services.trust.isTrusted(platform::Trust::Prompt::no), Property::trusted);
    if (isPaused()) {
        m_snapshots.freeze(FreezeReason::paused, m_setup.key(), now());
        m_watcher->stopAll();
        if (m_settle.isActive())
            m_settle.end();
        stopTimer("settle");
        // The settle watch was ended above, so nothing else would lift this freeze.
        m_snapshots.thaw(FreezeReason::restoring);
        // A restore that was waiting is dropped, so it does not run on old grounds after the
        // resume.
        m_gate.cancelPending();
        stopTimer("trust");
        // Polling is needed only for missing access. A pause caused by a sibling application ends
        // with that application's quit event.
        if (!m_trusted) {
            m_timers.arm("trust", m_timer.repeating(trustEvery, 0.5, weakly([](Restorer& r) {
                if (r.m_services.trust.isTrusted(platform::Trust::Prompt::no))
                    r.updatePause();
            })));
        }
        trace([&] { return m_mirelleRunning ? TraceText::pausedMirelleRunning() : TraceText::pausedNoAccess(); });
    } else {
        stopTimer("trust");
        m_snapshots.thaw(FreezeReason::paused);
        // The displays may have changed during the pause, when screensChanged returns without
        // reading them.
        m_setup = DisplaySetup::current(m_services.screens);
        publish(m_setupName, m_setup.name(), Property::setupName);
        // A display change the pause interrupted is over: its restore request
        // was ignored, so nothing else would end its freeze or its old setup.
        stopTimer("topology");
        m_topology.reset();
        m_restoreFrom.reset();
        m_snapshots.thaw(FreezeReason::displayChange);
        // Set before the scan is requested, so a merge that follows from it is handled too. Later
        // merges rebind without repeating the watching trace.
        m_list->onBaselineMerged = [weak = weak_from_this()](const ScannedWindows& scan) {
            if (const auto self = weak.lock())
                self->rebind(scan, TraceWatching::no);
        };
        scan(WindowList::Force::yes, ScanMode::baseline(),
            [](Restorer& r, const ScannedWindows& scan) { r.rebind(scan, TraceWatching::yes); });
    }
    if (onStateChange)
        onStateChange();
}

// A pause can begin while the scan is under way, hence the first check. Memory is matched to the
// live windows before the watcher starts and before framesChanged looks at them.
void Restorer::rebind(const ScannedWindows& scan, TraceWatching traceWatching)
{
    if (isPaused())
        return;
    m_memory.match(live(scan, std::nullopt), m_setup.key(), velmor::DisplayMemory::Arrange::off);
    std::int64_t listed = 0;
    for (const auto& [id, window] : scan)
        if (window.listed)
            ++listed;
    publish(m_watching, listed, Property::watching);
    if (traceWatching == TraceWatching::yes)
        trace([&] { return TraceText::watching(m_watching, m_setup.key()); });
    m_watcher->watchAll();
    markScanStale();
    framesChanged();
}

// The exception is for an application that is just quitting: it may still be in the running list,
// and counting it would keep the pause on.
bool Restorer::siblingRunning(std::optional<base::ProcessId> except)
{
    std::vector<std::string> bundleIDs;
    for (const platform::RunningApp& app : m_services.workspace.runningApplications()) {
        if (app.terminated || (except && app.pid == *except) || !app.bundleID)
            continue;
        bundleIDs.push_back(*app.bundleID);
    }
    return Coexistence::anyIn(bundleIDs, m_services.siblingBundleIDs);
}

bool Restorer::isSibling(const platform::RunningApp& app) const
{
    return app.bundleID && Coexistence::anyIn({ *app.bundleID }, m_services.siblingBundleIDs);
}

void Restorer::applicationLaunched(const platform::RunningApp& app)
{
    if (isSibling(app)) {
        publish(m_mirelleRunning, true, Property::mirelleRunning);
        updatePause();
        return;
    }
    if (!isPaused())
        m_watcher->watchLaunched(app);
}

void Restorer::applicationQuit(const platform::RunningApp& app)
{
    if (isSibling(app)) {
        // Worked out afresh instead of being set to false, since another sibling may still be
        // running.
        publish(m_mirelleRunning, siblingRunning(app.pid), Property::mirelleRunning);
        updatePause();
        return;
    }
    // Done while paused as well, unlike the watch on launch, because a process that has gone needs
    // no watch in either state.
    m_watcher->unwatch(app.pid);
    framesChanged();
}

void Restorer::spaceChanged()
{
    // An empty otherSpace means that no window is waiting for its desktop, so switching spaces
    // needs no scan.
    if (isPaused() || m_followUp.otherSpace.empty())
        return;
    armOnce("space", now() + spaceDelay, 0.1, weakly([](Restorer& r) { r.spacePass(); }));
}

} // namespace brantle
