/*
 * Pins down the geometry behind window snapping with tables of exact expected values. The first
 * tests cover the layouts: the fixed catalogue, the grids generated from an id or from two counts,
 * the grid size read back from a layout, and the order offered per screen class. The later ones
 * cover the snap actions, the action a point near a screen edge picks, and the keys of the layout
 * memory. Tables share one pattern: a row struct, a loop, and a scoped trace that names the
 * failing row.
 */
#include "VelmorCore/Geometry/LayoutCatalogue.h"
#include "VelmorCore/Geometry/SnapAction.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

using velmor::EdgeSnap;
using velmor::Layout;
using velmor::LayoutMemory;
using velmor::Layouts;
using velmor::ScreenClass;
using velmor::SnapAction;
using velmor::UnitRect;
using GridSize = Layouts::GridSize;

namespace {

// Written as a division so that it is the nearest double to one third. EXPECT_EQ adds no tolerance
// of its own, so a rounded decimal would not match a computed zone edge.
constexpr double third = 1.0 / 3.0;

// Keeps the order of its input, so comparing the result with a list checks order and membership at
// once, and a mismatch prints readable ids.
std::vector<std::string> ids(const std::vector<Layout>& layouts)
{
    std::vector<std::string> result;
    for (const Layout& l : layouts)
        result.push_back(l.id);
    return result;
}

// The zones tile the unit square: their areas add up to 1 and none overlap.
void expectTiles(const Layout& layout)
{
    SCOPED_TRACE(layout.id);
    // The area sum proves nothing alone, since an overlap and a gap of equal size cancel out.
    // Together with the bounds and the pairwise check it leaves no room for a gap.
    double area = 0;
    for (std::size_t i = 0; i < layout.zones.size(); ++i) {
        const UnitRect& a = layout.zones[i];
        area += a.w * a.h;
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        // The slack absorbs rounding when an edge is rebuilt as origin plus size. The lower bounds
        // above have none, because zero is exact.
        EXPECT_LE(a.x + a.w, 1 + 1e-12);
        EXPECT_LE(a.y + a.h, 1 + 1e-12);
        // Starting at i + 1 visits each pair once and keeps a zone from being compared with
        // itself.
        for (std::size_t j = i + 1; j < layout.zones.size(); ++j) {
            const UnitRect& b = layout.zones[j];
            // Separation along one axis is enough for two rectangles to be disjoint. Zones that
            // merely touch pass: one spanning 0 to 0.5 and one starting at 0.5 give 0.5 <= 0.5 +
            // 1e-12.
            const bool apart = a.x + a.w <= b.x + 1e-12 || b.x + b.w <= a.x + 1e-12 || a.y + a.h <= b.y + 1e-12
                || b.y + b.h <= a.y + 1e-12;
            EXPECT_TRUE(apart) << "zones " << i << " and " << j;
        }
    }
    EXPECT_NEAR(area, 1, 1e-12);
}

} // namespace

// The order matters as well as the content: another test takes the first entry to be "halves". A
// layout added to the catalogue has to be added to this list at the same position.
TEST(Layouts, CatalogueHoldsFifteenTilingLayoutsInOrder)
{
    const std::vector<std::string> expected { "halves", "two-thirds-left", "two-thirds-right", "main-stack", "quarters",
        "thirds", "center-sides", "columns-4", "center-stacked-sides", "grid-3x2", "rows-2", "rows-3",
        "rows-two-thirds-top", "grid-2x3", "grid-4x2" };
    EXPECT_EQ(ids(Layouts::all()), expected);
    for (const Layout& layout : Layouts::all())
        expectTiles(layout);
    // Equal addresses show that the catalogue is one lasting object returned by reference, not a
    // list rebuilt for each call.
    EXPECT_EQ(&Layouts::all(), &Layouts::all());

    const auto grid32 = Layouts::layout("grid-3x2");
    ASSERT_TRUE(grid32);
    // This name has no spaces around the x, whereas a generated grid is named like "Grid 5 x 3".
    // The check therefore also tells that the catalogue entry was returned and not a generated
    // one.
    EXPECT_EQ(grid32->name, "Grid 3x2");
    // Grid zones run row by row from the top left. With 3 columns, index 5 is row 1, column 2,
    // hence x = 2/3 and y = 1/2.
    EXPECT_EQ(grid32->zones[5], (UnitRect { 2 * third, 0.5, third, 0.5 }));
    // With 2 columns, index 3 is row 1, column 1, hence x = 1/2 and y = 1/3.
    EXPECT_EQ(Layouts::layout("grid-2x3")->zones[3], (UnitRect { 0.5, third, 0.5, third }));
    EXPECT_EQ(Layouts::layout("center-stacked-sides")->zones[2], (UnitRect { 0.25, 0, 0.5, 1 }));
}

