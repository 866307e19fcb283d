/*
 * Builds the program's services, controllers and windows over one platform and wires them
 * together. The constructor makes the members, each from those before it, and then connects their
 * signals; launch() hands control to the delegate, which asks for menus, windows and the demo back
 * through those signals. Quitting and session saves go through the delegate too, whether they come
 * from a menu or from outside. Reports of the demo and the diagnostic modes go to the stream in
 * the hooks, and the hooks also say how the event loop is ended.
 */
#include "Brantle/Program.h"

#include "Brantle/App/Launch/LaunchCheck.h"
#include "Brantle/App/Launch/Simulate.h"
#include "Brantle/App/Names/AppVersion.h"
#include "Brantle/UI/MenuBar.h"
#include "Brantle/UI/OnboardingModel.h"
#include "Brantle/UI/OnboardingView.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/OrganizerHomes.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/TraceText.h"
#include "Platform/Bundle.h"
#include "SharedUI/Icons.h"
#include "SharedUI/StandardMainMenu.h"
#include "TolvaL10n/TolvaL10n.h"

#include <QApplication>
#include <QString>
#include <QWidget>
#include <QWindow>

namespace brantle {

namespace {

constexpr const char* appId = "org.brantle.Brantle";

} // namespace

Program::FileProblems::FileProblems(
    Hooks::ProblemsHeard set, Trace& trace, std::string (*line)(std::string_view problem))
    : m_set(std::move(set))
{
    // Problems found from the first read of the file on are traced, once each.
    if (m_set)
        m_set([&trace, line](const std::string& problem) { trace.log([&problem, line] { return line(problem); }); });
}

// The handler refers to the trace, which goes soon after this object, while the store that holds
// the handler lives on; it has to be taken out here.
Program::FileProblems::~FileProblems()
{
    if (m_set)
        m_set(nullptr);
}

Program::SaveFailures::SaveFailures(StateFile& file, std::ostream& err)
    : m_written(file.written.connect([this, &err](const base::Status& saved) {
        // A good save ends the spell, so the next failure is printed again: fail, fail, good, fail
        // prints two messages.
        if (saved.ok()) {
            m_latest.reset();
            return;
        }
        // An empty m_latest means the save before this one worked or there was none, so only the
        // first failure of a spell is printed. The test must come before the assignment below.
        if (!m_latest)
            err << "brantle: the window layouts cannot be saved (" << saved.error()
                << "); until they can, what Brantle learns is lost when it ends\n"
                << std::flush;
        // Replaced on each failure, so the status menu gets the newest reason even when nothing is
        // printed.
        m_latest = saved.error();
    }))
{
}

// The initializers run in the order the header declares the members, and many take references to
// earlier ones, so moving a declaration can hand out a member that is not made yet. `hooks` is
// moved from at once, which is why the later entries read m_hooks; `store` is copied, since the
// trace and the state file still need it.
Program::Program(const platform::Platform& platform, RestoreStore store, Hooks hooks)
    : m_platform(platform)
    , m_hooks(std::move(hooks))
    , m_store(store)
    , m_trace(platform.defaults, platform.clock,
          m_hooks.traceLines == Hooks::TraceLines::nowhere ? std::filesystem::path() : store.folder() / Trace::fileName)
    , m_settingsProblems(m_hooks.settingsProblems, m_trace, TraceText::settingsFileUnusable)
    , m_twinsProblems(m_hooks.twinsProblems, m_trace, TraceText::twinsFileProblem)
    , m_ax(platform.accessibility, platform.clock)
    , m_backoff(platform.clock)
    // A demo or a simulation never rewrites the settings; any other start turns
    // legacy pins into homes on the displays attached now.
    , m_prefs(platform.defaults, platform.loginItems, m_trace,
          Prefs::readOnlyRun() ? Prefs::Run::readOnly : Prefs::Run::normal,
          DisplaySetup::current(platform.screens).homeDisplays())
    , m_sharedPrefs(m_prefs)
    , m_hotKeys(platform.hotKeys, m_trace, platform.loop, platform.clock)
    , m_sharedHotKeys(m_hotKeys)
    , m_mainScreen(ScreenPlacement::mainScreen(platform.screens))
    , m_askPanel({ platform.clock, MainTimer(platform.loop), m_mainScreen, m_hooks.onEveryDesktop })
    , m_restoreServices(Restorer::Services::over(platform, m_ax, m_backoff, m_trace, m_prefs))
    , m_stateFile(store)
    , m_saveFailures(m_stateFile, *m_hooks.err)
    , m_restorer(Restorer::create(m_restoreServices, m_stateFile, m_askPanel))
    , m_organizer(Organizer::create({ platform.clock, platform.loop, platform.pointer, platform.screens,
                                        platform.workspace, platform.windowServer, m_backoff, m_trace, m_prefs,
                                        *m_restoreServices.list, *m_restoreServices.writes, m_stateFile },
          m_restorer))
    , m_recorder(platform.keyMonitor)
    , m_sharedRecorder(m_recorder)
    , m_settings({ m_prefs, platform.loginItems, platform.workspace, platform.bundle, m_recorder, m_mainScreen,
          AppsTab::fileDialog(),
          { [&organizer = *m_organizer] { return homesModel(organizer); },
              [&organizer = *m_organizer] { return organizer.homesLoading(); },
              [&organizer = *m_organizer] { organizer.refreshHomes(); } } })
    , m_organizerChanged(
          m_organizer->changed.connect([&settings = m_settings](Organizer::Property) { settings.organizerChanged(); }))
    , m_overview(m_organizer, { platform.screens, platform.capture, platform.workspace, m_mainScreen })
    , m_planner(m_organizer, platform.screens, platform.pointer)
    , m_onboarding({ platform.trust, platform.clock, MainTimer(platform.loop), m_mainScreen })
    , m_scanEnds(platform.scanQueue)
    , m_delegate(
          AppDelegate::create({ m_prefs, m_hotKeys, m_trace, platform.clock, platform.loop, m_quitPrompt, m_hooks.exit,
                                  [&recorder = m_recorder] { return recorder.active().has_value(); } },
              { *m_restorer, *m_organizer, *this }))
{
    // What the controllers, the delegate and the windows announce, connected once.
    const std::weak_ptr<AppDelegate> delegate = m_delegate;
    // The delegate is held weakly: a shared pointer in the connection would make the signal a
    // second owner of it.
    m_connections.push_back(m_restorer->pauseUpdated.connect([this, delegate] {
        if (const auto locked = delegate.lock())
            locked->restoreStateChanged();
        // There is no status menu until the delegate asks for one, and a pause can be announced
        // without it.
        if (m_bar)
            m_bar->updateIcon();
    }));
    // Capturing `this` here and below is sound because the program cannot be copied and
    // m_connections, its last member, is destroyed first.
    m_connections.push_back(m_organizer->plannerRequested.connect([this] { m_planner.show(); }));
    m_connections.push_back(m_delegate->mainMenuWanted.connect([this] { installMainMenu(); }));
    // The quiet flag is for the welcome window, not for the menu made beside it.
    m_connections.push_back(m_delegate->statusMenuWanted.connect([this](bool quiet) {
        makeStatusMenu();
        m_onboarding.setQuiet(quiet);
    }));
    m_connections.push_back(
        m_delegate->onboardingWanted.connect([this](bool mirelleRunning) { m_onboarding.show(mirelleRunning); }));
    m_connections.push_back(m_delegate->overviewToggled.connect([this] { m_overview.toggle(); }));
    m_connections.push_back(m_delegate->demoShowing.connect([this](double seconds) { demoShow(seconds); }));
    // A shortcut recording that ends gives the hot keys back; the welcome
    // window, once closed, is done with.
    m_connections.push_back(m_recorder.ended.connect([delegate] {
        if (const auto locked = delegate.lock())
            locked->registerHotKeys();
    }));
    m_connections.push_back(m_onboarding.closed.connect([this] { m_prefs.setOnboardingDone(true); }));
}

// Defined here because the header only declares MenuBar, and destroying m_bar needs the whole
// type.
Program::~Program() = default;

void Program::describeApplication(const platform::Bundle& bundle)
{
    QApplication::setApplicationName("Brantle");
    QApplication::setDesktopFileName(appId);
    QApplication::setWindowIcon(Icons::application());
    // The program lives on in the tray; without this, closing the settings window could end it.
    QApplication::setQuitOnLastWindowClosed(false);
    tolva::TolvaL10n::configure({ bundle.resourceFolders(), bundle.preferredLanguages(), std::nullopt });
    QApplication::setApplicationVersion(QString::fromStdString(AppVersion::text(bundle))); // the About box
}

void Program::runLaunchCheck(const std::filesystem::path& folder, platform::Trust& trust, const platform::Clock& clock,
    platform::MainLoop& loop, std::ostream& out)
{
    LaunchCheck::run(
        folder,
        [&]() -> std::unique_ptr<QWidget> {
            // The view takes the model by reference as it is made, so the model comes first,
            // without an owner, and is given its parent afterwards.
            auto* model = new OnboardingModel(trust, clock, MainTimer(loop));
            auto view = std::make_unique<OnboardingView>(*model, OnboardingView::Mirelle::notRunning, [] {});
            model->setParent(view.get()); // goes with the view, after it
            return view;
        },
        out);
}

AppDelegate::Launched Program::launch(const LaunchOptions& options)
{
    // The planner's lookups and formats go through the program's strings, in every run.
    OrganizeUIText::installProgramHooks();
    // The requests connected in the constructor can arrive during this call, so the strings must
    // be installed before it.
    return m_delegate->launch(options);
}

void Program::installMainMenu()
{
    // The menu's Quit uses the default reason, a quit by the user.
    StandardMainMenu::install(QStringLiteral("Brantle"), [this] { requestQuit(); },
        { [](std::string_view key) { return tolva::TolvaL10n::string(key); },
            [](std::string_view key, const std::string& argument) {
                return tolva::TolvaL10n::format(key, argument);
            } });
}

void Program::makeStatusMenu()
{
    const platform::Platform& platform = m_platform;
    // The actions and the last service are read when the menu calls them, not now: the welcome
    // window gets the restorer's answer of that moment, and the save failure is the latest one.
    m_bar = std::make_unique<MenuBar>(m_restorer, m_organizer,
        MenuBar::Actions { [this] { showSettings(); }, [this] { m_onboarding.show(m_restorer->mirelleRunning()); },
            [this] { m_overview.toggle(); } },
        MenuBar::Services { platform.workspace, platform.screens, platform.loop, platform.clock, m_trace, m_hotKeys,
            m_hooks.baseKeysym, [this] { return m_saveFailures.latest(); } },
        m_hooks.trayShown);
    // With the menu as context object, Qt drops this connection when the menu is destroyed.
    QObject::connect(m_bar.get(), &MenuBar::quitRequested, m_bar.get(), [this] { requestQuit(); });
}

void Program::demoShow(double menuSeconds)
{
    const QWidget* window = m_onboarding.window();
    const bool visible = window && window->isVisible();
    // winId() makes the native window if there is none yet, so asking for the id can have that
    // effect; 0 stands for no window.
    const std::uint64_t id = window ? static_cast<std::uint64_t>(window->winId()) : 0;
    *m_hooks.err << "onboarding_visible=" << (visible ? "true" : "false") << " window=" << id << '\n';
    // Flushed before the menu opens, so whoever reads the stream has the line by then.
    m_hooks.err->flush();
    if (m_bar)
        m_bar->demoOpen(menuSeconds);
}

void Program::launchCheck(const std::filesystem::path& folder)
{
    // The same check as a start without a program runs, here with this program's services and its
    // report stream.
    runLaunchCheck(folder, m_platform.trust, m_platform.clock, m_platform.loop, *m_hooks.err);
}

void Program::simulate(const std::string& target)
{
    const platform::Platform& platform = m_platform;
    // The last two values are the desktop entry and the name that describeApplication() set, so it
    // must have run before.
    const Simulate::Lines lines = Simulate::run(target,
        { platform.clock, platform.loop, platform.scanQueue, platform.trust, platform.workspace, platform.screens,
            platform.windowServer, m_ax, m_backoff, m_trace, m_prefs, m_store, {},
            { QApplication::desktopFileName().toStdString(), QApplication::applicationName().toStdString() } });
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    *m_hooks.err << text << std::flush; // one write
}

void Program::requestQuit(TerminationController::Reason reason)
{
    // Nothing ends here: the delegate takes the reason, and it was given the exit hook when it was
    // made.
    m_delegate->requestQuit(reason);
}

void Program::saveForSession()
{
    m_delegate->saveForSession();
}

void Program::showSettings()
{
    // The shortcut rows show whether each combination works: one another
    // program held may be free by now.
    m_hotKeys.retryUnavailable();
    // Shown after the retry, so that the rows can start from its outcome.
    m_settings.show();
}

void Program::exitLoop(int status)
{
    // Only makes a running event loop return; Qt ignores the call when no loop runs.
    QCoreApplication::exit(status);
}

} // namespace brantle
