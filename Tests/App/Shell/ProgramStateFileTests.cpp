// The built program over a state or settings file it cannot use: it starts,
// says so in the trace, and leaves the file as it is (or copied aside) through
// the quit (SIGTERM), however the file is broken.

#include "BrantleRun.h"
#include "Support/TemporaryFolder.h"
#include "Waiting.h"
#include "X11Desk.h"
#include "X11EdidHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using testsupport::BrantleRun;
using testsupport::waitUntil;
using testsupport::X11Desk;

namespace fs = std::filesystem;

namespace {

class ProgramStateFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto opened = X11Desk::open({ 2, std::nullopt });
        if (opened.ok())
            s_desk = std::move(opened).value().release();
        else
            s_failure = opened.error();
    }
    static void TearDownTestSuite()
    {
        delete s_desk;
        s_desk = nullptr;
    }
    void SetUp() override { ASSERT_NE(s_desk, nullptr) << s_failure; }

    fs::path stateFile() const { return m_folder->path() / "data" / "Brantle" / "state.json"; }
    fs::path dataFolder() const { return stateFile().parent_path(); }
    fs::path settingsFile() const { return m_folder->path() / "config" / "Brantle" / "Brantle.json"; }

    std::unique_ptr<BrantleRun> start()
    {
        // Leaks inside the D-Bus library's own connection attempts are not ours.
        auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, s_desk->display(), m_folder->path(), true,
            { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS } });
        EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
        return started.ok() ? std::move(started).value() : nullptr;
    }

    // Started, watching the desk's windows, then ended by SIGTERM: its exit status.
    std::optional<int> runAndTerminate()
    {
        const auto run = start();
        if (!run)
            return std::nullopt;
        EXPECT_TRUE(waitUntil([&] { return run->traces("watching ") || !run->running(); }, 30)) << run->report();
        EXPECT_TRUE(run->running()) << run->report();
        const std::optional<int> status = run->terminate(20);
        m_output = run->report();
        return status;
    }

    const std::string& output() const { return m_output; }

    static X11Desk* s_desk;
    static std::string s_failure;

    std::unique_ptr<TemporaryFolder> m_folder;

private:
    std::string m_output;
};

X11Desk* ProgramStateFile::s_desk = nullptr;
std::string ProgramStateFile::s_failure;

