/*
 * Checks the overview's geometry as plain arithmetic on rectangles and widths, with no widget or
 * display. The numbers cover the panel's frame, the grid's columns, and the fan and paint order of
 * a deck. The view tests rely on the same figures, so changing a constant here means changing
 * their expected positions too.
 */
#include "Brantle/UI/OverviewLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace layout = brantle::OverviewLayout;
using base::Rect;

TEST(OverviewLayout, ThePanelIsHalfByFourFifthsOfTheVisibleFrameCentred)
{
    struct Row {
        const char* name;
        Rect visible;
        Rect panel;
    };
    // For the first row, 875 x 0.8 = 700 leaves 175 points, half above and half below: y = 25 +
    // 87.5 = 112.5.
    const Row rows[] = {
        { "a 1440 x 875 visible frame below a 25 point bar", { 0, 25, 1440, 875 }, { 360, 112.5, 720, 700 } },
        // 1441 / 2 = 720.5 rounds away from zero; the origin keeps its half point.
        { "odd sizes round half away from zero", { 0, 0, 1441, 901 }, { 360, 90, 721, 721 } },
        { "a display right of the primary", { 1920, 0, 2560, 1440 }, { 2560, 144, 1280, 1152 } },
        { "a display above the primary (negative y)", { 0, -1080, 1920, 1080 }, { 480, -972, 960, 864 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(layout::panelFrame(row.visible), row.panel);
    }
}

TEST(OverviewLayout, ColumnsOfAtLeastTheMinimumWidthWithTheirSpacing)
{
    struct Row {
        const char* name;
        double width;
        int columns;
    };
    // A row of n cards needs 220n + 12(n - 1) points: 452 for two, 684 for three, 916 for four.
    // The count is held between 1 and 64, and a width that is not a number gives 1.
    const Row rows[] = {
        { "narrower than one card", 100, 1 },
        { "nothing at all", 0, 1 },
        { "exactly one card", 220, 1 },
        { "just short of two cards and a gap", 451.9, 1 },
        { "exactly two cards and a gap", 452, 2 },
        { "just past two cards and a gap", 452.1, 2 },
        { "just short of four", 915.9, 3 },
        { "exactly four", 916, 4 },
        { "wider than any screen", 1e12, 64 },
        { "the overview of a 1440 point wide display (720 less 36 padding)", 684, 3 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(layout::columnCount(row.width), row.columns);
    }
}

TEST(OverviewLayout, TheDeckFansOutRightAndDownAndPaintsTheFrontWindowLast)
{
    EXPECT_EQ(layout::thumbRect(0, { 20, 40 }), Rect(20, 40, 170, 110));
    // The fourth window: 36 to the right of the first and 30 below it.
    EXPECT_EQ(layout::thumbRect(3, { 20, 40 }), Rect(56, 70, 170, 110));
    // The deck's frame holds the whole fan.
    EXPECT_LE(layout::thumbRect(3, { 0, 0 }).maxX(), layout::deckSize.width);
    EXPECT_LE(layout::thumbRect(3, { 0, 0 }).maxY(), layout::deckSize.height);

    // Index 0 is the front window, so the order runs from the back and ends with 0; an empty pile
    // paints nothing.
    EXPECT_EQ(layout::paintOrder(0), std::vector<std::size_t> {});
    EXPECT_EQ(layout::paintOrder(1), std::vector<std::size_t> { 0 });
    EXPECT_EQ(layout::paintOrder(3), (std::vector<std::size_t> { 2, 1, 0 }));
    // A pile of seven shows its first four.
    EXPECT_EQ(layout::paintOrder(7), (std::vector<std::size_t> { 3, 2, 1, 0 }));
}
