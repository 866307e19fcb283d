#pragma once
// The whole program over one platform: the trace log, the window access layer,
// the settings, the hot-key registrar, the restore prompt, the restore and
// organize controllers, the windows over them and the application delegate
// that launches them. The controllers get their services and the
// collaborators they cannot work without as they are made; what they and the
// windows announce is connected once, here, as the program is made. main()
// makes one over the user's X11 session; a test makes the same one over the
// simulated desktop and drives it on the simulated loop.
//
// Everything is a member, made in the order of declaration and so destroyed
// in the reverse order: the connections and the delegate go first, then the
// status menu; a scan still running on the scan queue is let end before the
// windows, the controllers and the services it uses go; the timeout backoff is
// uninstalled once nothing that uses it is left.
//
// The platform, the settings store in it and the state folder outlive the
// program. Nothing shows and nothing starts until `launch`. Main thread only;
// a QApplication must exist.

#include "Brantle/App/Launch/AppDelegate.h"
#include "Brantle/App/Launch/LaunchOptions.h"
#include "Brantle/App/Organize/Organizer.h"
#include "Brantle/App/Quit/QuitAlert.h"
#include "Brantle/App/Quit/TerminationController.h"
#include "Brantle/App/Restore/Restorer.h"
#include "Brantle/App/Settings/HotKeys.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/UI/AskPanel.h"
#include "Brantle/UI/OnboardingWindow.h"
#include "Brantle/UI/OverviewPanel.h"
#include "Brantle/UI/OverviewView.h" // the panel's inline view accessor needs it whole
#include "Brantle/UI/PlannerWindow.h"
#include "Brantle/UI/ScreenPlacement.h"
#include "Brantle/UI/SettingsWindow.h"
#include "Brantle/UI/ShortcutRecorder.h"
#include "Brantle/UI/TrayIcon.h"
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/Trace.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/KeyMapping.h"
#include "Platform/Platform.h"
#include "Platform/Signal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Bundle;
} // namespace platform

namespace brantle {

class MenuBar;

class Program final : private DiagnosticModes {
public:
    // What only some desktops have, and where the program's end and its
    // report lines go.
    struct Hooks {
        // Keeps a window of ours on every virtual desktop (the restore prompt);
        // empty where the desktop needs nothing for that.
        AskPanel::MakeSticky onEveryDesktop = {};
        // Set what hears the problems the settings store, and the display ids'
        // record of twin monitors, find with their files, in words for the
        // trace log; called again with an empty handler when the program ends.
        // Empty for a store that finds none.
        using ProblemsHeard = std::function<void(std::function<void(const std::string&)>)>;
        ProblemsHeard settingsProblems = {};
        ProblemsHeard twinsProblems = {};
        // Where the trace log's lines go: to the trace file beside the state
        // file, or nowhere (a dry run beside the copy that runs, whose file it is).
        enum class TraceLines : std::uint8_t { besideTheState, nowhere };
        TraceLines traceLines = TraceLines::besideTheState;
        // The key a press in the program's windows comes from, for the status
        // menu's keys; empty where key events need no lookup.
        platform::KeyMapping::BaseKeysym baseKeysym = {};
        // Whether a tray the status menu's icon can be seen in runs now.
        std::function<bool()> trayShown = &TrayIcon::systemTrayAvailable;
        // Ends the event loop with this status.
        std::function<void(int status)> exit = exitLoop;
        // The demo's and the diagnostic modes' lines.
        std::ostream* err = &std::cerr;
    };

    Program(const platform::Platform& platform, RestoreStore store, Hooks hooks);
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The application's name, desktop entry, icon and texts, for every run.
    static void describeApplication(const platform::Bundle& bundle);
    // The launch check's report and picture, with access as `trust` answers;
    // needs no program, so a launch check opens no settings, state or trace.
    static void runLaunchCheck(const std::filesystem::path& folder, platform::Trust& trust,
        const platform::Clock& clock, platform::MainLoop& loop, std::ostream& out);

