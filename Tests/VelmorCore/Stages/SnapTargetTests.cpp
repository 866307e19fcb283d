/*
 * Checks a value type for a block of one or two columns by one or two rows inside a grid. Targets
 * come from make, which rejects invalid positions, and the tests then take them out and back
 * through two forms: the text key with parse, and the unit rectangle with matching. Listing,
 * ordering and titles are checked against the same targets. The last test goes the other way and
 * asks whether the zones of a whole layout form an even grid.
 */
#include "VelmorCore/Stages/SnapTarget.h"

#include <gtest/gtest.h>

#include <algorithm>

using velmor::Layout;
using velmor::Layouts;
using velmor::SnapTarget;
using velmor::UnitRect;
using Kind = SnapTarget::Kind;

namespace {

// Unwraps make for the tests. An invalid position is reported as a failure naming the grid and
// cell, and the 1 x 1 target is returned in its place so that the caller can go on without reading
// an empty optional.
SnapTarget target(int columns, int rows, int column, int row, int columnSpan, int rowSpan)
{
    const auto t = SnapTarget::make(columns, rows, column, row, columnSpan, rowSpan);
    EXPECT_TRUE(t) << columns << "x" << rows << " c" << column << " r" << row;
    return t ? *t : *SnapTarget::make(1, 1, 0, 0, 1, 1);
}

} // namespace

TEST(SnapTarget, OnlyValidTargetsCanBeMade)
{
    struct Row {
        const char* name;
        int columns, rows, column, row, columnSpan, rowSpan;
        bool valid;
    };
    // Positions count from zero, grids go up to 8 columns and 4 rows, and spans are 1 or 2. Start
    // plus span may reach the grid size but not pass it: 6 + 2 = 8 fits in 8 columns, 7 + 2 = 9
    // does not.
    const Row rows[] = {
        { "a cell", 4, 2, 3, 1, 1, 1, true },
        { "a block in the corner", 8, 4, 6, 2, 2, 2, true },
        { "span of 3", 4, 2, 0, 0, 3, 1, false },
        { "span of 0", 4, 2, 0, 0, 1, 0, false },
        { "negative column", 4, 2, -1, 0, 1, 1, false },
        { "negative row", 4, 2, 0, -1, 1, 1, false },
        { "9 columns", 9, 1, 0, 0, 1, 1, false },
        { "5 rows", 1, 5, 0, 0, 1, 1, false },
        { "no columns", 0, 1, 0, 0, 1, 1, false },
        { "past the last column", 8, 1, 7, 0, 2, 1, false },
        { "past the last row", 2, 2, 0, 1, 1, 2, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SnapTarget::make(row.columns, row.rows, row.column, row.row, row.columnSpan, row.rowSpan).has_value(),
            row.valid);
    }
}

TEST(SnapTarget, AllListsCellsThenTallWideAndBlocksInReadingOrder)
{
    // A grid size outside the limits gives an empty list rather than an error.
    EXPECT_TRUE(SnapTarget::all(0, 1).empty());
    EXPECT_TRUE(SnapTarget::all(9, 1).empty());
    EXPECT_TRUE(SnapTarget::all(1, 5).empty());
    EXPECT_EQ(SnapTarget::all(1, 1), std::vector { target(1, 1, 0, 0, 1, 1) });
    // Four cells, two tall, two wide and one block make nine targets. Within each kind the columns
    // of one row come before the next row.
    EXPECT_EQ(SnapTarget::all(2, 2),
        (std::vector { target(2, 2, 0, 0, 1, 1), target(2, 2, 1, 0, 1, 1), target(2, 2, 0, 1, 1, 1),
            target(2, 2, 1, 1, 1, 1), target(2, 2, 0, 0, 1, 2), target(2, 2, 1, 0, 1, 2), target(2, 2, 0, 0, 2, 1),
            target(2, 2, 0, 1, 2, 1), target(2, 2, 0, 0, 2, 2) }));

    for (int columns = 1; columns <= 8; ++columns) {
        for (int rows = 1; rows <= 4; ++rows) {
            SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
            const auto all = SnapTarget::all(columns, rows);
            const int c = columns, r = rows;
            // The terms count cells, tall, wide and block targets; a span of 2 has one start
            // position fewer in its direction. For 4 x 2 that is 8 + 4 + 6 + 3 = 21, and for 1 x 1
            // only the single cell is left.
            EXPECT_EQ(all.size(), static_cast<std::size_t>(c * r + c * (r - 1) + (c - 1) * r + (c - 1) * (r - 1)));
            EXPECT_TRUE(std::is_sorted(all.begin(), all.end())); // `all` is in target order
            for (const SnapTarget& t : all) {
                EXPECT_EQ(SnapTarget::parse(t.key()), t) << t.key();
                // Matching needs the grid size as well, because a rectangle alone is ambiguous:
                // the full area is a cell in a 1 x 1 grid and a block in a 2 x 2 one.
                EXPECT_EQ(SnapTarget::matching(t.unitRect(), columns, rows), t) << t.key();
            }
        }
    }
}

