#pragma once
// What a start settles before it makes anything: what its command line asks
// for (the program, its help or its version) and whether it runs in a session
// Brantle can work in, with the one-line texts a start ends with otherwise.
// Pure: arguments and the environment are values, so a test needs no process.
//
// The command line knows two options of its own and leaves Qt's own (such as
// -display, with its value) to Qt; any other argument ends the start, as
// command-line programs do: an unknown option, and any word, since the program
// takes none ("brantle help", a "--" and what follows it).

#include "Brantle/App/Launch/LaunchOptions.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace brantle::StartChecks {

enum class Request : std::uint8_t {
    run, // no option of ours: the program
    help, // "--help" or "-h", anywhere: the help text, and nothing else
    version, // "--version" (and no help option): the version line
    unknownOption, // an argument neither ours nor Qt's, anywhere: said, and the start ends
};

// Over the arguments after the program's name.
Request request(std::span<const std::string_view> arguments);
// The first argument there that is neither one of our options nor one of
// Qt's (or the value one of Qt's takes); none when there is none.
std::optional<std::string_view> unknownOption(std::span<const std::string_view> arguments);
// The status a start ends with for an unknown option, as command-line programs do.
constexpr int unknownOptionStatus = 2;

enum class Session : std::uint8_t {
    x11, // or not known: the X display decides
    wayland, // windows of Wayland applications can be neither seen nor moved
};

// A session that says it is Wayland ("XDG_SESSION_TYPE"), or one that says
// nothing and has a Wayland display ("WAYLAND_DISPLAY" not empty). An X11
// session that happens to carry a Wayland display (a nested compositor) stays X11.
Session session(const LaunchOptions::Environment& environment);

// The help text, ending in a line feed.
std::string helpText();
// "Brantle" and the version text ("Brantle 1.4 (57)").
std::string versionLine(std::string_view versionText);

// The one line (without the program's name before it, nor a line feed) a start
// ends with when it does not run: in a Wayland session; with no X display named;
// with one that cannot be used (`why` as the connection says); when a copy runs
// already on `display`, which was asked to show its settings; when what holds
// the display for a copy of Brantle does not answer.
std::string waylandLine();
std::string noDisplayLine();
std::string displayUnusableLine(std::string_view why);
std::string handedOverLine(std::string_view display);
std::string unansweredLine(std::string_view display);
// The line for an unknown option, which points at the help.
std::string unknownOptionLine(std::string_view option);
// The line for a session manager (at `address`) that took the connection and
// said nothing for `seconds`: the program runs without it.
std::string silentSessionManagerLine(std::string_view address, double seconds);

} // namespace brantle::StartChecks

namespace brantle {
void PrintTo(StartChecks::Request request, std::ostream* os);
void PrintTo(StartChecks::Session session, std::ostream* os);
} // namespace brantle
