/*
 * Runs X11Screens against running X servers and checks the monitors, frames, ids and change
 * signals it reports; one test works out struts without a server. Monitors are made and removed
 * with xrandr, docks are windows of a test client that carry a strut, and the tests wait until the
 * change shows in what X11Screens returns. Screen frames have their origin at the primary's
 * bottom-left with y up, while xrandr, window positions and RootRect count from the root's
 * top-left with y down, so the expected values are converted. Monitors and EDIDs set on a server
 * stay there until removed, so tearing down undoes them.
 */
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/X11ScreensIdentity.h"

#include "X11EdidHelpers.h"
#include "X11TestHelpers.h"

using base::Rect;
using platform::Screen;
using platform::x11::X11Screens;

namespace {

// Counts the signals of one X11Screens from the moment it is built, and notes what a test changed
// on the server so that TearDown knows what to undo.
class X11ScreensTest : public x11test::X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function only, and the connection
        // dereferenced next might not exist then.
        if (HasFatalFailure())
            return;
        screens = std::make_unique<X11Screens>(*connection);
        changes = screens->parametersChanged.connect([this] { ++signalled; });
    }
    void TearDown() override
    {
        // R is made by one test alone, so deleting it can fail in the others; the results are not
        // checked.
        if (movedMonitors) {
            for (const char* name : { "P", "L", "R" })
                fixture->run({ "xrandr", "--delmonitor", name });
        }
        if (edidSet)
            setEdid({});
        // The handler captures this fixture and the screens use the base's connection, so the
        // signal is cut first, the screens go next and the base's TearDown comes last.
        changes.disconnect();
        screens.reset();
        X11Test::TearDown();
    }

    // The taller monitor L at the root origin, the primary P right of it.
    void placePrimaryRightOfTallerMonitor()
    {
        // The flag is set before the command, so the monitors are deleted even if it fails
        // partway. A geometry reads width/mm x height/mm + x + y in root pixels, with * marking
        // the primary and the output named last: P is 1920 x 1080 at (1920, 0), and L is 1920 x
        // 1440 at (0, 0) with no output.
        movedMonitors = true;
        ASSERT_EQ(fixture->run({ "xrandr", "--setmonitor", "*P", "1920/500x1080/300+1920+0", "screen", "--setmonitor",
                      "L", "1920/500x1440/380+0+0", "none" }),
            0);
    }

    // Sets (or with no bytes removes) the EDID of Xvfb's one output.
    void setEdid(const std::vector<std::uint8_t>& bytes)
    {
        // Giving no bytes also clears the flag, so TearDown removes an EDID only while one is set.
        edidSet = !bytes.empty();
        ASSERT_TRUE(testsupport::setOutputEdid(*client, "screen", bytes));
    }

    // `count` is the total since SetUp, not the number still to come: after one signal, a test
    // waits for the next with 2. A higher total passes too, so an exact count needs a check of its
    // own.
    bool waitForSignal(int count = 1)
    {
        return x11test::waitUntil([&] { return signalled >= count; });
    }

    std::unique_ptr<X11Screens> screens;
    platform::Connection changes;
    int signalled = 0;
    bool movedMonitors = false;
    bool edidSet = false;
};

TEST_F(X11ScreensTest, OneMonitorIsThePrimaryAtTheOrigin)
{
    const auto list = screens->screens();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].frame, Rect(0, 0, 4480, 1440));
    EXPECT_EQ(list[0].visibleFrame, list[0].frame);
    EXPECT_EQ(list[0].name, "screen");
    ASSERT_TRUE(list[0].displayNumber);
    // The id is looked up by display number, and 36 is the length of a UUID with its four hyphens.
    // A number that no monitor has gives no id.
    const auto id = screens->uuid(*list[0].displayNumber);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->size(), 36u);
    EXPECT_FALSE(screens->uuid(*list[0].displayNumber + 1));
}

TEST_F(X11ScreensTest, APrimaryAwayFromTheRootOriginIsTheOriginOfEveryFrame)
{
    placePrimaryRightOfTallerMonitor();
    ASSERT_TRUE(waitForSignal());
    // The primary comes first although L lies left of it. L's x is 0 - 1920, and its y is the
    // primary's height less its own, 1080 - 1440.
    const auto list = screens->screens();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "P");
    EXPECT_EQ(list[0].frame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(list[1].name, "L");
    // Bottom-left: the taller monitor reaches 360 below the primary.
    EXPECT_EQ(list[1].frame, Rect(-1920, -360, 1920, 1440));
    // The conversion keeps the primary in root coordinates, where it still starts at x 1920.
    EXPECT_EQ(screens->layout()->coordinates.primary(), (platform::x11::RootRect { 1920, 0, 1920, 1080 }));
}

