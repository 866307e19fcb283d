#include "X11TestHelpers.h"

#include "Platform/X11/X11Windows.h"

using base::Point;
using base::Rect;
using base::Size;
using platform::AXError;
using platform::AXValue;
using platform::ElementRef;

namespace {

class X11MaximizedTest : public x11test::X11DesktopTest {
protected:
    // A window maximized on the only monitor, settled: openbox publishes the
    // maximized frame extents a moment after the state.
    std::pair<xcb_window_t, ElementRef> maximizedWindow()
    {
        const xcb_window_t w = client->create({});
        const ElementRef e = element(w);
        x11test::maximize(*client, w);
        EXPECT_TRUE(x11test::waitUntil([&] {
            return x11test::maximized(desk().connection(), w)
                && frameOf(e) == desk().screens().layout()->visibleFrames()[0];
        }));
        return { w, e };
    }
};

TEST_F(X11MaximizedTest, AMoveToASmallerFrameTakesTheStateOff)
{
    const auto [w, e] = maximizedWindow();
    ASSERT_TRUE(x11test::maximized(desk().connection(), w));

    x11test::setFrame(ax(), e, { 100, 100, 500, 400 });
    EXPECT_TRUE(waitForFrame(e, { 100, 100, 500, 400 })) << *frameOf(e);
    EXPECT_FALSE(x11test::maximized(desk().connection(), w));
}

TEST_F(X11MaximizedTest, AMoveThatFillsTheMonitorKeepsItMaximized)
{
    const auto [w, e] = maximizedWindow();
    ASSERT_TRUE(x11test::maximized(desk().connection(), w));
    const Rect full = *frameOf(e);

    // 2 px off on an edge still fills the monitor: the window stays maximized.
    x11test::setFrame(ax(), e, { full.minX() + 2, full.minY(), full.width() - 2, full.height() });
    x11test::spin(0.2);
    EXPECT_TRUE(x11test::maximized(desk().connection(), w));
    EXPECT_EQ(frameOf(e), full);
}

TEST_F(X11MaximizedTest, AMinimizedMaximizedWindowComesBackMaximized)
{
    const auto [w, e] = maximizedWindow();
    ASSERT_TRUE(x11test::maximized(desk().connection(), w));
    const auto full = frameOf(e);
    ASSERT_EQ(ax().set(e, platform::AXAttribute::minimized, true), AXError::success);
    ASSERT_TRUE(
        x11test::waitUntil([&] { return ax().copy(e, platform::AXAttribute::minimized).value == AXValue(true); }));
    ASSERT_EQ(ax().set(e, platform::AXAttribute::minimized, false), AXError::success);
    ASSERT_TRUE(
        x11test::waitUntil([&] { return ax().copy(e, platform::AXAttribute::minimized).value == AXValue(false); }));
    EXPECT_TRUE(x11test::maximized(desk().connection(), w));
    EXPECT_TRUE(x11test::waitUntil([&] { return frameOf(e) == full; })) << *frameOf(e);
}

TEST_F(X11MaximizedTest, AMaximizedWriteReturnsWithTheStateAndItsFrameInForce)
{
    const xcb_window_t w = client->create({});
    const ElementRef e = element(w);
    ASSERT_EQ(ax().copy(e, platform::AXAttribute::maximized).value, AXValue(false));

    ASSERT_EQ(ax().set(e, platform::AXAttribute::maximized, true), AXError::success);
    // Read at once: no wait of the test's own.
    EXPECT_TRUE(x11test::maximized(desk().connection(), w));
    EXPECT_EQ(ax().copy(e, platform::AXAttribute::maximized).value, AXValue(true));
    EXPECT_EQ(frameOf(e), desk().screens().layout()->visibleFrames()[0]);
}

TEST_F(X11MaximizedTest, AMoveThatPutsTheStateBackReturnsOnceItIsBack)
{
    const auto [w, e] = maximizedWindow();
    const Rect full = *frameOf(e);
    // Off the monitor and back onto it in one frame change: the size write
    // takes the state off, the position write puts it back.
    x11test::setFrame(ax(), e, { full.minX() + 40, full.minY() + 40, full.width(), full.height() });
    x11test::setFrame(ax(), e, full);
    EXPECT_TRUE(x11test::maximized(desk().connection(), w));
    EXPECT_EQ(frameOf(e), full);
}

} // namespace