    // The launch sequence; the loop's first turn runs it.
    AppDelegate::Launched launch(const LaunchOptions& options);
    // The Quit commands, and the session ending: a quit that never asks.
    void requestQuit(TerminationController::Reason reason = TerminationController::Reason::user);
    // A save of the session: the state file is written, and nothing else happens.
    void saveForSession();
    // Another start of the program, which hands over to this one, or the
    // status menu's item: the settings window comes forward.
    void showSettings();

private:
    static void exitLoop(int status);

    // The launch's requests: the main menu, the status menu, the demo's show.
    void installMainMenu();
    void makeStatusMenu();
    void demoShow(double menuSeconds);
    // The diagnostic modes (DiagnosticModes).
    void launchCheck(const std::filesystem::path& folder) override;
    void simulate(const std::string& target) override;

    // Traces, for the program's life, the problems a store finds with its
    // file (once each), each in the line `line` makes of it.
    class FileProblems {
    public:
        FileProblems(Hooks::ProblemsHeard set, Trace& trace, std::string (*line)(std::string_view problem));
        ~FileProblems();
        FileProblems(const FileProblems&) = delete;
        FileProblems& operator=(const FileProblems&) = delete;

    private:
        Hooks::ProblemsHeard m_set;
    };
    // Tells the user that the layouts cannot be saved (a data folder that is
    // read-only or full, where the trace is lost too): once on standard error
    // for each spell of failing saves, and in the status menu while it lasts.
    class SaveFailures {
    public:
        SaveFailures(StateFile& file, std::ostream& err);
        SaveFailures(const SaveFailures&) = delete;
        SaveFailures& operator=(const SaveFailures&) = delete;

        // Why the latest save failed; none while saves work.
        const std::optional<std::string>& latest() const { return m_latest; }

    private:
        std::optional<std::string> m_latest;
        platform::Connection m_written;
    };
    // Lets a scan still running end before what it uses goes.
    class ScanEnds {
    public:
        explicit ScanEnds(platform::SerialQueue& queue)
            : m_queue(queue)
        {
        }
        ~ScanEnds()
        {
            m_queue.sync([] {});
        }
        ScanEnds(const ScanEnds&) = delete;
        ScanEnds& operator=(const ScanEnds&) = delete;

    private:
        platform::SerialQueue& m_queue;
    };

    const platform::Platform m_platform; // references to the services
    Hooks m_hooks;
    RestoreStore m_store; // the simulation reads it; the state file has its own
    Trace m_trace;
    FileProblems m_settingsProblems;
    FileProblems m_twinsProblems;
    AX m_ax;
    Backoff m_backoff;
    Prefs m_prefs;
    Prefs::Installation m_sharedPrefs;
    HotKeys m_hotKeys;
    HotKeys::Installation m_sharedHotKeys;
    QuitAlert m_quitPrompt;
    ScreenProvider m_mainScreen;
    AskPanel m_askPanel; // the restore prompt
    Restorer::Services m_restoreServices; // with the window list and writes both controllers use
    StateFile m_stateFile; // both controllers keep their part of it
    SaveFailures m_saveFailures;
    std::shared_ptr<Restorer> m_restorer;
    std::shared_ptr<Organizer> m_organizer;

    // The windows: made here, shown when the delegate asks.
    ShortcutRecorder m_recorder;
    ShortcutRecorder::Installation m_sharedRecorder;
    SettingsWindow m_settings;
    platform::Connection m_organizerChanged;
    OverviewPanel m_overview;
    PlannerWindow m_planner;
    OnboardingWindow m_onboarding;

    ScanEnds m_scanEnds;
    // The status menu, made by the launch of a running program (a diagnostic run has none).
    std::unique_ptr<MenuBar> m_bar;
    std::shared_ptr<AppDelegate> m_delegate;
    std::vector<platform::Connection> m_connections;
};

} // namespace brantle