// Columns are limited to 1 to 8 and rows to 1 to 4. The id and the name are built from the limited
// counts, so a request for 0 by 9 yields "grid-1x4" with 4 zones.
TEST(Layouts, GridClampsItsCountsAndComputesEveryEdge)
{
    struct Row {
        const char* name;
        int columns;
        int rows;
        const char* id;
        const char* layoutName;
        std::size_t zones;
    };
    const Row rows[] = {
        { "too few columns, too many rows", 0, 9, "grid-1x4", "Grid 1 x 4", 4 },
        { "too many columns", 12, 2, "grid-8x2", "Grid 8 x 2", 16 },
        { "negative", -5, -1, "grid-1x1", "Grid 1 x 1", 1 },
        { "in range", 5, 3, "grid-5x3", "Grid 5 x 3", 15 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Layout layout = Layouts::grid(row.columns, row.rows);
        EXPECT_EQ(layout.id, row.id);
        EXPECT_EQ(layout.name, row.layoutName);
        EXPECT_EQ(layout.zones.size(), row.zones);
        expectTiles(layout);
    }
    // The last column's width is 1 − 2/3 as computed, so the column ends exactly at 1.
    const Layout threeColumns = Layouts::grid(3, 1);
    EXPECT_EQ(threeColumns.zones[2].w, 1.0 - 2.0 / 3.0);
    EXPECT_EQ(threeColumns.zones[2].x + threeColumns.zones[2].w, 1.0);
    // Index 7 with 5 columns is row 1, column 2. Its size is the next edge minus its own, 3/5 −
    // 2/5, and not 1/5, because the two can differ in the last bits and neighbouring zones should
    // meet.
    EXPECT_EQ(Layouts::grid(5, 3).zones[7], (UnitRect { 2.0 / 5, 1.0 / 3, 3.0 / 5 - 2.0 / 5, 2.0 / 3 - 1.0 / 3 }));
}

// Unlike the grid function, which limits its counts, reading an id refuses counts out of range:
// "grid-9x2" gives nothing rather than 8 by 2. The match is case-sensitive and covers the whole
// text, so a trailing space or a third count fails. A leading zero is accepted, which means two
// different ids can read as the same size. The eleven-digit count does not fit a 32-bit int and
// has to be refused, not wrapped.
TEST(Layouts, GridSizeReadsOnlyWellFormedIdsInRange)
{
    struct Row {
        const char* id;
        std::optional<GridSize> expected;
    };
    const Row rows[] = {
        { "grid-3x2", GridSize { 3, 2 } },
        { "grid-8x4", GridSize { 8, 4 } },
        { "grid-1x1", GridSize { 1, 1 } },
        { "grid-03x2", GridSize { 3, 2 } },
        { "grid-9x2", std::nullopt },
        { "grid-3x5", std::nullopt },
        { "grid-0x1", std::nullopt },
        { "grid--1x2", std::nullopt },
        { "grid-3xx2", std::nullopt },
        { "grid-x2", std::nullopt },
        { "grid-3x", std::nullopt },
        { "grid-3x2x1", std::nullopt },
        { "grid-3", std::nullopt },
        { "grid-3 x2", std::nullopt },
        { "grid-3x2 ", std::nullopt },
        { "grid-99999999999x2", std::nullopt },
        { "Grid-3x2", std::nullopt },
        { "rows-2", std::nullopt },
        { "", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(Layouts::gridSize(row.id), row.expected);
    }
}

TEST(Layouts, LayoutPrefersTheCatalogueThenGeneratesGrids)
{
    EXPECT_EQ(Layouts::layout("halves"), Layouts::all()[0]);
    // This id is not among the fifteen catalogue entries, so the result can only come from the
    // generator.
    const auto generated = Layouts::layout("grid-8x4");
    ASSERT_TRUE(generated);
    EXPECT_EQ(*generated, Layouts::grid(8, 4));
    EXPECT_EQ(generated->zones.size(), 32u);
    // A grid id with a count out of range finds no layout; it does not fall back to the nearest
    // valid grid.
    EXPECT_EQ(Layouts::layout("grid-0x1"), std::nullopt);
    EXPECT_EQ(Layouts::layout("nonesuch"), std::nullopt);
    EXPECT_EQ(Layouts::layout("Halves"), std::nullopt);
}

TEST(Layouts, NearestGridSizeCountsDistinctColumnsAndRows)
{
    struct Row {
        const char* name;
        Layout layout;
        GridSize expected;
    };
    // Dereferences the lookup without a check, so it may only be given ids that exist.
    const auto catalogued = [](const char* id) { return *Layouts::layout(id); };
    // The size comes from the distinct x values and the distinct y values of the zones, unless the
    // id itself is a valid grid id. In the row with NaN and infinity no x value is left, and the
    // count of 0 is raised to 1, while the y values 0 and 0.5 still give 2 rows. A layout without
    // zones likewise gives 1 by 1 instead of a grid with no cells.
    const Row rows[] = {
        { "main-stack", catalogued("main-stack"), { 2, 2 } },
        { "rows-3", catalogued("rows-3"), { 1, 3 } },
        { "columns-4", catalogued("columns-4"), { 4, 1 } },
        { "center-stacked-sides", catalogued("center-stacked-sides"), { 3, 2 } },
        { "a grid id wins over its zones", { "grid-5x3", "x", { UnitRect::full } }, { 5, 3 } },
        { "values a ten-thousandth apart count once", { "odd", "x", { { 0.1, 0, 1, 1 }, { 0.1001, 0, 1, 1 } } },
            { 1, 1 } },
        { "values a thousandth apart count twice", { "odd", "x", { { 0.1, 0, 1, 1 }, { 0.101, 0, 1, 1 } } }, { 2, 1 } },
        { "no zones", { "empty", "x", {} }, { 1, 1 } },
        { "not finite values are not counted",
            { "odd", "x",
                { { std::numeric_limits<double>::quiet_NaN(), 0, 1, 1 },
                    { std::numeric_limits<double>::infinity(), 0.5, 1, 1 } } },
            { 1, 2 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Layouts::nearestGridSize(row.layout), row.expected);
    }
    // Twelve distinct columns and rows are clamped.
    Layout many { "many", "x", {} };
    // The zones lie on a diagonal, so every step adds a new x and a new y. Steps of about 0.083
    // are far wider than the merging distance, so 12 by 12 is counted and then limited to 8 by 4.
    for (int i = 0; i < 12; ++i)
        many.zones.push_back({ i / 12.0, i / 12.0, 1.0 / 12, 1.0 / 12 });
    EXPECT_EQ(Layouts::nearestGridSize(many), (GridSize { 8, 4 }));
}

// Each class offers its own selection from the catalogue in its own order. The default is tied to
// the first entry, so reordering a list also changes the default layout of that class.
TEST(Layouts, OrderedPerScreenClassWithItsDefault)
{
    struct Row {
        ScreenClass screenClass;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        { ScreenClass::vertical, { "rows-2", "rows-3", "rows-two-thirds-top", "grid-2x3", "quarters" } },
        { ScreenClass::standard,
            { "halves", "two-thirds-left", "two-thirds-right", "main-stack", "quarters", "thirds" } },
        { ScreenClass::wide,
            { "thirds", "center-sides", "two-thirds-left", "two-thirds-right", "halves", "grid-3x2", "main-stack" } },
        { ScreenClass::superWide,
            { "columns-4", "center-sides", "center-stacked-sides", "thirds", "grid-4x2", "grid-3x2", "halves" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screenClass.raw());
        EXPECT_EQ(ids(Layouts::ordered(row.screenClass)), row.expected);
        EXPECT_EQ(Layouts::defaultLayout(row.screenClass).id, row.expected.front());
    }
}

TEST(SnapAction, UnitRectanglesFollowTheScreenClass)
{
    struct Row {
        const char* name;
        SnapAction action;
        ScreenClass screenClass;
        UnitRect expected;
    };
    // The column actions follow the number of columns of the class, 1, 2, 3 or 4. The right column
    // of n starts at 1 − 1/n, which is 0.75 on a super-wide screen and 0 on a vertical one, where
    // it fills the screen. The center changes shape too: a middle band on vertical, an inset box
    // on standard, and a full-height column on the wider classes.
    const Row rows[] = {
        { "right column on a vertical screen is the whole screen", SnapAction::rightColumn, ScreenClass::vertical,
            { 0, 0, 1, 1 } },
        { "right column on a super-wide screen", SnapAction::rightColumn, ScreenClass::superWide,
            { 0.75, 0, 0.25, 1 } },
        { "left column on a wide screen", SnapAction::leftColumn, ScreenClass::wide, { 0, 0, third, 1 } },
        { "right column on a standard screen", SnapAction::rightColumn, ScreenClass::standard, { 0.5, 0, 0.5, 1 } },
        { "center, vertical", SnapAction::center, ScreenClass::vertical, { 0, 0.25, 1, 0.5 } },
        { "center, standard", SnapAction::center, ScreenClass::standard, { 0.15, 0.1, 0.7, 0.8 } },
        { "center, wide", SnapAction::center, ScreenClass::wide, { third, 0, third, 1 } },
        { "center, super-wide", SnapAction::center, ScreenClass::superWide, { 0.25, 0, 0.5, 1 } },
        { "bottom right", SnapAction::bottomRight, ScreenClass::wide, { 0.5, 0.5, 0.5, 0.5 } },
        { "last two thirds", SnapAction::lastTwoThirds, ScreenClass::standard, { third, 0, 2.0 / 3, 1 } },
        { "maximize", SnapAction::maximize, ScreenClass::vertical, UnitRect::full },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.action.unitRect(row.screenClass), row.expected);
    }
}

TEST(SnapAction, RawValuesAreTheCaseNames)
{
    // The set holds views, so the text behind a raw value has to outlive the loop's copy of the
    // action.
    std::set<std::string_view> seen;
    for (SnapAction action : SnapAction::allCases) {
        SCOPED_TRACE(action.raw());
        EXPECT_EQ(SnapAction::fromRaw(action.raw()), action);
        seen.insert(action.raw());
    }
    // Two actions sharing a name would make the set smaller than 17. The round trip in the loop
    // checks reading, and this checks that the names are distinct.
    EXPECT_EQ(seen.size(), 17u);
    EXPECT_EQ(SnapAction::allCases.front().raw(), "leftHalf");
    EXPECT_EQ(SnapAction::allCases.back().raw(), "lastTwoThirds");
    EXPECT_EQ(SnapAction::fromRaw("centerThird"), SnapAction::centerThird);
    EXPECT_EQ(SnapAction::fromRaw("LeftHalf"), std::nullopt);
    EXPECT_EQ(SnapAction::fromRaw(""), std::nullopt);
}

// A corner is hit when the point is within the edge band of one side and within the corner band of
// the adjoining side. Corners have to be tested first, because such a point also lies in a plain
// edge band: { 5, 30 } is 5 from the left and 30 from the top, so it gives the top left and not
// the left half. Both bands include their bounds, and a point beyond the screen side still counts
// as being at that edge.
TEST(EdgeSnap, CornersFirstThenEdgesByScreenClass)
{
    const base::Rect screen(0, 0, 1000, 800);
    constexpr double edge = 10;
    constexpr double corner = 40;
    struct Row {
        const char* name;
        base::Point at;
        ScreenClass screenClass;
        std::optional<SnapAction> expected;
    };
    const Row rows[] = {
        { "left edge near the top", { 5, 30 }, ScreenClass::standard, SnapAction::topLeft },
        { "top edge near the left", { 30, 5 }, ScreenClass::standard, SnapAction::topLeft },
        { "top edge beyond the corner band", { 60, 5 }, ScreenClass::standard, SnapAction::maximize },
        { "corner band bound is inclusive", { 40, 10 }, ScreenClass::standard, SnapAction::topLeft },
        { "just outside the corner band", { 40.01, 10 }, ScreenClass::standard, SnapAction::maximize },
        { "just outside the edge band", { 30, 10.01 }, ScreenClass::standard, std::nullopt },
        { "top right", { 995, 39 }, ScreenClass::standard, SnapAction::topRight },
        { "top right along the top", { 961, 2 }, ScreenClass::standard, SnapAction::topRight },
        { "bottom left", { 5, 770 }, ScreenClass::wide, SnapAction::bottomLeft },
        { "bottom right", { 990, 790 }, ScreenClass::vertical, SnapAction::bottomRight },
        { "left edge, standard", { 5, 400 }, ScreenClass::standard, SnapAction::leftHalf },
        { "left edge, wide", { 5, 400 }, ScreenClass::wide, SnapAction::leftColumn },
        { "right edge, standard", { 990, 400 }, ScreenClass::standard, SnapAction::rightHalf },
        { "right edge, super-wide", { 1000, 400 }, ScreenClass::superWide, SnapAction::rightColumn },
        { "bottom edge alone, standard", { 500, 795 }, ScreenClass::standard, std::nullopt },
        { "bottom edge, vertical", { 500, 795 }, ScreenClass::vertical, SnapAction::bottomHalf },
        { "top edge, vertical", { 500, 5 }, ScreenClass::vertical, SnapAction::topHalf },
        { "left edge, vertical", { 5, 400 }, ScreenClass::vertical, SnapAction::maximize },
        { "middle", { 500, 400 }, ScreenClass::standard, std::nullopt },
        { "middle, vertical", { 500, 400 }, ScreenClass::vertical, std::nullopt },
        { "past the left side still counts", { -50, 400 }, ScreenClass::standard, SnapAction::leftHalf },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EdgeSnap::action(row.at, screen, row.screenClass, edge, corner), row.expected);
    }
    // A screen that does not start at the origin.
    EXPECT_EQ(EdgeSnap::action({ 1005, 430 }, base::Rect(1000, 400, 800, 600), ScreenClass::standard, edge, corner),
        SnapAction::topLeft);
}

TEST(LayoutMemory, KeysFromTheMostSpecific)
{
    using Scope = LayoutMemory::Scope;
    using Keys = std::vector<std::string>;
    // The size in the key is rounded to whole numbers with halves going up: 982.5 becomes 983,
    // where rounding halves to even would give 982.
    EXPECT_EQ(LayoutMemory::keys("A1", 1512.4, 982.5, ScreenClass::standard, Scope::perDisplay),
        (Keys { "display:A1@1512x983", "display:A1", "standard" }));
    EXPECT_EQ(LayoutMemory::keys("", 1512, 982, ScreenClass::standard, Scope::perDisplay), (Keys { "standard" }));
    // Without a display id there is nothing to build a display key from, so only the screen class
    // remains.
    EXPECT_EQ(LayoutMemory::keys(std::nullopt, 1512, 982, ScreenClass::wide, Scope::perDisplay), (Keys { "wide" }));
    EXPECT_EQ(LayoutMemory::keys("A1", 1512, 982, ScreenClass::standard, Scope::allDisplays), (Keys { "standard" }));
    // A size that is not a number drops only the key that contains the size. The plain display key
    // does not need it and stays.
    EXPECT_EQ(LayoutMemory::keys(
                  "A1", std::numeric_limits<double>::quiet_NaN(), 982, ScreenClass::superWide, Scope::perDisplay),
        (Keys { "display:A1", "superWide" }));
}
