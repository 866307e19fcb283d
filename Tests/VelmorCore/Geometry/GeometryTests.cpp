/*
 * Checks the pure rectangle arithmetic for placing windows: choosing a screen, turning unit zones
 * into frames, finding the zone under a point, and moving windows back into reach or out of sight.
 * Zones are fractions of a screen, frames and screens are in points, and y grows downwards. Each
 * function gets its screens as arguments and keeps no state, so the tables need no setup. Several
 * rules turn on whether a limit itself is included, and the rows sit right at or beside those
 * limits.
 */
#include "VelmorCore/Geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using base::Point;
using base::Rect;
using base::Size;
using velmor::Geometry;
using velmor::UnitRect;

namespace {
// The two screens share the edge at x 1440 but differ in height, 900 against 1080, so a frame can
// straddle them or lie below only the first.
const Rect laptop(0, 0, 1440, 900);
const Rect rightMonitor(1440, 0, 1920, 1080);
// Listed row by row from the top left; zoneIndex answers with positions in this list.
const std::vector<UnitRect> grid2x2 {
    { 0, 0, 0.5, 0.5 },
    { 0.5, 0, 0.5, 0.5 },
    { 0, 0.5, 0.5, 0.5 },
    { 0.5, 0.5, 0.5, 0.5 },
};
} // namespace

// The largest overlap wins, and distance decides only when no screen overlaps. At x 1400 and 400
// wide, 40 points lie on the laptop and 360 on the second screen, which wins. At x 1340 each gets
// 100 and list order decides. A frame starting at x 3360, where the second screen ends, has zero
// overlap and is placed by distance.
TEST(Geometry, BestScreenPrefersOverlapThenNearness)
{
    const std::vector<Rect> two { laptop, rightMonitor };
    struct Row {
        const char* name;
        Rect frame;
        std::vector<Rect> screens;
        std::optional<Rect> expected;
    };
    const Row rows[] = {
        { "no screens", { 0, 0, 10, 10 }, {}, std::nullopt },
        { "mostly on the second", { 1400, 100, 400, 300 }, two, rightMonitor },
        { "mostly on the first", { 1000, 100, 600, 300 }, two, laptop },
        { "equal overlap goes to the first", { 1340, 100, 200, 300 }, two, laptop },
        { "off every screen: nearest to the middle", { 3500, 500, 200, 100 }, two, rightMonitor },
        { "off every screen to the left", { -900, 2000, 200, 100 }, two, laptop },
        { "only touching an edge counts as no overlap", { 3360, 0, 100, 100 }, two, rightMonitor },
        { "equally far goes to the first", { 1390, 1100, 100, 100 }, { { 0, 0, 1440, 1000 }, { 1440, 0, 1440, 1000 } },
            Rect(0, 0, 1440, 1000) },
        { "a frame that is not finite still gets a screen", { NAN, 0, 10, 10 }, two, laptop },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Geometry::bestScreen(row.frame, row.screens), row.expected);
    }
}