TEST_F(X11ScreensTest, AMonitorAddedAndRemovedSignalsOncePerWaveAndChangesTheKey)
{
    placePrimaryRightOfTallerMonitor();
    ASSERT_TRUE(waitForSignal());
    // One xrandr call adds two monitors and may bring several events; the extra time lets a second
    // signal arrive and be counted.
    x11test::spin(0.3);
    EXPECT_EQ(signalled, 1) << "one burst, one signal";
    const std::string twoMonitors = x11test::configurationKey(*screens);

    // R takes the root's last 560 columns, from 3840 to 4480, beside P.
    ASSERT_EQ(fixture->run({ "xrandr", "--setmonitor", "R", "560/100x1440/300+3840+0", "none" }), 0);
    ASSERT_TRUE(waitForSignal(2));
    EXPECT_EQ(screens->screens().size(), 3u);
    const std::string threeMonitors = x11test::configurationKey(*screens);
    EXPECT_NE(threeMonitors, twoMonitors);

    ASSERT_EQ(fixture->run({ "xrandr", "--delmonitor", "R" }), 0);
    ASSERT_TRUE(waitForSignal(3));
    // The same two monitors give the same key again, so the key depends on the monitors present
    // and not on the changes that led there.
    EXPECT_EQ(x11test::configurationKey(*screens), twoMonitors);
}

TEST_F(X11ScreensTest, ADockShrinksTheVisibleFrameAndThatAloneSignals)
{
    placePrimaryRightOfTallerMonitor();
    ASSERT_TRUE(waitForSignal());
    const std::string key = x11test::configurationKey(*screens);

    // A 30 px panel along the bottom of the taller monitor.
    testsupport::TestWindow dock;
    dock.types = { "_NET_WM_WINDOW_TYPE_DOCK" };
    dock.x = 0;
    dock.y = 1410;
    dock.width = 1920;
    dock.height = 30;
    // The strut lists left, right, top and bottom, then a start and an end for each side: here 30
    // px at the bottom from x 0 to 1919, the width of L. The dock at y 1410 ends at 1440, the
    // bottom of both the root and L.
    dock.strut = std::vector<std::uint32_t> { 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1919 };
    dock.desktop = 0xFFFFFFFF;
    dock.waitUntilManaged = false;
    client->create(dock);
    ASSERT_TRUE(waitForSignal(2));
    const auto list = screens->screens();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].frame, Rect(-1920, -360, 1920, 1440));
    // The bottom edge rises by 30, from -360 to -330, and the height falls from 1440 to 1410, so
    // the top edge stays where it was.
    EXPECT_EQ(list[1].visibleFrame, Rect(-1920, -330, 1920, 1410));
    EXPECT_EQ(list[0].visibleFrame, list[0].frame);
    EXPECT_EQ(x11test::configurationKey(*screens), key) << "the key ignores visible frames";
}

TEST_F(X11ScreensTest, TheEdidNamesTheMonitorAndMakesItsId)
{
    const auto before = screens->screens().front();
    // Kept from before the change, because the id with an EDID must differ from the one made
    // without.
    const auto idBefore = screens->uuid(*before.displayNumber);
    setEdid(testsupport::makeEdid({ "DEL", 0xA0B1, 4242, "", "DELL U2720Q" }));
    ASSERT_TRUE(waitForSignal());
    const auto after = screens->screens().front();
    EXPECT_EQ(after.name, "DELL U2720Q");
    EXPECT_NE(screens->uuid(*after.displayNumber), idBefore);
    // The monitor has a serial that no other one shares, so the seed names no connector.
    EXPECT_EQ(screens->uuid(*after.displayNumber), platform::x11::uuidFromSeed("edid:DEL:A0B1:4242"));
}

TEST_F(X11ScreensTest, TheMainScreenHoldsTheActiveWindow)
{
    placePrimaryRightOfTallerMonitor();
    ASSERT_TRUE(waitForSignal());
    // No window of the test is active yet, and the primary stands in as the main screen.
    EXPECT_EQ(screens->mainScreen()->name, "P");
    testsupport::TestWindow wanted;
    // Root position (100, 600) lies on L, which covers x 0 to 1919; P starts at 1920.
    wanted.x = 100;
    wanted.y = 600;
    const xcb_window_t w = client->create(wanted);
    client->activate(w);
    EXPECT_TRUE(x11test::waitUntil([&] { return screens->mainScreen()->name == "L"; }));
}

