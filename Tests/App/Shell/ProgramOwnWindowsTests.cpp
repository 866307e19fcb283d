// The built program's own windows as the X server shows them, on a private X
// server with openbox, trayer as the tray and two windows to organize: the quit
// prompt is painted on the screen while the settings window is open, whether
// the quit comes from the Quit key in the settings window or from the status
// menu, at scale 1 and 2; a minimized settings window comes back, raised
// and active, by every way of showing it; and at scale 2 on a 1080-pixel
// screen the settings window's frame, title bar included, is on the screen.

#include "BrantleRun.h"
#include "ClientWindows.h"
#include "Shortcuts.h"
#include "Support/TemporaryFolder.h"
#include "Waiting.h"
#include "X11Desk.h"
#include "X11Fixture.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using testsupport::BrantleRun;
using testsupport::ClientWindow;
using testsupport::waitUntil;
using testsupport::X11Desk;

namespace fs = std::filesystem;

namespace {

constexpr const char* promptTitle = "Brantle";

constexpr std::uint32_t controlL = 0xffe3;
constexpr std::uint32_t keyQ = 0x71;
constexpr std::uint32_t keyComma = 0x2c;
constexpr std::uint32_t keyUp = 0xff52;
constexpr std::uint32_t keyReturn = 0xff0d;
constexpr std::uint32_t keyEscape = 0xff1b;

// Whether a picture of the screen shows a painted window rather than a black
// box: at most a quarter of its pixels black (the prompt is a light dialog
// with dark text).
bool painted(const std::vector<std::uint32_t>& pixels)
{
    if (pixels.empty())
        return false;
    const auto black = std::count(pixels.begin(), pixels.end(), 0u);
    return black * 4 <= static_cast<std::ptrdiff_t>(pixels.size());
}

class ProgramOwnWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = X11Desk::open({ .windows = 2, .monitors = X11Desk::Monitors::xvfbMonitors });
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
        tray = testsupport::spawnProcess({ "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                             "--width", "120", "--height", "24" },
            desk->display());
        ASSERT_GT(tray, 0) << "trayer";
        ASSERT_TRUE(waitUntil([this] { return testsupport::trayOwned(display()); }, 10))
            << "trayer took no tray selection";
    }
    void TearDown() override
    {
        if (tray > 0)
            testsupport::stopProcess(tray);
    }

    const std::string& display() const { return desk->display(); }

    // A start over folders of its own whose first organize organizes (no
    // planner), with `environment` added; none when it did not launch.
    std::unique_ptr<BrantleRun> start(const std::vector<std::string>& environment = {})
    {
        folders.push_back(std::make_unique<TemporaryFolder>());
        const fs::path settings = folders.back()->path() / "config" / "Brantle" / "Brantle.json";
        fs::create_directories(settings.parent_path());
        std::ofstream(settings) << "{\"onboardingDone\": true, \"organizePlannerSeen\": true}\n";
        std::vector<std::string> all { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS };
        all.insert(all.end(), environment.begin(), environment.end());
        auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, display(), folders.back()->path(), true, all });
        EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
        if (!started.ok())
            return nullptr;
        std::unique_ptr<BrantleRun> run = std::move(started).value();
        const bool launched
            = waitUntil([&] { return run->traces("watching ") || !run->running(); }, 30) && run->running();
        EXPECT_TRUE(launched) << run->report();
        // Its icon is in the tray.
        EXPECT_TRUE(waitUntil([&] { return testsupport::trayIconCentre(display()).has_value(); }, 20))
            << "no tray icon\n"
            << run->report();
        return launched ? std::move(run) : nullptr;
    }

    // Another start, which hands over to the copy that runs and ends.
    bool startAgain()
    {
        folders.push_back(std::make_unique<TemporaryFolder>());
        auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, display(), folders.back()->path(), true,
            { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS } });
        if (!started.ok())
            return false;
        BrantleRun& again = *started.value();
        waitUntil([&] { return !again.running(); }, 30);
        return again.exitStatus() == 0;
    }

    // Opens the status menu from the tray icon, as a click does, once it stays
    // open (again, when a click did not reach the icon or the menu closed). When
    // one of the program's windows lost the focus just before (a test's
    // minimize), Qt takes the loss in only after a moment without a new focus,
    // about 0.1 s after it read the FocusOut, and closes a menu opened in
    // between: the menu shows only after that FocusOut was read, so half a
    // second open is past it.
    bool openStatusMenu()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto icon = testsupport::trayIconCentre(display());
            if (icon && testsupport::clickAt(display(), icon->x, icon->y)
                && waitUntil([this] { return testsupport::popupShown(display()); }, 3)
                && !waitUntil([this] { return !testsupport::popupShown(display()); }, 0.5))
                return true;
        }
        return false;
    }
    // Chooses the status menu's item `fromTheEnd` places above its end ("Quit
    // Brantle" is the last, "Settings..." the one before).
    bool chooseFromStatusMenu(int fromTheEnd)
    {
        if (!openStatusMenu())
            return false;
        for (int i = 0; i < fromTheEnd; ++i)
            if (!testsupport::pressKeys(display(), { keyUp }))
                return false;
        return testsupport::pressKeys(display(), { keyReturn });
    }

    // The window titled `title` once it is shown, not minimized and active;
    // else as it was last seen (none when it never was).
    std::optional<ClientWindow> frontWindow(const char* title)
    {
        std::optional<ClientWindow> window;
        waitUntil(
            [&] {
                window = testsupport::clientWindow(display(), title);
                return window && testsupport::clientShown(display(), title) && !window->minimized && window->active;
            },
            20);
        return window;
    }

    // Saves what the screen shows into the test's working folder, to be looked at.
    void saveScreen(const std::string& name)
    {
        const int width = X11Desk::primaryWidth;
        const int height = X11Desk::primaryHeight;
        std::vector<std::uint32_t> pixels = testsupport::screenPixels(display(), 0, 0, width, height);
        if (pixels.empty())
            return;
        QImage image(reinterpret_cast<const uchar*>(pixels.data()), width, height, QImage::Format_RGB32);
        image.copy().save(QString::fromStdString(name + ".png"));
    }

    std::unique_ptr<X11Desk> desk;
    pid_t tray = -1;
    std::vector<std::unique_ptr<TemporaryFolder>> folders;
};

