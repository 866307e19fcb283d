// The built program in a desktop session with an X session manager (XSMP), on
// a private X server with two windows: a save of the session (a checkpoint, or
// the save before a logout that is then taken back) saves the state and leaves
// the program running, never asking; the manager is told never to restart it;
// and the end of the session ends it without the quit prompt, with the state
// saved, also while an organized arrangement stands.

#include "BrantleRun.h"
#include "Shortcuts.h"
#include "Support/TemporaryFolder.h"
#include "TestSessionManager.h"
#include "Waiting.h"
#include "X11Desk.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using testsupport::BrantleRun;
using testsupport::TestSessionManager;
using testsupport::waitUntil;
using testsupport::X11Desk;

namespace fs = std::filesystem;

namespace {

// The restart style hint that asks the manager never to start the client again.
constexpr int restartNever = 3;

class ProgramSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = X11Desk::open({ 2, std::nullopt });
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
    }

    // A session of its own and a start in it, over folders of its own; its
    // first organize organizes (no planner).
    std::unique_ptr<BrantleRun> startInASession()
    {
        manager.reset();
        auto opened = TestSessionManager::start();
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error());
        if (!opened.ok())
            return nullptr;
        manager = std::move(opened).value();
        // Where an earlier row's organize left them, nothing would move.
        for (std::size_t i = 0; i < desk->windowCount(); ++i)
            EXPECT_TRUE(desk->place(i, desk->home(i))) << "window " << i;
        folder = std::make_unique<TemporaryFolder>();
        const fs::path settings = folder->path() / "config" / "Brantle" / "Brantle.json";
        fs::create_directories(settings.parent_path());
        std::ofstream(settings) << "{\"onboardingDone\": true, \"organizePlannerSeen\": true}\n";
        auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk->display(), folder->path(), true,
            { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS, "SESSION_MANAGER=" + manager->address() } });
        EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
        return started.ok() ? std::move(started).value() : nullptr;
    }

    // The program as the manager's one client.
    std::optional<TestSessionManager::Client> client() const
    {
        const auto clients = manager->clients();
        if (clients.size() != 1)
            return std::nullopt;
        return clients.front();
    }
    // Waits until the program answered every save it was asked for, still in the session.
    bool answeredEverySave(BrantleRun& run) const
    {
        waitUntil(
            [&] {
                const auto seen = client();
                return !run.running() || !seen || !seen->connected
                    || (seen->savesAsked > 0 && seen->savesDone == seen->savesAsked);
            },
            30);
        const auto seen = client();
        return seen && seen->connected && seen->savesAsked > 0 && seen->savesDone == seen->savesAsked;
    }
    // Asks for a save of the session and waits for the program's answer.
    bool saved(BrantleRun& run, TestSessionManager::Save save) const
    {
        const int before = client() ? client()->savesAsked : 0;
        manager->saveYourself(save);
        return client() && client()->savesAsked == before + 1 && answeredEverySave(run);
    }
    // Waits until the program is in the session, has answered its first save
    // and has written every window of the desk into its state file.
    bool settledIn(BrantleRun& run) const
    {
        return waitUntil([&] { return run.rememberedWindows() >= desk->windowCount() || !run.running(); }, 60)
            && answeredEverySave(run) && run.running() && client() && client()->registered;
    }

    // What the manager saw of the program, for a failure message.
    std::string seen() const
    {
        const auto clients = manager->clients();
        std::string text = std::to_string(clients.size()) + " clients";
        for (const TestSessionManager::Client& c : clients)
            text += "; registered " + std::to_string(c.registered) + ", connected " + std::to_string(c.connected)
                + ", saves asked " + std::to_string(c.savesAsked) + ", done " + std::to_string(c.savesDone);
        return text + "\n";
    }

    std::unique_ptr<X11Desk> desk;
    std::unique_ptr<TestSessionManager> manager;
    std::unique_ptr<TemporaryFolder> folder;
};

