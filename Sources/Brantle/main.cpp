// Brantle's entry point: builds the platform over the user's X11 session, the
// process-wide objects (the settings store, the hot-key registrar, the
// timeout backoff, the shortcut recorder), the trace log and the window access
// layer, the restore and organize controllers and the windows over them,
// hands them to the application delegate and runs the event loop. The launch
// sequence runs on the loop's first turn. No command-line argument is read.
//
// The windows are made here but show nothing until the delegate asks; the
// status menu is made by the launch itself (a diagnostic run has none).

#include "Brantle/App/AppDelegate.h"
#include "Brantle/App/AppVersion.h"
#include "Brantle/App/HotKeys.h"
#include "Brantle/App/LaunchCheck.h"
#include "Brantle/App/LaunchOptions.h"
#include "Brantle/App/Organizer.h"
#include "Brantle/App/Prefs.h"
#include "Brantle/App/QuitAlert.h"
#include "Brantle/App/Restorer.h"
#include "Brantle/App/Simulate.h"
#include "Brantle/UI/AskPanel.h"
#include "Brantle/UI/MenuBar.h"
#include "Brantle/UI/OnboardingModel.h"
#include "Brantle/UI/OnboardingView.h"
#include "Brantle/UI/OnboardingWindow.h"
#include "Brantle/UI/OverviewPanel.h"
#include "Brantle/UI/OverviewView.h"
#include "Brantle/UI/PlannerWindow.h"
#include "Brantle/UI/ScreenPlacement.h"
#include "Brantle/UI/SettingsWindow.h"
#include "Brantle/UI/ShortcutRecorder.h"
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"
#include "BrantleCore/Restore/Coexistence.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Qt/QtBundle.h"
#include "Platform/Qt/QtDefaults.h"
#include "Platform/Qt/QtKeyMonitor.h"
#include "Platform/Qt/QtMainLoop.h"
#include "Platform/Qt/SystemClock.h"
#include "Platform/Qt/ThreadQueue.h"
#include "Platform/X11/Autostart.h"
#include "Platform/X11/X11Accessibility.h"
#include "Platform/X11/X11Capture.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Desktop.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/X11Session.h"
#include "Platform/X11/X11Windows.h"
#include "QuorvelUI/OrganizeUIText.h"
#include "QuorvelUI/OrganizerHomes.h"
#include "SharedUI/Icons.h"
#include "SharedUI/StandardMainMenu.h"
#include "TolvaL10n/TolvaL10n.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

constexpr const char* appId = "org.brantle.Brantle";

int fail(const std::string& why)
{
    std::cerr << "brantle: " << why << '\n';
    return 1;
}

// Puts a window of ours on every virtual desktop once it is on screen: the
// window manager takes the request only for a window it manages, which an
// exposed window is.
class OnEveryDesktop final : public QObject {
public:
    OnEveryDesktop(platform::x11::X11Connection& connection, QWindow& window)
        : QObject(&window)
        , m_connection(connection)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            platform::x11::showOnEveryDesktop(
                m_connection, static_cast<xcb_window_t>(static_cast<QWindow*>(watched)->winId()));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    platform::x11::X11Connection& m_connection;
};

// Access as the launch check's picture shows it when there is no desktop to ask.
class NoDesktopTrust final : public platform::Trust {
public:
    bool isTrusted(Prompt) override { return false; }
    void openAccessibilitySettings() override { }
};

