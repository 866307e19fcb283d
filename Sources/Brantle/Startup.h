#pragma once
// The start of a run over the user's X11 session, in the steps main() takes.
//
// What needs no desktop comes first, before Qt is asked for one (which would
// end the process where there is none): the help, the version and an unknown
// option answer from the command line, and the launch check opens no settings,
// state or trace. A start in a Wayland session or without a usable X display
// says why in one line and ends, at once. Only then is the session manager
// asked: one that takes the connection and never answers is left out of the
// run, since Qt would wait for it for ever, and telling it from a slow one
// takes seconds.
//
// The rest runs once the event loop turns (`begin`): the one copy per user and
// display is settled first, so that a later start hands over to the copy that
// runs having grabbed no shortcut and touched no file or tray; then the
// desktop, the settings, the state file and the program are made, and the
// program launches on the next turn. Only then does the copy listen for later
// starts (it can answer them only from its loop); until then it shows them
// that it is starting, and they wait for it longer (X11SingleInstance.h). The
// display-change dry run reads only, so it may run beside the copy that runs.
//
// Made after the QApplication, on the main thread, and gone before it.

#include "Brantle/App/Launch/LaunchOptions.h"
#include "Brantle/App/Quit/SessionRequests.h"
#include "Brantle/Program.h"
#include "Brantle/X11Platform.h"
#include "Platform/Qt/QtBundle.h"
#include "Platform/X11/X11SingleInstance.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brantle {

class Startup {
public:
    // The help, the version or an unknown option, answered: the status to end
    // with; none when the program is to run.
    static std::optional<int> answerCommandLine(std::span<const std::string_view> arguments);
    // A session manager named in SESSION_MANAGER that does not answer within
    // `SessionRequests::answerSeconds` is left out of this process's
    // environment, and said.
    static void leaveOutSilentSessionManager(const LaunchOptions::Environment& environment);
    // The launch check, which needs no desktop: the status to end with.
    static int launchCheck(int& argc, char** argv, const std::filesystem::path& folder);
    // The X display this run uses; none, said, when the session cannot be used.
    static std::optional<std::string> display(const LaunchOptions::Environment& environment);

    Startup(LaunchOptions options, std::string display);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // The rest of the start, on the loop's first turn; a start that ends here
    // ends the loop with its status.
    void begin();

private:
    // Whether this start is the one copy on the display (or needs none);
    // otherwise it has ended the loop.
    bool isTheOneCopy();
    // The desktop, the settings, the state file and the program over them;
    // false when they cannot be made, and the loop is ended.
    bool makeProgram();
    void end(int status);

    LaunchOptions m_options;
    std::string m_display;
    // Made in this order, and gone in the reverse: the copy's selection and
    // its listener last, before the QApplication.
    std::unique_ptr<platform::x11::X11SingleInstance> m_instance;
    std::unique_ptr<platform::qt::QtBundle> m_bundle;
    std::unique_ptr<X11Platform> m_desktop;
    std::unique_ptr<Program> m_program;
    std::optional<SessionRequests> m_session;
};

} // namespace brantle