TEST(SnapTarget, UnitRectanglesAreQuotientDifferencesAndMatchWithinATenThousandth)
{
    const SnapTarget middle = target(3, 1, 1, 0, 1, 1);
    // The middle column runs from 1/3 to 2/3, and its width is computed as the difference of those
    // two edges.
    EXPECT_EQ(middle.unitRect(), (UnitRect { 1.0 / 3, 0, 2.0 / 3 - 1.0 / 3, 1 }));
    struct Row {
        const char* name;
        double offset;
        bool matches;
    };
    const Row rows[] = {
        { "exact", 0, true },
        { "just inside", 0.00009, true },
        { "just outside", 0.00011, false },
        { "off by a thousandth", 0.001, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UnitRect rect = middle.unitRect();
        // Shifting the width alone is enough to lose the match; position and height stay exact.
        rect.w += row.offset;
        EXPECT_EQ(SnapTarget::matching(rect, 3, 1), row.matches ? std::optional(middle) : std::nullopt);
    }
    // An invalid grid matches nothing, not even the full area.
    EXPECT_FALSE(SnapTarget::matching(UnitRect::full, 0, 1));
    EXPECT_EQ(target(4, 2, 0, 1, 2, 1).kind(), Kind::wide);
    EXPECT_EQ(target(4, 2, 0, 0, 2, 2).kind(), Kind::block);
    // Cells are numbered from one along the rows: row 1 times 4 columns, plus column 1, plus 1,
    // gives 6. A target spanning more than one cell has no number.
    EXPECT_EQ(target(4, 2, 1, 1, 1, 1).cellNumber(), 6);
    EXPECT_EQ(target(4, 2, 1, 0, 1, 2).cellNumber(), std::nullopt);
    EXPECT_EQ(velmor::snapTargetKind(1), Kind::tall);
    EXPECT_FALSE(velmor::snapTargetKind(4));
}

TEST(SnapTarget, TitlesNameCellsColumnsAndRows)
{
    struct Row {
        SnapTarget target;
        const char* title;
        const char* longTitle;
    };
    // Titles count from one and leave out a direction in which the grid has a single row or
    // column. A tall target reads "full height" when its two rows are the whole grid, as in 3 x 2,
    // and names its rows otherwise, as in 2 x 3.
    const Row rows[] = {
        { target(4, 2, 1, 1, 1, 1), "Cell 6 (column 2, row 2)", "Cell 6 (column 2, row 2) in the 4 x 2 grid" },
        { target(1, 1, 0, 0, 1, 1), "Cell 1 (whole screen)", "Cell 1 (whole screen) in the 1 x 1 grid" },
        { target(1, 3, 0, 2, 1, 1), "Cell 3 (row 3)", "Cell 3 (row 3) in the 1 x 3 grid" },
        { target(3, 1, 2, 0, 1, 1), "Cell 3 (column 3)", "Cell 3 (column 3) in the 3 x 1 grid" },
        { target(3, 2, 2, 0, 1, 2), "Column 3, full height", "Column 3, full height in the 3 x 2 grid" },
        { target(2, 3, 0, 1, 1, 2), "Column 1, rows 2 and 3", "Column 1, rows 2 and 3 in the 2 x 3 grid" },
        { target(4, 3, 0, 1, 2, 1), "Columns 1 and 2, row 2", "Columns 1 and 2, row 2 in the 4 x 3 grid" },
        { target(2, 1, 0, 0, 2, 1), "Columns 1 and 2", "Columns 1 and 2 in the 2 x 1 grid" },
        { target(4, 4, 1, 0, 2, 2), "Columns 2 and 3, rows 1 and 2",
            "Columns 2 and 3, rows 1 and 2 in the 4 x 4 grid" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target.key());
        EXPECT_EQ(row.target.title(), row.title);
        EXPECT_EQ(row.target.longTitle(), row.longTitle);
    }
}

TEST(SnapTarget, KeysParseOnlyInTheirExactForm)
{
    EXPECT_EQ(target(4, 2, 0, 1, 2, 1).key(), "g4x2:c0r1w2h1");
    EXPECT_EQ(SnapTarget::parse("g4x2:c0r1w2h1"), target(4, 2, 0, 1, 2, 1));
    // Leading zeros are accepted and read by value, so different texts can parse to the same
    // target, while the longer run of zeros in "c0000" below is refused.
    EXPECT_EQ(SnapTarget::parse("g04x2:c00r0w1h1"), target(4, 2, 0, 0, 1, 1));
    // Some of these break the form, by a repeated separator, wrong case or order, a sign, or
    // trailing text. Others, such as "g9x2" and "w3", are well formed but describe a target that
    // make rejects. The escape \xA1 ends before the h because h is not a hexadecimal digit.
    for (const char* bad : { "g4x2:c0r1w2h1:", "g4xx2:c0r0w1h1", "G4x2:c0r0w1h1", "g4x2:c0r0w1h1x", "g4x2:c0000r0w1h1",
             "g4x2:r0c0w1h1", "g9x2:c0r0w1h1", "g4x2:c0r0w3h1", "cell-1", "", "g4x2", "gx2:c0r0w1h1", "g4x2:c-1r0w1h1",
             "g4x2:c0r0w1h", "g4x2:c0r0w1h1 ", "g+4x2:c0r0w1h1", "g4x2:c0r0w\xD9\xA1h1" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SnapTarget::parse(bad));
    }
}

TEST(SnapTarget, OrderIsGridSizeKindRowColumn)
{
    EXPECT_LT(target(2, 1, 1, 0, 1, 1), target(2, 2, 0, 0, 1, 1)); // any 2 x 1 target before any 2 x 2 one
    EXPECT_LT(target(2, 1, 0, 0, 2, 1), target(2, 2, 0, 0, 1, 1));
    // The very last cell still sorts before the first tall target, so kind outweighs position.
    EXPECT_LT(target(8, 4, 7, 3, 1, 1), target(8, 4, 0, 0, 1, 2)); // cells before tall targets
    EXPECT_LT(target(8, 4, 1, 0, 1, 2), target(8, 4, 0, 1, 1, 2)); // row before column
    // The 3 x 4 grid has more cells than the 4 x 1 grid but fewer columns, and the columns decide.
    EXPECT_LT(target(3, 4, 0, 0, 1, 1), target(4, 1, 0, 0, 1, 1)); // columns before rows
}

TEST(SnapTarget, EvenGridSizeOfALayout)
{
    // The zones start with the bottom right one, so the grid is recognised whatever order they are
    // listed in.
    const Layout quarters { "custom", "Quarters",
        { { 0.5, 0.5, 0.5, 0.5 }, { 0, 0, 0.5, 0.5 }, { 0.5, 0, 0.5, 0.5 }, { 0, 0.5, 0.5, 0.5 } } };
    EXPECT_EQ(SnapTarget::evenGridSize(quarters), (Layouts::GridSize { 2, 2 }));
    const Layout uneven { "custom", "Two thirds", { { 0, 0, 2.0 / 3, 1 }, { 2.0 / 3, 0, 1.0 / 3, 1 } } };
    EXPECT_EQ(SnapTarget::evenGridSize(uneven), std::nullopt);
    EXPECT_EQ(SnapTarget::evenGridSize(Layouts::grid(5, 3)), (Layouts::GridSize { 5, 3 }));
    Layout extraZone = Layouts::grid(2, 1);
    // With a full-size zone added, the two halves are still there but the layout no longer counts
    // as an even grid.
    extraZone.zones.push_back(UnitRect::full);
    EXPECT_EQ(SnapTarget::evenGridSize(extraZone), std::nullopt);
}
