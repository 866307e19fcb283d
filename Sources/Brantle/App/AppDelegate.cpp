/*
 * Runs the application from launch to quit by wiring optional hooks of the controllers and views
 * together. Launch picks one of three modes; the normal one connects the callbacks, starts the
 * controllers and then registers the hot keys, which are planned afresh whenever a shortcut or the
 * state changes. Quits pass through the termination controller, which asks this class whether to
 * end and tells it when the end comes. Callbacks that can fire later hold the delegate weakly, so
 * they do nothing once it is gone.
 */
#include "Brantle/App/AppDelegate.h"

#include "Brantle/App/HotKeys.h"
#include "Brantle/App/Prefs.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "Platform/Clock.h"
#include "Platform/MainLoop.h"

#include <QObject>

namespace brantle {

namespace {

// Calling an empty std::function throws, so a hook that was not supplied is skipped here.
template <class F, class... Args> void call(const F& f, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

// Both arguments fix R, so `otherwise` must have exactly the hook's return type. Calling without
// arguments limits this to hooks that take none.
template <class R, class... Args> R ask(const std::function<R(Args...)>& f, R otherwise)
{
    return f ? f() : otherwise;
}

} // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Services services, Controllers controllers, Views views)
{
    auto delegate = std::shared_ptr<AppDelegate>(new AppDelegate(services, std::move(controllers), std::move(views)));
    // Every quit comes through the controller; its handlers hold the delegate weakly.
    std::weak_ptr<AppDelegate> weak = delegate;
    // Made after the delegate, because its handlers need a weak pointer, which exists only once a
    // shared_ptr owns the object.
    delegate->m_termination = TerminationController::create(services.clock, services.loop,
        { [weak](TerminationController::Reason reason) {
             const auto self = weak.lock();
             // With the delegate gone there is nobody to ask, so the quit goes ahead.
             return self ? self->shouldTerminate(reason) : TerminationController::Reply::now;
         },
            [weak] {
                if (const auto self = weak.lock())
                    self->willTerminate();
            },
            [exit = services.exit] { call(exit, 0); } });
    return delegate;
}

AppDelegate::AppDelegate(Services services, Controllers controllers, Views views)
    : m_services(services)
    , m_controllers(std::move(controllers))
    , m_views(std::move(views))
    , m_timer(services.loop)
    , m_quit({ services.prefs, services.trace, services.clock, services.loop, services.quitPrompt })
{
}

// The connections use the preferences object as their context, so they would last as long as that
// object and not end with the delegate.
AppDelegate::~AppDelegate()
{
    for (const QMetaObject::Connection& connection : m_subscriptions)
        QObject::disconnect(connection);
    for (platform::TimerRef& timer : m_timers)
        platform::invalidate(timer);
}

AppDelegate::Launched AppDelegate::launch(const LaunchOptions& options)
{
    call(m_views.installTextHooks);
    // Leaves before any controller is started or hot key registered.
    if (options.mode == LaunchOptions::Mode::launchCheck) {
        call(m_views.launchCheck, options.launchCheckFolder);
        call(m_services.exit, 0);
        return Launched::launchCheck;
    }
    call(m_views.installMainMenu);
    if (options.mode == LaunchOptions::Mode::simulation) {
        // The target is copied into the callback because `options` is only a reference and may be
        // gone when the timer fires.
        m_timers.push_back(m_timer.once(m_services.clock.now() + simulateAfter, demoTolerance,
            weakly([target = options.simulationTarget](AppDelegate& self) {
                call(self.m_views.simulate, target);
                call(self.m_services.exit, 0);
            })));
        return Launched::simulation;
    }
    const bool demo = options.demo == LaunchOptions::Demo::yes;

    if (m_views.createMenuBar) {
        m_views.createMenuBar(
            { weakly([](AppDelegate& self) { call(self.m_views.showSettings); }), weakly([](AppDelegate& self) {
                 call(self.m_views.showOnboarding, ask(self.m_controllers.mirelleRunning, false));
             }),
                weakly([](AppDelegate& self) { call(self.m_views.toggleOverview); }) });
        // Remembered so that icon updates and the demo menu are skipped when no menu bar was made.
        m_menuBar = true;
    }
    // The hooks from here on are set before the controllers start, so that a request or state
    // change raised during the start already finds its handler.
    call(m_controllers.setShowPlanner, weakly([](AppDelegate& self) { call(self.m_views.showPlanner); }));
    call(m_controllers.setAsk,
        [weak = weak_from_this()](int moves, const std::string& setupName, Controllers::Answer answer) {
            if (const auto self = weak.lock())
                call(self->m_views.askRestore, moves, setupName, std::move(answer));
        });
    // Hot keys depend on the state, because the plan reads whether the controllers are trusted and
    // whether mirelleRunning holds.
    call(m_controllers.setOnStateChange, weakly([](AppDelegate& self) {
        self.registerHotKeys();
        if (self.m_menuBar)
            call(self.m_views.updateMenuIcon);
    }));
    call(m_views.setRecorderResume, weakly([](AppDelegate& self) { self.registerHotKeys(); }));
    subscribeToShortcuts();
    call(
        m_views.setOnboardingOnClose, weakly([](AppDelegate& self) { self.m_services.prefs.setOnboardingDone(true); }));
    call(m_views.setOnboardingQuiet, demo);

    m_signal = TerminationSignal::watch(weakly([](AppDelegate& self) { self.quitWithoutAsking(); }));
    call(m_controllers.start);
    // Registers once directly, so the keys work even if the start reported no state change.
    registerHotKeys();

    // The trust check only matters once onboarding was completed.
    if (!m_services.prefs.onboardingDone() || !ask(m_controllers.trusted, true))
        call(m_views.showOnboarding, ask(m_controllers.mirelleRunning, false));

    if (demo) {
        // Both timers count from one reading of the clock, which keeps the distance between
        // showing and quitting fixed.
        const base::Date now = m_services.clock.now();
        m_timers.push_back(
            m_timer.once(now + demoShowAfter, demoTolerance, weakly([](AppDelegate& self) { self.demoShow(); })));
        m_timers.push_back(m_timer.once(
            now + demoQuitAfter, demoTolerance, weakly([](AppDelegate& self) { self.quitWithoutAsking(); })));
    }
    return Launched::running;
}

void AppDelegate::subscribeToShortcuts()
{
    // The signals fire only on later changes, never for the value at connection.
    // Each change re-registers once, on a later turn of the loop, after it is stored.
    for (ShortcutKey key : Prefs::shortcutKeys)
        m_subscriptions.push_back(QObject::connect(&m_services.prefs, Prefs::changedSignal(key), &m_services.prefs,
            [weak = weak_from_this(), &loop = m_services.loop] {
                // The weak pointer is locked inside the posted task, since the delegate may go
                // away between the signal and that turn of the loop.
                loop.post([weak] {
                    if (const auto self = weak.lock())
                        self->registerHotKeys();
                });
            }));
}

// Builds the whole set from current conditions and preferences, so it can be called at any time
// and as often as needed. Without hooks it assumes trusted, not recording and mirelleRunning
// false.
void AppDelegate::registerHotKeys()
{
    const HotKeyTable::Conditions conditions { ask(m_controllers.mirelleRunning, false),
        ask(m_controllers.trusted, true), ask(m_views.recording, false) };
    const HotKeyTable::Plan plan
        = HotKeyTable::plan(conditions, [&prefs = m_services.prefs](ShortcutKey key) { return prefs.shortcut(key); });
    if (plan.off) {
        m_services.hotKeys.unregisterAll();
        return;
    }
    HotKeys::Shortcuts shortcuts;
    // Each callback carries the command and not the key combination, so runHotKey needs no lookup.
    for (const HotKeyTable::Entry& entry : plan.entries)
        shortcuts.emplace_back(
            entry.combo, weakly([command = entry.command](AppDelegate& self) { self.runHotKey(command); }));
    m_services.hotKeys.set(shortcuts);
}

void AppDelegate::runHotKey(ShortcutKey command)
{
    switch (command) {
    case ShortcutKey::restoreKey:
        call(m_controllers.restoreNow);
        return;
    case ShortcutKey::saveKey:
        call(m_controllers.saveNow);
        return;
    case ShortcutKey::organizeKey:
        call(m_controllers.organizeFromShortcut);
        return;
    // Opening the planner has its own check: without a canOrganize hook, or when it says no,
    // nothing is logged, refreshed or shown. The homes are refreshed before the view appears.
    case ShortcutKey::plannerKey:
        if (!ask(m_controllers.canOrganize, false))
            return;
        m_services.trace.log([] { return TraceText::plannerOpened(); });
        call(m_controllers.refreshHomes);
        call(m_views.showPlanner);
        return;
    case ShortcutKey::cycleKey:
        call(m_controllers.cycle, false);
        return;
    case ShortcutKey::cycleBackKey:
        call(m_controllers.cycle, true);
        return;
    case ShortcutKey::undoOrganizeKey:
        // Nothing has to follow this undo, hence the empty function; the undo made while quitting
        // passes a real continuation.
        call(m_controllers.undoOrganize, std::function<void()> {});
        return;
    case ShortcutKey::overviewKey:
        call(m_views.toggleOverview);
        return;
    }
}

// Only asks: the decision comes back through shouldTerminate, and a quit may still be waiting when
// this returns.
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
    // An unasked quit is never interactive, whatever quitReason makes of it, so a signal or the
    // end of a demo does not count as a user's quit.
    const bool interactive = QuitRule::isInteractive(TerminationController::quitReason(reason))
        && reason != TerminationController::Reason::unasked;
    QuitHandler::Arrangement arrangement;
    arrangement.undoDate = ask(m_controllers.organizeUndoDate, std::optional<base::Date> {});
    // Passed as a function so that the answer is fetched when it is needed, while the undo date
    // above is read now.
    arrangement.canUndo = [canUndo = m_controllers.canUndoOrganize] { return ask(canUndo, false); };
    // Without an undo hook the continuation still runs; otherwise a quit waiting for it would
    // never go on.
    arrangement.undo = [undo = m_controllers.undoOrganize](std::function<void()> then) {
        if (undo)
            undo(std::move(then));
        else
            then();
    };
    // The callback lets a postponed quit proceed later. It holds the termination controller
    // weakly, so a late answer after its end is dropped.
    return m_quit.shouldTerminate(
        interactive, arrangement, [weak = std::weak_ptr<TerminationController>(m_termination)] {
            if (const auto termination = weak.lock())
                termination->replyToTerminate(true);
        });
}

// The quit handler is told first, then the state is saved. A failed save is only traced, because
// the end can no longer be held back here.
void AppDelegate::willTerminate()
{
    m_quit.programEnding();
    if (!m_controllers.saveState)
        return;
    if (const std::optional<std::string> error = m_controllers.saveState())
        m_services.trace.log([&error] { return TraceText::saveFailed(*error); });
}

// Writes one line such as "onboarding_visible=true window=42", with window 0 when there is no
// hook, and flushes it before the menu opens.
void AppDelegate::demoShow()
{
    const bool visible = ask(m_views.onboardingVisible, false);
    const std::uint64_t window = m_views.onboardingWindow ? m_views.onboardingWindow() : 0;
    m_services.err << "onboarding_visible=" << (visible ? "true" : "false") << " window=" << window << '\n';
    m_services.err.flush();
    if (m_menuBar)
        call(m_views.demoOpenMenu, demoMenuFor);
}

// GoogleTest finds this function by its name and namespace and uses it to print the value in
// failed assertions.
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
