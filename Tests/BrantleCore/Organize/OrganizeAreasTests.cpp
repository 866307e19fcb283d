/*
 * Checks how displays are divided into areas and handed to applications. `inset` and `split` do
 * the geometry, `halves` builds halves with their quarters from it, and `units` keeps the pieces
 * that `occupied` does not rule out. `areas` then places pinned and homed applications and gives
 * the ranked rest what is free, while `homeTargets` lists the places a home can be set to. The
 * functions get all they need as arguments and the expected frames are exact, so a change in
 * rounding or in the order of pieces shows up in several tests.
 */
#include "BrantleCore/Organize/OrganizeAreas.h"

#include <gtest/gtest.h>

using base::Rect;
using brantle::AreaSide;
using brantle::AreaSlot;
using brantle::OrganizeArea;
using brantle::OrganizeAreas;
using brantle::OrganizePin;
using quorvel::HomeArea;
using quorvel::HomeSide;
using quorvel::ResolvedHome;

namespace {

constexpr auto first = AreaSide::first;
constexpr auto second = AreaSide::second;
const Rect laptop(0, 25, 1440, 875);

} // namespace

// A part's size is floor((length - gap) / 2), and the second part is set against the far edge. Any
// remainder therefore ends up between the parts, and the outer edges stay aligned.
TEST(OrganizeAreas, SplitFloorsOnlyThePartSizes)
{
    struct Row {
        const char* name;
        Rect r;
        double gap;
        Rect a, b;
    };
    // Square row: (982 - 9) / 2 = 486.5 becomes 486, and the second part starts at 9 + 982 - 486 =
    // 505, leaving a gap of 10. Tall row: (859 - 8) / 2 = 425.5 becomes 425, and the lower part
    // starts at 467. In the last row the second x is 0.5 + 101 - 50 = 51.5, which keeps its
    // fraction.
    const Row rows[] = {
        { "wide: left and right", { 8, 33, 1424, 859 }, 8, { 8, 33, 708, 859 }, { 724, 33, 708, 859 } },
        { "square splits left and right; an odd remainder widens the gap", { 9, 9, 982, 982 }, 9, { 9, 9, 486, 982 },
            { 505, 9, 486, 982 } },
        { "tall: top and bottom", { 8, 33, 708, 859 }, 8, { 8, 33, 708, 425 }, { 8, 467, 708, 425 } },
        { "origins are not rounded", { 0.5, 0.25, 101, 50 }, 0, { 0.5, 0.25, 50, 50 }, { 51.5, 0.25, 50, 50 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OrganizeAreas::split(row.r, row.gap), std::pair(row.a, row.b));
        // `half` has to agree with `split`, as both describe the same division.
        EXPECT_EQ(OrganizeAreas::half(second, row.r, row.gap), row.b);
    }
    EXPECT_EQ(OrganizeAreas::inset(Rect(0, 0, 1000, 1000), 9), Rect(9, 9, 982, 982));
}

TEST(OrganizeAreas, HalvesAndTheirQuarters)
{
    // The inset is taken from each display before it is split. The second display becomes (1448,
    // 8, 984, 1984), so its halves are (1984 - 8) / 2 = 988 high.
    const auto halves = OrganizeAreas::halves({ laptop, Rect(1440, 0, 1000, 2000) }, 8);
    ASSERT_EQ(halves.size(), 4u);
    EXPECT_EQ(halves[0].frame, Rect(8, 33, 708, 859));
    EXPECT_EQ(halves[1].frame, Rect(724, 33, 708, 859));
    EXPECT_EQ(halves[0].quarters[0].frame, Rect(8, 33, 708, 425));
    EXPECT_EQ(halves[0].quarters[1].frame, Rect(8, 467, 708, 425));
    EXPECT_EQ(halves[0].quarters[1].slot, AreaSlot::quarter(first, second));
    // Portrait: top and bottom halves, each wider than high, so quarters left and right.
    EXPECT_EQ(halves[2].display, 1);
    EXPECT_EQ(halves[2].frame, Rect(1448, 8, 984, 988));
    EXPECT_EQ(halves[3].frame, Rect(1448, 1004, 984, 988));
    // The half is 984 wide and 988 high, so it is split into a top and a bottom quarter, (988 - 8)
    // / 2 = 490 high at full width.
    EXPECT_EQ(halves[3].quarters[0].frame, Rect(1448, 1004, 984, 490));
    const auto square = OrganizeAreas::halves({ Rect(0, 0, 1000, 1000) }, 9);
    EXPECT_EQ(square[0].frame, Rect(9, 9, 486, 982));
    EXPECT_EQ(square[1].frame, Rect(505, 9, 486, 982));
}

// An area counts as occupied when an avoided rectangle lies at least half inside it, or when the
// summed overlaps reach the share `cover` of the area. An area without width is free whatever the
// list or the cover.
TEST(OrganizeAreas, OccupiedByAvoidedRectangles)
{
    const Rect r(0, 0, 100, 100);
    struct Row {
        const char* name;
        Rect r;
        std::vector<Rect> by;
        double cover;
        bool occupied;
    };
    // With an empty list the sum is 0, which reaches a cover of 0 but not 0.01. The 5 by 5
    // rectangle covers a mere 0.25 % of the area and still occupies it, because it lies wholly
    // inside. Two rectangles of 15 % add up to 30 % although they cover the same points: overlaps
    // are summed, not merged.
    const Row rows[] = {
        { "zero width is never occupied", { 0, 0, 0, 100 }, { { -10, -10, 200, 200 } }, 0, false },
        { "empty list, cover 0", r, {}, 0, true },
        { "empty list, positive cover", r, {}, 0.01, false },
        { "a small rectangle wholly inside", r, { { 10, 10, 5, 5 } }, 0.25, true },
        { "half of a rectangle inside", r, { { 90, 0, 20, 10 } }, 0.25, true },
        { "20 % and 10 % add up", r, { { -100, 0, 120, 100 }, { 90, -100, 10, 200 } }, 0.25, true },
        { "20 % alone", r, { { -100, 0, 120, 100 } }, 0.25, false },
        { "two identical 15 % count twice", r, { { -100, 0, 115, 100 }, { -100, 0, 115, 100 } }, 0.25, true },
        { "touching only", r, { { 100, 0, 50, 100 } }, 0.01, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OrganizeAreas::occupied(row.r, row.by, row.cover), row.occupied);
    }
}

TEST(OrganizeAreas, UnitsFallBackToFreeQuarters)
{
    const std::vector<Rect> displays { laptop };
    // The first half is (8, 33, 708, 859); its quarters end at y 458 and start at 467.
    struct Row {
        const char* name;
        std::vector<Rect> avoid;
        std::vector<AreaSlot> slots;
    };
    // A free half is offered whole; an occupied half is replaced by those of its quarters that are
    // free. In the last row the window spans y 412 to 512: 46 of its 100 points lie in the top
    // quarter and 45 in the bottom one. Both are below half of it, so neither quarter is occupied.
    const Row rows[] = {
        { "nothing avoided", {}, { AreaSlot::half(first), AreaSlot::half(second) } },
        { "top quarter occupied", { { 8, 33, 708, 425 } },
            { AreaSlot::quarter(first, second), AreaSlot::half(second) } },
        { "both quarters occupied", { { 8, 33, 708, 859 } }, { AreaSlot::half(second) } },
        { "a small window across the quarters' gap: the half is occupied, both quarters free",
            { { 300, 412, 100, 100 } },
            { AreaSlot::quarter(first, first), AreaSlot::quarter(first, second), AreaSlot::half(second) } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<AreaSlot> slots;
        for (const auto& unit : OrganizeAreas::units(displays, 8, row.avoid)) {
            slots.push_back(unit.slot);
            // A half carries its two quarters in `parts`, so it can still be divided later. A
            // quarter has no parts and is the smallest unit.
            EXPECT_EQ(unit.parts.size(), unit.slot.isHalf() ? 2u : 0u);
        }
        EXPECT_EQ(slots, row.slots);
    }
}

TEST(OrganizeAreas, AreasForRankedApplications)
{
    // Without applications or without displays there are no areas, even if a pin names a display.
    EXPECT_TRUE(OrganizeAreas::areas({}, { laptop }, {}, {}, 8, {}).empty());
    EXPECT_TRUE(OrganizeAreas::areas({ "a" }, {}, { { "a", OrganizePin { 0, first } } }, {}, 8, {}).empty());

    // Three applications need three pieces but there are two halves. The later half is divided, so
    // the best-ranked "a" keeps a whole half and "b" and "c" get quarters.
    const auto areas = OrganizeAreas::areas({ "a", "b", "c" }, { laptop }, {}, {}, 8, {});
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0], (OrganizeArea { 0, AreaSlot::half(first), Rect(8, 33, 708, 859), { "a" }, false, false, {} }));
    EXPECT_EQ(areas[1],
        (OrganizeArea { 0, AreaSlot::quarter(second, first), Rect(724, 33, 708, 425), { "b" }, false, false, {} }));
    EXPECT_EQ(areas[2].frame, Rect(724, 467, 708, 425));
}

