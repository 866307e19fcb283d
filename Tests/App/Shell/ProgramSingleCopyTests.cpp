// The built program runs once per user and X display: a second start hands
// over to the copy that runs, which shows its settings window, and ends with
// status 0 and one line, having touched no file; of two starts at the same
// moment one runs; and a copy that was killed outright never blocks the next.

#include "BrantleRun.h"
#include "ClientWindows.h"
#include "Support/TemporaryFolder.h"
#include "Waiting.h"
#include "X11Fixture.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using testsupport::BrantleRun;
using testsupport::waitUntil;

namespace {

class ProgramSingleCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string failure;
        m_server = testsupport::X11Fixture::shared(&failure);
        ASSERT_NE(m_server, nullptr) << failure;
    }

    const std::string& display() const { return m_server->display(); }

    // A start from the desktop, over settings and data of its own in a folder
    // of its own (the copies are told apart by the user and the display alone).
    std::unique_ptr<BrantleRun> start(std::vector<std::string> environment = {})
    {
        m_folders.push_back(std::make_unique<TemporaryFolder>());
        environment.push_back("LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS);
        auto started = BrantleRun::start(
            { BRANTLE_PROGRAM_PATH, display(), m_folders.back()->path(), true, std::move(environment) },
            { {}, BrantleRun::Call::Output::errorsApart });
        EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
        return started.ok() ? std::move(started).value() : nullptr;
    }

    // Waits until the copy watches the desk's windows (its launch is done), or ends.
    static bool launched(BrantleRun& run)
    {
        return waitUntil([&] { return run.traces("watching ") || !run.running(); }, 30) && run.running();
    }
    // Waits for a start to end by itself: its status, or none.
    static std::optional<int> ended(BrantleRun& run)
    {
        waitUntil([&] { return !run.running(); }, 30);
        return run.running() ? std::nullopt : run.exitStatus();
    }
    static std::string errors(const BrantleRun& run)
    {
        std::ifstream in(run.errorFile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The start handed over: status 0, one line on standard error, and no
    // trace, state or settings written.
    static void expectHandedOver(BrantleRun& run)
    {
        ASSERT_EQ(ended(run), 0) << "a second copy runs, or the start failed\n" << run.report();
        const std::string said = errors(run);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("runs already"), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(run.traceFile())) << run.report();
        EXPECT_FALSE(std::filesystem::exists(run.stateFile()));
    }

private:
    testsupport::X11Fixture* m_server = nullptr;
    std::vector<std::unique_ptr<TemporaryFolder>> m_folders;
};

// Regression: a second start ran a second copy, with a second tray icon, no
// hot keys ("taken (10)") and both copies watching and restoring.
TEST_F(ProgramSingleCopy, ASecondStartHandsOverToTheCopyThatRunsAndEnds)
{
    const auto first = start();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(launched(*first)) << first->report();
    ASSERT_FALSE(testsupport::clientShown(display(), BrantleRun::settingsTitle));

    const auto second = start();
    ASSERT_NE(second, nullptr);
    expectHandedOver(*second);
    EXPECT_TRUE(waitUntil([&] { return testsupport::clientShown(display(), BrantleRun::settingsTitle); }, 20))
        << "the copy that runs shows no settings window\n"
        << first->report();
    EXPECT_TRUE(first->running()) << first->report();
    EXPECT_EQ(first->terminate(20), 0) << first->report();
}

TEST_F(ProgramSingleCopy, OfTwoStartsAtTheSameMomentOneRuns)
{
    const auto one = start();
    const auto other = start();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(other, nullptr);
    // Whichever was first: the other ends by itself.
    ASSERT_TRUE(waitUntil([&] { return !one->running() || !other->running(); }, 30)) << "both copies run\n"
                                                                                     << one->report() << "\n"
                                                                                     << other->report();
    BrantleRun& runs = one->running() ? *one : *other;
    BrantleRun& handed = one->running() ? *other : *one;
    expectHandedOver(handed);
    EXPECT_TRUE(launched(runs)) << runs.report();
    EXPECT_EQ(runs.terminate(20), 0) << runs.report();
}

// Whether a copy holds the display's selection for this user.
bool copyHoldsTheDisplay(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const std::string name = "_BRANTLE_RUNNING_U" + std::to_string(::getuid());
    auto* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    xcb_get_selection_owner_reply_t* owner = atom
        ? xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr)
        : nullptr;
    const bool held = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    xcb_disconnect(connection);
    return held;
}

// Regression: the copy answered a later start only once its program was made,
// so a start while its own start took over three seconds (at login, under
// load, beside a restored session) was told the copy does not respond, with
// status 1.
TEST_F(ProgramSingleCopy, AStartDuringTheFirstCopysSlowStartHandsOverToIt)
{
    const auto first = start({ "BRANTLE_HOLD_START=6" });
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitUntil([&] { return copyHoldsTheDisplay(display()) || !first->running(); }, 20)) << first->report();
    ASSERT_TRUE(first->running()) << first->report();

    const auto second = start();
    ASSERT_NE(second, nullptr);
    expectHandedOver(*second);
    EXPECT_TRUE(launched(*first)) << first->report();
    EXPECT_TRUE(waitUntil([&] { return testsupport::clientShown(display(), BrantleRun::settingsTitle); }, 20))
        << "the copy shows no settings window once it has started\n"
        << first->report();
    EXPECT_EQ(first->terminate(20), 0) << first->report();
}

// Regression: a start beside a copy stopped with SIGSTOP ended with status 0
// and "its settings are shown there", while nothing was shown.
TEST_F(ProgramSingleCopy, AStartBesideAStoppedCopySaysItDoesNotRespond)
{
    const auto stopped = start();
    ASSERT_NE(stopped, nullptr);
    ASSERT_TRUE(launched(*stopped)) << stopped->report();
    ASSERT_EQ(::kill(stopped->pid(), SIGSTOP), 0);

    const auto next = start();
    ASSERT_NE(next, nullptr);
    const std::optional<int> status = ended(*next);
    ::kill(stopped->pid(), SIGCONT);
    ASSERT_TRUE(status.has_value()) << "still waiting\n" << next->report();
    EXPECT_NE(*status, 0);
    const std::string said = errors(*next);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("does not respond"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(next->traceFile())) << next->report();
    EXPECT_FALSE(std::filesystem::exists(next->stateFile()));

    // Going again, it hears the next start.
    const auto again = start();
    ASSERT_NE(again, nullptr);
    expectHandedOver(*again);
    EXPECT_EQ(stopped->terminate(20), 0) << stopped->report();
}

// Regression companion: the lock of a copy that was killed (kill -9, a crash)
// must go with it, or no start would ever run again.
TEST_F(ProgramSingleCopy, ACopyKilledOutrightNeverBlocksTheNextStart)
{
    const auto killed = start();
    ASSERT_NE(killed, nullptr);
    ASSERT_TRUE(launched(*killed)) << killed->report();
    ASSERT_EQ(::kill(killed->pid(), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !killed->running(); }, 10));

    const auto next = start();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(launched(*next)) << next->report();
    // And it is the one copy now.
    const auto again = start();
    ASSERT_NE(again, nullptr);
    expectHandedOver(*again);
    EXPECT_TRUE(next->running()) << next->report();
    EXPECT_EQ(next->terminate(20), 0) << next->report();
}

} // namespace