// Regression: every save of the session (Qt's commit request) was taken for a
// logout: the program saved its state and quit, and stayed gone until the next
// login, after a checkpoint as after a logout taken back. And the manager was
// left to restart it, beside the copy its autostart entry starts.
TEST_F(ProgramSession, ASaveOfTheSessionSavesTheStateAndTheProgramRunsOn)
{
    struct Row {
        const char* name;
        TestSessionManager::Save save;
        std::function<void(TestSessionManager&)> after;
    };
    const Row rows[] = {
        { "a checkpoint", TestSessionManager::Save::checkpoint, [](TestSessionManager& m) { m.saveComplete(); } },
        { "a logout taken back", TestSessionManager::Save::endOfSession,
            [](TestSessionManager& m) { m.shutdownCancelled(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto run = startInASession();
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(settledIn(*run)) << seen() << run->report();
        EXPECT_EQ(client()->restartStyleHint(), restartNever);

        fs::remove(run->stateFile());
        ASSERT_TRUE(saved(*run, row.save)) << run->report();
        EXPECT_TRUE(client()->lastSaveSucceeded);
        EXPECT_TRUE(fs::exists(run->stateFile())) << "the state is saved before the save is answered";
        EXPECT_EQ(run->rememberedWindows(), desk->windowCount()) << run->report();
        row.after(*manager);

        // Still there: it answers the next checkpoint too.
        ASSERT_TRUE(saved(*run, TestSessionManager::Save::checkpoint)) << "gone from the session\n" << run->report();
        manager->saveComplete();
        EXPECT_TRUE(run->running()) << run->report();
        EXPECT_EQ(client()->interactRequests, 0) << "a save never asks";
        EXPECT_EQ(client()->restartStyleHint(), restartNever);
        EXPECT_EQ(run->terminate(20), 0) << run->report();
    }
}

// Regression: with a session manager that takes the connection and never
// answers (a stopped one), the start waited for it for ever inside Qt, with no
// tray and no trace, holding the display for a copy, so that every later start
// handed over to it.
TEST_F(ProgramSession, ASilentSessionManagerDoesNotKeepTheProgramFromStarting)
{
    auto silent = testsupport::SilentSessionManager::start();
    ASSERT_TRUE(silent.ok()) << silent.error();
    folder = std::make_unique<TemporaryFolder>();
    auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk->display(), folder->path(), true,
                                         { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS,
                                             "SESSION_MANAGER=" + silent.value()->address() } },
        { {}, BrantleRun::Call::Output::errorsApart });
    ASSERT_TRUE(started.ok()) << started.error();
    BrantleRun& run = *started.value();
    // Its wait for the manager, then its start: well within this.
    EXPECT_TRUE(waitUntil([&] { return run.traces("watching ") || !run.running(); }, 30)) << "no launch\n"
                                                                                          << run.report();
    ASSERT_TRUE(run.running()) << run.report();
    std::ifstream errors(run.errorFile());
    const std::string said((std::istreambuf_iterator<char>(errors)), {});
    EXPECT_NE(said.find("session manager"), std::string::npos) << said;

    // It is the one copy: a later start hands over to it.
    const TemporaryFolder later;
    auto again = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk->display(), later.path(), true,
                                       { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS, "SESSION_MANAGER=" } },
        { {}, BrantleRun::Call::Output::errorsApart });
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_TRUE(waitUntil([&] { return !again.value()->running(); }, 30));
    EXPECT_EQ(again.value()->exitStatus(), 0) << again.value()->report();
    EXPECT_EQ(run.terminate(20), 0) << run.report();
}

// Regression: a start in a session of xsm ended xsm, and with it the session:
// the start's question whether the manager answers opened a connection and
// dropped it before its set-up was done, which xsm does not survive.
TEST_F(ProgramSession, XsmOutlivesAStartInItsSession)
{
    const TemporaryFolder session;
    const fs::path told = session.path() / "session-manager";
    const fs::path tell = session.path() / "tell";
    std::ofstream(tell) << "#!/bin/sh\necho \"$SESSION_MANAGER\" > '" << told.string() << "'\nexec sleep 600\n";
    fs::permissions(tell, fs::perms::owner_all);
    std::ofstream(session.path() / ".xsmstartup") << tell.string() << "\n";
    const std::string authority = "ICEAUTHORITY=" + (session.path() / "ICEauthority").string();
    const pid_t xsm = testsupport::spawnProcess(
        { "xsm" }, desk->display(), -1, -1, true, { "HOME=" + session.path().string(), authority });
    ASSERT_GT(xsm, 0) << "xsm is not installed (scripts/install-deps installs it)";
    std::string address;
    waitUntil(
        [&] {
            std::ifstream(told) >> address;
            return !address.empty();
        },
        20);
    ASSERT_FALSE(address.empty()) << "xsm started no client";
    const auto xsmRuns = [xsm] { return ::waitpid(xsm, nullptr, WNOHANG) == 0; };
    ASSERT_TRUE(xsmRuns());

    folder = std::make_unique<TemporaryFolder>();
    auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk->display(), folder->path(), true,
        { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS, "SESSION_MANAGER=" + address, authority } });
    ASSERT_TRUE(started.ok()) << started.error();
    BrantleRun& run = *started.value();
    EXPECT_TRUE(waitUntil([&] { return run.traces("watching ") || !run.running(); }, 30)) << run.report();
    EXPECT_TRUE(run.running()) << run.report();
    // A moment for a manager that ends itself over a dropped connection.
    waitUntil([&] { return !xsmRuns(); }, 2);
    EXPECT_TRUE(xsmRuns()) << "xsm ended";
    EXPECT_EQ(run.terminate(20), 0) << run.report();
    testsupport::stopProcess(xsm, 2.0, testsupport::Group::whole);
}

// Regression companion: the end of the session (the manager's Die) ended the
// event loop from inside Qt, past the program's own quit: nothing was saved.
TEST_F(ProgramSession, TheEndOfTheSessionEndsItWithoutAPromptWithTheStateSaved)
{
    struct Row {
        const char* name;
        bool saveFirst; // the save that ends the session before the Die, as a logout does
    };
    const Row rows[] = {
        { "a logout: the last save, then the end", true },
        { "the end with no save before it", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto run = startInASession();
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(settledIn(*run)) << seen() << run->report();
        // An arrangement stands and the quit choice is to ask: a quit the user
        // started would show the quit prompt.
        ASSERT_FALSE(
            testsupport::pressShortcutUntilTraced(desk->display(), *run, 'o', "auto-organize: ", " windows moved")
                .empty())
            << run->report();

        if (row.saveFirst) {
            ASSERT_TRUE(saved(*run, TestSessionManager::Save::endOfSession)) << run->report();
        }
        fs::remove(run->stateFile());
        manager->die();
        ASSERT_TRUE(waitUntil([&] { return !run->running(); }, 30)) << "still running\n" << run->report();
        EXPECT_EQ(run->exitStatus(), 0) << run->report();
        EXPECT_TRUE(run->traces("quit: arrangement kept (system or signal)")) << run->report();
        const auto saved = run->state();
        ASSERT_TRUE(saved.has_value()) << "no state saved on the way out\n" << run->report();
        EXPECT_TRUE(saved->organizeUndo.has_value()) << "the arrangement is kept";
        EXPECT_EQ(client()->interactRequests, 0);
    }
}

} // namespace
