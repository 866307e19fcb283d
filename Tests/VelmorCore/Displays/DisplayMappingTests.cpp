/*
 * Checks how a window's frame is carried from one display arrangement to another. gridCell
 * recognises a frame as a span of grid cells, unit lays that span on the target's grid, and
 * proportional scales frames that are no cell; map joins them, choosing the source display by the
 * frame and the target by id. The tests take these steps singly, then map as a whole, and last the
 * raw texts and hashing of the source values. An empty result matters as much as a frame: no cell
 * was recognised, or the window is not to be moved.
 */
#include "VelmorCore/Displays/DisplayMapping.h"

#include "VelmorCore/Geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

using base::Rect;
using velmor::DisplayMapping;
using velmor::DisplayPlacement;
using velmor::PlacementSource;
using velmor::UnitRect;
using Cell = DisplayMapping::GridCell;
using Display = DisplayMapping::Display;
using GridSize = DisplayMapping::GridSize;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A display whose visible frame loses a 25-point menu bar at the top.
Display display(std::optional<std::string> id, Rect frame, std::optional<GridSize> grid = std::nullopt)
{
    const Rect visible(frame.minX(), frame.minY() + 25, frame.width(), frame.height() - 25);
    return Display { std::move(id), frame, visible, grid };
}

const Display laptop = display("L", { 0, 0, 1440, 900 });
const Display wideMonitor = display("W", { 0, 0, 1920, 1080 });
const Display ultraWide = display("U", { 0, 0, 2581.2, 1080 }); // ratio 2.39: three columns
const Display bigMonitor = display("B", { 0, 0, 2560, 1440 });
const Rect laptopArea(0, 25, 1440, 875);

} // namespace

TEST(DisplayMapping, GridCellRecognisesCellsWithinSevenPoints)
{
    struct Row {
        const char* name;
        Rect frame;
        double gap;
        std::optional<GridSize> preferred;
        std::optional<Cell> expected;
    };
    // A cell holds first column, column span and column count, then the same for rows: 480 to 1440
    // in a width of 1440 is column 1, span 2 of 3. An edge may be 7 points off but not 8. With gap
    // 10 the halves end at 715 and start at 725, the gap being shared around the line at 720. A
    // preferred count that does not fit is dropped for its axis only: 720 is 1.5 of 3 columns, so
    // columns fall back to 2 while rows stay 3 of 3.
    const Row rows[] = {
        { "left half", { 0, 25, 720, 875 }, 0, std::nullopt, Cell { 0, 1, 2, 0, 1, 1 } },
        { "right half", { 720, 25, 720, 875 }, 0, std::nullopt, Cell { 1, 1, 2, 0, 1, 1 } },
        { "whole area", laptopArea, 0, std::nullopt, Cell { 0, 1, 1, 0, 1, 1 } },
        { "every edge 3 points off", { 3, 28, 714, 870 }, 0, std::nullopt, Cell { 0, 1, 2, 0, 1, 1 } },
        { "left edge exactly 7 off", { 7, 25, 713, 875 }, 0, std::nullopt, Cell { 0, 1, 2, 0, 1, 1 } },
        { "left edge 8 off", { 8, 25, 712, 875 }, 0, std::nullopt, std::nullopt },
        { "bottom edge 8 off", { 0, 25, 720, 867 }, 0, std::nullopt, std::nullopt },
        { "bottom right quarter", { 720, 462.5, 720, 437.5 }, 0, std::nullopt, Cell { 1, 1, 2, 1, 1, 2 } },
        { "middle two of three columns", { 480, 25, 960, 875 }, 0, std::nullopt, Cell { 1, 2, 3, 0, 1, 1 } },
        { "left half with gap 10", { 10, 35, 705, 855 }, 10, std::nullopt, Cell { 0, 1, 2, 0, 1, 1 } },
        { "right half with gap 10", { 725, 35, 705, 855 }, 10, std::nullopt, Cell { 1, 1, 2, 0, 1, 1 } },
        { "the preferred grid is tried first", { 0, 25, 720, 875 }, 0, GridSize { 4, 1 }, Cell { 0, 2, 4, 0, 1, 1 } },
        { "a preferred count of 0 is skipped", { 0, 25, 720, 875 }, 0, GridSize { 0, 0 }, Cell { 0, 1, 2, 0, 1, 1 } },
        { "each axis falls back on its own", { 0, 25, 720, 875 }, 0, GridSize { 3, 3 }, Cell { 0, 1, 2, 0, 3, 3 } },
        { "a ninth of the width is no cell", { 0, 25, 160, 875 }, 0, std::nullopt, std::nullopt },
        { "off the area", { 1500, 25, 720, 875 }, 0, std::nullopt, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMapping::gridCell(row.frame, laptopArea, row.gap, row.preferred), row.expected);
    }
}

