// The built program's main road on a private X server with two monitors and
// twelve windows: the second monitor detached and attached again brings every
// window back, and SIGTERM ends it with status 0 and a saved state.

#include "BrantleRun.h"
#include "Support/TemporaryFolder.h"
#include "X11Desk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using testsupport::BrantleRun;
using testsupport::X11Desk;

namespace {

bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string logOf(const BrantleRun& run)
{
    std::ifstream in(run.logFile());
    std::ostringstream text;
    text << in.rdbuf() << "\ntrace:\n";
    for (const std::string& line : run.traced())
        text << "  " << line << "\n";
    return text.str();
}

std::unique_ptr<BrantleRun> startOn(const X11Desk& desk, const TemporaryFolder& folder)
{
    // Leaks inside the D-Bus library's own connection attempts are not ours.
    auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk.display(), folder.path(), true,
        { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS } });
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    return started.ok() ? std::move(started).value() : nullptr;
}

TEST(ProgramRestoreTest, EveryWindowComesBackWhenAMonitorReturnsAndSigtermSavesTheState)
{
    auto opened = X11Desk::open({ 12, std::nullopt });
    ASSERT_TRUE(opened.ok()) << opened.error();
    X11Desk& desk = *opened.value();
    TemporaryFolder folder;

    auto run = startOn(desk, folder);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(waitUntil([&] { return run->rememberedWindows() >= desk.windowCount() || !run->running(); }, 60))
        << logOf(*run);
    ASSERT_TRUE(run->running()) << logOf(*run);

    ASSERT_TRUE(desk.detachSecond()) << "detach";
    // Tidied onto the remaining monitor, or at least seen gone, before it returns.
    waitUntil([&] { return desk.allOnPrimary(); }, 40);
    ASSERT_TRUE(desk.attachSecond()) << "attach";
    EXPECT_TRUE(waitUntil([&] { return desk.allHome(2); }, 60)) << logOf(*run);

    std::filesystem::remove(run->stateFile());
    EXPECT_EQ(run->terminate(20), 0) << logOf(*run);
    EXPECT_TRUE(std::filesystem::exists(run->stateFile())) << "saved on the way out";
}

} // namespace
