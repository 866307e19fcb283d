/*
 * Covers three helpers that work on HomeRect values. HomePreset turns a named size into a
 * rectangle and back, HomeSnap moves and resizes rectangles along a list of stops, and
 * HomeSizeName describes a rectangle in words or cell numbers. Stops come from fixed fractions
 * merged with the grid lines of one axis; starts derives the possible corner positions from them.
 * move and nudge follow the starts, while resize and grow put an edge on a stop. Results are
 * mostly compared exactly, so expected values are written with the arithmetic that gives the same
 * double.
 */
#include "QuorvelCore/HomePreset.h"
#include "QuorvelCore/HomeSizeName.h"
#include "QuorvelCore/HomeSnap.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using quorvel::HomeEdge;
using quorvel::HomeGrid;
using quorvel::HomePreset;
using quorvel::HomeRect;
using quorvel::HomeSizeName;
using quorvel::HomeSnap;

namespace {

// Expected rectangles are compared with exact equality, so thirds must be computed, not written as
// rounded decimals.
constexpr double third = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;
constexpr auto landscape = HomePreset::Orientation::landscape;
constexpr auto portrait = HomePreset::Orientation::portrait;
// A typed empty optional, so that table rows and calls can say that there is no grid.
const std::optional<HomeGrid> noGrid;

// The fixed stops are 0, 1/4, 1/3, 1/2, 2/3, 3/4 and 1. They are copied into a vector because
// stops and the expected lists are compared as vectors.
std::vector<double> defaultStops()
{
    return { HomeSnap::fractions.begin(), HomeSnap::fractions.end() };
}

} // namespace

TEST(HomePreset, RectanglesStartAtTheCornerAndTurnWithTheDisplay)
{
    struct Row {
        const char* name;
        HomePreset preset;
        std::optional<HomeGrid> grid;
        HomePreset::Orientation orientation;
        std::optional<HomeRect> expected;
    };
    // The orientation decides which side a half or a third cuts: the width in landscape, the
    // height in portrait. A quarter halves both, so it does not turn. The grid preset takes one
    // cell, 1/4 by 1/2 for a 4 by 2 grid, and has no rectangle when the grid is absent or has a
    // single cell.
    const Row rows[] = {
        { "auto has no rectangle", HomePreset::automatic, HomeGrid(3, 2), landscape, std::nullopt },
        { "full", HomePreset::full, noGrid, portrait, HomeRect { 0, 0, 1, 1 } },
        { "half, landscape", HomePreset::half, noGrid, landscape, HomeRect { 0, 0, 0.5, 1 } },
        { "half, portrait", HomePreset::half, noGrid, portrait, HomeRect { 0, 0, 1, 0.5 } },
        { "third, landscape", HomePreset::third, noGrid, landscape, HomeRect { 0, 0, third, 1 } },
        { "two thirds, portrait", HomePreset::twoThirds, noGrid, portrait, HomeRect { 0, 0, 1, twoThirds } },
        { "quarter either way", HomePreset::quarter, noGrid, portrait, HomeRect { 0, 0, 0.5, 0.5 } },
        { "grid cell", HomePreset::grid, HomeGrid(4, 2), landscape, HomeRect { 0, 0, 0.25, 0.5 } },
        { "grid of columns only", HomePreset::grid, HomeGrid(3, 1), landscape, HomeRect { 0, 0, third, 1 } },
        { "grid of rows only", HomePreset::grid, HomeGrid(0, 3), portrait, HomeRect { 0, 0, 1, third } },
        { "grid without a grid", HomePreset::grid, noGrid, landscape, std::nullopt },
        { "grid that divides nothing", HomePreset::grid, HomeGrid(1, 1), landscape, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.preset.rect(row.grid, row.orientation), row.expected);
    }
}