// Half the gap at each inner edge makes neighbours add up to one whole gap: the left half ends at
// 500 - 5 = 495 and the right half starts at 505. Edges are rounded after the inset, the near one
// down and the far one up, so the middle third runs from 338.33 to 661.67 and becomes 338 to 662,
// 324 wide. Fractions very close to 0 or 1 count as the screen's own edge, so small errors in a
// zone don't halve the outer gap.
TEST(Geometry, FrameInsetsOuterEdgesByTheGapAndInnerEdgesByHalf)
{
    const Rect screen(0, 0, 1000, 800);
    struct Row {
        const char* name;
        UnitRect unit;
        double gap;
        Rect expected;
    };
    const Row rows[] = {
        { "left half, gap 10", { 0, 0, 0.5, 1 }, 10, { 10, 10, 485, 780 } },
        { "right half, gap 10", { 0.5, 0, 0.5, 1 }, 10, { 505, 10, 485, 780 } },
        { "left half, no gap", { 0, 0, 0.5, 1 }, 0, { 0, 0, 500, 800 } },
        { "right half, no gap", { 0.5, 0, 0.5, 1 }, 0, { 500, 0, 500, 800 } },
        { "a negative gap is no gap", { 0.5, 0, 0.5, 1 }, -10, { 500, 0, 500, 800 } },
        { "a middle third insets both sides by half", { 1.0 / 3, 0, 1.0 / 3, 1 }, 10, { 338, 10, 324, 780 } },
        { "x 0.00005 counts as the left edge", { 0.00005, 0, 0.5, 1 }, 10, { 10, 10, 486, 780 } },
        { "x 0.0002 is inside", { 0.0002, 0, 0.5, 1 }, 10, { 5, 10, 491, 780 } },
        { "reaching 0.99995 counts as the right edge", { 0.5, 0, 0.49995, 1 }, 10, { 505, 10, 485, 780 } },
        { "reaching 0.9998 is inside", { 0.5, 0, 0.4998, 1 }, 10, { 505, 10, 490, 780 } },
        { "y 0.00005 counts as the top edge", { 0, 0.00005, 1, 0.5 }, 10, { 10, 10, 980, 386 } },
        { "y 0.0002 is inside", { 0, 0.0002, 1, 0.5 }, 10, { 10, 5, 980, 391 } },
        { "fractions become whole points outward", { 0, 0, 0.3333, 1 }, 0, { 0, 0, 334, 800 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Geometry::frame(row.unit, screen, row.gap), row.expected);
    }
    // The screen's origin is added to the result, so a full zone gives back the screen itself.
    EXPECT_EQ(Geometry::frame(UnitRect::full, Rect(100, 25, 800, 600), 0), Rect(100, 25, 800, 600));
}

// The new y is the height minus the rectangle's far edge, 900 - (50 + 600) = 250, and the same
// step turns it back. A negative height is normalized first; otherwise the far edge would be
// mistaken for the near one.
TEST(Geometry, FlipConvertsBothWays)
{
    const Rect bottomLeft(100, 50, 800, 600);
    const Rect topLeft = Geometry::flip(bottomLeft, 900);
    EXPECT_EQ(topLeft, Rect(100, 250, 800, 600));
    EXPECT_EQ(Geometry::flip(topLeft, 900), bottomLeft);
    EXPECT_EQ(Geometry::flip(Rect(100, 650, 800, -600), 900), Rect(100, 250, 800, 600));
    EXPECT_EQ(Geometry::flip(Point { 10, 0 }, 900), (Point { 10, 900 }));
    EXPECT_EQ(Geometry::flip(Geometry::flip(Point { 10, 33 }, 900), 900), (Point { 10, 33 }));
}

// A frame stays if it overlaps one visible area by at least 40 points each way, or by its own size
// where that is smaller. Otherwise it is shrunk to the first area if needed and centred there:
// (1440 - 800) / 2 = 320 and (900 - 600) / 2 = 150. With width 801 the origin is 319.5, which
// rounds to 320. A frame of NaNs cannot be measured and gets the whole area.
TEST(Geometry, FitKeepsReachableFramesAndCentresTheRest)
{
    const std::vector<Rect> visible { laptop };
    struct Row {
        const char* name;
        Rect frame;
        std::vector<Rect> onto;
        Rect expected;
    };
    const Row rows[] = {
        { "nothing to fit onto", { 5000, 5000, 800, 600 }, {}, { 5000, 5000, 800, 600 } },
        { "small frame wholly on screen", { 100, 100, 20, 20 }, visible, { 100, 100, 20, 20 } },
        { "overlap of exactly 40 x 40 is enough", { 1400, 860, 800, 600 }, visible, { 1400, 860, 800, 600 } },
        { "39 points wide moves", { 1401, 100, 800, 600 }, visible, { 320, 150, 800, 600 } },
        { "39 points high moves", { 100, 861, 800, 600 }, visible, { 320, 150, 800, 600 } },
        { "off all screens", { 3000, 3000, 800, 600 }, visible, { 320, 150, 800, 600 } },
        { "wider than the screen shrinks", { 3000, 3000, 3000, 200 }, visible, { 0, 350, 1440, 200 } },
        { "a small frame needs only its own size", { 1430, 100, 10, 10 }, visible, { 1430, 100, 10, 10 } },
        { "a frame that only touches the edge moves", { 1440, 100, 10, 10 }, visible, { 715, 445, 10, 10 } },
        { "on a later visible frame it stays", { 2000, 100, 800, 600 }, { laptop, rightMonitor },
            { 2000, 100, 800, 600 } },
        { "moved onto the first visible frame", { 9000, 100, 800, 600 }, { rightMonitor, laptop },
            { 2000, 240, 800, 600 } },
        { "odd sizes round the origin half away from zero", { 3000, 3000, 801, 601 }, visible, { 320, 150, 801, 601 } },
        { "an unreadable frame takes the screen", { NAN, NAN, NAN, NAN }, visible, laptop },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Geometry::fit(row.frame, row.onto, 40), row.expected);
    }
}

