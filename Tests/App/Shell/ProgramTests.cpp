// The built program on a private X server with two monitors: it starts, stays
// up, and ends with status 0 when told to by SIGTERM, at the end of a demo run
// and after the display-change simulation's report and the launch check.

#include "BrantleRun.h"
#include "Support/TemporaryFolder.h"
#include "X11Desk.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

using testsupport::BrantleRun;
using testsupport::X11Desk;

namespace {

std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the process has a handler for SIGTERM, from its "SigCgt" mask.
bool catchesSigterm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto opened = X11Desk::open({ .windows = 2, .monitors = X11Desk::Monitors::xvfbMonitors });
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

    std::unique_ptr<BrantleRun> start(std::vector<std::string> environment = {})
    {
        // Leaks inside the D-Bus library's own connection attempts are not ours.
        environment.push_back("LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS);
        auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, s_desk->display(), folder.path(), true, environment });
        EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
        return started.ok() ? std::move(started).value() : nullptr;
    }

    // How long a demo run may take to quit by itself: 12 s after its launch has
    // finished, and a sanitizer build on a busy machine can be slow to get there.
    static constexpr double demoEnds = 45;

    // Waits for the program to end by itself: its status, or none.
    static std::optional<int> waitForEnd(BrantleRun& run, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (run.running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return run.exitStatus();
    }

    static X11Desk* s_desk;
    static std::string s_failure;
    TemporaryFolder folder;
};

X11Desk* ProgramTest::s_desk = nullptr;
std::string ProgramTest::s_failure;

TEST_F(ProgramTest, StartsAndEndsWithStatusZeroOnSigterm)
{
    const auto run = start();
    ASSERT_NE(run, nullptr);
    // Launched once it catches SIGTERM (before that the signal would end it at once).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (run->running() && !catchesSigterm(run->pid()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(catchesSigterm(run->pid())) << readAll(run->logFile());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(run->running()) << readAll(run->logFile());
    EXPECT_EQ(run->terminate(10), 0) << readAll(run->logFile());
}

TEST_F(ProgramTest, ADemoRunReportsAndQuitsByItself)
{
    const auto run = start({ "BRANTLE_DEMO_MENU=1" });
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(waitForEnd(*run, demoEnds), 0) << readAll(run->logFile());
    const std::string log = readAll(run->logFile());
    // Onboarding was completed and access is there: no welcome window.
    EXPECT_NE(log.find("onboarding_visible=false window=0\n"), std::string::npos) << log;
    // The status menu opened, with its items printed after the report.
    const std::size_t menu = log.find("menu:\n  ");
    ASSERT_NE(menu, std::string::npos) << log;
    EXPECT_LT(log.find("onboarding_visible="), menu) << log;
    for (const char* item : { "\n  ----\n", "\n  Restore Now\n", "\n  Settings...\n", "\n  Quit Brantle\n" })
        EXPECT_NE(log.find(item, menu), std::string::npos) << item << " in\n" << log;
}

TEST_F(ProgramTest, TheSimulationReportsWithoutMovingAnything)
{
    std::vector<std::optional<testsupport::DeskRect>> before;
    for (std::size_t i = 0; i < s_desk->windowCount(); ++i)
        before.push_back(s_desk->frame(i));
    const auto run = start({ "BRANTLE_SIMULATE_DISPLAYS=somewhere" });
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(waitForEnd(*run, 20), 0) << readAll(run->logFile());
    const std::string log = readAll(run->logFile());
    for (const char* shape : { "accessibility_trusted=true\n", "mirelle_running=false\n",
             "\nsetup: ", "\nrestore now: ", "\nunplug tidy (dry run): ", "\ndisplay change", "SIMULATE OK\n" })
        EXPECT_NE(log.find(shape), std::string::npos) << shape << " in\n" << log;
    EXPECT_FALSE(std::filesystem::exists(run->stateFile()));
    for (std::size_t i = 0; i < s_desk->windowCount(); ++i)
        EXPECT_EQ(s_desk->frame(i), before[i]) << "window " << i;
}

// Every file under `folder` with its bytes (a link as what it holds, a folder
// as a folder), to tell a folder left exactly as it was.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = readAll(entry.path());
        else
            files[name] = "(folder)";
    }
    return files;
}

