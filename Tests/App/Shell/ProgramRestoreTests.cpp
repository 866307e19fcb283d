// The built program's main road on a private X server with two monitors and
// twelve windows: the second monitor detached and attached again brings every
// window back, SIGTERM ends it with status 0 and a saved state, and a later
// start brings the layout back from that state alone, also after the monitor
// at the left went and after the restore prompt went unanswered.

#include "BrantleRun.h"
#include "Support/TemporaryFolder.h"
#include "Waiting.h"
#include "X11Desk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using testsupport::BrantleRun;
using testsupport::waitUntil;
using testsupport::X11Desk;

namespace {

// The settings a run starts with: onboarding done and the restore mode.
void writeSettings(const TemporaryFolder& folder, const std::string& mode)
{
    std::filesystem::create_directories(folder.path() / "config" / "Brantle");
    std::ofstream(folder.path() / "config" / "Brantle" / "Brantle.json")
        << "{\"onboardingDone\": true, \"mode\": \"" << mode << "\"}\n";
}

std::size_t tracedCount(const BrantleRun& run, const std::string& prefix)
{
    const auto lines = run.traced();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

// Waits until the run remembers every window of the desk, or ends.
bool learnedEveryWindow(BrantleRun& run, const X11Desk& desk)
{
    return waitUntil([&] { return run.rememberedWindows() >= desk.windowCount() || !run.running(); }, 60);
}

// Waits until the run started with the primary monitor alone, or ends.
bool startedOnOneDisplay(BrantleRun& run)
{
    return waitUntil([&] { return run.traces("start: 1 displays") || !run.running(); }, 60);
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
    ASSERT_TRUE(learnedEveryWindow(*run, desk)) << run->report();
    ASSERT_TRUE(run->running()) << run->report();

    ASSERT_TRUE(desk.detachSecond()) << "detach";
    // Tidied onto the remaining monitor, or at least seen gone, before it returns.
    waitUntil([&] { return desk.allOnPrimary(); }, 40);
    ASSERT_TRUE(desk.attachSecond()) << "attach";
    EXPECT_TRUE(waitUntil([&] { return desk.allHome(2); }, 60)) << run->report();

    std::filesystem::remove(run->stateFile());
    EXPECT_EQ(run->terminate(20), 0) << run->report();
    EXPECT_TRUE(std::filesystem::exists(run->stateFile())) << "saved on the way out";
    EXPECT_EQ(run->rememberedWindows(), desk.windowCount()) << run->report();
}

TEST(ProgramRestoreTest, ASecondStartRestoresTheSavedLayoutAfterADisplayChange)
{
    auto opened = X11Desk::open({ 12, std::nullopt });
    ASSERT_TRUE(opened.ok()) << opened.error();
    X11Desk& desk = *opened.value();
    TemporaryFolder folder;

    auto first = startOn(desk, folder);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(learnedEveryWindow(*first, desk)) << first->report();
    ASSERT_EQ(first->terminate(20), 0) << first->report();
    ASSERT_EQ(first->rememberedWindows(), desk.windowCount()) << first->report();

    // While nothing watches: the second monitor goes and every window is
    // piled on the primary, so only the state file knows where they were.
    ASSERT_TRUE(desk.detachSecond()) << "detach";
    for (std::size_t i = 0; i < desk.windowCount(); ++i)
        ASSERT_TRUE(desk.place(i, { 40 + 20 * static_cast<int>(i), 60, 640, 480 })) << "window " << i;

    auto second = startOn(desk, folder);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(startedOnOneDisplay(*second)) << second->report();
    ASSERT_TRUE(second->running()) << second->report();
    const auto lines = second->traced();
    const auto started = std::find_if(
        lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("start: 1 displays"); });
    ASSERT_NE(started, lines.end());
    EXPECT_NE(started->find(", 1 configurations remembered"), std::string::npos) << *started;
    EXPECT_FALSE(desk.allHome(2)) << "the windows were moved away before the second start";

    ASSERT_TRUE(desk.attachSecond()) << "attach";
    EXPECT_TRUE(waitUntil([&] { return desk.allHome(2); }, 60)) << second->report();
    EXPECT_EQ(second->terminate(20), 0) << second->report();
}

// The primary right of the second monitor: when the second goes, the primary
// moves to the root origin and the window manager keeps the windows' root
// coordinates; the primary's windows used to stay 2,560 px right of their
// places, and that was what the next start found remembered.
TEST(ProgramRestoreTest, ASecondStartAfterTheMonitorAtTheLeftWentBringsEveryWindowBack)
{
    auto opened = X11Desk::open({ .windows = 12,
        .monitors = std::nullopt,
        .windowManager = testsupport::WindowManager::openbox,
        .layout = X11Desk::Layout::secondLeft });
    ASSERT_TRUE(opened.ok()) << opened.error();
    X11Desk& desk = *opened.value();
    TemporaryFolder folder;

    auto first = startOn(desk, folder);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(learnedEveryWindow(*first, desk)) << first->report();

    ASSERT_TRUE(desk.detachSecond()) << "detach";
    const std::size_t half = desk.windowCount() / 2;
    const auto primaryWindowsAtHome = [&] {
        for (std::size_t i = 0; i < half; ++i) {
            testsupport::DeskRect home = desk.home(i);
            home.x -= X11Desk::secondWidth; // the primary now sits at the root origin
            const auto now = desk.frame(i);
            if (!now || !now->near(home, 2))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(primaryWindowsAtHome, 40)) << first->report();
    ASSERT_EQ(first->terminate(20), 0) << first->report();

    auto second = startOn(desk, folder);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(startedOnOneDisplay(*second)) << second->report();
    ASSERT_TRUE(desk.attachSecond()) << "attach";
    EXPECT_TRUE(waitUntil([&] { return desk.allHome(2); }, 60)) << second->report();
    EXPECT_EQ(second->terminate(20), 0) << second->report();
}

// In mode "ask" the prompt went unanswered when the second monitor went and
// again when it came back: the windows were then learned where the window
// manager had parked them, for both configurations, and their places were lost.
TEST(ProgramRestoreTest, ASecondStartAfterAnUnansweredPromptBringsEveryWindowBack)
{
    auto opened = X11Desk::open({ 12, std::nullopt });
    ASSERT_TRUE(opened.ok()) << opened.error();
    X11Desk& desk = *opened.value();
    TemporaryFolder folder;
    writeSettings(folder, "ask");

    auto first = startOn(desk, folder);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(learnedEveryWindow(*first, desk)) << first->report();

    ASSERT_TRUE(desk.detachSecond()) << "detach";
    ASSERT_TRUE(waitUntil([&] { return tracedCount(*first, "ask answered: not now") == 1; }, 60)) << first->report();
    ASSERT_TRUE(desk.attachSecond()) << "attach";
    ASSERT_TRUE(waitUntil([&] { return tracedCount(*first, "ask answered: not now") == 2; }, 60)) << first->report();
    EXPECT_FALSE(desk.allHome(2)) << "the window manager left the windows where it parked them";
    // Long enough for the quiet period, the snapshot's commit and the save.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    ASSERT_EQ(first->terminate(20), 0) << first->report();

    // A start learns the windows where they are: it starts without the
    // second monitor, whose return then brings the saved layout back.
    ASSERT_TRUE(desk.detachSecond()) << "detach";
    writeSettings(folder, "automatic");
    auto second = startOn(desk, folder);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(startedOnOneDisplay(*second)) << second->report();
    ASSERT_TRUE(desk.attachSecond()) << "attach";
    EXPECT_TRUE(waitUntil([&] { return desk.allHome(2); }, 60)) << second->report();
    EXPECT_EQ(second->terminate(20), 0) << second->report();
}

} // namespace
