/*
 * Checks how a rectangle in the X server's pixels becomes one in Qt's pixels. The screens and
 * their ratios are passed in with each row, so no real monitor takes part.
 */
#include "SharedUI/ScreenScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ScaledScreen = brantle::ScreenScale::Screen;

TEST(ScreenScale, FromTheXServersPixelsByTheScreenHoldingTheRectangle)
{
    // Two 1920 x 1080 monitors side by side in device pixels; Qt keeps each
    // one's corner and halves its size at ratio 2.
    const std::vector<ScaledScreen> doubled { { QRect(0, 0, 1920, 1080), 2 }, { QRect(1920, 0, 1920, 1080), 2 } };
    // The second screen keeps its corner at x = 1920 while its 3840 x 2160 pixels shrink to 1920 x
    // 1080.
    const std::vector<ScaledScreen> mixed { { QRect(0, 0, 1920, 1080), 1 }, { QRect(1920, 0, 3840, 2160), 2 } };
    struct Row {
        const char* name;
        std::vector<ScaledScreen> screens;
        QRect devicePixels;
        QRect deviceIndependent;
    };
    // Distances from the screen's corner are divided by its ratio. At 1.5 the top edge 25 gives
    // 16.67, so 17, and the bottom edge 1620 gives 1080: height 1063. The outside row spans x 1700
    // to 2100, 220 pixels over the left screen and 180 over the right, so the left one converts
    // it.
    const Row rows[] = {
        { "ratio 1 leaves it", { { QRect(0, 0, 1920, 1080), 1 } }, QRect(0, 30, 1920, 1050), QRect(0, 30, 1920, 1050) },
        { "the left monitor under a top panel at ratio 2", doubled, QRect(0, 30, 1920, 1050), QRect(0, 15, 960, 525) },
        { "the right monitor keeps its corner", doubled, QRect(1920, 30, 1920, 1050), QRect(1920, 15, 960, 525) },
        { "a 4K monitor at ratio 2 right of one at ratio 1", mixed, QRect(1920, 60, 3840, 2100),
            QRect(1920, 30, 1920, 1050) },
        { "the monitor at ratio 1 beside it", mixed, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080) },
        { "a fractional ratio rounds each edge", { { QRect(0, 0, 2880, 1620), 1.5 } }, QRect(0, 25, 2880, 1595),
            QRect(0, 17, 1920, 1063) },
        { "outside every screen: the one it overlaps most", doubled, QRect(1700, -150, 400, 200),
            QRect(850, -75, 200, 100) },
        { "no screens: unchanged", {}, QRect(10, 20, 30, 40), QRect(10, 20, 30, 40) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(brantle::ScreenScale::toDeviceIndependent(row.devicePixels, row.screens), row.deviceIndependent);
    }
}

} // namespace