// Regression: the dry run skipped the single-copy check as one that only reads,
// but its start removed the temporaries beside the settings and the state file
// (the running copy's save in flight, whose rename then failed), copied aside
// what a normal start would, and wrote into the running copy's trace.
TEST_F(ProgramTest, TheSimulationBesideARunningCopyRemovesAndWritesNothing)
{
    const std::filesystem::path data = folder.path() / "data" / "Brantle";
    const std::filesystem::path config = folder.path() / "config" / "Brantle";
    struct Row {
        const char* name;
        std::string state;
        std::string settings;
    };
    const Row rows[] = {
        { "files that read, with saves in flight beside them", R"({"memory": {"configurations": []}, "version": 1})",
            R"({"onboardingDone": true})" },
        { "files a normal start would copy aside", "{\"memory\": ", "[1, 2" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(folder.path() / "data");
        std::filesystem::remove_all(folder.path() / "config");
        TemporaryFolder::write(data / "state.json", row.state);
        TemporaryFolder::write(data / ".state.json.brantle-saving-Ab12Cd", "the running copy's save");
        TemporaryFolder::write(data / "display-twins.json", R"({"twins": [], "version": 1})");
        TemporaryFolder::write(data / ".display-twins.json.brantle-saving-Ef34Gh", "{");
        TemporaryFolder::write(data / "trace.log", "2026-03-01 14:05:09.042 the running copy's line\n");
        TemporaryFolder::write(config / "Brantle.json", row.settings);
        TemporaryFolder::write(config / ".Brantle.json.brantle-saving-Ij56Kl", "{\"mode\": ");
        const auto before = std::pair(filesUnder(data), filesUnder(config));

        const auto run = start({ "BRANTLE_SIMULATE_DISPLAYS=somewhere" });
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(waitForEnd(*run, 20), 0) << readAll(run->logFile());
        EXPECT_NE(readAll(run->logFile()).find("SIMULATE OK\n"), std::string::npos) << readAll(run->logFile());
        EXPECT_EQ(std::pair(filesUnder(data), filesUnder(config)), before);
    }
}

TEST_F(ProgramTest, TheLaunchCheckReportsAndDrawsTheOnboardingContent)
{
    const std::filesystem::path pictures = folder.path() / "launch" / "check";
    const auto run = start({ "BRANTLE_LAUNCH_CHECK=" + pictures.string() });
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(waitForEnd(*run, 20), 0) << readAll(run->logFile());
    const std::string log = readAll(run->logFile());
    EXPECT_NE(log.find("launch_check app=Brantle language=en lproj="), std::string::npos) << log;
    EXPECT_NE(log.find(" rtl=false sample=Settings...|3 windows\n"), std::string::npos) << log;
    EXPECT_NE(log.find("launch_check ok\n"), std::string::npos) << log;

    const QImage picture(QString::fromStdString((pictures / "brantle-en.png").string()));
    ASSERT_FALSE(picture.isNull()) << "no picture in " << pictures;
    EXPECT_EQ(picture.width(), 460);
    EXPECT_GT(picture.height(), 200);
    // Nothing else started: no state, no trace.
    EXPECT_FALSE(std::filesystem::exists(run->stateFile()));
    EXPECT_FALSE(std::filesystem::exists(run->traceFile()));
}

TEST_F(ProgramTest, LegacyPinsBecomeHomesAtTheStartButNeverInADemo)
{
    // The start made the settings store with no displays, so pins waited for the
    // first organize run; and a demo run migrated them, rewriting the settings.
    const std::filesystem::path settings = folder.path() / "config" / "Brantle" / "Brantle.json";
    const QByteArray pins = QByteArray(R"({"com.example.pinned": {"display": 0}})").toBase64();
    const std::string planted
        = R"({"onboardingDone": true, "organizePins": {"$data": ")" + pins.toStdString() + "\"}}\n";
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << planted;

    const auto demo = start({ "BRANTLE_DEMO_MENU=1" });
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(waitForEnd(*demo, demoEnds), 0) << readAll(demo->logFile());
    EXPECT_EQ(readAll(settings), planted) << "a demo run writes no settings";

    const auto run = start();
    ASSERT_NE(run, nullptr);
    // Launched once it catches SIGTERM; the settings store writes its file on its own time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (run->running()
        && (!catchesSigterm(run->pid()) || readAll(settings).find(pins.toStdString()) != std::string::npos)
        && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string written = readAll(settings);
    EXPECT_NE(written.find("organizeHomes"), std::string::npos) << written;
    EXPECT_EQ(written.find(pins.toStdString()), std::string::npos) << "the pin is a home now: " << written;
    EXPECT_EQ(run->terminate(10), 0) << readAll(run->logFile());
}

// `cmake --install` into a fresh prefix gives a program that starts from there:
// it finds its texts beside it, and its desktop entry and icon lie where the
// desktop looks for them.
TEST_F(ProgramTest, TheInstalledProgramStartsFromItsPrefix)
{
    const std::filesystem::path prefix = folder.path() / "prefix";
    const std::filesystem::path installLog = folder.path() / "install.log";
    const std::string command = std::string("'") + BRANTLE_CMAKE_COMMAND + "' --install '" + BRANTLE_BUILD_FOLDER
        + "' --prefix '" + prefix.string() + "' > '" + installLog.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readAll(installLog);
    for (const char* file : { "bin/brantle", "share/applications/org.brantle.Brantle.desktop",
             "share/icons/hicolor/scalable/apps/org.brantle.Brantle.svg",
             "share/icons/hicolor/16x16/apps/org.brantle.Brantle.png",
             "share/icons/hicolor/256x256/apps/org.brantle.Brantle.png",
             "share/brantle/l10n/en.lproj/Localizable.strings" })
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix / file)) << file << " in\n" << readAll(installLog);

    const auto startInstalled = [&](const std::string& name, std::vector<std::string> environment) {
        environment.push_back("LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS);
        std::filesystem::create_directories(folder.path() / name);
        auto started = BrantleRun::start(
            { prefix / "bin" / "brantle", s_desk->display(), folder.path() / name, true, environment });
        EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
        return started.ok() ? std::move(started).value() : nullptr;
    };

    // A demo run on the desk: it starts, opens its menu and quits by itself.
    const auto run = startInstalled("demo", { "BRANTLE_DEMO_MENU=1" });
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(waitForEnd(*run, demoEnds), 0) << readAll(run->logFile());
    EXPECT_NE(readAll(run->logFile()).find("menu:\n  "), std::string::npos) << readAll(run->logFile());

    // It finds its texts (the build tree is not where it looks from there).
    const std::filesystem::path pictures = folder.path() / "pictures";
    const auto check = startInstalled("check", { "TOLVA_LAUNCH_CHECK=" + pictures.string() });
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(waitForEnd(*check, 20), 0) << readAll(check->logFile());
    const std::string log = readAll(check->logFile());
    EXPECT_NE(log.find("launch_check app=Brantle language=en lproj=1 "), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_regular_file(pictures / "brantle-en.png")) << log;
}

} // namespace
