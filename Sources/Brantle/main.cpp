// Brantle's entry point: answers what needs no desktop, then opens the
// platform over the user's X11 session, makes the program over it and runs the
// event loop. Startup.h says what each step does and why they come in this
// order.

#include "Brantle/App/Launch/LaunchOptions.h"
#include "Brantle/Startup.h"

#include <QApplication>
#include <QTimer>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    using brantle::LaunchOptions;
    using brantle::Startup;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (const std::optional<int> answered = Startup::answerCommandLine(arguments))
        return *answered;
    const LaunchOptions::Environment environment = LaunchOptions::processEnvironment();
    const LaunchOptions options = LaunchOptions::from(environment);
    if (options.mode == LaunchOptions::Mode::launchCheck) {
        Startup::leaveOutSilentSessionManager(environment);
        return Startup::launchCheck(argc, argv, options.launchCheckFolder);
    }
    // What can be said at once goes first: a silent session manager takes
    // seconds to tell from a slow one.
    const std::optional<std::string> display = Startup::display(environment);
    if (!display)
        return 1;
    Startup::leaveOutSilentSessionManager(environment);

    QApplication app(argc, argv);
    Startup startup(options, *display); // goes before the QApplication
    QTimer::singleShot(0, &app, [&startup] { startup.begin(); });
    return QApplication::exec();
}
