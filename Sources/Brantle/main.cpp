// Brantle's entry point: opens the platform over the user's X11 session, makes
// the program over it and runs the event loop. The launch sequence runs on the
// loop's first turn. No command-line argument is read.
//
// The launch check needs neither the desktop nor the program: it runs before
// either is made, and opens no settings, state or trace.

#include "Brantle/App/LaunchOptions.h"
#include "Brantle/Program.h"
#include "Brantle/X11Platform.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Qt/QtBundle.h"
#include "Platform/Qt/QtDefaults.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

int fail(const std::string& why)
{
    std::cerr << "brantle: " << why << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    using brantle::LaunchOptions;
    const LaunchOptions options = LaunchOptions::from(LaunchOptions::processEnvironment());
    // The launch check draws off screen and needs no desktop.
    if (options.mode == LaunchOptions::Mode::launchCheck && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::qt::QtBundle bundle;
    brantle::Program::describeApplication(bundle);
    if (options.mode == LaunchOptions::Mode::launchCheck) {
        brantle::X11Platform::runLaunchCheck(options.launchCheckFolder);
        return 0;
    }

    const std::optional<brantle::RestoreStore> store = brantle::RestoreStore::standard();
    const std::optional<std::filesystem::path> settingsFile = platform::qt::QtDefaults::standardFile();
    if (!store || !settingsFile)
        return fail("no home folder to keep the settings and the state file in");
    auto desktop = brantle::X11Platform::open(bundle, *settingsFile, store->folder());
    if (!desktop.ok())
        return fail("cannot open the X11 display: " + desktop.error());
    brantle::Program program(desktop.value()->platform(), *store, desktop.value()->hooks());

    // Logging out, restarting or shutting down: a quit that never asks.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
        [&program](QSessionManager&) { program.requestQuit(brantle::TerminationController::Reason::sessionEnding); });
    QTimer::singleShot(0, &app, [&program, &options] { program.launch(options); });
    return QApplication::exec();
}