TEST(OrganizeAreas, PinsHomesAndRectangleHomes)
{
    const std::vector<Rect> displays { laptop, Rect(1440, 0, 1920, 1080) };
    // "p" is pinned to display 1's first half; "r" has a rectangle home on display 0.
    const quorvel::BundleMap<OrganizePin> pins { { "p", OrganizePin { 1, first } },
        { "bad", OrganizePin { 7, first } } };
    // A rectangle home is given in fractions of the display: { 0, 0, 0.5, 1 } is the left half and
    // resolves to the same frame as a plain half, margin and gap included.
    const quorvel::BundleMap<ResolvedHome> homes { { "r", ResolvedHome { 0, HomeArea::rect({ 0, 0, 0.5, 1 }) } } };
    const auto areas = OrganizeAreas::areas({ "x", "p", "r", "bad" }, displays, pins, homes, 8, {});
    // Display 1's halves are larger on screen than display 0's free right half,
    // so the best-ranked unhomed application gets display 1's free half and the
    // pin outside the display list leaves "bad" unhomed, with what is left.
    const std::vector<OrganizeArea> expected {
        { 0, AreaSlot::custom({ 0, 0, 0.5, 1 }), Rect(8, 33, 708, 859), { "r" }, false, true, {} },
        { 0, AreaSlot::custom({ 0.5, 0, 0.5, 1 }), Rect(724, 33, 708, 859), { "bad" }, false, false, {} },
        { 1, AreaSlot::half(first), Rect(1448, 8, 948, 1064), { "p" }, false, true, {} },
        { 1, AreaSlot::half(second), Rect(2404, 8, 948, 1064), { "x" }, false, false, {} },
    };
    EXPECT_EQ(areas, expected);
}

