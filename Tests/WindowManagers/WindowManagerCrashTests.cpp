// A row whose window manager dies by a signal runs once more on a fresh one;
// a second crash and every other failure fail it. The crash is a real one: the
// window manager's process is killed with SIGSEGV partway through the row,
// openbox as the fixture's own child, mutter under its session bus launcher.

#include "Waiting.h"
#include "WindowManagerCrash.h"
#include "X11Desk.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::RowRun;
using testsupport::runAgainAfterWindowManagerCrash;
using testsupport::waitUntil;
using testsupport::WindowManager;
using testsupport::X11Desk;

// The process named `name` among the children of `parent`; `parent` itself
// when it is so named. -1 when there is none.
pid_t processNamed(pid_t parent, const std::string& name)
{
    auto comm = [](const std::filesystem::path& folder) {
        std::ifstream in(folder / "comm");
        std::string text;
        std::getline(in, text);
        return text;
    };
    if (comm("/proc/" + std::to_string(parent)) == name)
        return parent;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (comm) state ppid ...": the name may hold spaces, the last ')' ends it.
        const std::size_t end = line.rfind(')');
        if (end == std::string::npos)
            continue;
        std::istringstream rest(line.substr(end + 1));
        char state = 0;
        pid_t ppid = -1;
        rest >> state >> ppid;
        if (ppid == parent && comm(entry.path()) == name)
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return -1;
}

struct Row {
    const char* name;
    WindowManager manager;
    int crashes; // how many of the row's runs see their window manager killed with SIGSEGV
    bool faultOfItsOwn; // whether each run also fails a check that has nothing to do with the window manager
    int runs;
    // What each failure of the row holds, in order; none: it passes.
    std::vector<std::string> failures;
    std::string said;
};

TEST(WindowManagerCrash, ARowRunsAgainOnceAfterItsWindowManagerDiedByASignal)
{
    // openbox answers SIGSEGV with an abort of its own: it ends by SIGABRT.
    const Row rows[] = {
        { "a row that passes runs once", WindowManager::openbox, 0, false, 1, {}, "" },
        { "a failure of the row's own fails it at once", WindowManager::openbox, 0, true, 1,
            { "a check of the row's own" }, "" },
        { "a crash runs the row again on a fresh window manager", WindowManager::openbox, 1, false, 2, {},
            "openbox crashed (SIGABRT); running the row again on a fresh openbox\n" },
        { "the failures of the run that crashed are dropped, the next run's are kept", WindowManager::openbox, 1, true,
            2, { "a check of the row's own" },
            "openbox crashed (SIGABRT); running the row again on a fresh openbox\n" },
        { "a second crash fails the row", WindowManager::openbox, 2, false, 2,
            { "the window manager is gone", "openbox crashed again (SIGABRT)" },
            "openbox crashed (SIGABRT); running the row again on a fresh openbox\n" },
        { "a crash under the session bus launcher counts as the window manager's", WindowManager::mutter, 1, false, 2,
            {}, "mutter crashed (SIGSEGV); running the row again on a fresh mutter\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int runs = 0;
        std::ostringstream said;
        testing::TestPartResultArray results;
        {
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            runAgainAfterWindowManagerCrash(
                row.manager,
                [&](RowRun& run) {
                    ++runs;
                    auto opened = X11Desk::open({ 0, std::nullopt, row.manager });
                    ASSERT_TRUE(opened.ok()) << opened.error();
                    run.desk = std::move(opened).value();
                    auto& server = run.desk->server();
                    if (runs <= row.crashes) {
                        const pid_t manager = processNamed(server.windowManagerPid(), std::string(nameOf(row.manager)));
                        ASSERT_GT(manager, 0) << "no " << nameOf(row.manager) << " process";
                        ::kill(manager, SIGSEGV);
                        waitUntil([&] { return !server.windowManagerRunning(); }, 10);
                    }
                    EXPECT_TRUE(server.windowManagerRunning()) << "the window manager is gone";
                    EXPECT_FALSE(row.faultOfItsOwn) << "a check of the row's own";
                },
                said);
        }
        EXPECT_EQ(runs, row.runs);
        EXPECT_EQ(said.str(), row.said);
        std::vector<std::string> failures;
        for (int i = 0; i < results.size(); ++i) {
            if (results.GetTestPartResult(i).failed())
                failures.emplace_back(results.GetTestPartResult(i).message());
        }
        ASSERT_EQ(failures.size(), row.failures.size()) << testing::PrintToString(failures);
        for (std::size_t i = 0; i < failures.size(); ++i)
            EXPECT_NE(failures[i].find(row.failures[i]), std::string::npos) << failures[i];
    }
}

} // namespace
