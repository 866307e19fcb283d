// The restore controller's state, start-up, joining its three parts, and what
// the organizer and the status menu coordinate on.

#include "Brantle/App/Restore/Restorer.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/TraceText.h"

namespace brantle {

std::shared_ptr<Restorer> Restorer::create(Services services, StateFile& stateFile, RestorePrompt& prompt)
{
    return std::shared_ptr<Restorer>(new Restorer(std::move(services), stateFile, prompt));
}

Restorer::Restorer(Services services, StateFile& stateFile, RestorePrompt& prompt)
    : m_context(std::move(services))
    , m_timer(m_context.services.loop)
    , m_learning(LayoutLearning::create(m_context, stateFile))
    , m_after(AfterRestore::create(m_context, *m_learning))
    , m_run(RestoreRun::create(m_context, *m_learning, *m_after, prompt))
    // What follows a restore forgets the windows a snapshot no longer finds.
    , m_scanned(
          m_learning->scanned.connect([&after = *m_after](const std::set<base::WindowId>& ids) { after.forget(ids); }))
    , m_watcher(WindowWatcher::create({ m_context.services.ax, m_context.services.backoff, m_context.services.observers,
          m_context.services.workspace, m_context.services.loop }))
{
}

Restorer::~Restorer() = default;

void Restorer::start()
{
    if (m_started)
        return;
    m_started = true;
    Services& services = m_context.services;

    services.ax.setLimit(axLimit);
    services.ax.applyLimit(services.ax.accessibility().systemWide());

    takeSetup(DisplaySetup::current(services.screens));

    m_context.gate.locked = screenIsLocked(services.session.currentSession());
    if (m_context.gate.locked)
        m_learning->freezeQuietly(FreezeReason::locked, m_context.setup.key());

    m_watcher->onChange = [weak = weak_from_this()](base::ProcessId pid, const std::string& name) {
        if (const auto self = weak.lock())
            self->windowsChanged(pid, name);
    };
    listen();

    m_context.publish(
        &RestoreContext::Published::mirelleRunning, siblingRunning(std::nullopt), Property::mirelleRunning);

    updatePause();

    m_timers.arm("sweep", m_timer.repeating(sweepEvery, 10, weakly([](Restorer& r) { r.sweep(); })));

    m_context.trace([&] {
        return TraceText::start(static_cast<std::int64_t>(m_context.setup.displays.size()), m_context.setup.key(),
            static_cast<std::int64_t>(m_learning->memory().configurations().size()), services.prefs.mode());
    });
}

bool Restorer::canOrganize() const
{
    return !isPaused() && !m_context.topology.isChanging() && m_context.gate.isClear();
}

bool Restorer::screenIsLocked(const platform::SessionInfo& session)
{
    if (session.screenIsLocked == true)
        return true;
    if (session.onConsole)
        return !*session.onConsole;
    return false;
}

void Restorer::armOnce(
    std::string_view name, base::Date at, double tolerance, MainTimer::Callback action, NamedTimers::Earlier earlier)
{
    m_timers.arm(name, m_timer.once(at, tolerance, std::move(action)), earlier);
}

void Restorer::updateWaitingText()
{
    if (!m_context.gate.pending) {
        m_context.setWaitingFor(std::nullopt);
        return;
    }
    const auto blocked = m_context.gate.blockedBy();
    m_context.setWaitingFor(blocked ? std::optional<std::string>(*blocked) : std::nullopt);
}

void Restorer::request(RestoreTrigger trigger)
{
    if (isPaused())
        return;
    if (m_context.gate.request(trigger)) {
        m_run->run(trigger);
        return;
    }
    const std::optional<std::string_view> blocked = m_context.gate.blockedBy();
    m_context.setWaitingFor(blocked ? std::optional<std::string>(*blocked) : std::nullopt);
    m_context.trace([&] { return TraceText::restoreWaits(trigger, blocked); });
}

// MARK: - What the organizer coordinates on

void Restorer::holdLearning()
{
    m_after->endSettle();
    m_learning->thaw(FreezeReason::restoring);
    m_learning->freezeQuietly(FreezeReason::restoring, m_context.setup.key());
}

void Restorer::releaseLearning()
{
    m_learning->thaw(FreezeReason::restoring);
    m_learning->learnAgain();
    m_learning->scheduleSave();
}

// MARK: - What the status menu sends

void Restorer::setMode(RestoreMode mode)
{
    m_context.services.prefs.setMode(mode);
}

} // namespace brantle
