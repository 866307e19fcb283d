#include "X11TestHelpers.h"

#include "Platform/X11/X11Windows.h"

using base::Point;
using base::Rect;
using base::Size;
using platform::AXError;
using platform::AXValue;
using platform::ElementRef;

namespace {

// The writes the window access layer makes to move a window: size, position, size.
void setFrame(platform::Accessibility& ax, const ElementRef& e, const Rect& r)
{
    EXPECT_EQ(ax.set(e, "AXSize", r.size), AXError::success);
    EXPECT_EQ(ax.set(e, "AXPosition", r.origin), AXError::success);
    EXPECT_EQ(ax.set(e, "AXSize", r.size), AXError::success);
}

bool maximized(platform::x11::X11Desktop& desk, xcb_window_t w)
{
    const auto info = platform::x11::readClient(
        desk.connection(), w, platform::x11::ClientFields::state, platform::x11::Deadline::after(2));
    const auto& a = desk.connection().atoms();
    return info.hasState(a.NET_WM_STATE_MAXIMIZED_VERT) && info.hasState(a.NET_WM_STATE_MAXIMIZED_HORZ);
}

void maximize(testsupport::TestClient& client, xcb_window_t w)
{
    client.changeState(w, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

class X11MaximizedTest : public x11test::X11DesktopTest { };

TEST_F(X11MaximizedTest, AMoveToASmallerFrameTakesTheStateOff)
{
    const xcb_window_t w = client->create({});
    const ElementRef e = element(w);
    maximize(*client, w);
    // Settled: openbox publishes the maximized frame extents a moment after the state.
    ASSERT_TRUE(x11test::waitUntil([&] { return frameOf(e) == desk().screens().layout()->visibleFrames()[0]; }));
    ASSERT_TRUE(maximized(desk(), w));

    setFrame(ax(), e, { 100, 100, 500, 400 });
    EXPECT_TRUE(waitForFrame(e, { 100, 100, 500, 400 })) << *frameOf(e);
    EXPECT_FALSE(maximized(desk(), w));
}

TEST_F(X11MaximizedTest, AMoveThatFillsTheMonitorKeepsItMaximized)
{
    const xcb_window_t w = client->create({});
    const ElementRef e = element(w);
    maximize(*client, w);
    ASSERT_TRUE(x11test::waitUntil([&] { return maximized(desk(), w); }));
    ASSERT_TRUE(x11test::waitUntil([&] { return frameOf(e) == desk().screens().layout()->visibleFrames()[0]; }));
    const Rect full = *frameOf(e);

    // 2 px off on an edge still fills the monitor: the window stays maximized.
    setFrame(ax(), e, { full.minX() + 2, full.minY(), full.width() - 2, full.height() });
    x11test::spin(0.2);
    EXPECT_TRUE(maximized(desk(), w));
    EXPECT_EQ(frameOf(e), full);
}

TEST_F(X11MaximizedTest, AMinimizedMaximizedWindowComesBackMaximized)
{
    const xcb_window_t w = client->create({});
    const ElementRef e = element(w);
    maximize(*client, w);
    ASSERT_TRUE(x11test::waitUntil([&] { return maximized(desk(), w); }));
    ASSERT_TRUE(x11test::waitUntil([&] { return frameOf(e) == desk().screens().layout()->visibleFrames()[0]; }));
    const auto full = frameOf(e);
    ASSERT_EQ(ax().set(e, "AXMinimized", true), AXError::success);
    ASSERT_TRUE(x11test::waitUntil([&] { return ax().copy(e, "AXMinimized").value == AXValue(true); }));
    ASSERT_EQ(ax().set(e, "AXMinimized", false), AXError::success);
    ASSERT_TRUE(x11test::waitUntil([&] { return ax().copy(e, "AXMinimized").value == AXValue(false); }));
    EXPECT_TRUE(maximized(desk(), w));
    EXPECT_TRUE(x11test::waitUntil([&] { return frameOf(e) == full; })) << *frameOf(e);
}

// Two real outputs of Xorg's dummy driver, whose attach and detach the server
// announces as RandR changes.
class X11MonitorDetachTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto started
            = testsupport::X11Fixture::start({ testsupport::X11ServerOptions::Server::xorgDummy, 4480, 1440, true });
        if (started.ok())
            server = std::move(started).value().release();
        else
            failure = started.error();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(server, nullptr) << "Xorg with the dummy driver did not start: " << failure;
        ASSERT_EQ(server->run({ "xrandr", "--newmode", "2560x1440", "312.25", "2560", "2752", "3024", "3488", "1440",
                      "1443", "1448", "1493", "-hsync", "+vsync" }),
            0);
        ASSERT_EQ(server->run({ "xrandr", "--addmode", "DUMMY1", "2560x1440" }), 0);
        auto opened = platform::x11::X11Desktop::open(server->display());
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
        auto connected = testsupport::TestClient::connect(server->display());
        ASSERT_TRUE(connected.ok());
        client = std::move(connected).value();
        changes = desk->screens().parametersChanged.connect([this] { ++changed; });
    }

    void TearDown() override
    {
        client.reset();
        desk.reset();
    }

    bool attachSecond()
    {
        const int before = changed;
        return server->run({ "xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--primary", "--output", "DUMMY1",
                   "--mode", "2560x1440", "--right-of", "DUMMY0" })
            == 0
            && x11test::waitUntil([&] { return changed > before && desk->screens().screens().size() == 2; });
    }
    bool detachSecond()
    {
        const int before = changed;
        return server->run({ "xrandr", "--output", "DUMMY1", "--off" }) == 0
            && x11test::waitUntil([&] { return changed > before && desk->screens().screens().size() == 1; });
    }

    std::optional<Rect> frameOf(const ElementRef& e)
    {
        const auto position = desk->accessibility().copy(e, "AXPosition").value.point();
        const auto size = desk->accessibility().copy(e, "AXSize").value.size();
        if (!position || !size)
            return std::nullopt;
        return Rect(*position, *size);
    }

    static testsupport::X11Fixture* server;
    static std::string failure;
    std::unique_ptr<platform::x11::X11Desktop> desk;
    std::unique_ptr<testsupport::TestClient> client;
    platform::Connection changes;
    int changed = 0;
};

testsupport::X11Fixture* X11MonitorDetachTest::server = nullptr;
std::string X11MonitorDetachTest::failure;

TEST_F(X11MonitorDetachTest, AMaximizedWindowGoesBackMaximizedToItsReattachedMonitor)
{
    ASSERT_TRUE(attachSecond());
    const auto screens = desk->screens().screens();
    EXPECT_EQ(screens[1].frame, Rect(1920, -360, 2560, 1440)) << "bottom-left, from the shorter primary";
    EXPECT_TRUE(desk->screens().uuid(*screens[1].displayNumber));

    testsupport::TestWindow spec;
    spec.x = 2200;
    spec.y = 300;
    const xcb_window_t w = client->create(spec);
    const ElementRef e = ElementRef::window(base::ProcessId { ::getpid() }, w);
    maximize(*client, w);
    ASSERT_TRUE(x11test::waitUntil([&] { return maximized(*desk, w); }));
    ASSERT_TRUE(x11test::waitUntil([&] { return frameOf(e) && frameOf(e)->minX() == 1920; })) << *frameOf(e);
    const Rect onSecond = *frameOf(e);
    EXPECT_EQ(onSecond, Rect(1920, 0, 2560, 1440));

    ASSERT_TRUE(detachSecond());
    ASSERT_TRUE(x11test::waitUntil([&] { return frameOf(e) && frameOf(e)->maxX() <= 1920; })) << *frameOf(e);
    EXPECT_TRUE(maximized(*desk, w)) << "the window manager keeps it maximized on the remaining monitor";

    ASSERT_TRUE(attachSecond());
    x11test::spin(0.2);
    EXPECT_LE(frameOf(e)->maxX(), 1920) << "nothing brings it back by itself";

    // Moving it to where it was puts it back, maximized, on that monitor.
    setFrame(desk->accessibility(), e, onSecond);
    EXPECT_TRUE(x11test::waitUntil([&] { return frameOf(e) == onSecond && maximized(*desk, w); })) << *frameOf(e);
    ASSERT_TRUE(detachSecond());
}

} // namespace
