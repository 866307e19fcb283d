// What the backend makes of the window manager itself: noticing it go away,
// start again or be replaced, and window managers that show a desktop per
// monitor (i3).

#include "X11TestHelpers.h"

#include "Platform/X11/X11Desktop.h"
#include "Platform/X11/X11WindowManager.h"

#include <algorithm>

using base::ProcessId;
using platform::AXValue;
using platform::ElementRef;

namespace {

// A server of its own with openbox, which the tests stop and start.
class X11WindowManagerWatchTest : public x11test::OwnServerTest {
protected:
    static void SetUpTestSuite()
    {
        testsupport::X11ServerOptions options;
        options.width = 1920;
        options.height = 1080;
        startServer(options);
    }

    void SetUp() override
    {
        requireServer();
        if (HasFatalFailure())
            return;
        auto opened = platform::x11::X11Desktop::open(server->display());
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
        heard = desk->trust().accessChanged.connect([this](bool trusted) { changes.push_back(trusted); });
    }

    void TearDown() override
    {
        heard = {};
        desk.reset();
        if (server && !server->windowManagerRunning()) {
            const base::Status restarted = server->restartWindowManager();
            EXPECT_TRUE(restarted) << restarted.error();
        }
    }

    std::unique_ptr<platform::x11::X11Desktop> desk;
    platform::Connection heard;
    std::vector<bool> changes;
};

TEST_F(X11WindowManagerWatchTest, AWindowManagerGoingAwayAndStartingAgainIsNoticedAtOnce)
{
    ASSERT_TRUE(desk->trust().isTrusted(platform::Trust::Prompt::no));
    ASSERT_TRUE(desk->windowManagerWatch().running());

    server->stopWindowManager();
    EXPECT_TRUE(x11test::waitUntil([&] { return changes == std::vector<bool> { false }; }, 3))
        << changes.size() << " changes";
    EXPECT_FALSE(desk->trust().isTrusted(platform::Trust::Prompt::no));

    ASSERT_TRUE(server->restartWindowManager());
    EXPECT_TRUE(x11test::waitUntil(
        [&] {
            return changes == std::vector<bool> { false, true };
        },
        3))
        << changes.size() << " changes";
    EXPECT_TRUE(desk->trust().isTrusted(platform::Trust::Prompt::no));
}

// Under load the program once paused with "no Accessibility access" in the
// middle of a reattach while mutter ran on: mutter held the server grabbed
// longer than the read's deadline, and a read that timed out counted as no
// window manager.
TEST_F(X11WindowManagerWatchTest, AServerHeldByAnotherClientDoesNotReadAsTheWindowManagerGone)
{
    ASSERT_TRUE(desk->trust().isTrusted(platform::Trust::Prompt::no));
    auto holder = testsupport::TestClient::connect(server->display());
    ASSERT_TRUE(holder.ok()) << holder.error();

    xcb_grab_server(holder.value()->get());
    holder.value()->sync();
    const bool whileHeld = desk->trust().isTrusted(platform::Trust::Prompt::no);
    xcb_ungrab_server(holder.value()->get());
    holder.value()->sync();

    EXPECT_TRUE(whileHeld);
    EXPECT_TRUE(desk->trust().isTrusted(platform::Trust::Prompt::no));
    EXPECT_TRUE(changes.empty()) << changes.size() << " changes";
}

TEST_F(X11WindowManagerWatchTest, AWindowManagerReplacedByAnotherIsLostThenFound)
{
    // A second openbox takes over (ICCCM manager selection); the first exits.
    const pid_t first = server->windowManagerPid();
    const base::Status replaced = server->replaceWindowManager();
    ASSERT_TRUE(replaced) << replaced.error();
    ASSERT_NE(server->windowManagerPid(), first);
    EXPECT_TRUE(x11test::waitUntil(
        [&] {
            return changes == std::vector<bool> { false, true };
        },
        5))
        << changes.size() << " changes";
    EXPECT_TRUE(desk->trust().isTrusted(platform::Trust::Prompt::no));

    // The replacement goes on managing windows. It used to be started without
    // the system's data folders, found no theme and exited a moment after it
    // took over: under load before the checks above.
    auto connected = testsupport::TestClient::connect(server->display());
    ASSERT_TRUE(connected.ok()) << connected.error();
    testsupport::TestWindow wanted;
    wanted.waitUntilManaged = false;
    const xcb_window_t window = connected.value()->create(wanted);
    EXPECT_TRUE(connected.value()->waitUntilManaged(window)) << "the new window manager frames a new window";
    EXPECT_TRUE(desk->trust().isTrusted(platform::Trust::Prompt::no));
    EXPECT_EQ(changes, (std::vector<bool> { false, true }));
}

TEST(X11WindowManagerPresence, ACheckWindowWithoutTheRedirectHeldIsNoWindowManager)
{
    platform::x11::WindowManagerPresence presence;
    presence.checkWindow = 42;
    presence.listsClients = true;
    EXPECT_FALSE(presence.running()) << "nobody manages the windows";
    presence.redirectHeld = true;
    EXPECT_TRUE(presence.running());
    presence.listsClients = false;
    EXPECT_FALSE(presence.running()) << "not an EWMH window manager";
}

// i3 on Xorg's dummy outputs: one workspace per monitor, each an EWMH desktop;
// _NET_CURRENT_DESKTOP is the focused monitor's only.
class X11DesktopPerMonitorTest : public x11test::OwnServerTest {
protected:
    static void SetUpTestSuite()
    {
        testsupport::X11ServerOptions options;
        options.server = testsupport::X11ServerOptions::Server::xorgDummy;
        options.manager = testsupport::WindowManager::i3;
        startServer(options);
        if (server) {
            server->run({ "xrandr", "--newmode", "2560x1440", "312.25", "2560", "2752", "3024", "3488", "1440", "1443",
                "1448", "1493", "-hsync", "+vsync" });
            server->run({ "xrandr", "--addmode", "DUMMY1", "2560x1440" });
            server->run({ "xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--primary", "--output", "DUMMY1",
                "--mode", "2560x1440", "--right-of", "DUMMY0" });
        }
    }

