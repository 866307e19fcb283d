// The restore controller's state, start-up, the helpers every part uses and
// what the organizer coordinates on.

#include "Brantle/App/Restorer.h"

#include "Brantle/App/Prefs.h"
#include "Brantle/Windows/TraceText.h"
#include "BrantleCore/Restore/Coexistence.h"
#include "Platform/Pointer.h"

namespace brantle {

Restorer::Services Restorer::Services::over(
    const platform::Platform& platform, AX& ax, Backoff& backoff, Trace& trace, Prefs& prefs)
{
    // The values are matched by position, so their order must follow the members' declaration in
    // Services.
    return Services { platform.clock, platform.loop, platform.scanQueue, platform.windowServer, platform.observers,
        platform.trust, platform.screens, platform.pointer, platform.workspace, platform.session, ax, backoff, trace,
        prefs, Coexistence::mirelleBundleIDs() };
}

// With three decisions of which two are moves, one window to minimize and one to show again, the
// result is 2 + 1 + 1 = 4.
int Restorer::Plan::moves() const
{
    int count = 0;
    for (const auto& [facts, decision] : decisions)
        if (decision.kind() == RestoreDecision::Kind::move)
            ++count;
    if (tidy)
        count += static_cast<int>(tidy->minimize.size());
    return count + static_cast<int>(unminimize.size());
}

std::shared_ptr<Restorer> Restorer::create(Services services, RestoreStore store)
{
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<Restorer>(new Restorer(services, std::move(store)));
}

// Services is copied, so the parameter stays usable for the later members, and the references in
// the copy and in m_shared name the same objects. No callback is connected here: weak_from_this
// yields nothing until create has put the object in its shared_ptr.
Restorer::Restorer(Services services, RestoreStore store)
    : m_services(services)
    , m_shared { services.clock, services.loop, services.pointer, services.screens, services.workspace,
        services.windowServer, services.backoff, services.trace }
    , m_timer(services.loop)
    , m_trusted(services.trust.isTrusted(platform::Trust::Prompt::no))
    , m_store(std::move(store))
    , m_list(WindowList::create({ { services.ax, services.backoff, services.loop, services.workspace },
          services.windowServer, services.scanQueue, services.trace }))
    , m_watcher(WindowWatcher::create(
          { services.ax, services.backoff, services.observers, services.workspace, services.loop }))
    , m_setup(DisplaySetup::current(services.screens))
{
    RestoreStore::Loaded loaded = m_store.load();
    m_memory = std::move(loaded.state.memory);
    m_organizeUndo = std::move(loaded.state.organizeUndo);
    // A file that could not be used costs every remembered layout: say so, and where it went.
    if (loaded.setAsideAs)
        trace([&] { return TraceText::stateFileSetAside(loaded.error, loaded.setAsideAs->filename().string()); });
    else if (!loaded.notSetAside.empty())
        trace([&] { return TraceText::stateFileKept(loaded.error, loaded.notSetAside); });
}

Restorer::~Restorer() = default;

void Restorer::start()
{
    if (m_started)
        return;
    m_started = true;

    m_services.ax.setLimit(axLimit);
    m_services.ax.applyLimit(m_services.ax.accessibility().systemWide());

    // Read again because the displays may have changed between construction and start.
    m_setup = DisplaySetup::current(m_services.screens);
    publish(m_setupName, m_setup.name(), Property::setupName);

    // The lock state is settled before the watcher is connected, so a start on a locked screen
    // already has its snapshots frozen.
    m_gate.locked = screenIsLocked(m_services.session.currentSession());
    if (m_gate.locked)
        m_snapshots.freeze(FreezeReason::locked, m_setup.key(), now());

    // The controller owns the watcher, so a strong capture would be a cycle that keeps both alive.
    m_watcher->onChange = [weak = weak_from_this()](base::ProcessId pid, const std::string& name) {
        if (const auto self = weak.lock())
            self->windowsChanged(pid, name);
    };
    listen();

    // Must precede updatePause, because isPaused reads this flag. No process is quitting now, so
    // none is left out.
    publish(m_mirelleRunning, siblingRunning(std::nullopt), Property::mirelleRunning);

    updatePause();

    // weakly calls shared_from_this, one more reason start cannot run from the constructor.
    m_timers.arm("sweep", m_timer.repeating(sweepEvery, 10, weakly([](Restorer& r) { r.sweep(); })));

    trace([&] {
        return TraceText::start(static_cast<std::int64_t>(m_setup.displays.size()), m_setup.key(),
            static_cast<std::int64_t>(m_memory.configurations().size()), m_services.prefs.mode());
    });
}

bool Restorer::canOrganize() const
{
    return !isPaused() && !m_topology.isChanging() && m_gate.isClear();
}

bool Restorer::screenIsLocked(const platform::SessionInfo& session)
{
    if (session.screenIsLocked == true)
        return true;
    // Reached whenever no lock is reported: onConsole false then means locked, true means
    // unlocked, and an unset value falls through to unlocked.
    if (session.onConsole)
        return !*session.onConsole;
    return false;
}

void Restorer::armOnce(
    std::string_view name, base::Date at, double tolerance, MainTimer::Callback action, NamedTimers::Earlier earlier)
{
    // Keeping the timer under a name lets stopTimer, or holdLearning for "settle", end it later.
    m_timers.arm(name, m_timer.once(at, tolerance, std::move(action)), earlier);
}

bool Restorer::mouseButtonDown()
{
    return m_services.pointer.pressedMouseButtons() != 0;
}

void Restorer::updateWaitingText()
{
    // Without a pending restore the text is cleared even if the gate is blocked, since nothing is
    // waiting. Publishing compares values first, so repeated calls with the same outcome announce
    // nothing.
    if (!m_gate.pending) {
        setWaitingFor(std::nullopt);
        return;
    }
    const auto blocked = m_gate.blockedBy();
    setWaitingFor(blocked ? std::optional<std::string>(*blocked) : std::nullopt);
}

// MARK: - What the organizer coordinates on

DisplaySetup Restorer::currentSetup() const
{
    return DisplaySetup::current(m_services.screens);
}

void Restorer::refreshList(WindowList::Force force, WindowList::Completion completion)
{
    // Unlike scan, this passes the completion on without a weak check on the controller, so the
    // caller has to guard whatever its completion captures.
    m_list->refresh(force, WindowList::ScanRequest {}, std::move(completion));
}

void Restorer::holdLearning()
{
    if (m_settle.isActive())
        m_settle.end();
    // Ending the watch does not stop a check already armed, so its timer is stopped as well.
    m_timers.stop("settle");
    // A restore may already hold this reason; dropping it first lets the freeze begin anew with
    // the present setup key and time.
    m_snapshots.thaw(FreezeReason::restoring);
    m_snapshots.freeze(FreezeReason::restoring, m_setup.key(), now());
}

void Restorer::releaseLearning()
{
    m_snapshots.thaw(FreezeReason::restoring);
    // Only the restoring reason was lifted. If the screen is locked, for instance, that freeze
    // remains and no snapshot is prompted here, but the state is still saved.
    if (!m_snapshots.isFrozen())
        framesChanged();
    scheduleSave();
}

void Restorer::keepOrganizeUndo(OrganizeUndo record)
{
    m_organizeUndo = std::move(record);
    scheduleSave();
}

void Restorer::dropOrganizeUndo()
{
    // organizeUndo() returns a reference to this member, so a caller still working from the record
    // must copy it before dropping it.
    m_organizeUndo.reset();
    scheduleSave();
}

// MARK: - What the status menu sends

void Restorer::setMode(RestoreMode mode)
{
    m_services.prefs.setMode(mode);
}

// MARK: - Printing

void PrintTo(Restorer::Property property, std::ostream* os)
{
    // There is no default case, so a compiler that checks enum switches can point out a missing
    // enumerator; a value outside the enum prints nothing.
    switch (property) {
    case Restorer::Property::trusted:
        *os << "trusted";
        return;
    case Restorer::Property::mirelleRunning:
        *os << "mirelleRunning";
        return;
    case Restorer::Property::watching:
        *os << "watching";
        return;
    case Restorer::Property::setupName:
        *os << "setupName";
        return;
    case Restorer::Property::lastReport:
        *os << "lastReport";
        return;
    case Restorer::Property::lastSaved:
        *os << "lastSaved";
        return;
    case Restorer::Property::waitingFor:
        *os << "waitingFor";
        return;
    case Restorer::Property::canUndo:
        *os << "canUndo";
        return;
    }
}

} // namespace brantle