// The launch check: its report, and the onboarding content as a first start
// shows it (access as the desktop in DISPLAY answers, missing without one),
// drawn off screen. Opens no settings, state or trace, and starts nothing.
void runLaunchCheck(const std::filesystem::path& folder)
{
    platform::qt::SystemClock clock;
    platform::qt::QtMainLoop loop(clock);
    auto connection = platform::x11::X11Connection::open("", platform::x11::X11Connection::Events::ignored);
    std::unique_ptr<platform::Trust> trust;
    if (connection.ok())
        trust = std::make_unique<platform::x11::X11Trust>(*connection.value());
    else
        trust = std::make_unique<NoDesktopTrust>();

    brantle::LaunchCheck::run(
        folder,
        [&]() -> std::unique_ptr<QWidget> {
            auto* model = new brantle::OnboardingModel(*trust, clock, brantle::MainTimer(loop));
            auto view = std::make_unique<brantle::OnboardingView>(
                *model, brantle::OnboardingView::Mirelle::notRunning, [] {});
            model->setParent(view.get()); // goes with the view, after it
            return view;
        },
        std::cerr);
}

} // namespace

int main(int argc, char** argv)
{
    const brantle::LaunchOptions options = brantle::LaunchOptions::from(brantle::LaunchOptions::processEnvironment());
    // The launch check draws off screen and needs no desktop.
    if (options.mode == brantle::LaunchOptions::Mode::launchCheck && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName("Brantle");
    QApplication::setDesktopFileName(appId);
    QApplication::setWindowIcon(brantle::Icons::application());
    QApplication::setQuitOnLastWindowClosed(false);

    platform::qt::QtBundle bundle;
    tolva::TolvaL10n::configure({ bundle.resourceFolders(), bundle.preferredLanguages(), std::nullopt });
    QApplication::setApplicationVersion(QString::fromStdString(brantle::AppVersion::text(bundle))); // the About box

    if (options.mode == brantle::LaunchOptions::Mode::launchCheck) {
        runLaunchCheck(options.launchCheckFolder);
        return 0;
    }

    const std::optional<brantle::RestoreStore> store = brantle::RestoreStore::standard();
    const std::optional<std::filesystem::path> settingsFile = platform::qt::QtDefaults::standardFile();
    if (!store || !settingsFile)
        return fail("no home folder to keep the settings and the state file in");

    auto desktop = platform::x11::X11Desktop::open("");
    if (!desktop.ok())
        return fail("cannot open the X11 display: " + desktop.error());
    platform::x11::X11Desktop& x11 = *desktop.value();

    platform::qt::SystemClock clock;
    platform::qt::QtMainLoop loop(clock);
    platform::qt::ThreadQueue scanQueue("org.brantle.Brantle.scan");
    platform::qt::QtDefaults defaults(*settingsFile);
    platform::x11::AutostartLoginItems loginItems(
        platform::x11::AutostartLoginItems::standardOptions(appId, "Brantle"));
    platform::x11::X11HotKeys hotKeyService(x11.connection());

    brantle::Trace trace(defaults, clock, store->folder() / brantle::Trace::fileName);
    // Problems with the settings file (found from the first read on) are traced, once each.
    defaults.setProblemHandler([&trace](const std::string& problem) {
        trace.log([&problem] { return brantle::TraceText::settingsFileUnusable(problem); });
    });
    brantle::AX ax(x11.accessibility(), clock);
    brantle::Backoff backoff(clock);
    brantle::Backoff::install(&backoff);
    // A demo or a simulation never rewrites the settings; any other start turns
    // legacy pins into homes on the displays attached now.
    brantle::Prefs prefs(defaults, loginItems, trace,
        brantle::Prefs::readOnlyRun() ? brantle::Prefs::Run::readOnly : brantle::Prefs::Run::normal,
        brantle::DisplaySetup::current(x11.screens()).homeDisplays());
    const brantle::Prefs::Installation sharedPrefs(prefs);
    brantle::HotKeys hotKeys(hotKeyService, trace);
    const brantle::HotKeys::Installation sharedHotKeys(hotKeys);
    brantle::QuitAlert quitPrompt;

    platform::x11::X11Session session(platform::x11::X11Session::standardSources(&x11.connection()));
    const auto restorer = brantle::Restorer::create(
        { clock, loop, scanQueue, x11.windowServer(), x11.observers(), x11.trust(), x11.screens(), x11.pointer(),
            x11.workspace(), session, ax, backoff, trace, prefs, brantle::Coexistence::mirelleBundleIDs() },
        *store);

    const auto organizer = brantle::Organizer::create(restorer);
    // Made below, once the views it is handed exist; the quit commands reach it through here.
    std::shared_ptr<brantle::AppDelegate> delegate;
    const auto quit = [&delegate] {
        if (delegate)
            delegate->requestQuit();
    };

    brantle::AppDelegate::Controllers controllers;
    controllers.start = [&restorer] { restorer->start(); };
    controllers.trusted = [&restorer] { return restorer->trusted(); };
    controllers.mirelleRunning = [&restorer] { return restorer->mirelleRunning(); };
    controllers.canOrganize = [&restorer] { return restorer->canOrganize(); };
    controllers.setAsk = [&restorer](brantle::AppDelegate::Controllers::Ask ask) { restorer->ask = std::move(ask); };
    controllers.setOnStateChange
        = [&restorer](std::function<void()> changed) { restorer->onStateChange = std::move(changed); };
    controllers.restoreNow = [&restorer] { restorer->request(brantle::RestoreTrigger::manual); };
    controllers.saveNow = [&restorer] { restorer->saveNow(); };
    // Through the restorer's store, which loaded the file: a copy of it would not
    // know that the file could not be used, and would replace it.
    controllers.saveState = [&restorer]() -> std::optional<std::string> {
        if (const base::Status saved = restorer->saveState(); !saved.ok())
            return saved.error();
        return std::nullopt;
    };
    controllers.setShowPlanner
        = [&organizer](std::function<void()> showPlanner) { organizer->showPlanner = std::move(showPlanner); };
    controllers.organizeFromShortcut
        = [&organizer] { organizer->requestOrganize(brantle::Organizer::Source::shortcut); };
    controllers.refreshHomes = [&organizer] { organizer->refreshHomes(); };
    controllers.cycle = [&organizer](bool backwards) {
        organizer->cycle(
            backwards ? brantle::PileCycle::Direction::backwards : brantle::PileCycle::Direction::forwards);
    };
    controllers.undoOrganize = [&organizer](std::function<void()> then) { organizer->undo(std::move(then)); };
    controllers.canUndoOrganize = [&organizer] { return organizer->canUndo(); };
    controllers.organizeUndoDate = [&restorer]() -> std::optional<base::Date> {
        if (const auto& undo = restorer->organizeUndo())
            return undo->at;
        return std::nullopt;
    };

    // The windows.
    platform::qt::QtKeyMonitor keyMonitor;
    brantle::ShortcutRecorder recorder(keyMonitor);
    const brantle::ShortcutRecorder::Installation sharedRecorder(recorder);
    platform::x11::X11ScreenCapture capture(x11.connection(), x11.windowServer());
    const brantle::ScreenProvider mainScreen = brantle::ScreenPlacement::mainScreen(x11.screens());
    brantle::SettingsWindow settings(
        { prefs, loginItems, x11.workspace(), bundle, recorder, mainScreen, brantle::AppsTab::fileDialog(),
            { [&organizer] { return quorvel::homesModel(*organizer); },
                [&organizer] { return organizer->homesLoading(); }, [&organizer] { organizer->refreshHomes(); } } });
    const platform::Connection organizerChanged
        = organizer->changed.connect([&settings](brantle::Organizer::Property) { settings.organizerChanged(); });
    brantle::OverviewPanel overview(organizer, { x11.screens(), capture, x11.workspace(), mainScreen });
    brantle::PlannerWindow planner(organizer);
    brantle::OnboardingWindow onboarding({ x11.trust(), clock, brantle::MainTimer(loop), mainScreen });
    brantle::AskPanel askPanel({ clock, brantle::MainTimer(loop), mainScreen, [&x11](QWidget& panel) {
                                    panel.winId(); // makes the window handle
                                    if (QWindow* window = panel.windowHandle())
                                        new OnEveryDesktop(x11.connection(), *window); // owned by the window
                                } });
    std::unique_ptr<brantle::MenuBar> bar;

    brantle::AppDelegate::Views views;
    views.installTextHooks = [] { quorvel::OrganizeUIText::installProgramHooks(); };
    views.installMainMenu = [&quit] {
        brantle::StandardMainMenu::install(QStringLiteral("Brantle"), quit,
            { [](std::string_view key) { return tolva::TolvaL10n::string(key); },
                [](std::string_view key, const std::string& argument) {
                    return tolva::TolvaL10n::format(key, argument);
                } });
    };
    views.createMenuBar = [&](brantle::MenuActions actions) {
        bar = std::make_unique<brantle::MenuBar>(restorer, organizer,
            brantle::MenuBar::Actions {
                std::move(actions.openSettings), std::move(actions.openOnboarding), std::move(actions.openOverview) },
            brantle::MenuBar::Services { x11.workspace(), x11.screens(), loop, clock, trace });
        QObject::connect(bar.get(), &brantle::MenuBar::quitRequested, bar.get(), quit);
    };
    views.updateMenuIcon = [&bar] {
        if (bar)
            bar->updateIcon();
    };
    views.demoOpenMenu = [&bar](double seconds) {
        if (bar)
            bar->demoOpen(seconds);
    };
    views.showSettings = [&settings] { settings.show(); };
    views.toggleOverview = [&overview] { overview.toggle(); };
    views.showPlanner = [&planner] { planner.show(); };
    views.askRestore
        = [&askPanel](int moves, const std::string& setupName, brantle::AppDelegate::Controllers::Answer answer) {
              askPanel.show(moves, setupName, std::move(answer));
          };
    views.showOnboarding = [&onboarding](bool mirelleRunning) { onboarding.show(mirelleRunning); };
    views.setOnboardingOnClose
        = [&onboarding](std::function<void()> onClose) { onboarding.setOnClose(std::move(onClose)); };
    views.setOnboardingQuiet = [&onboarding](bool quiet) { onboarding.setQuiet(quiet); };
    views.onboardingVisible = [&onboarding] { return onboarding.window() && onboarding.window()->isVisible(); };
    views.onboardingWindow = [&onboarding]() -> std::uint64_t {
        return onboarding.window() ? static_cast<std::uint64_t>(onboarding.window()->winId()) : 0;
    };
    views.recording = [&recorder] { return recorder.active().has_value(); };
    views.setRecorderResume = [&recorder](std::function<void()> resume) { recorder.setResume(std::move(resume)); };
    views.simulate = [&](const std::string& target) {
        const brantle::Simulate::Lines lines = brantle::Simulate::run(target,
            { clock, loop, scanQueue, x11.trust(), x11.workspace(), x11.screens(), x11.windowServer(), ax, backoff,
                trace, prefs, *store });
        std::string text;
        for (const std::string& line : lines)
            text += line + '\n';
        std::cerr << text << std::flush; // one write
    };

    delegate = brantle::AppDelegate::create({ prefs, hotKeys, trace, clock, loop, quitPrompt, std::cerr,
                                                [](int status) { QCoreApplication::exit(status); } },
        std::move(controllers), std::move(views));

    // Logging out, restarting or shutting down: a quit that never asks.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&delegate](QSessionManager&) {
        delegate->requestQuit(brantle::TerminationController::Reason::sessionEnding);
    });
    QTimer::singleShot(0, &app, [&delegate, &options] { delegate->launch(options); });

    const int status = QApplication::exec();
    // The delegate's hooks into the controllers and the windows go first.
    delegate.reset();
    restorer->ask = nullptr;
    restorer->onStateChange = nullptr;
    organizer->showPlanner = nullptr;
    bar.reset();
    // A scan still running uses the services below: let it end first.
    scanQueue.sync([] {});
    brantle::Backoff::install(nullptr);
    return status;
}
