/*
 * Checks how applications are spread over screen areas called bigs, some of which can be split
 * into parts. Locating turns an area on a display into a big index and perhaps a part index;
 * assigning places applications with homes first and then the others in their given order. When
 * the places run out, applications are stacked together. The expected lists are compared whole, so
 * the order of the areas and of the applications in each counts as much as the placement.
 */
#include "QuorvelCore/AreaAssigner.h"

#include <gtest/gtest.h>

using quorvel::AreaAssigner;
using quorvel::AssignBig;
using quorvel::AssignedArea;
using quorvel::BundleMap;
using quorvel::HomeArea;
using quorvel::HomeSide;
using quorvel::ResolvedHome;

namespace {

constexpr auto first = HomeSide::first;
constexpr auto second = HomeSide::second;

// A display half with its two quarters as parts.
AssignBig half(int display, HomeSide side)
{
    // The order of the parts matters: part index 0 is the first quarter and 1 the second, and
    // expected results refer to them by these numbers.
    return AssignBig { display, HomeArea::half(side),
        { HomeArea::quarter(side, first), HomeArea::quarter(side, second) } };
}

// With an empty part list such a big can only be used whole, so extra applications have to share
// it.
AssignBig quarterBig(int display, HomeSide a, HomeSide b)
{
    return AssignBig { display, HomeArea::quarter(a, b), {} };
}

// An empty part means that the whole big is used. Both flags default to false, the usual case of
// an application without a home that has the area to itself.
AssignedArea area(
    int big, std::optional<int> part, std::vector<std::string> apps, bool shared = false, bool homed = false)
{
    return AssignedArea { big, part, std::move(apps), shared, homed };
}

// These names make the trailing flags in the rows readable. The flags are positional, so a homed
// area that is not shared needs an explicit false first.
constexpr bool shared = true;
constexpr bool homed = true;

// Leaving out the area gives a home that names only a display, and any free place there will do.
ResolvedHome on(int display, std::optional<HomeArea> where = std::nullopt)
{
    return ResolvedHome { display, where };
}

// Two bigs with two parts each, so there is room for two applications unsplit and for four at
// most.
const std::vector<AssignBig> oneDisplay { half(0, first), half(0, second) };

} // namespace

// The big index in a location counts through the whole list, not per display: display 1 owns
// indexes 2 to 4 here. So its fallbacks for the first and second half give 2 and 4, and only
// halves have such a fallback; a column that no big holds is simply not found.
TEST(AreaAssigner, LocatesAreasAmongTheBigsOfOneDisplay)
{
    const std::vector<AssignBig> bigs { half(0, first), half(0, second), quarterBig(1, first, first),
        quarterBig(1, first, second), quarterBig(1, second, first) };
    using L = AreaAssigner::Location;
    struct Row {
        const char* name;
        HomeArea area;
        int display;
        std::optional<L> location;
    };
    const Row rows[] = {
        { "a whole big", HomeArea::half(second), 0, L { 1, std::nullopt } },
        { "a part", HomeArea::quarter(second, first), 0, L { 1, 0 } },
        { "only the given display", HomeArea::quarter(first, second), 1, L { 3, std::nullopt } },
        { "first half falls back to the display's first big", HomeArea::half(first), 1, L { 2, std::nullopt } },
        { "second half falls back to its last big", HomeArea::half(second), 1, L { 4, std::nullopt } },
        { "a column is not found", HomeArea::column(0), 0, std::nullopt },
        { "a display without bigs", HomeArea::half(first), 2, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AreaAssigner::locate(row.area, row.display, bigs), row.location);
    }
    // A part of an earlier big wins over a later whole big with that area.
    const std::vector<AssignBig> overlapping { half(0, first), quarterBig(0, first, second) };
    // The quarter is both part 1 of big 0 and the whole of big 1. The earlier big decides, so the
    // search must not look through all whole bigs before it turns to parts.
    EXPECT_EQ(AreaAssigner::locate(HomeArea::quarter(first, second), 0, overlapping), (L { 0, 1 }));
}

// Bigs are split from the last one backwards and only as far as needed, so the leading
// applications keep the larger areas. Three applications on two bigs need one more place: big 1
// splits and gives 1 + 2 = 3.
TEST(AreaAssigner, UnhomedApplicationsTakeWholeBigsThenSplitTheLastOnes)
{
    const std::vector<AssignBig> noParts { quarterBig(0, first, first), quarterBig(0, first, second) };
    struct Row {
        const char* name;
        std::vector<AssignBig> bigs;
        std::vector<std::string> apps;
        std::vector<AssignedArea> expected;
    };
    // Five applications exceed the four parts, so the fifth joins the last part and marks it as
    // shared. With no bigs the result is empty and the applications are not placed at all.
    const Row rows[] = {
        { "no applications", oneDisplay, {}, {} },
        { "no bigs", {}, { "a" }, {} },
        { "two apps, two bigs", oneDisplay, { "a", "b" }, { area(0, {}, { "a" }), area(1, {}, { "b" }) } },
        { "three apps split the last big", oneDisplay, { "a", "b", "c" },
            { area(0, {}, { "a" }), area(1, 0, { "b" }), area(1, 1, { "c" }) } },
        { "five apps split both and share the last part", oneDisplay, { "a", "b", "c", "d", "e" },
            { area(0, 0, { "a" }), area(0, 1, { "b" }), area(1, 0, { "c" }), area(1, 1, { "d", "e" }, shared) } },
        { "bigs without parts are never split", noParts, { "a", "b", "c" },
            { area(0, {}, { "a" }), area(1, {}, { "b", "c" }, shared) } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AreaAssigner::assign(row.apps, row.bigs, {}), row.expected);
    }
}

