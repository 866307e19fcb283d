/*
 * Tests the panel's placement arithmetic on plain rectangles, with no window involved. A visible
 * frame gives the content size, that size gives the minimum, centring gives the origin, and the
 * mouse position picks the display.
 */
#include "Brantle/UI/Planner/PanelPlacement.h"

#include <gtest/gtest.h>

using namespace brantle;

TEST(PanelPlacement, ContentFitsFortyPointsInsideTheVisibleFrame)
{
    struct Row {
        const char* name;
        base::Rect visible;
        base::Size content;
        base::Size minimum;
    };
    // In the third row 679 - 40 = 639 and 639 - 40 = 599, so both sides shrink by one. In the
    // last, 460 x 360 is below the usual 520 x 460, so the minimum drops to the content size.
    const Row rows[] = {
        { "a large display keeps the requested size", { 0, 25, 1920, 1055 }, { 640, 600 }, { 520, 460 } },
        { "exactly the size plus 40", { 0, 0, 680, 640 }, { 640, 600 }, { 520, 460 } },
        { "one point less", { 0, 0, 679, 639 }, { 639, 599 }, { 520, 460 } },
        { "a small screen goes below the panel's minimum", { 0, 0, 500, 400 }, { 460, 360 }, { 460, 360 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const base::Size content = PanelPlacement::contentSize(row.visible, { 640, 600 });
        EXPECT_EQ(content, row.content);
        EXPECT_EQ(PanelPlacement::minimumFor(content), row.minimum);
    }
    // 100 + (1000 - 400) / 2 = 400 and 50 + (800 - 300) / 2 = 300.
    EXPECT_EQ(PanelPlacement::centred({ 100, 50, 1000, 800 }, { 400, 300 }), (base::Point { 400, 300 }));
}

TEST(PanelPlacement, TheScreenUnderTheMouseElseTheMainOne)
{
    const platform::Screen primary { { 0, 0, 1440, 900 }, { 0, 0, 1440, 875 }, "Built-in", 1 };
    const platform::Screen right { { 1440, -300, 2560, 1440 }, { 1440, -300, 2560, 1440 }, "DELL", 2 };
    const std::vector<platform::Screen> screens { primary, right };
    EXPECT_EQ(PanelPlacement::screenUnder({ 2000, 100 }, screens, primary), right);
    EXPECT_EQ(PanelPlacement::screenUnder({ 1440, 0 }, screens, primary), right) << "minimum edges belong to it";
    // The fallback is the other display, so this answer can only come from the hit test.
    EXPECT_EQ(PanelPlacement::screenUnder({ 10, 10 }, screens, right), primary);
    EXPECT_EQ(PanelPlacement::screenUnder({ -50, 10 }, screens, right), right) << "off every screen: the main one";
    EXPECT_EQ(PanelPlacement::screenUnder({ -50, 10 }, screens, std::nullopt), std::nullopt);
}
