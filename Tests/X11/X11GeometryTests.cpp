/*
 * Table-driven checks of the X11 geometry and frame-write rules, run on plain values with no X
 * server. The first tests pin the conversions between root pixels and the two desktop conventions,
 * then frame extents, dock struts and the choice made for maximized windows. The last tests build
 * a FrameWriteRequest from those same pieces and check the single FrameWrite that
 * WriteDecision::decide returns. Expected values depend on the monitor layout set up in each test,
 * so moving a monitor means working its rows out again.
 */
#include "Platform/X11/X11FrameWriter.h"
#include "Platform/X11/X11Geometry.h"

#include "VelmorCore/Geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using base::Point;
using base::Rect;
using base::Size;
using platform::x11::FrameExtents;
using platform::x11::FrameWrite;
using platform::x11::FrameWriteRequest;
using platform::x11::MaximizedDecision;
using platform::x11::MaximizedMove;
using platform::x11::RootCoordinates;
using platform::x11::RootPosition;
using platform::x11::RootRect;
using platform::x11::RootSize;
using platform::x11::Strut;
using platform::x11::WindowManagerInfo;
using platform::x11::WriteDecision;
using platform::x11::WriteForm;

namespace {

// The desk the conversions are checked on: the primary at root (1920, 0), right
// of a taller secondary at the root origin.
constexpr RootRect primary { 1920, 0, 1920, 1080 };
// Its bottom edge is at root y 1440, 360 below the primary's 1080. Several rows need that
// difference, because it separates measuring from the primary from measuring from the root.
constexpr RootRect leftTaller { 0, 0, 1920, 1440 };

// Frames keep a top-left origin with y growing downwards, so converting only subtracts the
// primary's root origin. Root x 100 becomes 100 - 1920 = -1820, while y stays as it is because the
// primary's root y is 0. Negative coordinates are therefore normal for monitors left of the
// primary.
TEST(X11Coordinates, WindowFramesAreMeasuredFromThePrimaryNotFromTheRoot)
{
    const RootCoordinates coordinates(primary);
    struct Row {
        const char* name;
        RootRect root;
        Rect frame;
    };
    const Row rows[] = {
        { "at the primary's corner", { 1920, 0, 800, 600 }, { 0, 0, 800, 600 } },
        { "on the monitor left of the primary", { 100, 200, 800, 600 }, { -1820, 200, 800, 600 } },
        { "low on the taller monitor", { 0, 1200, 300, 240 }, { -1920, 1200, 300, 240 } },
        { "across both", { 1800, 50, 400, 300 }, { -120, 50, 400, 300 } },
    };
    for (const Row& row : rows) {
        // Names the row in any failure message. EXPECT does not stop the loop, so without the
        // trace several failing rows could not be told apart.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(coordinates.frameFromRoot(row.root), row.frame);
        // A write puts the window back where it was read.
        const Point back = coordinates.frameOriginToRoot(row.frame.origin);
        EXPECT_EQ(back, (Point { static_cast<double>(row.root.x), static_cast<double>(row.root.y) }));
    }
}

// Here y grows upwards from the primary's bottom edge. A rectangle is placed by its lower edge, so
// its height is subtracted too: the taller monitor gets 1080 - 0 - 1440 = -360.
TEST(X11Coordinates, ScreensAndThePointerAreBottomLeftFromThePrimary)
{
    const RootCoordinates coordinates(primary);
    EXPECT_EQ(coordinates.screenFromRoot(primary), Rect(0, 0, 1920, 1080));
    // The taller monitor reaches 360 below the primary's bottom edge.
    EXPECT_EQ(coordinates.screenFromRoot(leftTaller), Rect(-1920, -360, 1920, 1440));

    // A pointer position has no height to subtract, so its y is just 1080 minus the root y. The
    // primary's last row, 1079, therefore gives 1 rather than 0, and its top row gives 1080.
    struct Row {
        const char* name;
        std::int64_t x;
        std::int64_t y;
        Point expected;
    };
    const Row rows[] = {
        { "primary's top-left", 1920, 0, { 0, 1080 } },
        { "primary's last row", 3839, 1079, { 1919, 1 } },
        { "bottom of the taller monitor", 0, 1439, { -1920, -359 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(coordinates.pointerFromRoot(row.x, row.y), row.expected);
    }
}

// Ties the two conversions together, so changing one without the other fails here. With the
// primary at (1920, 360), the taller monitor has frame y 0 - 360 = -360 and screen y 1080 + 360 -
// 1440 = 0. Flipping 0 over the height 1080 gives 1080 - 0 - 1440 = -360 again.
TEST(X11Coordinates, AgreeWithTheProgramsFlipBetweenTheTwoConventions)
{
    // A primary below the root origin as well: monitors above and left of it.
    for (const RootRect& placement : { primary, RootRect { 1920, 360, 1920, 1080 }, RootRect { 0, 0, 800, 600 } }) {
        const RootCoordinates coordinates(placement);
        for (const RootRect& r : { leftTaller, primary, RootRect { 10, 20, 30, 40 } }) {
            // The flip takes the height of the primary, not of the root or of the rectangle's own
            // monitor, since both conventions share the primary as their reference.
            EXPECT_EQ(velmor::Geometry::flip(coordinates.screenFromRoot(r), static_cast<double>(placement.height)),
                coordinates.frameFromRoot(r));
        }
    }
}

TEST(X11Coordinates, WritesOutsideXsSixteenBitsAreRefused)
{
    struct Row {
        const char* name;
        Point root;
        std::optional<RootPosition> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        { "rounds to the nearest pixel", { 10.4, -10.6 }, RootPosition { 10, -11 } },
        { "largest x", { 32767.4, 0 }, RootPosition { 32767, 0 } },
        { "just past it", { 32767.5, 0 }, std::nullopt },
        { "smallest y", { 0, -32768 }, RootPosition { 0, -32768 } },
        { "just below it", { 0, -32768.6 }, std::nullopt },
        { "not a number", { nan, 0 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::x11::toRootPosition(row.root), row.expected);
    }

    // Sizes are unsigned 16-bit values and must be at least 1 after rounding, since X rejects a
    // zero width or height. 600.5 rounds up to 601, 0.4 rounds to 0 and is refused, and 65535.5
    // rounds to 65536, one past the limit.
    struct SizeRow {
        const char* name;
        Size size;
        std::optional<RootSize> expected;
    };
    const SizeRow sizes[] = {
        { "ordinary", { 800, 600.5 }, RootSize { 800, 601 } },
        { "largest", { 65535, 1 }, RootSize { 65535, 1 } },
        { "too wide", { 65535.5, 1 }, std::nullopt },
        { "nothing left after rounding", { 0.4, 100 }, std::nullopt },
        { "negative", { -5, 100 }, std::nullopt },
        { "infinite", { std::numeric_limits<double>::infinity(), 100 }, std::nullopt },
    };
    for (const SizeRow& row : sizes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::x11::toRootSize(row.size), row.expected);
    }
}

TEST(X11FrameExtents, GrowTheClientIntoItsFrameAndBack)
{
    // The order is left, right, top, bottom, the same as in the window property. Growing moves the
    // origin by left and top and adds both sides to the size: x 100 - 1 = 99, y 120 - 20 = 100,
    // width 400 + 1 + 1 = 402, height 300 + 20 + 5 = 325. clientOrigin and clientSize undo exactly
    // this.
    const std::uint32_t openbox[] = { 1, 1, 20, 5 };
    const auto extents = FrameExtents::fromValues(openbox);
    ASSERT_TRUE(extents);
    EXPECT_EQ(extents->grow({ 100, 120, 400, 300 }), (RootRect { 99, 100, 402, 325 }));
    EXPECT_EQ(extents->clientOrigin({ 99, 100 }), (Point { 100, 120 }));
    EXPECT_EQ(extents->clientSize({ 402, 325 }), (Size { 400, 300 }));

    // One implausible value rejects the whole set instead of being cut down, and so does a list of
    // fewer than four values.
    const std::uint32_t garbage[] = { 1, 1, 40000, 5 };
    EXPECT_FALSE(FrameExtents::fromValues(garbage));
    const std::uint32_t three[] = { 1, 1, 20 };
    EXPECT_FALSE(FrameExtents::fromValues(three));
}

// The extents are the gaps between the two rectangles. For the first row, left is 100 - 98 = 2,
// right is (98 + 404) - (100 + 400) = 2, top is 120 - 100 = 20 and bottom is (100 + 322) - (120 +
// 300) = 2. A negative gap means the frame does not hold the client: a frame starting at x 101
// gives left -1. The last row's top gap would be 40120, which is refused as well.
TEST(X11FrameExtents, AFrameWindowGivesTheExtentsAWindowManagerDoesNotPublish)
{
    // i3 publishes no _NET_FRAME_EXTENTS: organized windows had their title
    // bar above their area, cut off at the top of the screen.
    const RootRect client { 100, 120, 400, 300 };
    struct Row {
        const char* name;
        RootRect frame;
        std::optional<FrameExtents> expected;
    };
    const Row rows[] = {
        { "i3's floating frame: border 2, title 18", { 98, 100, 404, 322 }, FrameExtents { 2, 2, 20, 2 } },
        { "a frame the size of the client", client, FrameExtents {} },
        { "a frame that does not hold the client", { 101, 100, 404, 322 }, std::nullopt },
        { "a frame far larger than any decoration", { 100, -40000, 400, 40420 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<FrameExtents> extents = FrameExtents::between(client, row.frame);
        EXPECT_EQ(extents, row.expected);
        if (extents) {
            // between and grow must be inverses, otherwise a write computed from these extents
            // would miss the frame that was read.
            EXPECT_EQ(extents->grow(client), row.frame);
        }
    }
}

// Strut depths count from the edges of the root, not of the monitor. The root is 1440 high, so a
// 30 pixel panel at the bottom of the 1080 high primary has to reserve 390: 1440 - 390 = 1050 is
// where the usable area ends. Only monitors touched by both the depth and the start-to-end range
// lose space.
TEST(X11VisibleFrame, DockStrutsPushInTheEdgesOfTheMonitorsTheyReach)
{
    constexpr std::int64_t rootWidth = 3840;
    constexpr std::int64_t rootHeight = 1440;
    // Takes twelve values: the depths for left, right, top and bottom, then a start and end for
    // each in that order. Ends are inclusive, so a top band ending at 1919 misses the primary and
    // one ending at 1920 touches it. The result is dereferenced unchecked, so each row must pass a
    // list that fromValues accepts.
    auto partial = [](std::vector<std::uint32_t> v) { return *Strut::fromValues(v, rootWidth, rootHeight); };
    struct Row {
        const char* name;
        std::vector<Strut> struts;
        RootRect monitor;
        RootRect expected;
    };
    const Row rows[] = {
        { "no dock", {}, primary, primary },
        { "bottom panel under the taller monitor", { partial({ 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1919 }) }, leftTaller,
            { 0, 0, 1920, 1410 } },
        { "that panel leaves the primary alone", { partial({ 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1919 }) }, primary,
            primary },
        { "bottom panel of the shorter primary counts from the root's bottom",
            { partial({ 0, 0, 0, 390, 0, 0, 0, 0, 0, 0, 1920, 3839 }) }, primary, { 1920, 0, 1920, 1050 } },
        { "left dock", { partial({ 48, 0, 0, 0, 0, 1439, 0, 0, 0, 0, 0, 0 }) }, leftTaller, { 48, 0, 1872, 1440 } },
        { "legacy strut spans the whole top edge",
            { *Strut::fromValues(std::vector<std::uint32_t> { 0, 0, 24, 0 }, rootWidth, rootHeight) }, primary,
            { 1920, 24, 1920, 1056 } },
        { "top band ending just before the primary", { partial({ 0, 0, 24, 0, 0, 0, 0, 0, 0, 1919, 0, 0 }) }, primary,
            primary },
        { "top band ending on the primary's first column", { partial({ 0, 0, 24, 0, 0, 0, 0, 0, 0, 1920, 0, 0 }) },
            primary, { 1920, 24, 1920, 1056 } },
        { "a dock that would cover the whole monitor is ignored",
            { partial({ 0, 0, 1440, 0, 0, 0, 0, 0, 0, 3839, 0, 0 }) }, primary, primary },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::x11::visibleFrame(row.monitor, rootWidth, rootHeight, row.struts), row.expected);
    }
    // Four values are taken as the legacy form and twelve as the partial form, but three are not
    // enough for either.
    const std::uint32_t tooFew[] = { 0, 0, 24 };
    EXPECT_FALSE(Strut::fromValues(tooFew, rootWidth, rootHeight));
}

// A window that is not to be maximized gets a plain move. Otherwise the target decides: if it
// fills no visible frame, the state comes off for good. If it fills one, the window is kept as it
// is when it is maximized there already, and remaximized when it is elsewhere or has lost the
// state.
TEST(X11MaximizedWindows, AreTakenOffForAMoveAndPutBackWhenTheTargetFillsAMonitor)
{
    const Rect primaryVisible(0, 0, 1920, 1080);
    const Rect secondVisible(1920, 0, 2560, 1440);
    const Rect visible[] = { primaryVisible, secondVisible };
    // maximized says the window counts as maximized for this move, while maximizedNow is the state
    // it has at this moment. They differ when an earlier write has already removed the state, and
    // then it still has to be put back.
    struct Row {
        const char* name;
        bool maximized;
        bool maximizedNow;
        Rect target;
        Rect current;
        MaximizedMove expected;
    };
    // Filling is judged edge by edge with a tolerance of 2 pixels. The target (1922, 2, 2556,
    // 1436) ends at 4478 and 1438, which is 2 short of 4480 and 1440, so it fills. With x at 1923
    // the left edge alone is 3 off, and that is enough to fail.
    const Row rows[] = {
        { "an ordinary window", false, false, { 10, 10, 400, 300 }, { 0, 0, 400, 300 }, MaximizedMove::plain },
        { "maximized where it is asked to be", true, true, secondVisible, secondVisible, MaximizedMove::keep },
        { "2 px off on every edge still fills", true, true, { 1922, 2, 2556, 1436 }, secondVisible,
            MaximizedMove::keep },
        { "3 px off does not fill", true, true, { 1923, 0, 2557, 1440 }, secondVisible, MaximizedMove::unmaximize },
        { "maximized elsewhere, asked onto the second monitor", true, true, secondVisible, primaryVisible,
            MaximizedMove::remaximize },
        { "state already taken off by the size write", true, false, secondVisible, { 0, 0, 2560, 1440 },
            MaximizedMove::remaximize },
        { "a smaller target", true, true, { 100, 100, 800, 600 }, primaryVisible, MaximizedMove::unmaximize },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            MaximizedDecision::decide(row.maximized, row.maximizedNow, row.target, row.current, visible), row.expected);
    }
}

// The window manager of most rows: one that publishes everything the writes use.
WindowManagerInfo fullWindowManager()
{
    WindowManagerInfo wm;
    wm.running = true;
    wm.name = "Openbox";
    // The tests below clear single flags on a copy of this, so each special case differs from the
    // ordinary one only in what it names.
    wm.moveResizeMessage = wm.restackMessage = wm.maximizedState = wm.frameExtents = true;
    return wm;
}

// The target is the whole frame, measured from the primary. For (300, 200, 402, 325) the root
// corner is (300 + 1920, 200) = (2220, 200), and the client size is 402 - 2 by 325 - 25, so 400 by
// 300. The client's corner lies inside by left and top, at (2221, 220). Static gravity, 10, goes
// with that corner, and north-west gravity, 1, with the frame's.
TEST(X11FrameWrites, SendPositionAndSizeTogetherForTheFramesCornerOnEveryWindowManager)
{
    // The primary at root (1920, 0); a window framed 1, 1, 20, 5 (left, right, top, bottom).
    const RootCoordinates coordinates(primary);
    const Rect visible[] = { { 0, 0, 1920, 1080 }, { -1920, 0, 1920, 1440 } };
    const FrameExtents extents { 1, 1, 20, 5 };
    const RootRect now { 2020, 100, 402, 325 };
    // Leaving framed out uses the 1, 1, 20, 5 extents, whereas passing FrameExtents {} means a
    // window with no frame at all. The two give different writes when the window manager publishes
    // no extents.
    auto request = [&](WindowManagerInfo wm, Rect target, WriteForm form = WriteForm::frameCorner,
                       std::optional<FrameExtents> framed = std::nullopt) {
        FrameWriteRequest r;
        r.target = target;
        r.frame = now;
        r.extents = framed.value_or(extents);
        r.coordinates = coordinates;
        r.visibleFrames = visible;
        r.windowManager = std::move(wm);
        r.form = form;
        return r;
    };
    WindowManagerInfo none;
    WindowManagerInfo noMessage = fullWindowManager();
    noMessage.moveResizeMessage = false;
    WindowManagerInfo noExtents = fullWindowManager();
    noExtents.name = "i3";
    noExtents.frameExtents = false;

    struct Row {
        const char* name;
        FrameWriteRequest request;
        FrameWrite::Send send;
        std::uint32_t gravity;
        RootPosition origin;
        RootSize clientSize;
        RootRect wanted;
    };
    // The rows without full support differ in which extents count. Without a window manager the
    // extents are ignored and the client gets the full 402 by 325. Without only the message, they
    // are still subtracted from the size, but the origin stays the frame's corner. Missing
    // published extents switch to the client's corner even though frameCorner was requested,
    // unless the window's own extents are zero.
    const Row rows[] = {
        // Measured: openbox, fluxbox, xfwm4, marco, mutter and i3 all put the
        // frame's corner at (x, y) for gravity 1 with all four values.
        { "a window manager: the frame's corner, north-west gravity",
            request(fullWindowManager(), { 300, 200, 402, 325 }), FrameWrite::Send::message, 1, { 2220, 200 },
            { 400, 300 }, { 2220, 200, 402, 325 } },
        { "only the position changes: the size goes along all the same",
            request(fullWindowManager(), { 0, 0, 402, 325 }), FrameWrite::Send::message, 1, { 1920, 0 }, { 400, 300 },
            { 1920, 0, 402, 325 } },
        { "the second try: the client's corner, static gravity",
            request(fullWindowManager(), { 300, 200, 402, 325 }, WriteForm::clientCorner), FrameWrite::Send::message,
            10, { 2221, 220 }, { 400, 300 }, { 2220, 200, 402, 325 } },
        // Measured: i3 puts the client at (x, y) whatever the gravity.
        { "a window manager that publishes no extents (i3): the client's corner, read from its frame",
            request(noExtents, { 300, 200, 402, 325 }), FrameWrite::Send::message, 10, { 2221, 220 }, { 400, 300 },
            { 2220, 200, 402, 325 } },
        { "a window manager that publishes no extents, a window it did not frame: the frame's corner",
            request(noExtents, { 300, 200, 402, 325 }, WriteForm::frameCorner, FrameExtents {}),
            FrameWrite::Send::message, 1, { 2220, 200 }, { 402, 325 }, { 2220, 200, 402, 325 } },
        { "no window manager: the client configures itself, no frame", request(none, { 300, 200, 402, 325 }),
            FrameWrite::Send::configure, 1, { 2220, 200 }, { 402, 325 }, { 2220, 200, 402, 325 } },
        { "a window manager without the message: ConfigureWindow for the frame's corner",
            request(noMessage, { 300, 200, 402, 325 }), FrameWrite::Send::configure, 1, { 2220, 200 }, { 400, 300 },
            { 2220, 200, 402, 325 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto write = WriteDecision::decide(row.request);
        // Guards the dereferences below. A failure here leaves the whole test, so later rows are
        // not run.
        ASSERT_TRUE(write.has_value());
        EXPECT_EQ(write->send, row.send);
        // Gravity travels only in the message. ConfigureWindow takes none, so the value in those
        // rows is just a filler.
        if (row.send == FrameWrite::Send::message) {
            EXPECT_EQ(write->gravity, row.gravity);
        }
        EXPECT_EQ(write->origin, row.origin);
        EXPECT_EQ(write->clientSize, row.clientSize);
        EXPECT_EQ(write->wanted, row.wanted);
        // No request in this test sets a maximized flag, so a plain move must leave that state
        // alone.
        EXPECT_FALSE(write->takeStateOff);
        EXPECT_FALSE(write->putStateBack);
    }
}

// Any one of maximizedNow, wasMaximized and maximize makes the window count as maximized, provided
// the window manager has that state. Taking it off also needs maximizedNow, since there is nothing
// to remove otherwise. Putting it back happens only for remaximize, so a target of 1000 by 800
// that fills no monitor ends up unmaximized even when maximize was asked for.
TEST(X11FrameWrites, TakeTheMaximizedStateOffAndPutItBackOnlyWhereTheWindowManagerHasIt)
{
    const RootCoordinates coordinates(RootRect { 0, 0, 1920, 1080 });
    const Rect second(1920, 0, 2560, 1440);
    const Rect visible[] = { { 0, 0, 1920, 1080 }, second };
    WindowManagerInfo noMaximize = fullWindowManager();
    noMaximize.name = "i3";
    noMaximize.maximizedState = false;
    noMaximize.frameExtents = false;
    struct Row {
        const char* name;
        WindowManagerInfo wm;
        bool maximizedNow;
        bool wasMaximized;
        bool maximize;
        Rect target;
        MaximizedMove expected;
        bool takeStateOff;
        bool putStateBack;
    };
    const Row rows[] = {
        { "maximized, moved onto the second monitor", fullWindowManager(), true, false, false, second,
            MaximizedMove::remaximize, true, true },
        { "the state already taken off by the size write", fullWindowManager(), false, true, false, second,
            MaximizedMove::remaximize, false, true },
        { "asked maximized: it was maximized there", fullWindowManager(), false, false, true, second,
            MaximizedMove::remaximize, false, true },
        { "asked maximized, but the target fills no monitor now", fullWindowManager(), false, false, true,
            { 1920, 0, 1000, 800 }, MaximizedMove::unmaximize, false, false },
        { "maximized, made smaller", fullWindowManager(), true, false, false, { 100, 100, 800, 600 },
            MaximizedMove::unmaximize, true, false },
        { "no maximized state (i3): a plain move", noMaximize, true, true, true, second, MaximizedMove::plain, false,
            false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameWriteRequest r;
        r.target = row.target;
        // The window starts on the first monitor in every row, so none of the targets is already
        // met and keep cannot come up here.
        r.frame = { 0, 0, 1920, 1080 };
        r.maximizedNow = row.maximizedNow;
        r.wasMaximized = row.wasMaximized;
        r.maximize = row.maximize;
        r.coordinates = coordinates;
        r.visibleFrames = visible;
        r.windowManager = row.wm;
        const auto write = WriteDecision::decide(r);
        ASSERT_TRUE(write.has_value());
        EXPECT_EQ(write->maximized, row.expected);
        EXPECT_EQ(write->takeStateOff, row.takeStateOff);
        EXPECT_EQ(write->putStateBack, row.putStateBack);
    }
}

// Target, frame and visible frame are the same rectangle, so taking the state off and restoring it
// would only disturb the window. The answer is a write whose send is nothing, not an empty
// optional: the request was valid and is already met.
TEST(X11FrameWrites, AMaximizedWindowAlreadyFillingItsTargetGetsNothing)
{
    FrameWriteRequest r;
    r.target = { 0, 0, 1920, 1080 };
    r.frame = { 0, 0, 1920, 1080 };
    r.maximizedNow = true;
    r.coordinates = RootCoordinates(RootRect { 0, 0, 1920, 1080 });
    const Rect visible[] = { { 0, 0, 1920, 1080 } };
    r.visibleFrames = visible;
    r.windowManager = fullWindowManager();
    const auto write = WriteDecision::decide(r);
    ASSERT_TRUE(write.has_value());
    EXPECT_EQ(write->maximized, MaximizedMove::keep);
    EXPECT_EQ(write->send, FrameWrite::Send::nothing);
}

// Only x is out of range, 40000 against a limit of 32767, and that alone cancels the write,
// including the size that would have fitted. Callers must therefore check the optional before
// using it.
TEST(X11FrameWrites, ATargetOutsideXsSixteenBitsIsNoWrite)
{
    FrameWriteRequest r;
    r.target = { 40000, 0, 400, 300 };
    r.frame = { 0, 0, 400, 300 };
    r.windowManager = fullWindowManager();
    EXPECT_FALSE(WriteDecision::decide(r).has_value());
}

} // namespace
