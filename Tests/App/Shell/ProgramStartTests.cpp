// The built program's starts that never get to the desktop: its help and its
// version answer anywhere, and a start without an X display or in a Wayland
// session says in one line why it cannot run, and ends, having written nothing.

#include "BrantleRun.h"
#include "Support/TemporaryFolder.h"
#include "TestSessionManager.h"
#include "Waiting.h"
#include "X11Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using testsupport::BrantleRun;
using testsupport::waitUntil;

namespace {

std::string startFileText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Ended {
    std::optional<int> status; // none: killed, or still running after the wait
    std::string out;
    std::string err;
    bool wroteFiles = false; // a trace, a state or a settings file
};

// Starts the program on `display` with these arguments and environment, its
// errors apart from its output, and waits for it to end by itself.
Ended startToEnd(const std::string& display, std::vector<std::string> arguments, std::vector<std::string> environment)
{
    TemporaryFolder folder;
    environment.push_back("LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS);
    auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, display, folder.path(), false, std::move(environment) },
        { std::move(arguments), BrantleRun::Call::Output::errorsApart });
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    if (!started.ok())
        return {};
    BrantleRun& run = *started.value();
    waitUntil([&] { return !run.running(); }, 20);
    Ended ended { run.running() ? std::nullopt : run.exitStatus(), startFileText(run.logFile()),
        startFileText(run.errorFile()) };
    ended.wroteFiles = std::filesystem::exists(run.traceFile()) || std::filesystem::exists(run.stateFile())
        || std::filesystem::exists(folder.path() / "config" / "Brantle" / "Brantle.json");
    return ended;
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Regression: every start without $DISPLAY, --help and --version included,
// died in Qt's platform set-up (SIGABRT, status 134) before the program could say anything.
TEST(ProgramStart, WithoutAnXDisplayTheHelpAndVersionAnswerAndAStartSaysWhyItEnds)
{
    struct Row {
        const char* name;
        std::string display;
        std::vector<std::string> arguments;
        bool ok; // status 0, the answer on standard output; else a status other than 0 and one line of error
        std::vector<std::string> said;
    };
    const Row rows[] = {
        { "--help", "", { "--help" }, true, { "Usage: brantle", "--help", "--version" } },
        { "-h", "", { "-h" }, true, { "Usage: brantle" } },
        { "--version", "", { "--version" }, true, { "Brantle " } },
        { "--version on a display that is not there", ":9317", { "--version" }, true, { "Brantle " } },
        { "an unknown option", "", { "--bogus" }, false, { "brantle: unknown option \"--bogus\"", "--help" } },
        { "a start with no display", "", {}, false, { "brantle: Brantle needs an X11 session", "DISPLAY" } },
        { "a start on a display that is not there", ":9317", {}, false,
            { "brantle: Brantle needs an X11 session", "\":9317\"" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Ended ended = startToEnd(row.display, row.arguments, {});
        ASSERT_TRUE(ended.status.has_value()) << "killed by a signal or still running\n" << ended.out << ended.err;
        const std::string& said = row.ok ? ended.out : ended.err;
        if (row.ok) {
            EXPECT_EQ(*ended.status, 0) << ended.err;
            EXPECT_EQ(ended.err, "");
        } else {
            EXPECT_NE(*ended.status, 0);
            EXPECT_EQ(lineCount(ended.err), 1u) << ended.err;
            EXPECT_EQ(ended.out, "");
        }
        for (const std::string& part : row.said)
            EXPECT_NE(said.find(part), std::string::npos) << part << " in\n" << said;
        EXPECT_FALSE(ended.wroteFiles);
    }
    EXPECT_EQ(lineCount(startToEnd("", { "--version" }, {}).out), 1u);
}

// Regression: an unknown option started the program as if none was given,
// and so did a word ("brantle help", "brantle extra words"), with status 0.
TEST(ProgramStart, AnUnknownOptionIsSaidAndEndsTheStartWithStatusTwo)
{
    std::string failure;
    testsupport::X11Fixture* server = testsupport::X11Fixture::shared(&failure);
    ASSERT_NE(server, nullptr) << failure;
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string named;
    };
    const Row rows[] = {
        { "an unknown option", { "--bogus" }, "--bogus" },
        { "\"help\" without its dashes", { "help" }, "help" },
        { "words", { "extra", "words" }, "extra" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Ended ended = startToEnd(server->display(), row.arguments, {});
        ASSERT_TRUE(ended.status.has_value()) << "killed by a signal or still running\n" << ended.out << ended.err;
        EXPECT_EQ(*ended.status, 2);
        EXPECT_EQ(ended.out, "");
        EXPECT_EQ(ended.err, "brantle: unknown option \"" + row.named + "\" (\"brantle --help\" lists the options)\n");
        EXPECT_FALSE(ended.wroteFiles);
    }
    // Qt's own options still reach Qt.
    EXPECT_EQ(startToEnd(server->display(), { "-reverse", "--version" }, {}).status, 0);
}

// Regression: with a session manager that takes the connection and says
// nothing, a start without a usable display or in a Wayland session first
// waited five seconds for the manager, said it runs without it, and only then
// said why it cannot run at all.
TEST(ProgramStart, WhatCanBeSaidAtOnceIsSaidBeforeTheSessionManagerIsAsked)
{
    std::string failure;
    testsupport::X11Fixture* server = testsupport::X11Fixture::shared(&failure);
    ASSERT_NE(server, nullptr) << failure;
    auto silent = testsupport::SilentSessionManager::start();
    ASSERT_TRUE(silent.ok()) << silent.error();
    const std::string manager = "SESSION_MANAGER=" + silent.value()->address();
    struct Row {
        const char* name;
        std::string display;
        std::vector<std::string> environment;
        std::string said;
    };
    const Row rows[] = {
        { "no display", "", { manager }, "DISPLAY" },
        { "a display that is not there", ":9317", { manager }, "\":9317\"" },
        { "a Wayland session", server->display(), { manager, "XDG_SESSION_TYPE=wayland" }, "Wayland session" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Ended ended = startToEnd(row.display, {}, row.environment);
        ASSERT_TRUE(ended.status.has_value()) << "killed by a signal or still running\n" << ended.out << ended.err;
        EXPECT_NE(*ended.status, 0);
        EXPECT_EQ(lineCount(ended.err), 1u) << ended.err;
        EXPECT_NE(ended.err.find(row.said), std::string::npos) << ended.err;
        EXPECT_EQ(ended.err.find("session manager"), std::string::npos) << ended.err;
        EXPECT_FALSE(ended.wroteFiles);
    }
}

// Regression: a start in a Wayland session ran on the X display the session
// offers, as if it could keep every window's place.
TEST(ProgramStart, InAWaylandSessionItSaysItCannotWorkThereAndEnds)
{
    std::string failure;
    testsupport::X11Fixture* server = testsupport::X11Fixture::shared(&failure);
    ASSERT_NE(server, nullptr) << failure;
    struct Row {
        const char* name;
        std::vector<std::string> environment;
    };
    const Row rows[] = {
        { "the session says it is Wayland", { "XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0" } },
        { "the session says nothing, a Wayland display is there", { "WAYLAND_DISPLAY=wayland-0" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Ended ended = startToEnd(server->display(), {}, row.environment);
        ASSERT_TRUE(ended.status.has_value()) << "killed by a signal or still running\n" << ended.out << ended.err;
        EXPECT_NE(*ended.status, 0);
        EXPECT_EQ(lineCount(ended.err), 1u) << ended.err;
        EXPECT_NE(ended.err.find("Wayland session"), std::string::npos) << ended.err;
        EXPECT_NE(ended.err.find("X11 session"), std::string::npos) << ended.err;
        EXPECT_FALSE(ended.wroteFiles);
    }
    // The help still answers there.
    EXPECT_EQ(startToEnd(server->display(), { "--help" }, rows[0].environment).status, 0);
}

} // namespace
