#include "Brantle/Startup.h"

#include "Base/PosixFiles.h"
#include "Base/ReadOnlyFiles.h"
#include "Brantle/App/Launch/StartChecks.h"
#include "Brantle/App/Names/AppVersion.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Qt/QtDefaults.h"
#include "Platform/X11/X11SessionManager.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <iostream>
#include <utility>

namespace brantle {

namespace {

using platform::x11::X11SingleInstance;

// Says why the start ends, in one line: the status to end with.
int fail(const std::string& why)
{
    std::cerr << "brantle: " << why << '\n';
    return 1;
}

} // namespace

std::optional<int> Startup::answerCommandLine(std::span<const std::string_view> arguments)
{
    switch (StartChecks::request(arguments)) {
    case StartChecks::Request::help:
        std::cout << StartChecks::helpText();
        return 0;
    case StartChecks::Request::version:
        std::cout << StartChecks::versionLine(AppVersion::text(platform::qt::QtBundle())) << '\n';
        return 0;
    case StartChecks::Request::unknownOption:
        std::cerr << "brantle: " << StartChecks::unknownOptionLine(*StartChecks::unknownOption(arguments)) << '\n';
        return StartChecks::unknownOptionStatus;
    case StartChecks::Request::run:
        break;
    }
    return std::nullopt;
}

void Startup::leaveOutSilentSessionManager(const LaunchOptions::Environment& environment)
{
    const auto address = environment.find("SESSION_MANAGER");
    if (address == environment.end()
        || platform::x11::reachSessionManager(address->second, SessionRequests::answerSeconds)
            != platform::x11::SessionManagerReach::silent)
        return;
    qunsetenv("SESSION_MANAGER");
    std::cerr << "brantle: " << StartChecks::silentSessionManagerLine(address->second, SessionRequests::answerSeconds)
              << '\n';
}

int Startup::launchCheck(int& argc, char** argv, const std::filesystem::path& folder)
{
    // The launch check draws off screen and needs no desktop.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::qt::QtBundle bundle;
    Program::describeApplication(bundle);
    X11Platform::runLaunchCheck(folder);
    return 0;
}

std::optional<std::string> Startup::display(const LaunchOptions::Environment& environment)
{
    // Under Wayland only the windows of X11 programs could be seen and moved.
    if (StartChecks::session(environment) == StartChecks::Session::wayland) {
        fail(StartChecks::waylandLine());
        return std::nullopt;
    }
    const auto display = environment.find("DISPLAY");
    if (display == environment.end() || display->second.empty()) {
        fail(StartChecks::noDisplayLine());
        return std::nullopt;
    }
    // Qt ends the process on a display it cannot open.
    if (const base::Status usable = X11Platform::checkDisplay(display->second); !usable.ok()) {
        fail(StartChecks::displayUnusableLine(usable.error()));
        return std::nullopt;
    }
    return display->second;
}

Startup::Startup(LaunchOptions options, std::string display)
    : m_options(std::move(options))
    , m_display(std::move(display))
{
}

Startup::~Startup()
{
    // Its notifier goes before the QApplication.
    if (m_instance)
        m_instance->onAnotherStart(nullptr);
}

void Startup::end(int status)
{
    QCoreApplication::exit(status);
}

bool Startup::isTheOneCopy()
{
    // The dry run only reads: it may run beside the copy that runs.
    if (m_options.mode == LaunchOptions::Mode::simulation)
        return true;
    auto claim = X11SingleInstance::claim(m_display);
    if (!claim.ok()) {
        end(fail(StartChecks::displayUnusableLine(claim.error())));
        return false;
    }
    switch (claim.value().outcome) {
    case X11SingleInstance::Outcome::ours:
        m_instance = std::move(claim.value().instance);
        return true;
    case X11SingleInstance::Outcome::handedOver:
        std::cerr << "brantle: " << StartChecks::handedOverLine(m_display) << '\n';
        end(0);
        return false;
    case X11SingleInstance::Outcome::unanswered:
        end(fail(StartChecks::unansweredLine(m_display)));
        return false;
    }
    return false;
}

bool Startup::makeProgram()
{
    m_bundle = std::make_unique<platform::qt::QtBundle>();
    Program::describeApplication(*m_bundle);

    // The dry run sees the files through files that only read: it removes no
    // temporary of the copy that runs, copies nothing aside, writes no file and
    // no line of that copy's trace.
    const bool dryRun = m_options.mode == LaunchOptions::Mode::simulation;
    std::shared_ptr<base::Files> files = std::make_shared<base::PosixFiles>();
    if (dryRun)
        files = std::make_shared<base::ReadOnlyFiles>(std::move(files));
    const std::optional<RestoreStore> store = RestoreStore::standard(files);
    const std::optional<std::filesystem::path> settingsFile = platform::qt::QtDefaults::standardFile();
    if (!store || !settingsFile) {
        end(fail("no home folder to keep the settings and the state file in"));
        return false;
    }
    auto desktop = X11Platform::open(*m_bundle, *settingsFile, store->folder(), files);
    if (!desktop.ok()) {
        end(fail(StartChecks::displayUnusableLine(desktop.error())));
        return false;
    }
    m_desktop = std::move(desktop).value();
    Program::Hooks hooks = m_desktop->hooks();
    if (dryRun)
        hooks.traceLines = Program::Hooks::TraceLines::nowhere;
    m_program = std::make_unique<Program>(m_desktop->platform(), *store, std::move(hooks));
    return true;
}

void Startup::begin()
{
    if (!isTheOneCopy())
        return;
    if (m_options.holdStartSeconds > 0)
        QThread::msleep(static_cast<unsigned long>(std::lround(m_options.holdStartSeconds * 1000)));
    if (!makeProgram())
        return;
    // The session manager's saves only save; the end of the session is a quit
    // that never asks. A diagnostic mode writes no state.
    Program& program = *m_program;
    if (m_options.mode == LaunchOptions::Mode::normal)
        m_session.emplace(SessionRequests::Handlers { [&program] { program.saveForSession(); },
            [&program] { program.requestQuit(TerminationController::Reason::sessionEnding); } });
    // A later start asks this copy to come forward, as a launcher click on a
    // running tray program does; the starts that came while it was starting
    // are answered once it has launched.
    QTimer::singleShot(0, qApp, [&program, this] {
        program.launch(m_options);
        if (m_instance)
            m_instance->onAnotherStart([&program] { program.showSettings(); });
    });
}

} // namespace brantle