// Applications without a home get only what is left once the homes are placed, even if they rank
// earlier in the list.
TEST(AreaAssigner, HomesComeFirst)
{
    struct Row {
        const char* name;
        std::vector<AssignBig> bigs;
        std::vector<std::string> apps;
        BundleMap<ResolvedHome> homes;
        // Areas are listed by big and then part, whatever the rank of their applications. Shared
        // is set when an application without a home has to join an occupied area; homed
        // applications stacked together don't set it. Homed stays set when others join, so both
        // flags can be true.
        std::vector<AssignedArea> expected;
    };
    // No big here is a half, so homes on halves have to take the fallback to the display's first
    // and last big, indexes 0 and 3.
    const std::vector<AssignBig> quartersOnly { quarterBig(0, first, first), quarterBig(0, first, second),
        quarterBig(0, second, first), quarterBig(0, second, second) };
    // In the first row h takes part 1 of big 0. The free whole big 1 then goes to u1, the first of
    // the others, and u2 gets part 0, which is left over. A home on a whole big prevents its
    // split, so an application with a home on a part of it joins and is listed after the whole
    // home, whichever ranks first. On the full display 0, d joins w there and does not move to the
    // free big 1, which goes to u.
    const Row rows[] = {
        { "a part home, then whole free bigs before free parts", oneDisplay, { "u1", "h", "u2" },
            { { "h", on(0, HomeArea::quarter(first, second)) } },
            { area(0, 0, { "u2" }), area(0, 1, { "h" }, false, homed), area(1, {}, { "u1" }) } },
        { "a whole home takes the part homes of its big", oneDisplay, { "p", "w" },
            { { "p", on(0, HomeArea::quarter(first, first)) }, { "w", on(0, HomeArea::half(first)) } },
            { area(0, {}, { "w", "p" }, false, homed) } },
        { "the same with the whole home ranked first", oneDisplay, { "w", "p" },
            { { "p", on(0, HomeArea::quarter(first, first)) }, { "w", on(0, HomeArea::half(first)) } },
            { area(0, {}, { "w", "p" }, false, homed) } },
        { "unmatched halves go to the first and last big", quartersOnly, { "a", "b" },
            { { "a", on(0, HomeArea::half(first)) }, { "b", on(0, HomeArea::half(second)) } },
            { area(0, {}, { "a" }, false, homed), area(3, {}, { "b" }, false, homed) } },
        { "a display-only home takes the first free big of its display", { half(0, first), half(1, first) },
            { "u", "d" }, { { "d", on(1) } }, { area(0, {}, { "u" }), area(1, {}, { "d" }, false, homed) } },
        { "an area not found makes a display-only home", { half(0, first), half(1, first) }, { "u", "d" },
            { { "d", on(1, HomeArea::cell(3, 3)) } }, { area(0, {}, { "u" }), area(1, {}, { "d" }, false, homed) } },
        { "a display-only home takes a free part of a split big", { half(0, first) }, { "p", "d" },
            { { "p", on(0, HomeArea::quarter(first, first)) }, { "d", on(0) } },
            { area(0, 0, { "p" }, false, homed), area(0, 1, { "d" }, false, homed) } },
        { "on a full display it joins the greatest key without sharing", { half(0, first), half(1, first) },
            { "w", "d", "u" }, { { "w", on(0, HomeArea::half(first)) }, { "d", on(0) } },
            { area(0, {}, { "w", "d" }, false, homed), area(1, {}, { "u" }) } },
        { "a home on a display without bigs is unhomed", oneDisplay, { "a", "b" }, { { "b", on(3) } },
            { area(0, {}, { "a" }), area(1, {}, { "b" }) } },
        { "all keys used: the rest join the greatest key, shared", { half(0, first) }, { "w", "u1", "u2" },
            { { "w", on(0, HomeArea::half(first)) } }, { area(0, {}, { "w", "u1", "u2" }, shared, homed) } },
        { "a full split big: unhomed join its last part", { half(0, first) }, { "p", "q", "u" },
            { { "p", on(0, HomeArea::quarter(first, first)) }, { "q", on(0, HomeArea::quarter(first, second)) } },
            { area(0, 0, { "p" }, false, homed), area(0, 1, { "q", "u" }, shared, homed) } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Locating an area and assigning it have to agree: a home whose area is not found falls
        // back to its display, and one whose display has no bigs is treated as having no home.
        EXPECT_EQ(AreaAssigner::assign(row.apps, row.bigs, row.homes), row.expected);
    }
}
