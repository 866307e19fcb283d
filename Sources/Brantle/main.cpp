// Brantle's entry point: opens the platform over the user's X11 session, makes
// the program over it and runs the event loop. The launch sequence runs on the
// loop's first turn.
//
// What needs no desktop comes first, before Qt is asked for one (which would
// end the process where there is none): the help and the version, and the
// launch check, which opens no settings, state or trace either. A start in a
// Wayland session or without a usable X display says why in one line and ends.

#include "Brantle/App/Launch/LaunchOptions.h"
#include "Brantle/App/Launch/StartChecks.h"
#include "Brantle/App/Names/AppVersion.h"
#include "Brantle/App/Quit/SessionRequests.h"
#include "Brantle/Program.h"
#include "Brantle/X11Platform.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Qt/QtBundle.h"
#include "Platform/Qt/QtDefaults.h"
#include "Platform/X11/X11SingleInstance.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::x11::X11SingleInstance;

int fail(const std::string& why)
{
    std::cerr << "brantle: " << why << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    using brantle::LaunchOptions;
    namespace StartChecks = brantle::StartChecks;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    switch (StartChecks::request(arguments)) {
    case StartChecks::Request::help:
        std::cout << StartChecks::helpText();
        return 0;
    case StartChecks::Request::version:
        std::cout << StartChecks::versionLine(brantle::AppVersion::text(platform::qt::QtBundle())) << '\n';
        return 0;
    case StartChecks::Request::unknownOption:
        std::cerr << "brantle: " << StartChecks::unknownOptionLine(*StartChecks::unknownOption(arguments)) << '\n';
        return StartChecks::unknownOptionStatus;
    case StartChecks::Request::run:
        break;
    }

    const LaunchOptions::Environment environment = LaunchOptions::processEnvironment();
    const LaunchOptions options = LaunchOptions::from(environment);
    if (options.mode == LaunchOptions::Mode::launchCheck) {
        // The launch check draws off screen and needs no desktop.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        platform::qt::QtBundle bundle;
        brantle::Program::describeApplication(bundle);
        brantle::X11Platform::runLaunchCheck(options.launchCheckFolder);
        return 0;
    }

    // Under Wayland only the windows of X11 programs could be seen and moved.
    if (StartChecks::session(environment) == StartChecks::Session::wayland)
        return fail(StartChecks::waylandLine());
    const auto display = environment.find("DISPLAY");
    if (display == environment.end() || display->second.empty())
        return fail(StartChecks::noDisplayLine());
    // One copy per user and display, settled before anything is made, so a
    // second start grabs no shortcut and touches no file or tray. The
    // simulation only reads: it may run beside the copy that runs.
    std::unique_ptr<X11SingleInstance> instance;
    if (options.mode == LaunchOptions::Mode::simulation) {
        if (const base::Status usable = brantle::X11Platform::checkDisplay(display->second); !usable.ok())
            return fail(StartChecks::displayUnusableLine(usable.error()));
    } else {
        auto claim = X11SingleInstance::claim(display->second);
        if (!claim.ok())
            return fail(StartChecks::displayUnusableLine(claim.error()));
        if (claim.value().outcome == X11SingleInstance::Outcome::handedOver) {
            std::cerr << "brantle: " << StartChecks::handedOverLine(display->second) << '\n';
            return 0;
        }
        if (claim.value().outcome == X11SingleInstance::Outcome::unanswered)
            return fail(StartChecks::unansweredLine(display->second));
        instance = std::move(claim.value().instance);
    }

    QApplication app(argc, argv);
    platform::qt::QtBundle bundle;
    brantle::Program::describeApplication(bundle);

    const std::optional<brantle::RestoreStore> store = brantle::RestoreStore::standard();
    const std::optional<std::filesystem::path> settingsFile = platform::qt::QtDefaults::standardFile();
    if (!store || !settingsFile)
        return fail("no home folder to keep the settings and the state file in");
    auto desktop = brantle::X11Platform::open(bundle, *settingsFile, store->folder());
    if (!desktop.ok())
        return fail(StartChecks::displayUnusableLine(desktop.error()));
    brantle::Program program(desktop.value()->platform(), *store, desktop.value()->hooks());

    // The session manager's saves only save; the end of the session is a quit
    // that never asks. A diagnostic mode writes no state.
    std::optional<brantle::SessionRequests> session;
    if (options.mode == LaunchOptions::Mode::normal)
        session.emplace(brantle::SessionRequests::Handlers { [&program] { program.saveForSession(); },
            [&program] { program.requestQuit(brantle::TerminationController::Reason::sessionEnding); } });
    // A later start asks this copy to come forward, as a launcher click on a
    // running tray program does.
    if (instance)
        instance->onAnotherStart([&program] { program.showSettings(); });
    QTimer::singleShot(0, &app, [&program, &options] { program.launch(options); });
    const int status = QApplication::exec();
    if (instance)
        instance->onAnotherStart(nullptr); // its notifier goes before the QApplication
    return status;
}
