#include "Brantle/App/Launch/StartChecks.h"

#include <algorithm>

namespace brantle::StartChecks {

Request request(std::span<const std::string_view> arguments)
{
    const auto given = [&](std::string_view option) {
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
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
    return "Usage: brantle [--help | --version]\n"
           "\n"
           "Brantle keeps windows where they belong when displays come and go, and\n"
           "organizes them into areas per application. It runs in the tray of an X11\n"
           "session, one copy per user and display: starting it again while it runs\n"
           "shows the settings of the copy that runs.\n"
           "\n"
           "  -h, --help   show this help and end\n"
           "  --version    show the version and end\n";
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

} // namespace brantle::StartChecks

namespace brantle {

void PrintTo(StartChecks::Request request, std::ostream* os)
{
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
    }
}

void PrintTo(StartChecks::Session session, std::ostream* os)
{
    *os << (session == StartChecks::Session::wayland ? "wayland" : "x11");
}

} // namespace brantle