TEST(DisplayMapping, GridCellGivesNoneForFramesAndAreasItCannotMeasure)
{
    struct Row {
        const char* name;
        Rect frame;
        Rect area;
    };
    // Dividing such values by a cell's size gives NaN, infinity or numbers no integer can hold,
    // and converting those to an integer is undefined in C++. gridCell has to give no cell before
    // that happens.
    const Row rows[] = {
        { "empty area", { 0, 0, 100, 100 }, { 0, 0, 0, 900 } },
        { "area without height", { 0, 0, 100, 100 }, { 0, 0, 1440, 0 } },
        { "not a number", { NAN, 25, 720, 875 }, laptopArea },
        { "infinite origin", { -inf, 25, 720, 875 }, laptopArea },
        { "infinite width", { 0, 25, inf, 875 }, laptopArea },
        { "huge but finite", { 1e300, 25, 1e300, 875 }, laptopArea },
        { "quotients past the 64-bit range", { -1e30, 25, 720, 875 }, laptopArea },
        { "area not finite", { 0, 25, 720, 875 }, { 0, 25, inf, 875 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMapping::gridCell(row.frame, row.area, 0, std::nullopt), std::nullopt);
        EXPECT_EQ(DisplayMapping::gridCell(row.frame, row.area, 0, GridSize { 3, 2 }), std::nullopt);
    }
}

TEST(DisplayMapping, UnitCarriesSpansOntoTheTargetGrid)
{
    struct Row {
        const char* name;
        Cell cell;
        GridSize grid;
        UnitRect expected;
    };
    // A span's start rounds down to a target line and its end rounds up, so the result covers the
    // old one. The right half on three columns runs from 1.5 to 3 and becomes columns 1 to 3, that
    // is 1/3 with a width of 2/3. For exact edges, 7 / 14 * 58 = 29 has to stay 29: an error in
    // the last bit could make it 30.
    const Row rows[] = {
        { "left half onto three columns", { 0, 1, 2, 0, 1, 1 }, { 3, 1 }, { 0, 0, 2.0 / 3, 1 } },
        { "right half onto three columns", { 1, 1, 2, 0, 1, 1 }, { 3, 1 }, { 1.0 / 3, 0, 2.0 / 3, 1 } },
        { "same grid", { 1, 1, 2, 1, 1, 2 }, { 2, 2 }, { 0.5, 0.5, 0.5, 0.5 } },
        { "right quarter onto one column", { 3, 1, 4, 0, 1, 1 }, { 1, 1 }, UnitRect::full },
        { "a start past the grid is held on its last cell", { 2, 1, 2, 0, 1, 1 }, { 2, 1 }, { 0.5, 0, 0.5, 1 } },
        { "a zero span still covers one cell", { 0, 0, 2, 0, 1, 1 }, { 2, 1 }, { 0, 0, 0.5, 1 } },
        { "counts below 1 count as 1", { 0, 1, 0, 0, 1, -3 }, { 0, 0 }, UnitRect::full },
        // Edges that land exactly on a target line must not round past it.
        { "left half of fourteen columns onto fifty-eight", { 0, 7, 14, 0, 1, 1 }, { 58, 1 }, { 0, 0, 0.5, 1 } },
        { "right half of twenty-two columns onto thirty", { 11, 11, 22, 0, 1, 1 }, { 30, 1 }, { 0.5, 0, 0.5, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMapping::unit(row.cell, row.grid), row.expected);
    }
}

TEST(DisplayMapping, ProportionalScalesAndKeepsTheMinimumSize)
{
    const Rect bigArea(0, 25, 2560, 1415);
    struct Row {
        const char* name;
        Rect frame, from, to, expected;
    };
    // Offsets and sizes scale with the areas: 800 * 2560 / 1440 = 1422. Shrinking stops at 480 by
    // 360, so 450 becomes 480, but a window already smaller keeps its size and is not enlarged.
    // The result is then pushed inside the target, 1125 back to 1440 - 480 = 960. An empty source
    // area gives no scale, so the window keeps its size and is centred: x (1440 - 800) / 2 = 320.
    const Row rows[] = {
        { "onto a larger area", { 100, 125, 800, 600 }, laptopArea, bigArea, { 178, 187, 1422, 970 } },
        { "width stops at 480", { 100, 125, 800, 600 }, bigArea, laptopArea, { 56, 87, 480, 371 } },
        { "a small window keeps its size", { 100, 125, 300, 200 }, bigArea, laptopArea, { 56, 87, 300, 200 } },
        { "pushed back onto the target", { 2000, 1000, 500, 400 }, bigArea, laptopArea, { 960, 540, 480, 360 } },
        { "larger than the target after scaling", { -100, 0, 3000, 2000 }, laptopArea, laptopArea, laptopArea },
        { "empty source area falls back to fitting", { 3000, 3000, 800, 600 }, { 0, 0, 0, 0 }, laptopArea,
            { 320, 163, 800, 600 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMapping::proportional(row.frame, row.from, row.to), row.expected);
    }
}

TEST(DisplayMapping, AWindowCarriedToAFractionalSpotKeepsItsSize)
{
    // The integral rectangle of a fractional origin used to make every window
    // carried this way a point wider and taller ("keepSpot" made each restore a resize).
    const Rect from(0, 0, 1000, 1000);
    const Rect to(0, 0, 500, 500);
    struct Row {
        const char* name;
        Rect frame, expected;
    };
    // The scale is 0.5. Origin and size are rounded separately, halves up: 101 becomes 50.5 and
    // then 51, while 100.98 becomes 50.49 and then 50. In the last row the size is rounded before
    // the window is pushed back, 500 - 481 = 19; using 480.5 would give 19.5, round to 20 and end
    // at 501, one point outside.
    const Row rows[] = {
        { "a kept size at a whole origin", { 100, 100, 300, 200 }, { 50, 50, 300, 200 } },
        { "a kept size at an origin of exactly a half: rounds up", { 101, 101, 300, 200 }, { 51, 51, 300, 200 } },
        { "a kept size at an origin just under a half: rounds down", { 100.98, 100.98, 300, 200 },
            { 50, 50, 300, 200 } },
        { "a scaled size of exactly a half: rounds up", { 0, 0, 961, 723 }, { 0, 0, 481, 362 } },
        { "a scaled size just under a half: rounds down", { 0, 0, 960.98, 722.98 }, { 0, 0, 480, 361 } },
        { "a size rounded up is still kept on the target", { 990, 990, 961, 723 }, { 19, 138, 481, 362 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMapping::proportional(row.frame, from, to), row.expected);
    }
}

TEST(DisplayMapping, MapPicksSourceAndTargetDisplays)
{
    // Standing right of wideMonitor, this display makes the source depend on where the frame lies,
    // not on the list's order.
    const Display laptopAt1920 = display("L", { 1920, 0, 1440, 900 });
    struct Row {
        const char* name;
        Rect frame;
        std::vector<Display> from, to;
        std::optional<DisplayPlacement> expected;
    };
    // No placement means the window stays. The target is the display with the source's id, else
    // the first in the list; a target without an id is not taken for an id's display even if its
    // frame is the same. Without ids, equal displays count as unchanged. A visible frame that
    // differs is a change: 600 * 800 / 875 gives height 549. Frames with NaN or infinity stay, but
    // a huge finite one is brought to fill the target.
    const Row rows[] = {
        { "left half onto a 16:9 display", { 0, 25, 720, 875 }, { laptop }, { wideMonitor },
            DisplayPlacement { { 0, 25, 960, 1055 }, PlacementSource::grid } },
        { "left half onto three columns", { 0, 25, 720, 875 }, { laptop }, { ultraWide },
            DisplayPlacement { Rect(0, 25, 2 * 2581.2 / 3, 1055).integral(), PlacementSource::grid } },
        { "the target's preferred grid wins", { 0, 25, 720, 875 }, { laptop },
            { display("W", { 0, 0, 1920, 1080 }, GridSize { 3, 1 }) },
            DisplayPlacement { { 0, 25, 1280, 1055 }, PlacementSource::grid } },
        { "not a cell goes proportional", { 100, 125, 800, 600 }, { laptop }, { bigMonitor },
            DisplayPlacement { { 178, 187, 1422, 970 }, PlacementSource::proportional } },
        { "follows its display by id", { 1920, 25, 720, 875 }, { wideMonitor, laptopAt1920 },
            { wideMonitor, display("L", { -1440, 0, 1440, 900 }) },
            DisplayPlacement { { -1440, 25, 720, 875 }, PlacementSource::grid } },
        { "an id missing from the targets maps onto the first", { 0, 25, 720, 875 }, { laptop }, { bigMonitor },
            DisplayPlacement { { 0, 25, 1280, 1415 }, PlacementSource::grid } },
        { "targets without an id are passed over", { 0, 25, 720, 875 }, { laptop },
            { bigMonitor, display(std::nullopt, laptop.frame) },
            DisplayPlacement { { 0, 25, 1280, 1415 }, PlacementSource::grid } },
        { "unchanged display", { 0, 25, 720, 875 }, { laptop }, { bigMonitor, laptop }, std::nullopt },
        { "unchanged display without ids", { 100, 125, 800, 600 }, { display(std::nullopt, laptop.frame) },
            { display(std::nullopt, laptop.frame), bigMonitor }, std::nullopt },
        { "same id, other visible frame", { 100, 125, 800, 600 }, { laptop },
            { Display { "L", laptop.frame, { 0, 25, 1440, 800 }, std::nullopt } },
            DisplayPlacement { { 100, 116, 800, 549 }, PlacementSource::proportional } },
        { "no target displays", { 0, 25, 720, 875 }, { laptop }, {}, std::nullopt },
        { "no source displays", { 0, 25, 720, 875 }, {}, { bigMonitor }, std::nullopt },
        { "a frame that is not a number stays", { NAN, 25, 720, 875 }, { laptop }, { bigMonitor }, std::nullopt },
        { "an infinite frame stays", { 0, 25, inf, 875 }, { laptop }, { bigMonitor }, std::nullopt },
        { "a huge frame is brought onto the target", { 1e300, 25, 1e300, 875 }, { laptop }, { bigMonitor },
            DisplayPlacement { { 0, 25, 2560, 1415 }, PlacementSource::proportional } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMapping::map(row.frame, row.from, row.to, 0), row.expected);
    }
}

TEST(DisplayMapping, GapFramesMapOntoGapFrames)
{
    // What the grid makes on one display with a gap is recognised and rebuilt with
    // the same gap on the other.
    const Rect right = velmor::Geometry::frame({ 0.5, 0, 0.5, 1 }, laptop.visible, 10);
    const auto placed = DisplayMapping::map(right, std::vector { laptop }, std::vector { wideMonitor }, 10);
    ASSERT_TRUE(placed);
    // The frame alone could nearly be met by scaling; the source shows that the gap frame was
    // recognised as a cell.
    EXPECT_EQ(placed->source, PlacementSource::grid);
    EXPECT_EQ(placed->frame, velmor::Geometry::frame({ 0.5, 0, 0.5, 1 }, wideMonitor.visible, 10));
}

TEST(DisplayMapping, SourceRawTextsAreTheCaseNames)
{
    const char* names[] = { "tied", "title", "arrangement", "proportional", "grid" };
    // The loop indexes five cases, so a shorter list has to end the test here.
    ASSERT_EQ(PlacementSource::allCases().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(PlacementSource::allCases()[i].raw(), names[i]);
        EXPECT_EQ(PlacementSource::fromRaw(names[i]), PlacementSource::allCases()[i]);
    }
    // The raw texts are matched by exact case.
    EXPECT_EQ(PlacementSource::fromRaw("Grid"), std::nullopt);
}

TEST(DisplayMapping, SourcesHashByCase)
{
    const auto all = PlacementSource::allCases();
    const std::unordered_set<PlacementSource> set(all.begin(), all.end());
    // Five entries show that no two cases compare equal; the lookup below then needs a fresh grid
    // value to hash like the stored one.
    EXPECT_EQ(set.size(), 5u);
    EXPECT_TRUE(set.contains(PlacementSource::grid));
}
