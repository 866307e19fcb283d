// The restore controller's state, start-up, joining its three parts, and what
// the organizer and the status menu coordinate on.

#include "Brantle/App/Restore/Restorer.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/TraceText.h"

namespace brantle {

namespace {

// The Accessibility time limit the controller works under, in seconds.
constexpr float axLimit = 0.25f;

} // namespace

std::shared_ptr<Restorer> Restorer::create(Services services, StateFile& stateFile, RestorePrompt& prompt)
{
    return std::shared_ptr<Restorer>(new Restorer(std::move(services), stateFile, prompt));
}

Restorer::Restorer(Services services, StateFile& stateFile, RestorePrompt& prompt)
    : m_setup(DisplaySetup::current(services.screens))
    , m_published(services.trust.isTrusted(platform::Trust::Prompt::no))
    , m_context(std::move(services), m_setup, m_gate, m_topology, m_published)
    , m_timer(m_context.services.loop)
    , m_learning(LayoutLearning::create(m_context, stateFile))
    , m_after(AfterRestore::create(m_context, *m_learning))
    , m_run(RestoreRun::create(m_context, *m_learning, *m_after, prompt))
    , m_watcher(WindowWatcher::create({ m_context.services.ax, m_context.services.backoff, m_context.services.observers,
          m_context.services.workspace, m_context.services.loop }))
{
    connectParts();
}

Restorer::~Restorer() = default;

void Restorer::start()
{
    if (m_started)
        return;
    m_started = true;
    const Services& services = m_context.services;

    services.ax.setLimit(axLimit);
    services.ax.applyLimit(services.ax.accessibility().systemWide());

    takeSetup(DisplaySetup::current(services.screens));

    m_gate.locked = screenIsLocked(services.session.currentSession());
    if (m_gate.locked)
        m_learning->freezeQuietly(FreezeReason::locked, m_setup.key());

    m_watcher->onChange = [weak = weak_from_this()](base::ProcessId pid, const std::string& name) {
        if (const auto self = weak.lock())
            self->windowsChanged(pid, name);
    };
    listen();

    publish(&RestoreProperties::Values::mirelleRunning, siblingRunning(std::nullopt));

    updatePause();

    m_timers.arm("sweep", m_timer.repeating(sweepEvery, 10, weakly([](Restorer& r) { r.sweep(); })));

    m_context.trace([&] {
        return TraceText::start(static_cast<std::int64_t>(m_setup.displays.size()), m_setup.key(),
            m_learning->configurationCount(), services.prefs.mode());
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
    if (!m_gate.pending) {
        setWaitingFor(std::nullopt);
        return;
    }
    const auto blocked = m_gate.blockedBy();
    setWaitingFor(blocked ? std::optional<std::string>(*blocked) : std::nullopt);
}

void Restorer::request(RestoreTrigger trigger)
{
    if (isPaused())
        return;
    if (m_gate.request(trigger)) {
        m_run->run(trigger);
        return;
    }
    const std::optional<std::string_view> blocked = m_gate.blockedBy();
    setWaitingFor(blocked ? std::optional<std::string>(*blocked) : std::nullopt);
    m_context.trace([&] { return TraceText::restoreWaits(trigger, blocked); });
}

// MARK: - What the organizer coordinates on

void Restorer::holdLearning()
{
    // The last restore's settle checks end with its hold; the organizer's
    // moves are held until it releases them.
    m_after->end();
    m_after->keep(m_learning->hold(m_setup.key()));
}

void Restorer::releaseLearning()
{
    m_after->release();
    m_learning->learnAgain();
    m_learning->scheduleSave();
}

// MARK: - Published properties

void Restorer::setWaitingFor(std::optional<std::string> text)
{
    publish(&RestoreProperties::Values::waitingFor, std::move(text));
}

void Restorer::connectParts()
{
    using Values = RestoreProperties::Values;
    // A snapshot's windows are the ones watched; what follows a restore
    // forgets the windows it no longer finds.
    m_news.push_back(m_learning->scanned.connect([this](const std::set<base::WindowId>& ids, std::int64_t listed) {
        publish(&Values::watching, listed);
        m_after->forget(ids);
    }));
    m_news.push_back(m_run->reported.connect(
        [this](const std::optional<RestoreReport>& report) { publish(&Values::lastReport, report); }));
    m_news.push_back(m_run->undoable.connect([this](bool canUndo) { publish(&Values::canUndo, canUndo); }));
    m_news.push_back(m_after->reportAmended.connect(
        [this](const RestoreReport& report) { publish(&Values::lastReport, std::optional(report)); }));
    // The display change a run followed is over with the run: the freeze the
    // change began ends here, the one place besides a resume that ends it.
    m_news.push_back(m_after->runEnded.connect([this] {
        m_learning->thaw(FreezeReason::displayChange);
        setWaitingFor(std::nullopt);
    }));
}

// MARK: - What the status menu sends

void Restorer::setMode(RestoreMode mode)
{
    m_context.services.prefs.setMode(mode);
}

} // namespace brantle
