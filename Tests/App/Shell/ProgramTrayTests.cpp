// The built program's status menu when the tray program comes and goes, on a
// private X server with a window manager and trayer as the tray: the
// "Brantle" window with the menu's button appears once the tray has gone, and
// goes again when a tray is back.

#include "BrantleRun.h"
#include "ClientWindows.h"
#include "Support/TemporaryFolder.h"
#include "X11Desk.h"
#include "X11Fixture.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

using testsupport::BrantleRun;
using testsupport::X11Desk;

namespace {

std::string trayRunLog(const BrantleRun& run)
{
    std::ifstream in(run.logFile());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The X server as a test sees it: who owns the tray selection, and whether a
// client window titled "Brantle" is on screen.
class TrayDesk {
public:
    explicit TrayDesk(const std::string& display)
        : m_display(display)
        , m_connection(xcb_connect(display.c_str(), nullptr))
    {
    }
    ~TrayDesk() { xcb_disconnect(m_connection); }
    TrayDesk(const TrayDesk&) = delete;
    TrayDesk& operator=(const TrayDesk&) = delete;

    bool trayOwned() { return owner(atom("_NET_SYSTEM_TRAY_S0")) != XCB_WINDOW_NONE; }

    // Owns the tray selection with a window that is never mapped, as a tray
    // that is hidden does (fluxbox's with its toolbar hidden); for as long as
    // this object lives.
    bool holdHiddenTray()
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 24, 24, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_set_selection_owner(m_connection, window, atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        return owner(atom("_NET_SYSTEM_TRAY_S0")) == window;
    }

    // A window the window manager lists, titled "Brantle" and viewable.
    bool brantleWindowShown() const { return testsupport::clientShown(m_display, "Brantle"); }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
        std::free(reply);
        return found;
    }
    xcb_window_t owner(xcb_atom_t selection)
    {
        auto* reply
            = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
        const xcb_window_t found = reply ? reply->owner : xcb_window_t { XCB_WINDOW_NONE };
        std::free(reply);
        return found;
    }

    std::string m_display;
    xcb_connection_t* m_connection;
};

// Waits until `condition` holds, at most `seconds`; whether it held.
bool waitForState(const std::function<bool()>& condition, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

class ProgramTrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = X11Desk::open({ .windows = 1, .monitors = X11Desk::Monitors::xvfbMonitors });
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
        screen = std::make_unique<TrayDesk>(desk->display());
    }
    void TearDown() override
    {
        if (tray > 0)
            testsupport::stopProcess(tray);
    }

    void startTray()
    {
        tray = testsupport::spawnProcess({ "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                             "--width", "120", "--height", "24" },
            desk->display());
        ASSERT_GT(tray, 0) << "trayer";
        ASSERT_TRUE(waitForState([this] { return screen->trayOwned(); }, 10)) << "trayer took no tray selection";
    }
    void stopTray()
    {
        testsupport::stopProcess(tray);
        tray = -1;
        ASSERT_TRUE(waitForState([this] { return !screen->trayOwned(); }, 10));
    }

    std::unique_ptr<X11Desk> desk;
    std::unique_ptr<TrayDesk> screen;
    pid_t tray = -1;
    TemporaryFolder folder;
};

TEST_F(ProgramTrayTest, TheMenuStaysReachableWhenTheTrayGoesAndComesBack)
{
    startTray();
    auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk->display(), folder.path(), true,
        { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS } });
    ASSERT_TRUE(started.ok()) << started.error();
    const std::unique_ptr<BrantleRun> run = std::move(started).value();
    // In the tray: no window of its own, also after the start-up grace period.
    std::this_thread::sleep_for(std::chrono::seconds(12));
    ASSERT_TRUE(run->running()) << trayRunLog(*run);
    EXPECT_FALSE(screen->brantleWindowShown());

    stopTray();
    EXPECT_TRUE(waitForState([this] { return screen->brantleWindowShown(); }, 30))
        << "no Brantle window after the tray went\n"
        << trayRunLog(*run);
    EXPECT_TRUE(run->traces("status menu: no system tray found"));

    startTray();
    EXPECT_TRUE(waitForState([this] { return !screen->brantleWindowShown(); }, 30))
        << "the Brantle window stays with a tray back\n"
        << trayRunLog(*run);
    EXPECT_EQ(run->terminate(10), 0) << trayRunLog(*run);
}

} // namespace

namespace {

// Regression: under fluxbox with its toolbar hidden the icon docked into a
// tray nobody could see, no window of its own appeared, and the status menu
// could not be opened at all.
TEST_F(ProgramTrayTest, ATrayWhoseWindowIsHiddenCountsAsNoTray)
{
    ASSERT_TRUE(screen->holdHiddenTray());
    auto started = BrantleRun::start({ BRANTLE_PROGRAM_PATH, desk->display(), folder.path(), true,
        { "LSAN_OPTIONS=suppressions=" BRANTLE_LSAN_SUPPRESSIONS } });
    ASSERT_TRUE(started.ok()) << started.error();
    const std::unique_ptr<BrantleRun> run = std::move(started).value();
    EXPECT_TRUE(waitForState([this] { return screen->brantleWindowShown(); }, 30))
        << "no Brantle window beside a hidden tray\n"
        << trayRunLog(*run);
    EXPECT_TRUE(run->traces("status menu: no system tray found"));
    EXPECT_EQ(run->terminate(10), 0) << trayRunLog(*run);
}

} // namespace
