/*
 * Checks the decisions a start makes before the program proper runs: what the command line asks
 * for, whether the session is a Wayland one, and the wording of the lines printed when the start
 * ends there. The functions under test take their arguments or environment as parameters, so
 * tables of rows can cover the cases without changing the process's own environment. The request
 * and the name of the unknown option are separate calls over the same arguments and have to agree
 * on which words belong to Qt's options.
 */
#include "Brantle/App/Launch/StartChecks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace StartChecks = brantle::StartChecks;
using Request = StartChecks::Request;
using Session = StartChecks::Session;

namespace {

TEST(StartChecks, TheCommandLineAsksForTheProgramItsHelpOrItsVersion)
{
    struct Row {
        const char* name;
        std::vector<std::string_view> arguments;
        Request request;
    };
    // The arguments come without the program's name. An unknown option or word wins over the help,
    // the help over the version, and the version over a plain run, wherever each stands. A Qt
    // option that takes a value uses up the next argument, so "-title --bogus" is a run, while
    // "-reverse" stands alone.
    const Row rows[] = {
        { "no argument: the program", {}, Request::run },
        { "--help", { "--help" }, Request::help },
        { "-h", { "-h" }, Request::help },
        { "--version", { "--version" }, Request::version },
        { "help wins over the version, before it", { "--help", "--version" }, Request::help },
        { "help wins over the version, after it", { "--version", "-h" }, Request::help },
        { "an option after Qt's own", { "-display", ":3", "--version" }, Request::version },
        { "Qt's own options are left to Qt", { "-platform", "xcb" }, Request::run },
        { "Qt's own with two dashes, and with their values joined",
            { "--display", ":3", "-style=fusion", "-qmljsdebugger=port:1234", "-reverse" }, Request::run },
        { "a word: the program takes none", { "restored" }, Request::unknownOption },
        { "\"help\" without a dash", { "help" }, Request::unknownOption },
        { "words after Qt's own option and its value", { "-display", ":3", "extra", "words" }, Request::unknownOption },
        { "a word wins over the help", { "--help", "extra" }, Request::unknownOption },
        { "\"--\" ends no options: it is no option of ours or Qt's", { "--" }, Request::unknownOption },
        { "nor does what follows it go unsaid", { "--", "--bogus" }, Request::unknownOption },
        { "an unknown option", { "--bogus" }, Request::unknownOption },
        { "an unknown option with one dash", { "-x" }, Request::unknownOption },
        { "an argument that only looks like one of ours", { "--helpful" }, Request::unknownOption },
        { "a value our options do not take", { "--version=2" }, Request::unknownOption },
        { "options are case-sensitive", { "--HELP" }, Request::unknownOption },
        { "an unknown option wins over the help, as elsewhere", { "--help", "--bogus" }, Request::unknownOption },
        { "the value of Qt's option is not taken for one", { "-title", "--bogus" }, Request::run },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StartChecks::request(row.arguments), row.request);
    }
}

TEST(StartChecks, AnUnknownOptionIsNamedAndPointsAtTheHelp)
{
    // The first unknown argument is the one named, so "-y" goes unmentioned; ":3" is passed over
    // as the value of "-display". In the same way "help" is a title further down, and "extra" is
    // the first stray word.
    const std::vector<std::string_view> arguments { "-display", ":3", "--bogus", "-y" };
    EXPECT_EQ(StartChecks::unknownOption(arguments), "--bogus");
    EXPECT_EQ(StartChecks::unknownOption(std::vector<std::string_view> { "-platform", "xcb" }), std::nullopt);
    // A word is named as an option is.
    EXPECT_EQ(
        StartChecks::unknownOption(std::vector<std::string_view> { "-title", "help", "extra", "words" }), "extra");
    // The option is quoted in the line so that the user can see exactly where it begins and ends.
    const std::string line = StartChecks::unknownOptionLine("--bogus");
    EXPECT_NE(line.find("\"--bogus\""), std::string::npos) << line;
    EXPECT_NE(line.find("--help"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(StartChecks::unknownOptionStatus, 2);
}

TEST(StartChecks, AWaylandSessionIsOneThatSaysSoOrSaysNothingAndHasAWaylandDisplay)
{
    struct Row {
        const char* name;
        brantle::LaunchOptions::Environment environment;
        Session session;
    };
    // A session type that is set and not empty decides alone, so "x11" stays X11 even with a
    // Wayland display named, and "tty" is not taken for Wayland either. Only when the type is
    // missing or empty does WAYLAND_DISPLAY count, and it too has to be non-empty.
    const Row rows[] = {
        { "nothing said: X11, the display decides", {}, Session::x11 },
        { "an X11 session", { { "XDG_SESSION_TYPE", "x11" } }, Session::x11 },
        { "a Wayland session", { { "XDG_SESSION_TYPE", "wayland" }, { "WAYLAND_DISPLAY", "wayland-0" } },
            Session::wayland },
        { "a Wayland session without its display named", { { "XDG_SESSION_TYPE", "wayland" } }, Session::wayland },
        { "no session type, a Wayland display", { { "WAYLAND_DISPLAY", "wayland-0" } }, Session::wayland },
        { "an empty session type, a Wayland display",
            { { "XDG_SESSION_TYPE", "" }, { "WAYLAND_DISPLAY", "wayland-1" } }, Session::wayland },
        { "no session type, an empty Wayland display", { { "WAYLAND_DISPLAY", "" } }, Session::x11 },
        { "an X11 session with a nested compositor's display",
            { { "XDG_SESSION_TYPE", "x11" }, { "WAYLAND_DISPLAY", "wayland-1" } }, Session::x11 },
        { "a text console", { { "XDG_SESSION_TYPE", "tty" } }, Session::x11 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StartChecks::session(row.environment), row.session);
    }
}

TEST(StartChecks, TheLinesAStartEndsWithAreOneLineEach)
{
    // Each of these has to fit on one line, so no text may carry a line break, not even at its
    // end. The help is left out here because it has many lines and must end with a break.
    for (const std::string& line : { StartChecks::waylandLine(), StartChecks::noDisplayLine(),
             StartChecks::displayUnusableLine("cannot open the X display \":7\""), StartChecks::handedOverLine(":7"),
             StartChecks::unansweredLine(":7"), StartChecks::versionLine("1.4 (57)") }) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    EXPECT_EQ(StartChecks::versionLine("1.4 (57)"), "Brantle 1.4 (57)");
    EXPECT_NE(StartChecks::handedOverLine(":7").find("\":7\""), std::string::npos);
    EXPECT_NE(StartChecks::unansweredLine(":7").find("\":7\" does not respond"), std::string::npos);
    const std::string help = StartChecks::helpText();
    EXPECT_TRUE(help.ends_with('\n'));
    for (const char* option : { "--help", "--version" })
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // The dry run is found there, and what its report's numbers are.
    for (const char* part : { "BRANTLE_SIMULATE_DISPLAYS=", "standard error", "not X window ids" })
        EXPECT_NE(help.find(part), std::string::npos) << part;
    // The help has to fit a terminal 80 columns wide. getline drops the line break, so the limit
    // applies to the text alone, and size() counts bytes, so a character outside ASCII would count
    // more than once.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

} // namespace