// Regression: the save at termination went through a second, never-loaded
// copy of the store, which did not know the file could not be used and wrote a
// new state over it. And a FIFO in place of either file hung the start in a
// blocking open, a settings file nested 50,000 levels deep crashed it.
TEST_F(ProgramStateFile, FilesItCannotUseSurviveAndAreSaid)
{
    struct Row {
        const char* name;
        std::function<void(const fs::path& state, const fs::path& settings)> make;
        std::function<void(const fs::path& state, const fs::path& settings)> check;
        std::string traced;
    };
    const Row rows[] = {
        { "the state file a loop of links",
            [](const fs::path& state, const fs::path&) { fs::create_symlink(state, state); },
            [](const fs::path& state, const fs::path&) {
                ASSERT_TRUE(fs::is_symlink(state));
                EXPECT_EQ(fs::read_symlink(state), state);
            },
            "state file cannot be used (" },
        { "a folder in place of the state file",
            [](const fs::path& state, const fs::path&) { fs::create_directories(state / "kept"); },
            [](const fs::path& state, const fs::path&) { EXPECT_TRUE(fs::is_directory(state / "kept")); },
            "state file cannot be used (" },
        { "a FIFO in place of the state file",
            [](const fs::path& state, const fs::path&) { ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0); },
            [](const fs::path& state, const fs::path&) {
                EXPECT_EQ(fs::symlink_status(state).type(), fs::file_type::fifo);
            },
            "state file cannot be used (" },
        { "a FIFO in place of the settings file",
            [](const fs::path&, const fs::path& settings) { ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0); },
            [](const fs::path&, const fs::path& settings) {
                EXPECT_EQ(fs::symlink_status(settings).type(), fs::file_type::fifo);
            },
            "settings file " },
        { "a settings file nested 50,000 levels deep",
            [](const fs::path&, const fs::path& settings) {
                std::ofstream(settings) << "{\"onboardingDone\": true, \"x\": " << std::string(50'000, '[')
                                        << std::string(50'000, ']') << "}";
            },
            [](const fs::path&, const fs::path& settings) {
                EXPECT_TRUE(fs::exists(settings.parent_path() / "Brantle.unreadable.json"));
            },
            "settings file " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_folder = std::make_unique<TemporaryFolder>();
        fs::create_directories(dataFolder());
        fs::create_directories(settingsFile().parent_path());
        row.make(stateFile(), settingsFile());
        EXPECT_EQ(runAndTerminate(), 0) << output();
        row.check(stateFile(), settingsFile());
        EXPECT_NE(output().find("\n  " + row.traced), std::string::npos) << output();
    }
}

// Regression: with two monitors of one EDID serial, the record of twin
// monitors went through a link in its place, at the first read of the screens:
// a link to the state file replaced every remembered layout (and the start then
// set the state file aside), one to the settings file every setting.
TEST_F(ProgramStateFile, TwinMonitorsRememberedThroughALinkLeaveWhatItLeadsToAlone)
{
    ASSERT_EQ(s_desk->monitors(), X11Desk::Monitors::dummyOutputs)
        << "twin monitors need the outputs of Xorg's dummy driver, which is not installed";
    auto client = testsupport::TestClient::connect(s_desk->display());
    ASSERT_TRUE(client.ok()) << client.error();
    const auto twin = testsupport::makeEdid({ "DEL", 0xA0B1, 1001, "", "DELL U2720Q" });
    struct Edids {
        testsupport::TestClient& client;
        ~Edids()
        {
            for (const char* output : { "DUMMY0", "DUMMY1" })
                EXPECT_TRUE(testsupport::setOutputEdid(client, output, {}));
        }
    } const edids { *client.value() };
    for (const char* output : { "DUMMY0", "DUMMY1" })
        ASSERT_TRUE(testsupport::setOutputEdid(*client.value(), output, twin));

    const std::string remembered = "5137A5E0-0000-4000-8000-0000000000AA@0,0,1440x900";
    enum class LinkedTo { state, settings };
    struct Row {
        const char* name;
        LinkedTo linkedTo;
    };
    const Row rows[] = {
        { "a link to the state file", LinkedTo::state },
        { "a link to the settings file", LinkedTo::settings },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_folder = std::make_unique<TemporaryFolder>();
        TemporaryFolder::write(stateFile(),
            R"({"memory": {"configurations": [{"key": ")" + remembered
                + R"(", "windows": [{"frame": [[10.0, 20.0], [800.0, 600.0]], "seen": 1000.0,
                   "signature": {"bundleID": "com.a", "title": "Inbox"}}]}]}, "version": 1})");
        TemporaryFolder::write(settingsFile(), R"({"onboardingDone": true, "mode": "ask"})");
        fs::create_symlink(
            row.linkedTo == LinkedTo::state ? stateFile() : settingsFile(), dataFolder() / "display-twins.json");

        EXPECT_EQ(runAndTerminate(), 0) << output();
        EXPECT_TRUE(fs::is_symlink(dataFolder() / "display-twins.json"));
        EXPECT_FALSE(fs::exists(dataFolder() / "state.unreadable.json")) << output();
        EXPECT_FALSE(fs::exists(settingsFile().parent_path() / "Brantle.unreadable.json")) << output();
        const std::string state = TemporaryFolder::read(stateFile());
        EXPECT_NE(state.find(remembered), std::string::npos) << state;
        const std::string settings = TemporaryFolder::read(settingsFile());
        EXPECT_NE(settings.find("\"mode\": \"ask\""), std::string::npos) << settings;
        std::size_t said = 0;
        for (std::size_t at = output().find("cannot be kept there"); at != std::string::npos;
             at = output().find("cannot be kept there", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << "said once in the trace\n" << output();
    }
}

} // namespace
