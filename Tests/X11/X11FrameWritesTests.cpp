// Frame writes under the window managers people run, each on a server of its
// own with two monitors (Xorg's dummy outputs: DUMMY0 1920x1080, the primary,
// and DUMMY1 2560x1440 right of it): a write returns with what it asked for in
// force, maximized state included.

#include "X11TestHelpers.h"

#include "Platform/X11/X11Windows.h"

#include <map>

using base::Point;
using base::Rect;
using base::Size;
using platform::AXError;
using platform::AXValue;
using platform::ElementRef;
using testsupport::WindowManager;

namespace {

class X11FrameWritesTest : public ::testing::TestWithParam<WindowManager> {
protected:
    struct Server {
        std::unique_ptr<testsupport::X11Fixture> fixture;
        std::string failure;
    };

    // One server per window manager, started on its first test and kept for
    // the binary's life (the fixture's children die with it).
    static Server& serverFor(WindowManager manager)
    {
        static std::map<WindowManager, Server> servers;
        auto [it, added] = servers.try_emplace(manager);
        if (!added)
            return it->second;
        testsupport::X11ServerOptions options;
        options.server = testsupport::X11ServerOptions::Server::xorgDummy;
        options.manager = manager;
        auto started = testsupport::X11Fixture::start(options);
        if (!started.ok()) {
            it->second.failure = started.error();
            return it->second;
        }
        auto& fixture = it->second.fixture = std::move(started).value();
        fixture->run({ "xrandr", "--newmode", "2560x1440", "312.25", "2560", "2752", "3024", "3488", "1440", "1443",
            "1448", "1493", "-hsync", "+vsync" });
        fixture->run({ "xrandr", "--addmode", "DUMMY1", "2560x1440" });
        fixture->run({ "xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--primary", "--output", "DUMMY1",
            "--mode", "2560x1440", "--right-of", "DUMMY0" });
        // xfwm4 sees an attached dummy output only once the outputs are polled.
        fixture->run({ "xrandr" });
        return it->second;
    }

    void SetUp() override
    {
        Server& server = serverFor(GetParam());
        ASSERT_NE(server.fixture, nullptr) << "the X server did not start: " << server.failure;
        auto opened = platform::x11::X11Desktop::open(server.fixture->display());
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
        auto connected = testsupport::TestClient::connect(server.fixture->display());
        ASSERT_TRUE(connected.ok()) << connected.error();
        client = std::move(connected).value();
        ASSERT_TRUE(x11test::waitUntil([&] { return desk->screens().layout()->visibleFrames().size() == 2; }))
            << "two monitors";
    }

    void TearDown() override
    {
        client.reset();
        // The window manager lets go of the windows a moment after their client closed.
        if (desk) {
            x11test::waitUntil([&] {
                return platform::x11::readRoot(
                    desk->connection(), platform::x11::RootFields::clients, platform::x11::Deadline::after(1))
                    .clients.empty();
            });
        }
        desk.reset();
    }

    platform::Accessibility& ax() { return desk->accessibility(); }
    static ElementRef element(xcb_window_t window)
    {
        return ElementRef::window(base::ProcessId { static_cast<std::int32_t>(::getpid()) }, window);
    }
    std::optional<Rect> frameOf(const ElementRef& window)
    {
        const auto position = ax().copy(window, "AXPosition").value.point();
        const auto size = ax().copy(window, "AXSize").value.size();
        if (!position || !size)
            return std::nullopt;
        return Rect(*position, *size);
    }
    bool maximized(xcb_window_t window) { return x11test::maximized(desk->connection(), window); }

    // A window of the test client on the monitor whose visible frame is
    // `monitor`, managed.
    xcb_window_t windowOn(const Rect& monitor)
    {
        testsupport::TestWindow wanted;
        wanted.x = static_cast<std::int16_t>(monitor.minX() + 100);
        wanted.y = static_cast<std::int16_t>(monitor.minY() + 100);
        const xcb_window_t w = client->create(wanted);
        EXPECT_TRUE(client->waitUntilManaged(w));
        return w;
    }

    std::unique_ptr<platform::x11::X11Desktop> desk;
    std::unique_ptr<testsupport::TestClient> client;
};

std::string nameOfManager(const testing::TestParamInfo<WindowManager>& info)
{
    return std::string(testsupport::nameOf(info.param));
}

// A maximized window put onto the other monitor's maximized frame: the writes
// take the state off, move it and put the state back. The frame read right
// after the writes used to be the one in between (the maximized client grown
// by the extents of a plain frame, or the moved frame before the state came
// back), which the settle check then put back as if it were the target.
TEST_P(X11FrameWritesTest, AMaximizedWindowMovedOntoTheOtherMonitorReturnsMaximizedThere)
{
    const auto visible = desk->screens().layout()->visibleFrames();
    ASSERT_EQ(visible.size(), 2u);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const Rect from = visible[static_cast<std::size_t>(round % 2)];
        const Rect to = visible[static_cast<std::size_t>(1 - round % 2)];
        const xcb_window_t w = windowOn(from);
        const ElementRef e = element(w);
        x11test::maximize(*client, w);
        ASSERT_TRUE(x11test::waitUntil([&] { return maximized(w) && frameOf(e) == from; })) << *frameOf(e);

        x11test::setFrame(ax(), e, to);
        // Read at once: no wait of the test's own.
        EXPECT_TRUE(maximized(w));
        EXPECT_EQ(frameOf(e), to);
        client->destroy(w);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11FrameWritesTest,
    ::testing::Values(WindowManager::openbox, WindowManager::fluxbox, WindowManager::marco), nameOfManager);

} // namespace
