/*
 * Checks how the unit square, less some occupied rectangles, is divided into free rectangles. The
 * results show full-height columns cut at the occupied edges, with equal free runs in neighbouring
 * columns joined. Rectangles come out by falling area, then by y and x, and those with too short a
 * side are dropped. Edges within a small tolerance count as one line.
 */
#include "QuorvelCore/FreeSpace.h"

#include <gtest/gtest.h>

using quorvel::FreeSpace;
using quorvel::HomeRect;

namespace {

// Entries are compared by position, so the order is checked as well. The size check must be fatal,
// since the loop indexes the actual list by the expected length; it leaves only this helper, and
// the calling test goes on.
void expectRects(const std::vector<HomeRect>& actual, const std::vector<HomeRect>& expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(actual[i].matches(expected[i])) << actual[i] << " vs " << expected[i];
    }
}

} // namespace

// In the row with the changing extent, the right column is free from 0.25 down, area 0.375, and
// the left from 0.5 down, area 0.25. Their extents differ, so they stay apart and the right one
// comes first.
TEST(FreeSpace, SplitsTheFreeSpaceIntoSlabsLargestFirst)
{
    struct Row {
        const char* name;
        std::vector<HomeRect> minus;
        std::vector<HomeRect> free;
    };
    const Row rows[] = {
        { "nothing occupied", {}, { HomeRect::full } },
        { "everything occupied", { HomeRect::full }, {} },
        { "more than everything", { { -0.5, -0.5, 2, 2 } }, {} },
        { "outside the square and slivers change nothing",
            { { 1.2, 0, 0.5, 1 }, { 0, -0.5, 1, 0.5 }, { 0.3, 0.3, 0.0015, 0.4 }, { 0.999, 0, 0.5, 1 } },
            { HomeRect::full } },
        { "left half", { { 0, 0, 0.5, 1 } }, { { 0.5, 0, 0.5, 1 } } },
        { "top-left quarter leaves a slab and the square below it", { { 0, 0, 0.5, 0.5 } },
            { { 0.5, 0, 0.5, 1 }, { 0, 0.5, 0.5, 0.5 } } },
        { "centre: side slabs by x, then top and bottom", { { 0.25, 0.25, 0.5, 0.5 } },
            { { 0, 0, 0.25, 1 }, { 0.75, 0, 0.25, 1 }, { 0.25, 0, 0.5, 0.25 }, { 0.25, 0.75, 0.5, 0.25 } } },
        { "a line just above the bottom replaces it", { { 0, 0.5, 0.5, 0.499 } },
            { { 0.5, 0, 0.5, 1 }, { 0, 0, 0.5, 0.5 } } },
        { "a run that continues grows across columns", { { 0.25, 0, 0.25, 0.5 }, { 0.5, 0, 0.25, 0.5 } },
            { { 0, 0, 0.25, 1 }, { 0.75, 0, 0.25, 1 }, { 0.25, 0.5, 0.5, 0.5 } } },
        { "a run whose extent changes starts a new rectangle", { { 0, 0, 0.5, 0.5 }, { 0.5, 0, 0.5, 0.25 } },
            { { 0.5, 0.25, 0.5, 0.75 }, { 0, 0.5, 0.5, 0.5 } } },
        { "separate runs of one column stay apart", { { 0.5, 0.4, 0.5, 0.2 } },
            { { 0, 0, 0.5, 1 }, { 0.5, 0, 0.5, 0.4 }, { 0.5, 0.6, 0.5, 0.4 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A minimum side of 0 drops nothing for its size, so the rows show the division itself.
        expectRects(FreeSpace::split(row.minus, 0), row.free);
    }
}

TEST(FreeSpace, EdgesCloserThanTheToleranceShareOneLine)
{
    // Right edges 0.5 and 0.501: one cut line at 0.5, no sliver column.
    const auto free = FreeSpace::split({ { 0, 0, 0.5, 0.5 }, { 0, 0.5, 0.501, 0.5 } }, 0);
    expectRects(free, { { 0.5, 0, 0.5, 1 } });
    // The exact comparison pins the cut to 0.5 itself, not to 0.501 or a value in between.
    EXPECT_EQ(free[0].x, 0.5);
}

TEST(FreeSpace, MinimumSideKeepsTheTolerance)
{
    // The free rectangle is 0.25 wide.
    const std::vector<HomeRect> minus { { 0, 0, 0.75, 1 } };
    // The side may fall short of the minimum by up to 0.002: 0.25 + 0.002 = 0.252 covers 0.2519
    // but not 0.2521.
    EXPECT_EQ(FreeSpace::split(minus, 0.2519).size(), 1u);
    EXPECT_EQ(FreeSpace::split(minus, 0.2521).size(), 0u);
    // The full square has side 1, so a minimum of 1.002 still passes, and the limit itself counts
    // as enough.
    EXPECT_EQ(FreeSpace::split({}, 1.002).size(), 1u);
    EXPECT_EQ(FreeSpace::split({}, 1.0021).size(), 0u);
}

TEST(FreeSpace, EqualAreasComeOutByYThenX)
{
    // Two free rectangles of area 0.25: the bottom-left one and the top-right
    // one; the top one comes first although its column is later.
    const auto free = FreeSpace::split({ { 0, 0, 0.5, 0.5 }, { 0.5, 0.5, 0.5, 0.5 } }, 0);
    // The y values 0 and 0.5 settle the order here; x would count only if they were equal.
    expectRects(free, { { 0.5, 0, 0.5, 0.5 }, { 0, 0.5, 0.5, 0.5 } });
}