TEST(HomePreset, MatchingComparesTheSizeOnlyInTheFixedOrder)
{
    struct Row {
        const char* name;
        std::optional<HomeRect> rect;
        std::optional<HomeGrid> grid;
        HomePreset::Orientation orientation;
        std::optional<HomePreset> expected;
    };
    // Only width and height are compared, each within the tolerance: 0.5019 still counts as a half
    // and 0.5021 does not. The named sizes are tried before the grid, so a cell of a 2 by 2 grid
    // comes out as a quarter. On a portrait display a half is 1 by 0.5, so a column of 0.5 by 1 is
    // left for the grid to match.
    const Row rows[] = {
        { "no rectangle is auto", std::nullopt, noGrid, landscape, HomePreset::automatic },
        { "right half is a half", HomeRect { 0.5, 0, 0.5, 1 }, noGrid, landscape, HomePreset::half },
        { "just inside the tolerance", HomeRect { 0, 0, 0.5019, 0.9981 }, noGrid, landscape, HomePreset::half },
        { "just outside the tolerance", HomeRect { 0, 0, 0.5021, 1 }, noGrid, landscape, std::nullopt },
        { "a landscape half is nothing on a portrait display", HomeRect { 0, 0, 0.5, 1 }, noGrid, portrait,
            std::nullopt },
        { "portrait half", HomeRect { 0, 0.5, 1, 0.5 }, noGrid, portrait, HomePreset::half },
        { "middle third", HomeRect { third, 0, third, 1 }, noGrid, landscape, HomePreset::third },
        { "quarter anywhere", HomeRect { 0.25, 0.25, 0.5, 0.5 }, noGrid, landscape, HomePreset::quarter },
        { "a grid cell of quarter size is a quarter", HomeRect { 0.5, 0.5, 0.5, 0.5 }, HomeGrid(2, 2), landscape,
            HomePreset::quarter },
        { "a grid column of half width is a half", HomeRect { 0.5, 0, 0.5, 1 }, HomeGrid(2, 1), landscape,
            HomePreset::half },
        { "a grid column on a portrait display", HomeRect { 0.5, 0, 0.5, 1 }, HomeGrid(2, 1), portrait,
            HomePreset::grid },
        { "a grid cell", HomeRect { 0.75, 0.5, 0.25, 0.5 }, HomeGrid(4, 2), landscape, HomePreset::grid },
        { "an odd size", HomeRect { 0.1, 0.1, 0.4, 0.3 }, HomeGrid(4, 2), landscape, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomePreset::matching(row.rect, row.grid, row.orientation), row.expected);
    }
}

