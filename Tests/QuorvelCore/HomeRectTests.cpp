/*
 * Pins down the arithmetic of HomeRect, a rectangle in fractions of a display, and of HomeGrid, a
 * pair of column and row counts. Validity, matching and intersection share one tolerance,
 * HomeRect::tolerance, while equality and contains are exact. frame turns fractions into a screen
 * rectangle and unit goes the other way. The text and JSON forms are checked by reading back what
 * was written.
 */
#include "QuorvelCore/HomeRect.h"

#include "Base/Json.h"

#include <gtest/gtest.h>

#include <cmath>

using base::Rect;
using quorvel::HomeGrid;
using quorvel::HomeRect;

namespace {
constexpr double tol = HomeRect::tolerance;
// Small enough to step just over a limit without reaching another one, yet far larger than the
// rounding error of a double near 1.
constexpr double eps = 1e-9;
} // namespace

TEST(HomeRect, ValidityAllowsTheToleranceOnEverySide)
{
    struct Row {
        const char* name;
        HomeRect r;
        bool valid;
    };
    // Position and size have different limits. An edge may lie outside the square by exactly the
    // tolerance, but a width or height must be greater than it. NAN fails because comparisons with
    // it are false.
    const Row rows[] = {
        { "whole square", HomeRect::full, true },
        { "width just above the tolerance", { 0, 0, tol + eps, 1 }, true },
        { "width at the tolerance", { 0, 0, tol, 1 }, false },
        { "height at the tolerance", { 0, 0, 1, tol }, false },
        { "left edge at minus the tolerance", { -tol, 0, 0.5, 1 }, true },
        { "left edge beyond", { -tol - eps, 0, 0.5, 1 }, false },
        { "top edge beyond", { 0, -tol - eps, 0.5, 0.5 }, false },
        { "right edge at 1 + tolerance", { 0.5, 0, 0.5 + tol, 1 }, true },
        { "right edge beyond", { 0.5, 0, 0.6, 1 }, false },
        { "bottom edge beyond", { 0, 0.5, 1, 0.5 + tol + eps }, false },
        { "not a number", { NAN, 0, 0.5, 1 }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.r.isValid(), row.valid);
    }
}

TEST(HomeRect, MatchesStrictlyWithinTheTolerance)
{
    const HomeRect r { 0.25, 0.25, 0.5, 0.5 };
    EXPECT_TRUE(r.matches({ 0.25 + tol - eps, 0.25, 0.5, 0.5 }));
    EXPECT_FALSE(r.matches({ 0.25 + tol + eps, 0.25, 0.5, 0.5 }));
    EXPECT_TRUE(r.matches({ 0.25, 0.25, 0.5, 0.5 - tol + eps }));
    EXPECT_FALSE(r.matches({ 0.25, 0.25, 0.5, 0.5 - tol - eps }));
}

TEST(HomeRect, IntersectionAndOverlapShareIgnoreSlivers)
{
    // The overlap must exceed the tolerance in both directions. Against a right edge of 0.5, a
    // start at 0.4981 overlaps by 0.0019 and gives nothing, while 0.4979 overlaps by 0.0021 and
    // counts.
    const HomeRect left { 0, 0, 0.5, 1 };
    EXPECT_EQ(left.intersection({ 0.25, 0.5, 0.5, 0.5 }), (HomeRect { 0.25, 0.5, 0.25, 0.5 }));
    EXPECT_EQ(left.intersection({ 0.5, 0, 0.5, 1 }), std::nullopt) << "touching edges";
    EXPECT_EQ(left.intersection({ 0.4981, 0, 0.5, 1 }), std::nullopt) << "overlap just below the tolerance";
    EXPECT_TRUE(left.intersection({ 0.4979, 0, 0.5, 1 }).has_value());
    EXPECT_EQ(left.intersection({ 0, 0.9981, 1, 1 }), std::nullopt);
    EXPECT_TRUE(left.intersection({ 0, 0.9979, 1, 1 }).has_value());

    // The share is the common area divided by the smaller of the two areas, so it does not depend
    // on which rectangle is asked. In the second case that is 0.25 / 0.5 = 0.5.
    EXPECT_DOUBLE_EQ(left.overlapShare({ 0.1, 0.1, 0.2, 0.2 }), 1) << "small inside large";
    EXPECT_DOUBLE_EQ(left.overlapShare({ 0.25, 0, 0.5, 1 }), 0.5);
    EXPECT_DOUBLE_EQ(left.overlapShare({ 0, 0, 0.6, 1 }), 1);
    EXPECT_EQ(left.overlapShare({ 0.5, 0, 0.5, 1 }), 0);
}