// The quit prompt has been seen with its frame and title shown and its content
// black while the settings window was open, whether the quit came from the Quit
// key or the status menu, its keys working blind, while Qt's own buffer of it
// was painted: what counts is what the X server shows.
TEST_F(ProgramOwnWindows, TheQuitPromptIsPaintedOnTheScreenWhileTheSettingsWindowIsOpen)
{
    enum class Quit { key, menu };
    struct Row {
        const char* name;
        Quit quit;
        const char* scale;
    };
    const Row rows[] = {
        { "quit-key-scale1", Quit::key, "1" },
        { "quit-menu-scale1", Quit::menu, "1" },
        { "quit-key-scale2", Quit::key, "2" },
        { "quit-menu-scale2", Quit::menu, "2" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Where an earlier row's organize left them, nothing would move.
        for (std::size_t i = 0; i < desk->windowCount(); ++i)
            ASSERT_TRUE(desk->place(i, desk->home(i))) << "window " << i;
        const auto run = start({ std::string("QT_SCALE_FACTOR=") + row.scale });
        ASSERT_NE(run, nullptr);
        // An arrangement stands: a quit asks.
        ASSERT_FALSE(
            testsupport::pressShortcutUntilTraced(display(), *run, 'o', "auto-organize: ", " windows moved").empty())
            << run->report();
        ASSERT_TRUE(startAgain()) << run->report();
        const std::optional<ClientWindow> settings = frontWindow(BrantleRun::settingsTitle);
        ASSERT_TRUE(settings && settings->active) << "the settings window is not in front\n" << run->report();

        if (row.quit == Quit::key)
            ASSERT_TRUE(testsupport::pressKeys(display(), { controlL, keyQ }));
        else
            ASSERT_TRUE(chooseFromStatusMenu(1)) << run->report();
        const std::optional<ClientWindow> prompt = frontWindow(promptTitle);
        ASSERT_TRUE(prompt && prompt->width > 0) << "no quit prompt\n" << run->report();

        std::vector<std::uint32_t> shown;
        const bool paintedInTime = waitUntil(
            [&] {
                shown = testsupport::screenPixels(display(), prompt->x, prompt->y, prompt->width, prompt->height);
                return painted(shown);
            },
            10);
        saveScreen(std::string("own-windows-") + row.name);
        EXPECT_TRUE(paintedInTime) << "the prompt's area of the screen stays black ("
                                   << std::count(shown.begin(), shown.end(), 0u) << " of " << shown.size()
                                   << " pixels)";

        // Escape keeps the arrangement, and the program ends.
        ASSERT_TRUE(testsupport::pressKeys(display(), { keyEscape }));
        EXPECT_TRUE(waitUntil([&] { return !run->running(); }, 20)) << "still running\n" << run->report();
        EXPECT_EQ(run->exitStatus(), 0) << run->report();
        EXPECT_TRUE(run->traces("quit: asked, keep")) << run->report();
    }
}

// Regression: a minimized settings window stayed iconic when another start, the
// status menu's "Settings..." or Ctrl+, in the open menu asked for it, while
// the other start said it was shown; on a desk without a taskbar it was lost.
TEST_F(ProgramOwnWindows, AMinimizedSettingsWindowComesBackByEveryWayOfShowingIt)
{
    struct Row {
        const char* name;
        std::function<bool()> show;
    };
    const Row rows[] = {
        { "another start", [this] { return startAgain(); } },
        { "the status menu's Settings...", [this] { return chooseFromStatusMenu(2); } },
        { "Ctrl+, in the open status menu",
            [this] {
                return openStatusMenu() && testsupport::pressKeys(display(), { controlL, keyComma });
            } },
    };
    const auto run = start();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(startAgain()) << run->report();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<ClientWindow> settings = frontWindow(BrantleRun::settingsTitle);
        ASSERT_TRUE(settings) << "the settings window is not in front\n" << run->report();
        ASSERT_EQ(desk->server().run({ "xdotool", "windowminimize", std::to_string(settings->id) }), 0);
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto now = testsupport::clientWindow(display(), BrantleRun::settingsTitle);
                return now && now->minimized;
            },
            10))
            << "the window manager did not minimize it";

        ASSERT_TRUE(row.show()) << run->report();
        const std::optional<ClientWindow> shown = frontWindow(BrantleRun::settingsTitle);
        ASSERT_TRUE(shown);
        EXPECT_FALSE(shown->minimized) << "still minimized";
        EXPECT_TRUE(shown->active) << "not the active window";
        EXPECT_TRUE(testsupport::clientShown(display(), BrantleRun::settingsTitle)) << "not on screen";
    }
    EXPECT_EQ(run->terminate(20), 0) << run->report();
}