    void SetUp() override
    {
        requireServer();
        if (HasFatalFailure())
            return;
        auto opened = platform::x11::X11Desktop::open(server->display());
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
        auto connected = testsupport::TestClient::connect(server->display());
        ASSERT_TRUE(connected.ok()) << connected.error();
        client = std::move(connected).value();
        ASSERT_TRUE(x11test::waitUntil([&] { return desk->screens().screens().size() == 2; }));
    }

    // Moves a floating window as a pager would: i3 takes it to the workspace
    // of the monitor that holds the point.
    void moveTo(xcb_window_t window, std::int16_t x, std::int16_t y)
    {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = client->atom("_NET_MOVERESIZE_WINDOW");
        message.data.data32[0] = 10 | (1u << 8) | (1u << 9) | (2u << 12); // static gravity, x and y, a pager
        message.data.data32[1] = static_cast<std::uint32_t>(x);
        message.data.data32[2] = static_cast<std::uint32_t>(y);
        xcb_send_event(client->get(), 0, client->root(),
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&message));
        client->sync();
    }

    std::optional<std::uint32_t> desktopOf(xcb_window_t window)
    {
        return platform::x11::readClient(
            desk->connection(), window, platform::x11::ClientFields::desktop, platform::x11::Deadline::after(2))
            .desktop;
    }
    std::uint32_t currentDesktop()
    {
        return platform::x11::readRoot(
            desk->connection(), platform::x11::RootFields::currentDesktop, platform::x11::Deadline::after(2))
            .currentDesktop;
    }

    std::unique_ptr<platform::x11::X11Desktop> desk;
    std::unique_ptr<testsupport::TestClient> client;
};

TEST_F(X11DesktopPerMonitorTest, WindowsOnTheUnfocusedMonitorAreOnTheCurrentSpace)
{
    testsupport::TestWindow wanted;
    wanted.title = "Left";
    const xcb_window_t left = client->create(wanted);
    wanted.title = "Right";
    const xcb_window_t right = client->create(wanted);
    moveTo(right, 2200, 200);
    ASSERT_TRUE(x11test::waitUntil([&] { return desktopOf(right) && desktopOf(right) != desktopOf(left); }))
        << "i3 took the window to the second monitor's workspace";
    client->activate(left);
    ASSERT_TRUE(x11test::waitUntil([&] { return desktopOf(left) == currentDesktop(); }));

    const ElementRef app = desk->accessibility().application(ProcessId { ::getpid() });
    const ElementRef leftElement = ElementRef::window(ProcessId { ::getpid() }, left);
    const ElementRef rightElement = ElementRef::window(ProcessId { ::getpid() }, right);
    EXPECT_EQ(desk->accessibility().copy(app, platform::AXAttribute::windows).value,
        AXValue(AXValue::Elements { leftElement, rightElement }));
    const auto onScreen = desk->windowServer().onScreenWindows();
    EXPECT_TRUE(std::any_of(onScreen.begin(), onScreen.end(), [&](const platform::WindowServerRecord& record) {
        return record.number == static_cast<std::int64_t>(right);
    })) << "the window server lists it on screen too";
    client->destroy(left);
    client->destroy(right);
}

} // namespace