TEST(HomeRect, ContainsLeftAndTopEdgesOnly)
{
    // Half-open edges give a point on the border of two neighbours to just one of them. No
    // tolerance applies here: 0.2499 is already outside.
    const HomeRect r { 0.25, 0.25, 0.5, 0.5 };
    EXPECT_TRUE(r.contains(0.25, 0.25));
    EXPECT_FALSE(r.contains(0.75, 0.5));
    EXPECT_FALSE(r.contains(0.5, 0.75));
    EXPECT_FALSE(r.contains(0.2499, 0.5));
}

TEST(HomeRect, FrameKeepsAGapAtEdgesAndBetweenNeighbours)
{
    const Rect area(0, 25, 1440, 875);
    struct Row {
        const char* name;
        HomeRect r;
        double gap;
        Rect frame;
    };
    // An edge on the border of the area gets the whole gap and an inner edge half of it, so two
    // neighbours end up one gap apart. The left half runs from 0 + 8 to 720 - 4 = 716, which is
    // 708 wide. Starts round down and ends round up: with x at 0.00009 the right edge is 716.13,
    // taken as 717, so the width is 709.
    const Row rows[] = {
        { "left half", { 0, 0, 0.5, 1 }, 8, { 8, 33, 708, 859 } },
        { "right half", { 0.5, 0, 0.5, 1 }, 8, { 724, 33, 708, 859 } },
        { "inner quarter gets half gaps", { 0.25, 0.2, 0.5, 0.6 }, 8, { 364, 204, 712, 517 } },
        { "no gap", { 0, 0, 0.5, 1 }, 0, { 0, 25, 720, 875 } },
        { "negative gap is no gap", { 0, 0, 0.5, 1 }, -4, { 0, 25, 720, 875 } },
        { "fractions round outward", { 0, 0, 1.0 / 3, 1 }, 0, { 0, 25, 480, 875 } },
        { "near the edge counts as the edge", { 0.00009, 0, 0.5, 1 }, 8, { 8, 33, 709, 859 } },
        { "a third of the way is not the edge", { 0.0002, 0, 0.5, 1 }, 8, { 4, 33, 713, 859 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.r.frame(area, row.gap), row.frame);
    }
}

TEST(HomeRect, UnitOfAFrameIsUnclampedFractions)
{
    EXPECT_EQ(HomeRect::unit(Rect(720, 25, 720, 875), Rect(0, 25, 1440, 875)), (HomeRect { 0.5, 0, 0.5, 1 }));
    EXPECT_EQ(HomeRect::unit(Rect(-144, 25, 1584, 875), Rect(0, 25, 1440, 875)), (HomeRect { -0.1, 0, 1.1, 1 }));
    // An area without width cannot be divided by, so the result falls back to the full square.
    EXPECT_EQ(HomeRect::unit(Rect(1, 2, 3, 4), Rect(0, 0, 0, 100)), HomeRect::full);
}

TEST(HomeRect, SplitFollowsTheProportionsOnScreen)
{
    // The argument is the display's width divided by its height, and the longer side on the screen
    // is the one cut. A quarter column on 16:9 measures 0.25 * 1.78 = 0.44 against a height of 1,
    // so it splits top and bottom.
    const double wide = 16.0 / 9;
    EXPECT_EQ(HomeRect::full.split(wide), std::pair(HomeRect { 0, 0, 0.5, 1 }, HomeRect { 0.5, 0, 0.5, 1 }));
    EXPECT_EQ((HomeRect { 0, 0, 0.25, 1 }.split(wide)),
        std::pair(HomeRect { 0, 0, 0.25, 0.5 }, HomeRect { 0, 0.5, 0.25, 0.5 }));
    // Exactly as wide as high on the screen splits side by side.
    EXPECT_EQ(
        (HomeRect { 0, 0, 0.5, 1 }.split(2)), std::pair(HomeRect { 0, 0, 0.25, 1 }, HomeRect { 0.25, 0, 0.25, 1 }));
    EXPECT_EQ(HomeRect::full.split(0.5), std::pair(HomeRect { 0, 0, 1, 0.5 }, HomeRect { 0, 0.5, 1, 0.5 }));
}

TEST(HomeRect, ClampedInsideLimitsSizeThenMoves)
{
    // Size is limited to the range 0 to 1 first, then the corner moves. In the first row the
    // height 1.2 becomes 1, and x goes from 0.8 to 0.5 so that the width of 0.5 still fits.
    EXPECT_EQ((HomeRect { 0.8, -0.1, 0.5, 1.2 }.clampedInside()), (HomeRect { 0.5, 0, 0.5, 1 }));
    EXPECT_EQ((HomeRect { -0.3, 0.9, 2, -1 }.clampedInside()), (HomeRect { 0, 0.9, 1, 0 }));
    EXPECT_EQ((HomeRect { 0.1, 0.2, 0.3, 0.4 }.clampedInside()), (HomeRect { 0.1, 0.2, 0.3, 0.4 }));
}

TEST(HomeRect, DescriptorWritesShortestNumbers)
{
    EXPECT_EQ((HomeRect { 0, 0, 0.5, 1 }.descriptor()), "0.0,0.0,0.5,1.0");
    EXPECT_EQ((HomeRect { 0, 0, 1.0 / 3, 1 }.descriptor()), "0.0,0.0,0.3333333333333333,1.0");
    EXPECT_EQ((HomeRect { 0.00005, 0.0001, 0.5, 1 }.descriptor()), "5e-05,0.0001,0.5,1.0");
}

TEST(HomeRect, DescriptorReading)
{
    struct Row {
        const char* name;
        const char* text;
        std::optional<HomeRect> r;
    };
    // Pieces that are empty or not numbers are dropped before counting. Exactly four numbers must
    // remain, and they must form a valid rectangle.
    const Row rows[] = {
        { "left half", "0.0,0.0,0.5,1.0", HomeRect { 0, 0, 0.5, 1 } },
        { "whole numbers", "0,0,1,1", HomeRect::full },
        { "exponent form", "5e-05,0,0.5,1", HomeRect { 0.00005, 0, 0.5, 1 } },
        { "right edge beyond the square", "0.5,0,0.6,1", std::nullopt },
        { "three numbers", "0,0,1", std::nullopt },
        { "five numbers", "0,0,0.5,1,1", std::nullopt },
        { "a non-number is skipped", "0,abc,0,0.5,1", HomeRect { 0, 0, 0.5, 1 } },
        { "empty pieces are dropped", ",0,,0,0.5,1,", HomeRect { 0, 0, 0.5, 1 } },
        { "empty text", "", std::nullopt },
        { "not finite", "0,0,inf,1", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeRect::fromDescriptor(row.text), row.r);
    }
}

TEST(HomeRect, ValidRectanglesReadBackFromTheirDescriptor)
{
    // 0.1 + 0.2 is not the double 0.3, and the last rectangle passes both side edges by less than
    // the tolerance. Each must come back exactly.
    for (const HomeRect r : { HomeRect { 0, 0, 1.0 / 3, 1 }, HomeRect { 2.0 / 3, 0.1 + 0.2, 1.0 / 3, 0.7 },
             HomeRect { 0.00001, 0.00002, 0.5, 0.25 }, HomeRect { -0.001, 0, 1.0029, 1 } }) {
        SCOPED_TRACE(r.descriptor());
        EXPECT_EQ(HomeRect::fromDescriptor(r.descriptor()), r);
    }
}

TEST(HomeRect, JsonFormIsAnObjectOfFourNumbers)
{
    const HomeRect r { 0.25, 0, 0.5, 1 };
    const auto decoded = base::json::decode([&] { return HomeRect::decode(r.encode()); });
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, r);
    const auto missing = base::json::parse(R"({"x": 0, "y": 0, "w": 1})");
    EXPECT_FALSE(base::json::decode([&] { return HomeRect::decode(*missing); }).ok());
}

TEST(HomeGrid, CountsBelowTwoMeanNoDivision)
{
    EXPECT_EQ(HomeGrid(3, 2), HomeGrid(3, 2));
    // Counts below one are raised to one, so 0 and -5 both become 1. Decoding applies the same
    // rule, as the zero rows below show.
    EXPECT_EQ(HomeGrid(0, -5), HomeGrid(1, 1));
    EXPECT_EQ(HomeGrid(1, 4).columns(), 1);
    const auto decoded
        = base::json::decode([] { return HomeGrid::decode(*base::json::parse(R"({"columns": 4, "rows": 0})")); });
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, HomeGrid(4, 1));
    EXPECT_EQ(HomeGrid(4, 3).encode().dump(), R"({"columns":4,"rows":3})");
}
