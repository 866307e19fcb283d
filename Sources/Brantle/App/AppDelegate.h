#pragma once
// The application delegate: the root of the program's object graph. When the
// event loop first turns, `launch` reads how the run was asked to go and wires
// the restore and organize controllers to the views in a fixed order: the
// launch check or the display-change simulation end the launch early;
// otherwise the status menu, the planner, restore-prompt and state-change
// hooks, the shortcut subscription, the onboarding hooks, the termination
// signal, the restorer's start, the hot keys, the onboarding window at launch
// and, in a demo run, the demo's two timers.
//
// The controllers and the views are reached through records of callbacks that
// main() fills: the views live in a module above this one, and a piece that is
// not part of the build leaves its callbacks empty (an empty command does
// nothing; an empty query answers as noted).
//
// Quitting goes through `requestQuit` (the Quit commands, the session ending);
// a termination signal and the end of the demo run quit without asking. Made
// with `create`; every callback it installs holds it weakly. Main thread only.

#include "Brantle/App/HotKeyTable.h"
#include "Brantle/App/LaunchOptions.h"
#include "Brantle/App/QuitHandler.h"
#include "Brantle/App/TerminationController.h"
#include "Brantle/App/TerminationSignal.h"
#include "Brantle/Windows/MainTimer.h"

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

// The status menu's three actions.
struct MenuActions {
    std::function<void()> openSettings;
    std::function<void()> openOnboarding;
    std::function<void()> openOverview;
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

    // The restore controller (first block) and the organize controller.
    struct Controllers {
        std::function<void()> start;
        std::function<bool()> trusted; // empty: true
        std::function<bool()> mirelleRunning; // empty: false
        std::function<bool()> canOrganize; // empty: false
        // The restorer's prompt hook: (windows to move, setup name, answer).
        using Answer = std::function<void(bool restore)>;
        using Ask = std::function<void(int moves, const std::string& setupName, Answer answer)>;
        std::function<void(Ask)> setAsk;
        std::function<void(std::function<void()>)> setOnStateChange;
        std::function<void()> restoreNow; // a manual restore request
        std::function<void()> saveNow;
        // Writes the state file (display memory and organize undo); an error text when it failed.
        std::function<std::optional<std::string>()> saveState;

        std::function<void(std::function<void()>)> setShowPlanner;
        std::function<void()> organizeFromShortcut;
        std::function<void()> refreshHomes;
        std::function<void(bool backwards)> cycle;
        std::function<void(std::function<void()> then)> undoOrganize;
        std::function<bool()> canUndoOrganize; // empty: false
        std::function<std::optional<base::Date>()> organizeUndoDate; // empty: none
    };

    // The program's windows and menus.
    struct Views {
        // The planner's text hooks: its lookups and formats go through the program's strings.
        std::function<void()> installTextHooks;
        std::function<void()> installMainMenu;
        std::function<void(MenuActions)> createMenuBar;
        std::function<void()> updateMenuIcon;
        std::function<void(double seconds)> demoOpenMenu;
        std::function<void()> showSettings;
        std::function<void()> toggleOverview;
        std::function<void()> showPlanner;
        Controllers::Ask askRestore;
        std::function<void(bool mirelleRunning)> showOnboarding;
        std::function<void(std::function<void()>)> setOnboardingOnClose;
        std::function<void(bool quiet)> setOnboardingQuiet;
        std::function<bool()> onboardingVisible; // empty: false
        std::function<std::uint64_t()> onboardingWindow; // empty: 0
        std::function<bool()> recording; // a shortcut is being recorded; empty: false
        std::function<void(std::function<void()>)> setRecorderResume;
        // The diagnostic modes; each returns when its report is written.
        std::function<void(const std::filesystem::path& folder)> launchCheck;
        std::function<void(const std::string& target)> simulate;
    };

    struct Services {
        Prefs& prefs;
        HotKeys& hotKeys;
        Trace& trace;
        const platform::Clock& clock;
        platform::MainLoop& loop;
        QuitPrompt& quitPrompt;
        std::ostream& err; // the demo's and the modes' lines
        // Ends the event loop with this status.
        std::function<void(int status)> exit;
    };

    // How far `launch` went.
    enum class Launched : std::uint8_t { launchCheck, simulation, running };

    static std::shared_ptr<AppDelegate> create(Services services, Controllers controllers, Views views);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    Launched launch(const LaunchOptions& options);

    // Rebuilds the global hot keys from the shortcut settings, or removes them
    // all while they must not work.
    void registerHotKeys();

    // A quit the program or the user asked for (interactive), or the session
    // ending (not interactive).
    void requestQuit(TerminationController::Reason reason = TerminationController::Reason::user);
    // A quit that never asks: the termination signal, the demo's end.
    void quitWithoutAsking();

    const TerminationController& termination() const { return *m_termination; }

private:
    AppDelegate(Services services, Controllers controllers, Views views);

    template <class Action> std::function<void()> weakly(Action action)
    {
        return MainTimer::weakly(shared_from_this(), std::move(action));
    }
    void subscribeToShortcuts();
    void runHotKey(ShortcutKey command);
    TerminationController::Reply shouldTerminate(TerminationController::Reason reason);
    void willTerminate();
    void demoShow();

    Services m_services;
    Controllers m_controllers;
    Views m_views;
    MainTimer m_timer;
    QuitHandler m_quit;
    std::shared_ptr<TerminationController> m_termination;
    std::unique_ptr<TerminationSignal> m_signal;
    std::vector<QMetaObject::Connection> m_subscriptions;
    std::vector<platform::TimerRef> m_timers;
    bool m_menuBar = false;
};

void PrintTo(AppDelegate::Launched launched, std::ostream* os);

} // namespace brantle
