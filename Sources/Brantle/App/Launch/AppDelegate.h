#pragma once
// The application delegate: the program's launch, hot keys and quitting. When
// the event loop first turns, `launch` reads how the run was asked to go and
// starts the program in a fixed order: the launch check or the display-change
// simulation end the launch early (after the main menu, for the simulation);
// otherwise the status menu (with the onboarding's quietness), the shortcut
// subscription, the termination signal, the restorer's start, the hot keys,
// the onboarding window at launch and, in a demo run, the demo's two timers.
//
// The controllers are reached through the two small interfaces they implement
// (RestoreControls.h, OrganizeControls.h), the diagnostic modes through the
// one below; each method is pure, so a program that leaves one out does not
// compile. They outlive the delegate. What the launch and the hot keys open of
// the program's windows and menus (which live in a module above this one) the
// delegate announces through its signals; the program connects them once, as
// it is made.
//
// Quitting goes through `requestQuit` (the Quit commands, the session ending);
// a termination signal and the end of the demo run quit without asking. A save
// of the session only saves (`saveForSession`). Made
// with `create`; every callback it installs holds it weakly. Main thread only.

#include "Brantle/App/Launch/LaunchOptions.h"
#include "Brantle/App/Organize/OrganizeControls.h"
#include "Brantle/App/Quit/QuitHandler.h"
#include "Brantle/App/Quit/TerminationController.h"
#include "Brantle/App/Quit/TerminationSignal.h"
#include "Brantle/App/Restore/RestoreControls.h"
#include "Brantle/App/Settings/HotKeyTable.h"
#include "Brantle/Windows/MainTimer.h"
#include "BrantleCore/Organize/PileCycle.h"
#include "Platform/Signal.h"

#include "Base/Date.h"

#include <QMetaObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {
class Clock;
class MainLoop;
} // namespace platform

namespace brantle {

class HotKeys;
class Prefs;
class QuitPrompt;
class Trace;

// The diagnostic modes; each returns when its report is written. The program
// implements them.
class DiagnosticModes {
public:
    virtual ~DiagnosticModes() = default;
    virtual void launchCheck(const std::filesystem::path& folder) = 0;
    virtual void simulate(const std::string& target) = 0;
};

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    // Seconds after launch at which a demo run shows its menu, and quits.
    static constexpr double demoShowAfter = 3;
    static constexpr double demoMenuFor = 6;
    static constexpr double demoQuitAfter = 12;
    static constexpr double demoTolerance = 0.1;
    // Seconds after launch at which the simulation reports.
    static constexpr double simulateAfter = 0.5;

    // What the delegate drives.
    struct Controls {
        RestoreControls& restore;
        OrganizeControls& organize;
        DiagnosticModes& modes;
    };

    struct Services {
        Prefs& prefs;
        HotKeys& hotKeys;
        Trace& trace;
        const platform::Clock& clock;
        platform::MainLoop& loop;
        QuitPrompt& quitPrompt;
        // Ends the event loop with this status.
        std::function<void(int status)> exit;
        // Whether a shortcut is being recorded (the hot keys are off meanwhile).
        std::function<bool()> recording;
    };

    // How far `launch` went.
    enum class Launched : std::uint8_t { launchCheck, simulation, running };

    static std::shared_ptr<AppDelegate> create(Services services, Controls controls);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    Launched launch(const LaunchOptions& options);

    // What the launch asks of the program's menus and windows, in its order:
    // the main menu (every run but the launch check), the status menu of a
    // running program (quiet: the onboarding keeps quiet, a demo run), the
    // onboarding window (with whether the sibling product runs).
    platform::Signal<> mainMenuWanted;
    platform::Signal<bool> statusMenuWanted;
    platform::Signal<bool> onboardingWanted;
    // What the overview key asks: the overview shown or hidden. (The planner
    // key asks the organize controller, which opens the planner itself.)
    platform::Signal<> overviewToggled;
    // The demo run's show: its line about the onboarding, then the status menu
    // open for this many seconds.
    platform::Signal<double> demoShowing;

    // Rebuilds the global hot keys from the shortcut settings, or removes them
    // all while they must not work (the program calls it when a shortcut
    // recording ends).
    void registerHotKeys();
    // The restore controller paused or resumed (the program calls it): the hot
    // keys follow.
    void restoreStateChanged();

    // A quit the program or the user asked for (interactive), or the session
    // ending (not interactive).
    void requestQuit(TerminationController::Reason reason = TerminationController::Reason::user);
    // A quit that never asks: the termination signal, the demo's end.
    void quitWithoutAsking();
    // The session is saved (a checkpoint, or the save before the session ends,
    // which may still be taken back): the state file is written, a failure
    // traced; nothing asks and nothing quits.
    void saveForSession();

    const TerminationController& termination() const { return *m_termination; }

private:
    AppDelegate(Services services, Controls controls);

    template <class Action> std::function<void()> weakly(Action action)
    {
        return MainTimer::weakly(shared_from_this(), std::move(action));
    }
    void subscribeToShortcuts();
    void runHotKey(ShortcutKey command);
    TerminationController::Reply shouldTerminate(TerminationController::Reason reason);
    void willTerminate();
    void saveState();

    Services m_services;
    Controls m_controls;
    MainTimer m_timer;
    QuitHandler m_quit;
    std::shared_ptr<TerminationController> m_termination;
    std::unique_ptr<TerminationSignal> m_signal;
    std::vector<QMetaObject::Connection> m_subscriptions;
    std::vector<platform::TimerRef> m_timers;
};

void PrintTo(AppDelegate::Launched launched, std::ostream* os);

} // namespace brantle
