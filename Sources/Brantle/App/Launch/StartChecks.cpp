/*
 * Judges a start from values handed in: the command line, the environment and the details of a
 * failure. `request` first lets `unknownOption` go over the arguments and only then looks for the
 * program's own options. `session` tells X11 from Wayland by two variables. The remaining
 * functions build the messages as strings; nothing here writes them or ends the process, which is
 * left to the caller.
 */
#include "Brantle/App/Launch/StartChecks.h"

#include <algorithm>
#include <cmath>

namespace brantle::StartChecks {

namespace {

// Compared with their dashes, unlike the Qt names below, so "-help" and "-version" are not
// accepted as variants.
constexpr std::string_view ours[] = { "--help", "-h", "--version" };

// The options Qt takes itself, on X11, with one dash or two: the application's,
// the platform's and the xcb plugin's.
constexpr std::string_view qtWithValue[]
    = { "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowtitle",
          "title", "qwindowicon", "icon", "session", "style", "stylesheet", "display", "name", "visual" };
constexpr std::string_view qtAlone[] = { "reverse", "testability", "widgetcount", "nograb", "dograb", "sync" };
// Those Qt takes with their value after "=".
constexpr std::string_view qtJoined[] = { "style=", "stylesheet=", "qmljsdebugger=" };

// A lone "-" is treated as a stray word. "--" passes here, but its name is empty and matches no
// table, so it is reported as unknown.
bool isOption(std::string_view argument)
{
    return argument.size() > 1 && argument.front() == '-';
}

} // namespace

// Returns the first argument that neither the program nor Qt takes. The result is a view into the
// caller's text and is valid only as long as that text.
std::optional<std::string_view> unknownOption(std::span<const std::string_view> arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // The program takes no words: "help" or a stray word would otherwise
        // start it as if nothing was asked.
        if (!isOption(argument))
            return argument;
        if (std::find(std::begin(ours), std::end(ours), argument) != std::end(ours))
            continue;
        // Strips one dash or two, never more: "---style" leaves "-style", which no table holds.
        const std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
        if (std::find(std::begin(qtWithValue), std::end(qtWithValue), name) != std::end(qtWithValue)) {
            // In "-title -x" the "-x" is taken as the title and not checked. When the option comes
            // last, the step goes past the end and the loop simply finishes.
            ++i; // its value, whatever it looks like
            continue;
        }
        // The joined names match by prefix, so "-style=fusion" passes, while "-title=x" is
        // reported: that option takes its value only as the next argument.
        if (std::find(std::begin(qtAlone), std::end(qtAlone), name) != std::end(qtAlone)
            || std::any_of(std::begin(qtJoined), std::end(qtJoined),
                [&](std::string_view joined) { return name.starts_with(joined); }))
            continue;
        return argument;
    }
    return std::nullopt;
}

Request request(std::span<const std::string_view> arguments)
{
    // Comes before the search for help, so "--help --bogus" is an unknown option and not a request
    // for help.
    if (unknownOption(arguments))
        return Request::unknownOption;
    const auto given = [&](std::string_view option) {
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    // Help wins over the version whatever their order: "--version -h" gives help.
    if (given("--help") || given("-h"))
        return Request::help;
    if (given("--version"))
        return Request::version;
    return Request::run;
}

Session session(const LaunchOptions::Environment& environment)
{
    // What the session says of itself counts first (the login manager sets it).
    if (const auto type = environment.find("XDG_SESSION_TYPE"); type != environment.end() && !type->second.empty())
        return type->second == "wayland" ? Session::wayland : Session::x11;
    const auto wayland = environment.find("WAYLAND_DISPLAY");
    return wayland != environment.end() && !wayland->second.empty() ? Session::wayland : Session::x11;
}

std::string helpText()
{
    // The description of KEY follows the choice made in the simulation's report, a remembered key
    // or else the newest other one; the two have to change together.
    return "Usage: brantle [--help | --version]\n"
           "\n"
           "Brantle keeps windows where they belong when displays come and go, and\n"
           "organizes them into areas per application. It runs in the tray of an X11\n"
           "session, one copy per user and display: starting it again while it runs\n"
           "shows the settings of the copy that runs.\n"
           "\n"
           "  -h, --help   show this help and end\n"
           "  --version    show the version and end\n"
           "\n"
           "BRANTLE_SIMULATE_DISPLAYS=KEY brantle\n"
           "  a dry run of a display change, also beside the copy that runs: prints on\n"
           "  standard error what a restore now, the tidying of an unplugged display and a\n"
           "  change to the remembered display configuration KEY (else the most recent\n"
           "  other one) would move, then \"SIMULATE OK\". Its window numbers are its own,\n"
           "  not X window ids. It moves no window, changes no file and writes no trace.\n";
}

std::string versionLine(std::string_view versionText)
{
    return "Brantle " + std::string(versionText);
}

std::string waylandLine()
{
    return "this is a Wayland session, and Brantle needs an X11 session: under Wayland it can neither see nor "
           "move the windows of Wayland applications, so it does not start";
}

std::string noDisplayLine()
{
    return "Brantle needs an X11 session, and no X display is set (DISPLAY is empty)";
}

std::string displayUnusableLine(std::string_view why)
{
    return "Brantle needs an X11 session: " + std::string(why);
}

std::string handedOverLine(std::string_view display)
{
    return "Brantle runs already on the X display \"" + std::string(display) + "\"; its settings are shown there";
}

std::string unansweredLine(std::string_view display)
{
    return "the copy of Brantle on the X display \"" + std::string(display)
        + "\" does not respond (stopped or hung), so nothing was shown there and this start ends; end that copy "
          "and start Brantle again";
}

std::string silentSessionManagerLine(std::string_view address, double seconds)
{
    // Rounded to whole seconds, halves away from zero, so 2.5 reads "3 s". The conversion to an
    // integer also avoids the six decimals `to_string` gives a double.
    return "the session manager at \"" + std::string(address) + "\" takes the connection but says nothing within "
        + std::to_string(static_cast<long>(std::lround(seconds)))
        + " s (stopped or hung), so Brantle runs outside the session: its saves and its end do not reach Brantle";
}

std::string unknownOptionLine(std::string_view option)
{
    return "unknown option \"" + std::string(option) + "\" (\"brantle --help\" lists the options)";
}

} // namespace brantle::StartChecks

namespace brantle {

void PrintTo(StartChecks::Request request, std::ostream* os)
{
    // A value outside the enumerators writes nothing.
    switch (request) {
    case StartChecks::Request::run:
        *os << "run";
        return;
    case StartChecks::Request::help:
        *os << "help";
        return;
    case StartChecks::Request::version:
        *os << "version";
        return;
    case StartChecks::Request::unknownOption:
        *os << "unknownOption";
        return;
    }
}

void PrintTo(StartChecks::Session session, std::ostream* os)
{
    *os << (session == StartChecks::Session::wayland ? "wayland" : "x11");
}

} // namespace brantle
