/*
 * Starts the program in the mode its options ask for, keeps the global hot keys in step with the
 * settings, and passes requests to quit to one termination controller. A normal launch subscribes
 * to shortcut changes, starts the restore controller and then registers the hot keys, since their
 * plan depends on that controller's state; later changes come back to the same registration. A
 * quit is first put to shouldTerminate, which may leave its answer for later, and willTerminate
 * saves the state. The two diagnostic modes skip these steps and end the loop directly.
 */
#include "Brantle/App/Launch/AppDelegate.h"

#include "Brantle/App/Settings/HotKeys.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "Platform/Clock.h"
#include "Platform/MainLoop.h"

#include <QObject>

namespace brantle {

namespace {

template <class F, class... Args> void call(const F& f, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

} // namespace

// Builds in two steps, because the termination handlers need a weak pointer to the delegate and
// none exists until a shared_ptr owns it. Until the second step m_termination is null, so the
// constructor must not ask to quit. The constructor is private, which rules out make_shared.
std::shared_ptr<AppDelegate> AppDelegate::create(Services services, Controls controls)
{
    auto delegate = std::shared_ptr<AppDelegate>(new AppDelegate(services, controls));
    // Every quit comes through the controller; its handlers hold the delegate weakly.
    std::weak_ptr<AppDelegate> weak = delegate;
    // Once the delegate is gone a quit is answered with now, so nothing holds it up. The exit
    // callback is copied, not reached through the delegate, so it still works then.
    delegate->m_termination = TerminationController::create(services.clock, services.loop,
        { [weak](TerminationController::Reason reason) {
             const auto self = weak.lock();
             return self ? self->shouldTerminate(reason) : TerminationController::Reply::now;
         },
            [weak] {
                if (const auto self = weak.lock())
                    self->willTerminate();
            },
            [exit = services.exit] { call(exit, 0); } });
    return delegate;
}

AppDelegate::AppDelegate(Services services, Controls controls)
    : m_services(services)
    , m_controls(controls)
    , m_timer(services.loop)
    , m_quit({ services.prefs, services.trace, services.clock, services.loop, services.quitPrompt })
{
}

AppDelegate::~AppDelegate()
{
    for (const QMetaObject::Connection& connection : m_subscriptions)
        QObject::disconnect(connection);
    for (platform::TimerRef& timer : m_timers)
        platform::invalidate(timer);
}

AppDelegate::Launched AppDelegate::launch(const LaunchOptions& options)
{
    RestoreControls& restore = m_controls.restore;
    if (options.mode == LaunchOptions::Mode::launchCheck) {
        m_controls.modes.launchCheck(options.launchCheckFolder);
        call(m_services.exit, 0);
        return Launched::launchCheck;
    }
    mainMenuWanted.emit();
    if (options.mode == LaunchOptions::Mode::simulation) {
        // The options belong to the caller and may be gone when the timer fires, so the target is
        // captured by value. The exit goes past the termination controller: nothing asks, and the
        // delegate saves no state.
        m_timers.push_back(m_timer.once(m_services.clock.now() + simulateAfter, demoTolerance,
            weakly([target = options.simulationTarget](AppDelegate& self) {
                self.m_controls.modes.simulate(target);
                call(self.m_services.exit, 0);
            })));
        return Launched::simulation;
    }
    const bool demo = options.demo == LaunchOptions::Demo::yes;

    statusMenuWanted.emit(demo);
    subscribeToShortcuts();

    m_signal = TerminationSignal::watch(weakly([](AppDelegate& self) { self.quitWithoutAsking(); }));
    restore.start();
    // The subscription above reports only later changes, so without this first call no hot key
    // would work until a setting or the restore state changed.
    registerHotKeys();

    // The trust check only matters once onboarding was completed.
    if (!m_services.prefs.onboardingDone() || !restore.trusted())
        onboardingWanted.emit(restore.mirelleRunning());

    if (demo) {
        // Both delays count from one reading of the clock: the menu is asked for at 3 s and for 6
        // s, so until about 9 s, and the quit follows at 12 s.
        const base::Date now = m_services.clock.now();
        m_timers.push_back(m_timer.once(
            now + demoShowAfter, demoTolerance, weakly([](AppDelegate& self) { self.demoShowing.emit(demoMenuFor); })));
        m_timers.push_back(m_timer.once(
            now + demoQuitAfter, demoTolerance, weakly([](AppDelegate& self) { self.quitWithoutAsking(); })));
    }
    return Launched::running;
}

void AppDelegate::subscribeToShortcuts()
{
    // The signals fire only on later changes, never for the value at connection.
    // Each change re-registers once, on a later turn of the loop, after it is stored.
    for (const Prefs::ShortcutSetting& row : Prefs::shortcuts())
        m_subscriptions.push_back(m_services.prefs.onChange(
            row.setting, &m_services.prefs, [weak = weak_from_this(), &loop = m_services.loop] {
                // Two settings changed in one turn post two rebuilds; each reads the stored
                // shortcuts afresh, so the last one leaves the current set.
                loop.post([weak] {
                    if (const auto self = weak.lock())
                        self->registerHotKeys();
                });
            }));
}

void AppDelegate::registerHotKeys()
{
    const HotKeyTable::Conditions conditions { m_controls.restore.mirelleRunning(), m_controls.restore.trusted(),
        m_services.recording && m_services.recording() };
    const HotKeyTable::Plan plan
        = HotKeyTable::plan(conditions, [&prefs = m_services.prefs](ShortcutKey key) { return prefs.shortcut(key); });
    if (plan.off) {
        m_services.hotKeys.unregisterAll();
        return;
    }
    HotKeys::Shortcuts shortcuts;
    // The command is copied out of the entry because the plan is gone by the time a key is
    // pressed.
    for (const HotKeyTable::Entry& entry : plan.entries)
        shortcuts.emplace_back(
            entry.combo, weakly([command = entry.command](AppDelegate& self) { self.runHotKey(command); }));
    m_services.hotKeys.set(shortcuts);
}

void AppDelegate::restoreStateChanged()
{
    registerHotKeys();
}

void AppDelegate::runHotKey(ShortcutKey command)
{
    switch (command) {
    case ShortcutKey::restoreKey:
        m_controls.restore.restoreNow();
        return;
    case ShortcutKey::saveKey:
        m_controls.restore.saveNow();
        return;
    case ShortcutKey::organizeKey:
        m_controls.organize.organizeFromShortcut();
        return;
    case ShortcutKey::plannerKey:
        m_controls.organize.openPlanner();
        return;
    case ShortcutKey::cycleKey:
        m_controls.organize.cycle(PileCycle::Direction::forwards);
        return;
    case ShortcutKey::cycleBackKey:
        m_controls.organize.cycle(PileCycle::Direction::backwards);
        return;
    case ShortcutKey::undoOrganizeKey:
        // The empty continuation means nothing follows this undo, unlike the undo at quit, which
        // passes one on.
        m_controls.organize.undo({});
        return;
    case ShortcutKey::overviewKey:
        overviewToggled.emit();
        return;
    }
}

void AppDelegate::requestQuit(TerminationController::Reason reason)
{
    m_termination->requestTerminate(reason);
}

void AppDelegate::quitWithoutAsking()
{
    m_termination->requestTerminate(TerminationController::Reason::unasked);
}

TerminationController::Reply AppDelegate::shouldTerminate(TerminationController::Reason reason)
{
    // The unasked reason is ruled out by name, so such a quit is not interactive whatever
    // quitReason maps it to.
    const bool interactive = QuitRule::isInteractive(TerminationController::quitReason(reason))
        && reason != TerminationController::Reason::unasked;
    QuitHandler::Arrangement arrangement;
    OrganizeControls& organize = m_controls.organize;
    // The undo date is read now, while canUndo asks the controller again whenever it is called.
    // The lambdas refer to the controller itself, not to a local of this function, so they stay
    // valid after the return.
    arrangement.undoDate = organize.undoDate();
    arrangement.canUndo = [&organize] { return organize.canUndo(); };
    arrangement.undo = [&organize](std::function<void()> then) { organize.undo(std::move(then)); };
    // The last argument serves an answer given later: it can only let the quit go on, and does
    // nothing once the termination controller is gone.
    return m_quit.shouldTerminate(
        interactive, arrangement, [weak = std::weak_ptr<TerminationController>(m_termination)] {
            if (const auto termination = weak.lock())
                termination->replyToTerminate(true);
        });
}

void AppDelegate::saveForSession()
{
    saveState();
}

void AppDelegate::willTerminate()
{
    m_quit.programEnding();
    saveState();
}

void AppDelegate::saveState()
{
    // A failed save is traced and goes no further, so a state file that cannot be written does not
    // hold up a quit.
    if (const base::Status saved = m_controls.restore.saveState(); !saved.ok())
        m_services.trace.log([&saved] { return TraceText::saveFailed(saved.error()); });
}

void PrintTo(AppDelegate::Launched launched, std::ostream* os)
{
    switch (launched) {
    case AppDelegate::Launched::launchCheck:
        *os << "launchCheck";
        return;
    case AppDelegate::Launched::simulation:
        *os << "simulation";
        return;
    case AppDelegate::Launched::running:
        *os << "running";
        return;
    }
}

} // namespace brantle
