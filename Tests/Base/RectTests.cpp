/*
 * Checks rectangle geometry where shared edges, null, negative sizes and NaN decide the answer. A
 * rectangle is given as x, y, width and height, and null means no rectangle at all, which is not
 * the same as one of zero size. Intersection and the inclusive tolerance are asked both ways
 * round, since swapping the two rectangles must not change the result.
 */
#include "Base/Rect.h"

#include <gtest/gtest.h>

#include <cmath>

using base::Point;
using base::Rect;

TEST(Rect, IntersectionFollowsTheNullRule)
{
    struct Row {
        const char* name;
        Rect a, b, expected;
    };
    // In the overlap, x runs from 50 to 100 and y from 25 to 100, which gives 50 by 75. The size
    // -10, -10 at 10, 10 covers the same area as 0, 0, 10, 10.
    const Row rows[] = {
        { "overlap", { 0, 0, 100, 100 }, { 50, 25, 100, 100 }, { 50, 25, 50, 75 } },
        { "disjoint gives null", { 0, 0, 10, 10 }, { 20, 0, 10, 10 }, Rect::null() },
        { "shared edge gives a zero-width rectangle", { 0, 0, 10, 10 }, { 10, 0, 10, 10 }, { 10, 0, 0, 10 } },
        { "negative size is standardised first", { 10, 10, -10, -10 }, { 5, 5, 10, 10 }, { 5, 5, 5, 5 } },
        { "with null gives null", { 0, 0, 10, 10 }, Rect::null(), Rect::null() },
        { "not finite gives null", { 0, 0, 10, 10 }, { NAN, 0, 10, 10 }, Rect::null() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a.intersection(row.b), row.expected);
        EXPECT_EQ(row.b.intersection(row.a), row.expected);
    }
    EXPECT_EQ(Rect(0, 0, 10, 10).intersectionArea(Rect(20, 0, 10, 10)), 0);
}

TEST(Rect, IntegralRoundsOriginDownAndFarEdgesUp)
{
    // The edges are rounded, not the size: x runs from 0.5 to 10.5 and becomes 0 to 11, so a width
    // of 10 grows to 11.
    EXPECT_EQ(Rect(0.5, 1.2, 10, 10).integral(), Rect(0, 1, 11, 11));
    EXPECT_EQ(Rect(-0.5, -1.5, 1, 1).integral(), Rect(-1, -2, 2, 2));
    EXPECT_EQ(Rect(3, 4, 5, 6).integral(), Rect(3, 4, 5, 6));
    EXPECT_TRUE(Rect::null().integral().isNull());
}

TEST(Rect, ContainmentExcludesMaxEdges)
{
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(Point { 0, 0 }));
    EXPECT_TRUE(r.contains(Point { 9.999, 9.999 }));
    EXPECT_FALSE(r.contains(Point { 10, 5 }));
    EXPECT_FALSE(r.contains(Point { 5, 10 }));
    // A rectangle contains itself, although a point on its far edge is outside.
    EXPECT_TRUE(r.contains(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(r.contains(Rect(1, 1, 10, 10)));
}

TEST(Rect, NullEqualsOnlyNull)
{
    EXPECT_EQ(Rect::null(), Rect::null());
    EXPECT_NE(Rect::null(), Rect(0, 0, 0, 0));
    // -0.0 equals 0.0, so both must hash alike or a hash container could miss an equal key.
    EXPECT_EQ(std::hash<Rect> {}(Rect(0, 0, 1, 1)), std::hash<Rect> {}(Rect(-0.0, 0, 1, 1)));
}

TEST(Rect, WithinATolerance)
{
    const double nan = std::nan("");
    const Rect frame(100, 100, 800, 600);
    struct Row {
        const char* name;
        Rect other;
        double tolerance;
        bool inclusive;
        bool strict;
    };
    // Inclusive accepts a difference equal to the tolerance and strict does not, so even identical
    // rectangles fail strict at tolerance 0. The rows exactly at the tolerance use whole numbers,
    // which keeps rounding out of the comparison.
    const Row rows[] = {
        { "identical", frame, 0, true, false },
        { "just inside in every value", { 101.9, 98.1, 801.9, 598.1 }, 2, true, true },
        { "exactly the tolerance in x", { 102, 100, 800, 600 }, 2, true, false },
        { "exactly the tolerance in height", { 100, 100, 800, 598 }, 2, true, false },
        { "just outside in y", { 100, 102.1, 800, 600 }, 2, false, false },
        { "just outside in width", { 100, 100, 797.9, 600 }, 2, false, false },
        { "the same rectangle with a negative size", { 900, 700, -800, -600 }, 0, true, false },
        { "x not a number", { nan, 100, 800, 600 }, 1000, false, false },
        { "height not a number", { 100, 100, 800, nan }, 1000, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(base::within(frame, row.other, row.tolerance, base::Bound::inclusive), row.inclusive);
        EXPECT_EQ(base::within(row.other, frame, row.tolerance, base::Bound::inclusive), row.inclusive);
        EXPECT_EQ(base::within(frame, row.other, row.tolerance, base::Bound::strict), row.strict);
    }
    // NaN makes a rectangle fail even against itself.
    const Rect broken(nan, 0, 10, 10);
    EXPECT_FALSE(base::within(broken, broken, 1, base::Bound::inclusive));
}