// Regression: at scale 2 on a 1920 x 1080 screen the settings window was sized
// for the screen with no frame (Qt knows none before the window is mapped, and
// i3 publishes none) and put at the screen's top edge, with the window
// manager's title bar above the screen: it could be neither moved nor closed.
TEST(ProgramOwnWindowsAtScale2, TheSettingsWindowsFrameIsOnTheScreen)
{
    struct Row {
        const char* name;
        testsupport::WindowManager manager;
    };
    const Row rows[] = {
        { "openbox", testsupport::WindowManager::openbox },
        { "i3", testsupport::WindowManager::i3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No window of another program: the settings window goes to the primary monitor.
        auto opened = X11Desk::open(
            { .windows = 0, .monitors = X11Desk::Monitors::xvfbMonitors, .windowManager = row.manager });
        ASSERT_TRUE(opened.ok()) << opened.error();
        const std::unique_ptr<X11Desk> desk = std::move(opened).value();
        TemporaryFolder folder;
        auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk->display(), folder.path(), true,
            { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS, "QT_SCALE_FACTOR=2" } });
        ASSERT_TRUE(started.ok()) << started.error();
        const std::unique_ptr<BrantleRun> run = std::move(started).value();
        ASSERT_TRUE(waitUntil([&] { return run->traces("watching ") || !run->running(); }, 30) && run->running())
            << run->report();
        TemporaryFolder other;
        auto again = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk->display(), other.path(), true,
            { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS } });
        ASSERT_TRUE(again.ok()) << again.error();
        ASSERT_TRUE(waitUntil([&] { return testsupport::clientShown(desk->display(), BrantleRun::settingsTitle); }, 20))
            << run->report();

        // Once the window manager has framed it, and after any move that followed.
        std::optional<ClientWindow> settings;
        const testsupport::DeskRect screen = X11Desk::primaryArea();
        const auto frameOf = [](const ClientWindow& window) {
            return testsupport::DeskRect { window.frameX, window.frameY, window.frameWidth, window.frameHeight };
        };
        waitUntil(
            [&] {
                settings = testsupport::clientWindow(desk->display(), BrantleRun::settingsTitle);
                return settings && frameOf(*settings).inside(screen) && settings->frameHeight > settings->height;
            },
            5);
        ASSERT_TRUE(settings);
        EXPECT_GT(settings->frameHeight, settings->height) << "no frame around the window";
        EXPECT_TRUE(frameOf(*settings).inside(screen))
            << "frame " << frameOf(*settings) << ", window " << settings->x << "," << settings->y << " "
            << settings->width << "x" << settings->height << " on " << screen;
        EXPECT_EQ(run->terminate(20), 0) << run->report();
    }
}

} // namespace