// A bar's band counted from its own monitor's edge where the root's edge
// leaves that monitor whole; the visible frames on a 4480 x 1440 root, a
// 1920 x 1080 monitor at its origin beside a 2560 x 1440 one.
TEST(X11StrutsOnMonitors, ABandThatMissesItsDocksMonitorCountsFromThatMonitorsEdge)
{
    using platform::x11::Dock;
    using platform::x11::RootRect;
    using platform::x11::Strut;
    constexpr std::int64_t width = 4480;
    constexpr std::int64_t height = 1440;
    const RootRect shorter { 0, 0, 1920, 1080 };
    const RootRect taller { 1920, 0, 2560, 1440 };
    const std::vector<RootRect> monitors { shorter, taller };
    // The result is dereferenced unchecked, so the table may hold only values that fromValues
    // accepts for this root.
    auto strut = [](std::vector<std::uint32_t> v) { return *Strut::fromValues(v, width, height); };
    struct Row {
        const char* name;
        Dock dock;
        RootRect shorterVisible;
        RootRect tallerVisible;
    };
    // The root ends at y 1440 but the shorter monitor at 1080. A 20 px band from the root's bottom
    // covers y 1420 to 1440 and misses that monitor, so with the dock known to lie there it counts
    // from 1080 and leaves 1060 rows. The last row has the same strut and no place for the dock:
    // its end of 1920 touches the taller monitor's first column, so that one is cut to 1420
    // instead.
    const Row rows[] = {
        { "a bottom band that reaches its monitor is taken as it is",
            { 1, strut({ 0, 0, 0, 380, 0, 0, 0, 0, 0, 0, 0, 1919 }), RootRect { 0, 1060, 1920, 20 } },
            { 0, 0, 1920, 1060 }, taller },
        { "a bottom band counted from the shorter monitor's bottom cuts that monitor alone",
            { 1, strut({ 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 1920 }), RootRect { 0, 1060, 1920, 20 } },
            { 0, 0, 1920, 1060 }, taller },
        { "a bottom band on the taller monitor is the same either way",
            { 1, strut({ 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 1920, 4479 }), RootRect { 1920, 1420, 2560, 20 } }, shorter,
            { 1920, 0, 2560, 1420 } },
        { "a left band counted from the taller monitor's left edge",
            { 1, strut({ 30, 0, 0, 0, 0, 1439, 0, 0, 0, 0, 0, 0 }), RootRect { 1920, 0, 30, 1440 } }, shorter,
            { 1950, 0, 2530, 1440 } },
        { "a dock whose place is unknown is taken as the EWMH says",
            { 1, strut({ 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 1920 }), std::nullopt }, shorter, { 1920, 0, 2560, 1420 } },
    };
    // The left band works the same way: 30 px from the root's x 0 would fall on the shorter
    // monitor, but the dock lies at x 1920, so the taller one starts at 1950 and keeps a width of
    // 2530.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto struts = platform::x11::strutsOnMonitors(std::span(&row.dock, 1), monitors, width, height);
        // Both monitors are checked against the same struts, so a band moved to one that still
        // cuts the other would show. These rectangles are in root coordinates, with y down.
        EXPECT_EQ(platform::x11::visibleFrame(shorter, width, height, struts), row.shorterVisible);
        EXPECT_EQ(platform::x11::visibleFrame(taller, width, height, struts), row.tallerVisible);
    }
}

// i3 publishes no work area and does not list its docks among its clients: it
// puts each dock in a frame of its own, a child of the root, and keeps the
// monitor's edge for it.
class X11ScreensUnderI3Test : public x11test::OwnServerTest {
protected:
    // One server serves the whole suite; its 1920 x 1080 root is the single monitor the tests
    // expect.
    static void SetUpTestSuite()
    {
        testsupport::X11ServerOptions options;
        options.width = 1920;
        options.height = 1080;
        options.manager = testsupport::WindowManager::i3;
        startServer(options);
    }

    void SetUp() override
    {
        requireServer();
        if (HasFatalFailure())
            return;
        auto opened
            = platform::x11::X11Connection::open(server->display(), platform::x11::X11Connection::Events::dispatched);
        ASSERT_TRUE(opened.ok()) << opened.error();
        connection = std::move(opened).value();
        auto connected = testsupport::TestClient::connect(server->display());
        ASSERT_TRUE(connected.ok()) << connected.error();
        client = std::move(connected).value();
        screens = std::make_unique<X11Screens>(*connection);
    }
    void TearDown() override
    {
        // X11Screens was built on the connection and must go before it.
        screens.reset();
        client.reset();
        connection.reset();
    }

