/*
 * Checks SizedPlanner::assign on small layouts in unit-square coordinates, comparing the areas it
 * returns and their order. The helpers below build the layouts, the rectangle homes and the
 * expected areas. A rectangle home on a listed display makes that display sized: homes claim their
 * rectangles first, and apps without a home go to the free rectangles left there or to the halves
 * of displays that are not sized. With no sized display the result must equal AreaAssigner's.
 */
#include "QuorvelCore/SizedPlanner.h"

#include "QuorvelCore/AreaAssigner.h"

#include <gtest/gtest.h>

using quorvel::AreaAssigner;
using quorvel::AssignBig;
using quorvel::BundleMap;
using quorvel::HomeArea;
using quorvel::HomeRect;
using quorvel::HomeSide;
using quorvel::LayoutBig;
using quorvel::LayoutPart;
using quorvel::PlannedArea;
using quorvel::ResolvedHome;
using quorvel::SizedPlanner;

namespace {

constexpr auto first = HomeSide::first;
constexpr auto second = HomeSide::second;
// Width over height. The right half, 0.5 by 1 in the unit square, is 0.89 wide to 1 tall on such a
// screen, so it counts as upright.
constexpr double wide = 16.0 / 9;

// The halves of a landscape display with their quarters, as the organizer lays them out.
std::vector<LayoutBig> halves(int display)
{
    const auto part = [](HomeSide a, HomeSide b, HomeRect r) { return LayoutPart { HomeArea::quarter(a, b), r }; };
    return {
        LayoutBig { display, HomeArea::half(first), { 0, 0, 0.5, 1 },
            { part(first, first, { 0, 0, 0.5, 0.5 }), part(first, second, { 0, 0.5, 0.5, 0.5 }) } },
        LayoutBig { display, HomeArea::half(second), { 0.5, 0, 0.5, 1 },
            { part(second, first, { 0.5, 0, 0.5, 0.5 }), part(second, second, { 0.5, 0.5, 0.5, 0.5 }) } },
    };
}

// Display 1's halves come after display 0's and so have indexes 2 and 3, which is what
// PlannedArea::big refers to.
std::vector<LayoutBig> twoDisplays()
{
    auto bigs = halves(0);
    const auto more = halves(1);
    bigs.insert(bigs.end(), more.begin(), more.end());
    return bigs;
}

ResolvedHome rectHome(int display, HomeRect r)
{
    return ResolvedHome { display, HomeArea::rect(r) };
}

// An area on a sized display: big and part stay empty, as the rectangle is no entry of the layout
// list.
PlannedArea rectArea(int display, HomeRect r, std::vector<std::string> apps, bool shared = false, bool homed = false)
{
    return PlannedArea { display, std::nullopt, std::nullopt, HomeArea::rect(r), r, std::move(apps), shared, homed };
}

constexpr bool homed = true;

} // namespace

TEST(SizedPlanner, NothingToPlan)
{
    EXPECT_TRUE(SizedPlanner::assign({}, halves(0), {}, { wide }).empty());
    EXPECT_TRUE(SizedPlanner::assign({ "a" }, halves(0), {}, {}).empty());
}

TEST(SizedPlanner, WithoutRectangleHomesItIsTheAssignersResult)
{
    const auto bigs = twoDisplays();
    const std::vector<std::string> apps { "a", "b", "c", "d", "e" };
    // A rectangle home on a display outside the list does not make a display sized.
    const BundleMap<ResolvedHome> homes { { "c", ResolvedHome { 1, HomeArea::quarter(second, second) } },
        { "e", rectHome(2, { 0, 0, 0.5, 1 }) } };
    const auto planned = SizedPlanner::assign(apps, bigs, homes, { wide, wide });

    std::vector<AssignBig> assignBigs;
    // Keeps the order of bigs, so that the assigner's indexes can be looked up in bigs below.
    for (const LayoutBig& b : bigs)
        assignBigs.push_back(AssignBig { b.display, b.area, { b.parts[0].area, b.parts[1].area } });
    const auto assigned = AreaAssigner::assign(apps, assignBigs, homes);
    ASSERT_EQ(planned.size(), assigned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
        SCOPED_TRACE(i);
        const LayoutBig& big = bigs[static_cast<std::size_t>(assigned[i].big)];
        EXPECT_EQ(planned[i].big, assigned[i].big);
        EXPECT_EQ(planned[i].part, assigned[i].part);
        EXPECT_EQ(planned[i].display, big.display);
        EXPECT_EQ(
            planned[i].rect, assigned[i].part ? big.parts[static_cast<std::size_t>(*assigned[i].part)].rect : big.rect);
        EXPECT_EQ(planned[i].apps, assigned[i].apps);
        EXPECT_EQ(planned[i].homed, assigned[i].homed);
    }
}

