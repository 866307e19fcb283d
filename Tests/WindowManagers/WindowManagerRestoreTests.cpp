// The built program's restore road under each window manager people run, on a
// private X server with two monitors: windows on both, one of the second
// monitor's maximized; the second monitor is detached (its windows are tidied
// onto the first) and attached again; every window goes back within 2 px and
// the maximized one comes back maximized on the second monitor, and there they
// stay through the settle checks.
//
// One test per window manager, named after it: CTest runs each as an entry of
// its own. A window manager that is not installed or does not start fails its
// test.

#include "BrantleRun.h"
#include "TemporaryFolder.h"
#include "Waiting.h"
#include "WindowManagerCrash.h"
#include "X11Desk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

using testsupport::BrantleRun;
using testsupport::DeskRect;
using testsupport::RowRun;
using testsupport::runAgainAfterWindowManagerCrash;
using testsupport::waitUntil;
using testsupport::WindowManager;
using testsupport::X11Desk;

struct Row {
    WindowManager manager;
    // Whether the window manager knows the maximized state at all (i3 does not).
    bool maximizes = true;
};

constexpr Row rows[] = {
    { WindowManager::openbox },
    { WindowManager::fluxbox },
    { WindowManager::xfwm4 },
    { WindowManager::marco },
    { WindowManager::mutter },
    { WindowManager::i3, false },
};

std::string nameOfRow(const testing::TestParamInfo<Row>& info)
{
    return std::string(testsupport::nameOf(info.param.manager));
}

std::size_t restoresTraced(const BrantleRun& run)
{
    std::size_t count = 0;
    for (const std::string& line : run.traced()) {
        if (line.starts_with("restore (displayChange) on "))
            ++count;
    }
    return count;
}

// Whether the settle checks of the last restore are done (a restore that
// placed nothing has none).
bool settledAfterLastRestore(const BrantleRun& run)
{
    bool settled = false;
    for (const std::string& line : run.traced()) {
        if (line.starts_with("restore (displayChange) on "))
            settled = line.find(": 0 placed, ") != std::string::npos;
        else if (line == "settle: done")
            settled = true;
    }
    return settled;
}

// Where each window is against where it should be, for a failure message.
std::string framesOf(const X11Desk& desk, std::size_t maximized)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < desk.windowCount(); ++i) {
        text << desk.title(i) << ": ";
        if (const auto now = desk.frame(i))
            text << *now;
        else
            text << "?";
        text << (i == maximized ? (desk.maximized(i) ? " maximized" : " not maximized") : "")
             << (desk.shown(i) ? "" : " hidden") << ", home " << desk.home(i) << "\n";
    }
    return text.str();
}

// The restore road once, on a desk of its own.
void detachAndAttachTheSecondMonitor(const Row& row, RowRun& attempt)
{
    constexpr int windows = 6;
    auto opened = X11Desk::open({ windows, X11Desk::Monitors::dummyOutputs, row.manager });
    ASSERT_TRUE(opened.ok()) << opened.error();
    attempt.desk = std::move(opened).value();
    X11Desk& desk = *attempt.desk;
    // The last window sits on the second monitor; maximized there where the
    // window manager knows the state.
    const std::size_t maximized = row.maximizes ? windows - 1 : windows;
    if (row.maximizes) {
        ASSERT_TRUE(desk.maximize(maximized)) << framesOf(desk, maximized);
    }
    auto isBack = [&](std::size_t i) {
        if (!desk.shown(i))
            return false;
        if (i == maximized)
            return desk.maximized(i) && desk.areaOf(i) == X11Desk::secondArea();
        const auto now = desk.frame(i);
        return now && now->near(desk.home(i), 2);
    };

    TemporaryFolder folder;
    auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk.display(), folder.path(), true,
        { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS } });
    ASSERT_TRUE(started.ok()) << started.error();
    BrantleRun& run = *started.value();
    // Learned and saved within seconds; the limit leaves room for a loaded machine
    // running the other window managers' rows beside this one.
    ASSERT_TRUE(waitUntil([&] { return run.rememberedWindows() >= desk.windowCount() || !run.running(); }, 90))
        << run.report() << framesOf(desk, maximized);
    ASSERT_TRUE(run.running()) << run.report();

    ASSERT_TRUE(desk.detachSecond());
    // The second monitor's windows are tidied onto the first, which also takes
    // the maximized state off; then the monitor comes back.
    ASSERT_TRUE(waitUntil([&] { return restoresTraced(run) >= 1; }, 40)) << run.report();
    ASSERT_TRUE(desk.attachSecond());
    ASSERT_TRUE(waitUntil([&] { return restoresTraced(run) >= 2; }, 40)) << run.report();
    waitUntil(
        [&] {
            for (std::size_t i = 0; i < desk.windowCount(); ++i) {
                if (!isBack(i))
                    return false;
            }
            return true;
        },
        30);
    for (std::size_t i = 0; i < desk.windowCount(); ++i) {
        if (i != maximized) {
            EXPECT_TRUE(isBack(i)) << desk.title(i) << " is not back\n" << framesOf(desk, maximized);
        }
    }
    if (row.maximizes) {
        EXPECT_TRUE(isBack(maximized)) << desk.title(maximized) << " is not back maximized on the second monitor\n"
                                       << framesOf(desk, maximized);
    }
    // The settle checks after the restore leave every window where it is, the
    // maximized one maximized (they used to put back a frame read while the
    // window manager was maximizing it).
    EXPECT_TRUE(waitUntil([&] { return settledAfterLastRestore(run); }, 20)) << run.report();
    for (std::size_t i = 0; i < desk.windowCount(); ++i) {
        EXPECT_TRUE(isBack(i)) << desk.title(i) << " moved during the settle checks\n" << framesOf(desk, maximized);
    }
    if (attempt.failed())
        ADD_FAILURE() << run.report();
    EXPECT_EQ(run.terminate(20), 0) << run.report();
}

class WindowManagerRestoreTest : public testing::TestWithParam<Row> { };

// A window manager's own crash is not the program's fault: the row runs again
// on a fresh one, once. (mutter, with no GLX on the test server, copies each
// window's pixels through shared memory; under load it now and then reads a
// maximized window's copy past its end after the window changed size, and dies
// of SIGSEGV in libmutter-cogl.)
TEST_P(WindowManagerRestoreTest, EveryWindowOfADetachedMonitorComesBackWithinTwoPixels)
{
    const Row row = GetParam();
    runAgainAfterWindowManagerCrash(
        row.manager, [&](RowRun& attempt) { detachAndAttachTheSecondMonitor(row, attempt); }, std::cout);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowManagerRestoreTest, testing::ValuesIn(rows), nameOfRow);

} // namespace