    // Reads the list anew on each call, which lets the waits below see a change. It needs at least
    // one screen, and with several it gives the primary's frame, which comes first.
    Rect visibleFrame() { return screens->screens().front().visibleFrame; }

    // A dock across the monitor, `height` high at `y`, its strut (`property`:
    // _NET_WM_STRUT_PARTIAL or _NET_WM_STRUT) set before it maps, as panels do.
    xcb_window_t dock(
        std::int16_t y, std::uint16_t height, const char* property, const std::vector<std::uint32_t>& strut)
    {
        testsupport::TestWindow wanted;
        wanted.types = { "_NET_WM_WINDOW_TYPE_DOCK" };
        wanted.y = y;
        wanted.x = 0;
        wanted.width = 1920;
        wanted.height = height;
        wanted.map = false;
        wanted.waitUntilManaged = false;
        const xcb_window_t window = client->create(wanted);
        client->setCardinals(window, property, strut);
        client->map(window);
        return window;
    }

    std::unique_ptr<platform::x11::X11Connection> connection;
    std::unique_ptr<testsupport::TestClient> client;
    std::unique_ptr<X11Screens> screens;
};

// Organized windows covered a bottom panel and the tray in it: the struts of
// i3's docks were never read, so the visible frame was the whole monitor.
TEST_F(X11ScreensUnderI3Test, RegressionADocksStrutShrinksTheVisibleFrameUntilTheDockGoes)
{
    const Rect whole(0, 0, 1920, 1080);
    ASSERT_EQ(screens->screens().size(), 1u);
    ASSERT_EQ(visibleFrame(), whole);
    struct Row {
        const char* name;
        const char* property;
        std::vector<std::uint32_t> strut;
        std::int16_t y;
        std::uint16_t height;
        Rect visible; // bottom-left, y up
    };
    // With y up, a bottom strut of 28 raises the visible frame's y to 28 and leaves 1080 - 28 =
    // 1052, while a top strut of 24 keeps y at 0 and leaves 1056.
    const Row rows[] = {
        { "a panel along the bottom with a partial strut, as trayer sets it", "_NET_WM_STRUT_PARTIAL",
            { 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 1919 }, 1052, 28, Rect(0, 28, 1920, 1052) },
        { "a panel along the top with the older strut of four values", "_NET_WM_STRUT", { 0, 0, 24, 0 }, 0, 24,
            Rect(0, 0, 1920, 1056) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const xcb_window_t window = dock(row.y, row.height, row.property, row.strut);
        EXPECT_TRUE(x11test::waitUntil([&] { return visibleFrame() == row.visible; }))
            << "visible frame " << visibleFrame();
        client->destroy(window);
        // The next row starts from the whole monitor, so this dock's strut has to be gone before
        // another dock is made.
        EXPECT_TRUE(x11test::waitUntil([&] { return visibleFrame() == whole; }))
            << "the dock went; visible frame " << visibleFrame();
    }
}

TEST_F(X11ScreensUnderI3Test, ADockThatChangesItsStrutChangesTheVisibleFrame)
{
    const xcb_window_t window = dock(1052, 28, "_NET_WM_STRUT_PARTIAL", { 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 1919 });
    ASSERT_TRUE(x11test::waitUntil([&] { return visibleFrame() == Rect(0, 28, 1920, 1052); }))
        << "visible frame " << visibleFrame();
    // The window is not resized, so the 40 comes from the strut alone and leaves 1080 - 40 = 1040.
    client->setCardinals(window, "_NET_WM_STRUT_PARTIAL", { 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919 });
    client->sync();
    EXPECT_TRUE(x11test::waitUntil([&] { return visibleFrame() == Rect(0, 40, 1920, 1040); }))
        << "visible frame " << visibleFrame();
    client->destroy(window);
}

// A panel that wrote its strut only after it was shown was never read again:
// its window held no strut when the monitors were read, and only windows that
// did were watched.
TEST_F(X11ScreensUnderI3Test, RegressionADockThatSetsItsStrutAfterItIsShownShrinksTheVisibleFrame)
{
    testsupport::TestWindow wanted;
    wanted.types = { "_NET_WM_WINDOW_TYPE_DOCK" };
    wanted.y = 1052;
    wanted.width = 1920;
    wanted.height = 28;
    wanted.waitUntilManaged = false;
    const xcb_window_t window = client->create(wanted);
    // Waits out more than two settle times, so that reads set off by the new window are over. The
    // strut set next must then be noticed for itself; without the wait, a late read could pick it
    // up and the test would pass with no watch on the window.
    x11test::spin(2 * X11Screens::settleSeconds + 0.2);
    ASSERT_EQ(visibleFrame(), Rect(0, 0, 1920, 1080));
    client->setCardinals(window, "_NET_WM_STRUT_PARTIAL", { 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 1919 });
    client->sync();
    EXPECT_TRUE(x11test::waitUntil([&] { return visibleFrame() == Rect(0, 28, 1920, 1052); }))
        << "visible frame " << visibleFrame();
    client->destroy(window);
    EXPECT_TRUE(x11test::waitUntil([&] { return visibleFrame() == Rect(0, 0, 1920, 1080); }))
        << "the dock went; visible frame " << visibleFrame();
}

// A laptop's 1080-px monitor at the root origin beside a 1440-px one, under i3.
class X11ScreensUnderI3OnTwoMonitorsTest : public X11ScreensUnderI3Test {
protected:
    // Hides the base's version, so this suite's server keeps the default root size in place of
    // 1920 x 1080. The two monitors need 1920 + 2560 = 4480 columns and 1440 rows.
    static void SetUpTestSuite()
    {
        testsupport::X11ServerOptions options;
        options.manager = testsupport::WindowManager::i3;
        startServer(options);
    }

    void SetUp() override
    {
        X11ScreensUnderI3Test::SetUp();
        if (HasFatalFailure())
            return;
        // S is the primary, so visibleFrame() reads the shorter monitor, and E stands right of it
        // from x 1920.
        ASSERT_EQ(server->run({ "xrandr", "--setmonitor", "*S", "1920/340x1080/190+0+0", "screen", "--setmonitor", "E",
                      "2560/600x1440/340+1920+0", "none" }),
            0);
        // Without this wait a test could still read the single monitor from before the command.
        ASSERT_TRUE(x11test::waitUntil([&] { return screens->screens().size() == 2; }));
    }
    void TearDown() override
    {
        // The server lives on for the suite, so the monitors are removed here and each SetUp
        // defines them again.
        server->run({ "xrandr", "--delmonitor", "S", "--delmonitor", "E" });
        X11ScreensUnderI3Test::TearDown();
    }
};

// Organized windows covered i3bar on the shorter monitor, and a click on the
// tray icon in it hit them: i3bar counts its bottom strut from its own
// monitor's bottom, not the root's as the EWMH says, and so reached no monitor.
TEST_F(X11ScreensUnderI3OnTwoMonitorsTest, RegressionABarAlongTheShorterMonitorsBottomShrinksThatMonitorAlone)
{
    constexpr std::uint32_t bar = 20;
    struct Row {
        const char* name;
        std::vector<std::uint32_t> strut;
    };
    // Both rows stand for the strip from y 1060 to 1080 on the shorter monitor. Counted from the
    // root's bottom that takes 1440 - 1080 + 20 = 380. The bare 20 would be y 1420 to 1440, below
    // that monitor, and its end of 1920 reaches the first column of the other.
    const Row rows[] = {
        { "counted from the root's bottom, as the EWMH says",
            { 0, 0, 0, 1440 - 1080 + bar, 0, 0, 0, 0, 0, 0, 0, 1919 } },
        { "counted from its monitor's bottom, its span one past, as i3bar 4.22 writes it",
            { 0, 0, 0, bar, 0, 0, 0, 0, 0, 0, 0, 1920 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const xcb_window_t window = dock(1080 - bar, bar, "_NET_WM_STRUT_PARTIAL", row.strut);
        EXPECT_TRUE(x11test::waitUntil([&] { return visibleFrame() == Rect(0, bar, 1920, 1080 - bar); }))
            << "visible frame " << visibleFrame();
        const auto list = screens->screens();
        ASSERT_EQ(list.size(), 2u);
        // E is 360 taller than the primary and level with it at the top, so its bottom lies at
        // 1080 - 1440 = -360.
        EXPECT_EQ(list[1].frame, Rect(1920, -360, 2560, 1440));
        // Catches a bare 20 px strut charged to E, whose visible frame would then start at -340.
        EXPECT_EQ(list[1].visibleFrame, list[1].frame);
        client->destroy(window);
        EXPECT_TRUE(x11test::waitUntil([&] { return visibleFrame() == Rect(0, 0, 1920, 1080); }))
            << "the dock went; visible frame " << visibleFrame();
    }
}

} // namespace