// The share is taken of the smaller rectangle. In the first row the overlap is 0.5 and the smaller
// area 0.5, which gives 1; in the second it is 0.25 of 0.5, exactly one half and so not enough.
// Joined apps get the first home's rectangle, and shared stays false.
TEST(SizedPlanner, OverlappingRectangleHomesShareAnAreaOnlyAboveHalf)
{
    struct Row {
        const char* name;
        HomeRect a, b;
        std::vector<PlannedArea> expected;
    };
    const HomeRect left { 0, 0, 0.5, 1 };
    const Row rows[] = {
        { "overlap share 1 joins", left, { 0, 0, 0.6, 1 }, { rectArea(0, left, { "a", "b" }, false, homed) } },
        { "overlap share exactly 0.5 stays apart", left, { 0.25, 0, 0.5, 1 },
            { rectArea(0, left, { "a" }, false, homed), rectArea(0, { 0.25, 0, 0.5, 1 }, { "b" }, false, homed),
                // What the two leave free: the right quarter, cut top and bottom on a wide display.
                PlannedArea { 0, std::nullopt, std::nullopt, HomeArea::rect({ 0.75, 0, 0.25, 1 }), { 0.75, 0, 0.25, 1 },
                    { "c" }, false, false } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BundleMap<ResolvedHome> homes { { "a", rectHome(0, row.a) }, { "b", rectHome(0, row.b) } };
        // The third app has no home and shows what the two separate areas leave over; alone there,
        // it gets the strip whole.
        const std::vector<std::string> apps = row.expected.size() == 1 ? std::vector<std::string> { "a", "b" }
                                                                       : std::vector<std::string> { "a", "b", "c" };
        EXPECT_EQ(SizedPlanner::assign(apps, halves(0), homes, { wide }), row.expected);
    }
}

TEST(SizedPlanner, FreeRectanglesAreCutByTheirProportionsOnScreen)
{
    const BundleMap<ResolvedHome> homes { { "h", rectHome(0, { 0, 0, 0.5, 1 }) } };
    struct Row {
        const char* name;
        double aspect;
        HomeRect firstHalf, secondHalf;
    };
    // On screen the free half is 0.5 times the aspect wide and 1 tall: 0.89 at 16:9 gives a top
    // and a bottom piece, 1.25 at 2.5 a left and a right one.
    const Row rows[] = {
        { "16:9: the free right half is taller than wide on screen", wide, { 0.5, 0, 0.5, 0.5 },
            { 0.5, 0.5, 0.5, 0.5 } },
        { "2.5: wider than tall", 2.5, { 0.5, 0, 0.25, 1 }, { 0.75, 0, 0.25, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto planned = SizedPlanner::assign({ "h", "a", "b" }, halves(0), homes, { row.aspect });
        ASSERT_EQ(planned.size(), 3u) << ::testing::PrintToString(planned);
        EXPECT_EQ(planned[0], rectArea(0, { 0, 0, 0.5, 1 }, { "h" }, false, homed));
        EXPECT_EQ(planned[1], rectArea(0, row.firstHalf, { "a" }));
        EXPECT_EQ(planned[2], rectArea(0, row.secondHalf, { "b" }));
    }
}

TEST(SizedPlanner, OtherHomesOnASizedDisplay)
{
    // The homes of r and half cover three quarters of the square, which leaves one free quarter.
    // The layout has no cell(4, 4) and thin is only 0.001 high, so neither yields an area of its
    // own, yet both apps still count as homed.
    const BundleMap<ResolvedHome> homes {
        { "r", rectHome(0, { 0.5, 0, 0.5, 0.5 }) },
        { "half", ResolvedHome { 0, HomeArea::half(first) } },
        { "lost", ResolvedHome { 0, HomeArea::cell(4, 4) } },
        { "thin", rectHome(0, { 0.5, 0.6, 0.5, 0.001 }) },
    };
    // "half" gets the left half as a rectangle; "lost" and "thin" become
    // display-only and take the free bottom-right quarter, whole, then shared.
    const auto planned = SizedPlanner::assign({ "r", "half", "lost", "thin" }, halves(0), homes, { wide });
    const std::vector<PlannedArea> expected {
        rectArea(0, { 0.5, 0, 0.5, 0.5 }, { "r" }, false, homed),
        rectArea(0, { 0, 0, 0.5, 1 }, { "half" }, false, homed),
        rectArea(0, { 0.5, 0.5, 0.5, 0.5 }, { "lost", "thin" }, false, homed),
    };
    EXPECT_EQ(planned, expected);
}

TEST(SizedPlanner, KeepFiltersFreeRectanglesUnlessNothingWouldBeLeft)
{
    const BundleMap<ResolvedHome> homes { { "h", rectHome(0, { 0, 0, 0.5, 1 }) } };
    const std::vector<std::string> apps { "h", "a" };
    int asked = 0;
    // Counts its calls, so that the first case can tell a filter that was asked and overruled from
    // one that was never asked.
    const SizedPlanner::Keep rejectAll = [&](int, const HomeRect&) {
        ++asked;
        return false;
    };
    // Only display 0, all of it sized: the filter is dropped.
    auto planned = SizedPlanner::assign(apps, halves(0), homes, { 2.5 }, std::nullopt, rejectAll);
    EXPECT_GT(asked, 0);
    ASSERT_EQ(planned.size(), 2u);
    EXPECT_EQ(planned[1].rect, (HomeRect { 0.5, 0, 0.5, 1 }));

    // A second display offers its bigs, so the filter holds.
    planned = SizedPlanner::assign(apps, twoDisplays(), homes, { 2.5, wide }, std::nullopt, rejectAll);
    ASSERT_EQ(planned.size(), 2u);
    EXPECT_EQ(planned[1].display, 1);
    // Display 1's left half, whole: the filter rejects every rectangle it is asked about, yet the
    // layout's own halves stay available.
    EXPECT_EQ(planned[1].big, 2);
    EXPECT_EQ(planned[1].part, std::nullopt);
}

TEST(SizedPlanner, CandidatesLargestOnScreenFirstWithDisplayOrderForTies)
{
    const BundleMap<ResolvedHome> homes { { "h", rectHome(1, { 0, 0, 0.5, 1 }) } };
    // Display 1 is sized; its free half competes with display 0's halves.
    struct Row {
        const char* name;
        std::optional<std::vector<double>> areas;
        int firstDisplay;
    };
    // The tolerance is relative: 1000.0005 is off by 5e-7 of 1000 and counts as equal, while 1001
    // is off by 1e-3. Comparing halves of both displays leaves these ratios unchanged.
    const Row rows[] = {
        { "same sizes keep display order", std::nullopt, 0 },
        { "within 1e-6 keep display order", std::vector<double> { 1000, 1000.0005 }, 0 },
        { "a larger display's free half comes first", std::vector<double> { 1000, 1001 }, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto planned = SizedPlanner::assign({ "h", "a" }, halves(0), homes, { wide, wide }, row.areas);
        ASSERT_EQ(planned.size(), 2u) << ::testing::PrintToString(planned);
        // The result is ordered by display, so "a" stands before "h" on display 0 and after it on
        // display 1.
        const PlannedArea& unhomed = planned[0].apps == std::vector<std::string> { "a" } ? planned[0] : planned[1];
        EXPECT_EQ(unhomed.display, row.firstDisplay);
    }
}

TEST(SizedPlanner, FreeRectanglesOfEqualSizeKeepTheFreeSpaceOrder)
{
    // A centre home leaves two side slabs and two smaller strips; equal sizes keep
    // the order in which the free space came out: left before right, top before bottom.
    const HomeRect centre { 0.25, 0.25, 0.5, 0.5 };
    // The slabs have an area of 0.25 each and the strips 0.125. Four apps meet four free
    // rectangles, so none is cut.
    const BundleMap<ResolvedHome> homes { { "h", rectHome(0, centre) } };
    const auto planned = SizedPlanner::assign({ "h", "a", "b", "c", "d" }, halves(0), homes, { wide });
    EXPECT_EQ(planned,
        (std::vector<PlannedArea> { rectArea(0, centre, { "h" }, false, homed), rectArea(0, { 0, 0, 0.25, 1 }, { "a" }),
            rectArea(0, { 0.75, 0, 0.25, 1 }, { "b" }), rectArea(0, { 0.25, 0, 0.5, 0.25 }, { "c" }),
            rectArea(0, { 0.25, 0.75, 0.5, 0.25 }, { "d" }) }));
}

TEST(SizedPlanner, OutputIsOrderedByDisplay)
{
    // The free space of display 1 is larger than anything on display 0, so the
    // assigner places it first; the result still lists display 0 first.
    const BundleMap<ResolvedHome> homes { { "h", rectHome(1, { 0, 0, 0.25, 1 }) } };
    auto bigs = halves(0);
    // With displays of equal size, 0.75 of display 1 beats the 0.5 of each half on display 0: "a"
    // takes the free space and "b" the first half. Ordering by display then moves "b" to the
    // front.
    const auto planned
        = SizedPlanner::assign({ "h", "a", "b" }, bigs, homes, { wide, wide }, std::vector<double> { 1, 1 });
    ASSERT_EQ(planned.size(), 3u) << ::testing::PrintToString(planned);
    EXPECT_EQ(planned[0].display, 0);
    EXPECT_EQ(planned[0].apps, std::vector<std::string> { "b" });
    EXPECT_EQ(planned[0].big, 0);
    EXPECT_EQ(planned[1], rectArea(1, { 0, 0, 0.25, 1 }, { "h" }, false, homed));
    EXPECT_EQ(planned[2].apps, std::vector<std::string> { "a" });
    EXPECT_EQ(planned[2].rect, (HomeRect { 0.25, 0, 0.75, 1 }));
}

TEST(SizedPlanner, WithoutCandidatesTheRestPilesOntoTheLastRectangleHome)
{
    // The whole square is homed: no free rectangle and no other display.
    const BundleMap<ResolvedHome> homes { { "h", rectHome(0, HomeRect::full) } };
    const auto planned = SizedPlanner::assign({ "h", "a", "b" }, halves(0), homes, { wide });
    // Here shared turns true, unlike for homes joined by their overlap, and the area stays homed.
    EXPECT_EQ(planned, (std::vector<PlannedArea> { rectArea(0, HomeRect::full, { "h", "a", "b" }, true, homed) }));
}