// The limit is exclusive here, unlike in fit: exactly 40 points is not enough. The overlap must
// come from a single screen, so 20 points on one and 21 on the next are not added up to 41.
TEST(Geometry, ShowsNeedsMoreThanTheSliverBothWays)
{
    const std::vector<Rect> screens { laptop, rightMonitor };
    struct Row {
        const char* name;
        Rect frame;
        bool expected;
    };
    const Row rows[] = {
        { "exactly 40 wide", { 1400, 100, 40, 41 }, false },
        { "exactly 40 high", { 100, 860, 41, 40 }, false },
        { "41 x 41", { 1399, 859, 41, 41 }, true },
        { "off every screen", { 100, 2000, 400, 400 }, false },
        { "on the second screen", { 2000, 1000, 100, 79 }, true },
        { "split 20 and 21 over two screens", { 1420, 100, 41, 100 }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Geometry::shows(row.frame, screens, 40), row.expected);
    }
    EXPECT_FALSE(Geometry::shows(Rect(0, 0, 100, 100), {}, 40));
}

// Zones include their min edges and exclude their max edges, so a point on a shared edge belongs
// to exactly one cell and the screen's far corner to none.
TEST(Geometry, ZoneIndexExcludesMaxEdges)
{
    const Rect screen(0, 0, 1000, 800);
    struct Row {
        const char* name;
        Point at;
        std::optional<std::size_t> expected;
    };
    const Row rows[] = {
        { "top left", { 0, 0 }, 0 },
        { "on the shared vertical edge goes to the right cell", { 500, 100 }, 1 },
        { "on the shared horizontal edge goes to the lower cell", { 100, 400 }, 2 },
        { "just left of the shared edge", { 499.9, 100 }, 0 },
        { "the screen's far corner is outside", { 1000, 800 }, std::nullopt },
        { "left of the screen", { -1, 100 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Geometry::zoneIndex(row.at, grid2x2, screen), row.expected);
    }
    // Overlapping zones: the first in list order wins.
    const std::vector<UnitRect> overlapping { UnitRect::full, { 0, 0, 0.5, 1 } };
    EXPECT_EQ(Geometry::zoneIndex(Point { 10, 10 }, overlapping, screen), 0u);
}

// The band is a fraction of the screen: 0.05 of 1000 is 50 points, so x 450 just reaches the
// shared edge at 500 and 449 does not. Sideways it is capped at a quarter of the cell, 125 points
// for a half, so even a band of 0.4 misses from x 300 and reaches from 375. Up and down there is
// no cap: y 200 reaches the edge 300 points away with 0.3.
TEST(Geometry, DropTargetWidensOverNeighboursNearSharedEdges)
{
    const Rect screen(0, 0, 1000, 1000);
    struct Row {
        const char* name;
        std::vector<UnitRect> zones;
        Point at;
        double band;
        std::optional<UnitRect> expected;
    };
    const std::vector<UnitRect> halves { { 0, 0, 0.5, 1 }, { 0.5, 0, 0.5, 1 } };
    const std::vector<UnitRect> rows2 { { 0, 0, 1, 0.5 }, { 0, 0.5, 1, 0.5 } };
    const Row rows[] = {
        { "near both shared edges: the whole screen", grid2x2, { 480, 480 }, 0.05, UnitRect::full },
        { "near the vertical edge only: the top half", grid2x2, { 480, 100 }, 0.05, UnitRect { 0, 0, 1, 0.5 } },
        { "near the horizontal edge only: the left half", grid2x2, { 100, 480 }, 0.05, UnitRect { 0, 0, 0.5, 1 } },
        { "near neither: the cell", grid2x2, { 100, 100 }, 0.05, grid2x2[0] },
        { "from the lower right cell towards the top left", grid2x2, { 520, 520 }, 0.05, UnitRect::full },
        { "exactly on the band reaches", halves, { 450, 500 }, 0.05, UnitRect::full },
        { "just outside the band", halves, { 449, 500 }, 0.05, halves[0] },
        { "the horizontal band is limited to a quarter of the cell", halves, { 300, 500 }, 0.4, halves[0] },
        { "within a quarter of the cell", halves, { 375, 500 }, 0.4, UnitRect::full },
        { "the vertical band is not limited", rows2, { 500, 200 }, 0.3, UnitRect::full },
        { "outside every zone", halves, { 1000, 500 }, 0.05, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Geometry::dropTarget(row.at, row.zones, screen, row.band), row.expected);
    }
}

TEST(Geometry, DropTargetSkipsZonesOfOtherColumnsAndCopies)
{
    const Rect screen(0, 0, 1000, 1000);
    // A copy of the cell itself is never its neighbour; a zone below of another
    // width is not in the same column.
    const std::vector<UnitRect> zones { { 0, 0, 0.5, 0.5 }, { 0, 0, 0.5, 0.5 }, { 0, 0.5, 1, 0.5 } };
    // The point is 10 points from the cell's lower edge, well within the band of 50, so only the
    // neighbour rules keep the cell from widening.
    EXPECT_EQ(Geometry::dropTarget(Point { 100, 490 }, zones, screen, 0.05), zones[0]);
}

// Three places are tried in order: below right, below left, straight down. The first that covers
// no other screen is taken. With a screen on the right, below left gives 1 - 800 = -799, leaving
// one point of the window on its own screen. In the last row each place covers 800 x 599 of the
// screen below, so the first one stands.
TEST(Geometry, ParkingOriginLeavesOneCornerPointAndAvoidsOtherScreens)
{
    const Size window { 800, 600 };
    struct Row {
        const char* name;
        std::vector<Rect> all;
        Point expected;
    };
    const Row rows[] = {
        { "alone: below and right", { laptop }, { 1439, 899 } },
        { "a screen to the right: below and left", { laptop, rightMonitor }, { -799, 899 } },
        { "screens left and right: straight down", { { -1000, 0, 1000, 900 }, laptop, rightMonitor }, { 0, 899 } },
        { "covered everywhere: the least cover, the first of equals", { laptop, { -2000, 900, 5000, 1000 } },
            { 1439, 899 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Geometry::parkingOrigin(window, laptop, row.all), row.expected);
    }
}

// Two points or fewer in either direction is enough, however long the other side is. The parked
// corner row uses 1439, 899, the origin parkingOrigin gives for an 800 x 600 window on this
// screen, so the two functions have to agree.
TEST(Geometry, IsParkedWithAtMostTwoPointsOnScreen)
{
    struct Row {
        const char* name;
        Rect frame;
        bool expected;
    };
    const Row rows[] = {
        { "off the screen", { 2000, 2000, 100, 100 }, true },
        { "2 points wide", { 1438, 0, 100, 100 }, true },
        { "2 points high", { 0, 898, 100, 100 }, true },
        { "3 x 3", { 1437, 897, 100, 100 }, false },
        { "parked corner", { 1439, 899, 800, 600 }, true },
        { "on the screen", { 100, 100, 800, 600 }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Geometry::isParked(row.frame, laptop), row.expected);
    }
}