TEST(OrganizeAreas, KeepsAvoidedSpaceClearUnlessEverythingIsOccupied)
{
    const std::vector<Rect> displays { laptop };
    // The avoided window sits on the left half.
    const auto avoiding = OrganizeAreas::areas({ "a" }, displays, {}, {}, 8, { Rect(100, 100, 300, 300) });
    ASSERT_EQ(avoiding.size(), 1u);
    EXPECT_EQ(avoiding[0].slot, AreaSlot::quarter(first, second));

    // When avoidance leaves no unit at all it is dropped, and the result is the same as with
    // nothing to avoid. An application is never left without an area for this reason.
    const auto everything = OrganizeAreas::areas({ "a" }, displays, {}, {}, 8, { laptop });
    ASSERT_EQ(everything.size(), 1u);
    EXPECT_EQ(everything[0].slot, AreaSlot::half(first));

    // A rectangle home: the free rectangle under the avoided window is not offered.
    const quorvel::BundleMap<ResolvedHome> homes { { "h", ResolvedHome { 0, HomeArea::rect({ 0.5, 0, 0.5, 0.5 }) } } };
    // "h" holds the top right quarter of the display, so what remains clear for "a" is the
    // rectangle below it.
    const auto sized = OrganizeAreas::areas({ "h", "a" }, displays, {}, homes, 8, { Rect(100, 100, 300, 300) });
    ASSERT_EQ(sized.size(), 2u);
    EXPECT_EQ(sized[1].slot, AreaSlot::custom({ 0.5, 0.5, 0.5, 0.5 }));
}

TEST(OrganizeAreas, HomeTargetsHalvesThenQuartersPerDisplay)
{
    // Six targets per display: two halves, then the quarters of the first half, then those of the
    // second. The index arithmetic in the loop relies on this order.
    const auto targets = OrganizeAreas::homeTargets({ laptop, Rect(1440, 0, 1920, 1080) }, 8);
    ASSERT_EQ(targets.size(), 12u);
    const std::vector<AreaSlot> expected { AreaSlot::half(first), AreaSlot::half(second),
        AreaSlot::quarter(first, first), AreaSlot::quarter(first, second), AreaSlot::quarter(second, first),
        AreaSlot::quarter(second, second) };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(targets[i].display, i < 6 ? 0 : 1);
        EXPECT_EQ(targets[i].slot, expected[i % 6]);
        EXPECT_EQ(targets[i].big, i % 6 < 2);
    }
    EXPECT_EQ(targets[3].frame, Rect(8, 467, 708, 425));
    EXPECT_EQ(targets[3].area(), HomeArea::quarter(HomeSide::first, HomeSide::second));
}