TEST(HomePreset, RawValuesAreTheStoredNames)
{
    for (HomePreset preset : HomePreset::allCases()) {
        SCOPED_TRACE(preset.raw());
        EXPECT_EQ(HomePreset::fromRaw(preset.raw()), preset);
    }
    // The stored text differs from the constant's name here, because auto is a keyword in C++. The
    // name "automatic" is therefore refused below.
    EXPECT_EQ(HomePreset::fromRaw("auto"), HomePreset::automatic);
    EXPECT_EQ(HomePreset::fromRaw("twoThirds"), HomePreset::twoThirds);
    for (const char* bad : { "automatic", "Auto", "twothirds", "" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(HomePreset::fromRaw(bad), std::nullopt);
    }
    // Edges follow the same rule as presets: the raw text reads back, and another letter case does
    // not.
    for (HomeEdge edge : HomeEdge::allCases())
        EXPECT_EQ(HomeEdge::fromRaw(edge.raw()), edge);
    EXPECT_EQ(HomeEdge::fromRaw("Left"), std::nullopt);
}

TEST(HomeSnap, StopsAreTheFractionsAndGridLinesWithoutNearDuplicates)
{
    struct Row {
        const char* name;
        std::optional<int> lines;
        std::vector<double> expected;
    };
    // A count below two adds no lines. Thirds and quarters fall on fixed fractions and are merged,
    // so those lists do not change. With sixths only 1/6 and 5/6 are new, since 2/6, 3/6 and 4/6
    // are already there.
    const Row rows[] = {
        { "no grid", std::nullopt, defaultStops() },
        { "zero lines", 0, defaultStops() },
        { "one line", 1, defaultStops() },
        { "negative", -4, defaultStops() },
        { "thirds coincide", 3, defaultStops() },
        { "quarters coincide", 4, defaultStops() },
        { "sixths", 6, { 0, 1.0 / 6.0, 0.25, third, 0.5, twoThirds, 0.75, 5.0 / 6.0, 1 } },
        { "sevenths interleave", 7,
            { 0, 1.0 / 7, 0.25, 2.0 / 7, third, 3.0 / 7, 0.5, 4.0 / 7, twoThirds, 5.0 / 7, 0.75, 6.0 / 7, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSnap::stops(row.lines), row.expected);
    }
    // Of two values closer than the tolerance the lower survives, even when the
    // higher one is a fraction: 124/499 lies 0.0015 below 0.25.
    const auto fine = HomeSnap::stops(499);
    EXPECT_TRUE(std::count(fine.begin(), fine.end(), 124.0 / 499));
    EXPECT_FALSE(std::count(fine.begin(), fine.end(), 0.25));
    // Distance is measured from the last stop that was kept, not from the one dropped. This line
    // is only 0.0005 above 0.25, but 0.25 is gone, so it stays.
    EXPECT_TRUE(std::count(fine.begin(), fine.end(), 125.0 / 499)); // 0.002004 above 124/499

    // Columns feed the x axis and rows the y axis. An axis with a count of one keeps just the
    // fixed fractions.
    EXPECT_EQ(HomeSnap::xStops(HomeGrid(6, 1)), HomeSnap::stops(6));
    EXPECT_EQ(HomeSnap::yStops(HomeGrid(6, 1)), defaultStops());
    EXPECT_EQ(HomeSnap::yStops(HomeGrid(1, 6)), HomeSnap::stops(6));
}

TEST(HomeSnap, NearestPrefersTheLowerOnATie)
{
    // 0.375 is 0.125 away from both stops, and the lower one wins. A value outside the list, such
    // as -3, goes to the closest end, and an empty list gives no value.
    const std::vector<double> list { 0.25, 0.5 };
    EXPECT_EQ(HomeSnap::nearest(0.375, list), 0.25);
    EXPECT_EQ(HomeSnap::nearest(0.376, list), 0.5);
    EXPECT_EQ(HomeSnap::nearest(-3, list), 0.25);
    EXPECT_EQ(HomeSnap::nearest(0.3, defaultStops()), third);
    EXPECT_EQ(HomeSnap::nearest(0.3, std::vector<double> {}), std::nullopt);
}

TEST(HomeSnap, StartsKeepTheSpanInsideAndAddTheFlushPosition)
{
    struct Row {
        const char* name;
        double size;
        std::vector<double> expected;
    };
    // A stop is a possible start if stop plus size stays within 1 plus the tolerance. The flush
    // start, 1 - size, is added and the list sorted without removing duplicates. For 0.6686 the
    // end from 1/3 is 1.0019, which passes; for 0.6688 it is 1.0021, which does not. A size above
    // 1 leaves 0 as the only start.
    const Row rows[] = {
        { "half: the flush start is listed twice", 0.5, { 0, 0.25, third, 0.5, 0.5 } },
        { "three quarters", 0.75, { 0, 0.25, 0.25 } },
        { "two thirds just fits after a third", 0.6686, { 0, 0.25, 1 - 0.6686, third } },
        { "a little more does not", 0.6688, { 0, 0.25, 1 - 0.6688 } },
        { "wider than the display starts at 0", 1.2, { 0 } },
        { "full", 1, { 0, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSnap::starts(row.size, defaultStops()), row.expected);
    }
}

TEST(HomeSnap, MoveSnapsTheCornerToTheNearestStart)
{
    struct Row {
        const char* name;
        HomeRect rect;
        double toX;
        double toY;
        std::optional<HomeGrid> grid;
        HomeRect expected;
    };
    // toX and toY are the wanted position of the corner, not a distance. For a size of 0.5 the
    // highest start is 0.5, so a target of 0.9 lands there, and 0.3 is closer to 1/3 than to 0.25.
    // The sixth column goes to 5/6 because that is 0.033 from 0.8 while 0.75 is 0.05 away. The
    // last row shows a width of 1.2 cut to 1, with x at 0.
    const Row rows[] = {
        { "quarter towards the lower middle", { 0.1, 0.1, 0.5, 0.5 }, 0.3, 0.9, noGrid, { third, 0.5, 0.5, 0.5 } },
        { "beyond the left and top edges", { 0.5, 0.5, 0.25, 0.25 }, -0.4, -1, noGrid, { 0, 0, 0.25, 0.25 } },
        { "a sixth column onto the grid", { 0, 0, 1.0 / 6.0, 1 }, 0.8, 0.3, HomeGrid(6, 1),
            { 5.0 / 6.0, 0, 1.0 / 6.0, 1 } },
        { "too wide is clamped", { 0.3, 0, 1.2, 0.5 }, 0.3, 0.2, noGrid, { 0, 0.25, 1, 0.5 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSnap::move(row.rect, row.toX, row.toY, row.grid), row.expected);
    }
}

TEST(HomeSnap, ResizeMovesOneEdgeToAStopThatKeepsTheMinimum)
{
    struct Row {
        const char* name;
        HomeRect rect;
        HomeEdge edge;
        double to;
        std::optional<HomeGrid> grid;
        HomeRect expected;
    };
    // The opposite edge stays fixed, and only stops that leave the minimum size are candidates.
    // Dragging the right edge to 0.1 would be closest to 0, but that leaves no width, so 0.25 is
    // taken. From x = 0.1719 the stop 0.25 leaves 0.0781, which is enough; from 0.1721 it leaves
    // 0.0779, so the next stop, 1/3, is used. With no candidate the rectangle comes back
    // unchanged, and one that reaches past the display is not pulled inside.
    const Row rows[] = {
        { "right edge towards the left edge stops at a quarter", { 0, 0, 0.5, 1 }, HomeEdge::right, 0.1, noGrid,
            { 0, 0, 0.25, 1 } },
        { "right edge onto a grid line", { 0, 0, 0.5, 1 }, HomeEdge::right, 0.62, HomeGrid(5, 1), { 0, 0, 0.6, 1 } },
        { "minimum just met", { 0.1719, 0, 0.3, 1 }, HomeEdge::right, 0, noGrid, { 0.1719, 0, 0.25 - 0.1719, 1 } },
        { "minimum just missed", { 0.1721, 0, 0.3, 1 }, HomeEdge::right, 0, noGrid, { 0.1721, 0, third - 0.1721, 1 } },
        { "left edge keeps the right edge", { 0.5, 0, 0.5, 1 }, HomeEdge::left, 0.3, noGrid,
            { third, 0, 1 - third, 1 } },
        { "left edge cannot pass the minimum", { 0.5, 0, 0.5, 1 }, HomeEdge::left, 0.99, noGrid, { 0.75, 0, 0.25, 1 } },
        { "top edge", { 0, 0.5, 1, 0.5 }, HomeEdge::top, 0.2, noGrid, { 0, 0.25, 1, 0.75 } },
        { "bottom edge", { 0, 0, 1, 0.5 }, HomeEdge::bottom, 0.7, noGrid, { 0, 0, 1, twoThirds } },
        { "no stop far enough: unchanged", { 0.95, 0, 0.05, 1 }, HomeEdge::right, 1, noGrid, { 0.95, 0, 0.05, 1 } },
        { "not clamped", { 0.5, 0, 0.7, 1 }, HomeEdge::top, 0, noGrid, { 0.5, 0, 0.7, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSnap::resize(row.rect, row.edge, row.to, row.grid), row.expected);
    }
}

TEST(HomeSnap, NudgeStepsToTheNextStartBeyondTheTolerance)
{
    struct Row {
        const char* name;
        HomeRect rect;
        int dx;
        int dy;
        HomeRect expected;
    };
    // A size of 0.5 can start at 0, 0.25, 1/3 or 0.5. The next start must differ by more than the
    // tolerance, or a corner that is slightly off would take a step nobody can see. From 0.2485
    // the start 0.25 is 0.0015 away and is skipped for 1/3; from 0.2475 it is 0.0025 away and is
    // taken. Without a further start in that direction the corner stays.
    const Row rows[] = {
        { "right", { 0, 0, 0.5, 0.5 }, 1, 0, { 0.25, 0, 0.5, 0.5 } },
        { "only the sign counts", { 0, 0, 0.5, 0.5 }, 7, 0, { 0.25, 0, 0.5, 0.5 } },
        { "left at the edge stays", { 0, 0, 0.5, 0.5 }, -1, 0, { 0, 0, 0.5, 0.5 } },
        { "right at the far edge stays", { 0.5, 0, 0.5, 0.5 }, 1, 0, { 0.5, 0, 0.5, 0.5 } },
        { "down", { 0, 0.25, 0.5, 0.5 }, 0, 1, { 0, third, 0.5, 0.5 } },
        { "up and left together", { 0.5, 0.5, 0.5, 0.5 }, -1, -1, { third, third, 0.5, 0.5 } },
        { "a start within the tolerance is skipped", { 0.2485, 0, 0.5, 0.5 }, 1, 0, { third, 0, 0.5, 0.5 } },
        { "a start just beyond it is taken", { 0.2475, 0, 0.5, 0.5 }, 1, 0, { 0.25, 0, 0.5, 0.5 } },
        { "off the grid, left goes to the start below", { 0.3, 0, 0.5, 0.5 }, -1, 0, { 0.25, 0, 0.5, 0.5 } },
        { "not clamped", { 0.8, 0, 0.5, 0.5 }, -1, 0, { 0.5, 0, 0.5, 0.5 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSnap::nudge(row.rect, row.dx, row.dy, noGrid), row.expected);
    }
}

TEST(HomeSnap, GrowMovesTheRightAndBottomEdges)
{
    struct Row {
        const char* name;
        HomeRect rect;
        int dx;
        int dy;
        std::optional<HomeGrid> grid;
        HomeRect expected;
    };
    // The left and top edges stay, and the right or bottom edge goes to the next stop in the
    // direction of the sign. From x = 0.5 with width 0.25 the right edge is at 0.75, so narrowing
    // puts it on 2/3 and leaves a width of 1/6. A quarter at the corner cannot shrink, because the
    // next stop down is 0.
    const Row rows[] = {
        { "wider", { 0, 0, 0.25, 0.25 }, 1, 0, noGrid, { 0, 0, third, 0.25 } },
        { "a half grows to two thirds", { 0, 0, 0.5, 1 }, 1, 0, noGrid, { 0, 0, twoThirds, 1 } },
        { "narrower", { 0, 0, 0.5, 1 }, -1, 0, noGrid, { 0, 0, third, 1 } },
        { "not below the minimum", { 0, 0, 0.25, 0.25 }, -1, 0, noGrid, { 0, 0, 0.25, 0.25 } },
        { "narrower down to the last stop that keeps the minimum", { 0.5, 0, 0.25, 1 }, -1, 0, noGrid,
            { 0.5, 0, twoThirds - 0.5, 1 } },
        { "taller onto a grid line", { 0, 0, 1, third }, 0, 1, HomeGrid(1, 5), { 0, 0, 1, 0.4 } },
        { "already full height", { 0, 0, 0.5, 1 }, 0, 1, noGrid, { 0, 0, 0.5, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSnap::grow(row.rect, row.dx, row.dy, row.grid), row.expected);
    }
    // One more step narrower finds no stop that keeps the minimum.
    const HomeRect small = HomeSnap::grow({ 0.5, 0, 0.25, 1 }, -1, 0, noGrid);
    // The right edge is at 2/3 here, and the stop below it, 0.5, is the left edge itself. The
    // comparison allows the tolerance, so only a real change of size fails.
    EXPECT_TRUE(HomeSnap::grow(small, -1, 0, noGrid).matches(small));
}

TEST(HomeSizeName, FractionsHaveNamesElsePercentages)
{
    struct Row {
        const char* name;
        double value;
        const char* expected;
    };
    // A named fraction is used when the value lies within the tolerance of it; otherwise the value
    // is rounded to a whole percentage. So 0.2519 is still 1/4, while 0.2521 becomes 25%. Not
    // every simple fraction has a name: 0.4 is written as 40%.
    const Row rows[] = {
        { "quarter", 0.25, "1/4" },
        { "quarter within the tolerance", 0.2519, "1/4" },
        { "quarter beyond the tolerance", 0.2521, "25%" },
        { "third", third, "1/3" },
        { "half", 0.5, "1/2" },
        { "two thirds", twoThirds, "2/3" },
        { "three quarters", 0.75, "3/4" },
        { "fifth", 0.2, "1/5" },
        { "sixth", 1.0 / 6.0, "1/6" },
        { "eighth", 0.125, "1/8" },
        { "forty percent", 0.4, "40%" },
        { "whole", 1, "100%" },
        { "half a percent rounds up", 0.005, "1%" },
        { "less rounds down", 0.0049, "0%" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSizeName::fraction(row.value), row.expected);
    }
}

TEST(HomeSizeName, NamesGridRunsStripsAndSizes)
{
    using N = HomeSizeName;
    struct Row {
        const char* name;
        HomeRect rect;
        std::optional<HomeGrid> grid;
        HomeSizeName expected;
    };
    // Full screen is tested first, then full width, so a half-height strip across a 4 by 2 grid is
    // not a column run. Grid runs come before plain sizes, which makes a quarter on a 2 by 2 grid
    // a cell here, although HomePreset::matching calls it a quarter. Column and row numbers start
    // at 1 and include the last one: x from 0.25 to 0.75 in four columns is 2 to 3. A run needs
    // both edges on column lines within the tolerance and at least one column between them. If the
    // rows do not fit, the height is given as a fraction instead.
    const Row rows[] = {
        { "full screen", { 0, 0, 1, 1 }, HomeGrid(4, 2), { N::FullScreen {} } },
        { "full screen within the tolerance", { 0.0019, 0, 0.9981, 1 }, noGrid, { N::FullScreen {} } },
        { "left half", { 0, 0, 0.5, 1 }, noGrid, { N::FullHeight { "1/2" } } },
        { "top quarter strip", { 0, 0, 1, 0.25 }, noGrid, { N::FullWidth { "1/4" } } },
        { "full width is never a column run", { 0, 0, 1, 0.5 }, HomeGrid(4, 2), { N::FullWidth { "1/2" } } },
        { "quarter anywhere", { 0.3, 0.1, 0.5, 0.5 }, noGrid, { N::Quarter {} } },
        { "plain size", { 0.1, 0.1, 0.4, 0.3 }, noGrid, { N::Size { "40%", "30%" } } },
        { "two middle columns", { 0.25, 0, 0.5, 1 }, HomeGrid(4, 1), { N::Columns { 2, 3 } } },
        { "columns over part of the height without rows", { 0.25, 0, 0.5, 0.5 }, HomeGrid(4, 1),
            { N::ColumnsPart { 2, 3, "1/2" } } },
        { "a block of cells", { 0.25, third, 0.5, third }, HomeGrid(4, 3), { N::Cells { 2, 3, 2, 2 } } },
        { "a grid cell of quarter size", { 0.5, 0.5, 0.5, 0.5 }, HomeGrid(2, 2), { N::Cells { 2, 2, 2, 2 } } },
        { "rows off the grid", { 0.25, 0.1, 0.5, 0.5 }, HomeGrid(4, 3), { N::ColumnsPart { 2, 3, "1/2" } } },
        { "start off a column line", { 0.1, 0, 0.5, 1 }, HomeGrid(4, 1), { N::FullHeight { "1/2" } } },
        { "start just on a column line", { 0.2519, 0, 0.4981, 1 }, HomeGrid(4, 1), { N::Columns { 2, 3 } } },
        { "start just off a column line", { 0.2521, 0, 0.4979, 1 }, HomeGrid(4, 1), { N::FullHeight { "50%" } } },
        { "a third column of three", { third, 0, third, 1 }, HomeGrid(3, 2), { N::Columns { 2, 2 } } },
        { "two thirds of the top row", { 0, 0, twoThirds, 0.5 }, HomeGrid(3, 2), { N::Cells { 1, 2, 1, 1 } } },
        { "off the column lines of thirds", { 0, 0, 0.4, 0.5 }, HomeGrid(3, 2), { N::Size { "40%", "1/2" } } },
        { "a third column over half the height, one row", { 0, 0.5, third, 0.5 }, HomeGrid(3, 1),
            { N::ColumnsPart { 1, 1, "1/2" } } },
        { "a grid of one column names no columns", { 0, 0, 0.5, 0.5 }, HomeGrid(1, 3), { N::Quarter {} } },
        { "a run needs width", { 0.5, 0, 0.001, 1 }, HomeGrid(4, 1), { N::FullHeight { "0%" } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSizeName::of(row.rect, row.grid), row.expected);
    }
}
