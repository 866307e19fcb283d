/*
 * Checks the text form of a set of screens, which DisplayMemory uses as the key of a
 * configuration. Writing turns each screen into id@x,y,widthxheight with rounded numbers, sorts
 * these pieces and joins them with "|". Reading takes the text apart again and gives nothing when
 * a piece is unusable. Both directions are static functions, so the tests work on plain values and
 * need no memory object.
 */
#include "VelmorCore/Displays/DisplayMemory.h"

#include <gtest/gtest.h>

#include <limits>

using base::Rect;
using velmor::DisplayMemory;
using Screen = DisplayMemory::Screen;

// Sorting is done on the pieces, so the order in which screens are listed cannot change the key. A
// missing id is written as "?", while an empty id leaves the part before "@" blank.
TEST(ConfigurationKey, IsSortedRoundedAndIndependentOfOrder)
{
    struct Row {
        const char* name;
        std::vector<Screen> screens;
        const char* key;
    };
    const Screen laptop("5E2F", Rect(0, 0, 1512, 982));
    const Screen external(std::nullopt, Rect(1512, -217.5, 2560, 1440));
    const Row rows[] = {
        // Code point order puts the digit 5 (U+0035) before "?" (U+003F).
        { "two screens", { laptop, external }, "5E2F@0,0,1512x982|?@1512,-218,2560x1440" },
        { "two screens listed the other way", { external, laptop }, "5E2F@0,0,1512x982|?@1512,-218,2560x1440" },
        { "halves round away from zero", { Screen(std::nullopt, Rect(10.5, -0.5, 99.5, 50.49)) }, "?@11,-1,100x50" },
        { "negative sizes are standardised", { Screen("A", Rect(100, 50, -100, -50)) }, "A@0,0,100x50" },
        { "an empty id contributes nothing", { Screen("", Rect(0, 0, 10, 10)) }, "@0,0,10x10" },
        { "equal screens stay side by side", { Screen("A", Rect(0, 0, 1, 1)), Screen("A", Rect(0, 0, 1, 1)) },
            "A@0,0,1x1|A@0,0,1x1" },
        { "no screens", {}, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMemory::key(row.screens), row.key);
    }
}

TEST(ConfigurationKey, IsWrittenForFramesNoDisplayReports)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The width -inf comes out as inf because the rectangle is standardised to a positive size
    // before it is written.
    EXPECT_EQ(DisplayMemory::key({ Screen("A", Rect(nan, inf, -inf, 1)) }), "A@nan,inf,infx1");
    // 1e19 is beyond a signed 64-bit integer, whose limit is about 9.2e18, so rounding must not
    // pass through such a type.
    EXPECT_EQ(DisplayMemory::key({ Screen("A", Rect(1e19, -1e19, 1, 1)) }),
        "A@10000000000000000000,-10000000000000000000,1x1");
}

TEST(ConfigurationKey, ReadsBackScreens)
{
    struct Row {
        const char* name;
        const char* key;
        std::optional<std::vector<Screen>> screens;
    };
    // A piece needs exactly four numbers after its last "@". Empty and non-numeric parts are
    // passed over before counting, so "1,,2,3x4" still gives 1, 2, 3 and 4. One piece without "@"
    // voids the whole key, not just itself.
    const Row rows[] = {
        { "one screen", "A@0,0,100x50", std::vector { Screen("A", Rect(0, 0, 100, 50)) } },
        { "no id", "?@0,0,100x50", std::vector { Screen(std::nullopt, Rect(0, 0, 100, 50)) } },
        { "empty id", "@0,0,100x50", std::vector { Screen("", Rect(0, 0, 100, 50)) } },
        { "the last @ separates the id", "a@b@1,2,3x4", std::vector { Screen("a@b", Rect(1, 2, 3, 4)) } },
        { "doubled separator", "A@0,0,100x50||B@100,0,10x10",
            std::vector { Screen("A", Rect(0, 0, 100, 50)), Screen("B", Rect(100, 0, 10, 10)) } },
        { "leading and trailing separators", "|A@0,0,1x1|", std::vector { Screen("A", Rect(0, 0, 1, 1)) } },
        { "empty number piece", "A@1,,2,3x4", std::vector { Screen("A", Rect(1, 2, 3, 4)) } },
        { "piece that is no number is skipped", "A@1,q,2,3x4", std::vector { Screen("A", Rect(1, 2, 3, 4)) } },
        { "fractions and signs", "A@-1.5,2,3x4", std::vector { Screen("A", Rect(-1.5, 2, 3, 4)) } },
        { "three numbers", "A@0,0,100", std::nullopt },
        { "five numbers", "A@0,0,100x50x7", std::nullopt },
        { "no @", "A0,0,100x50", std::nullopt },
        { "a piece without @", "A@0,0,100x50|junk", std::nullopt },
        { "empty key", "", std::nullopt },
        { "only a separator", "|", std::nullopt },
        { "only separators", "||", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMemory::screens(row.key), row.screens);
    }
}

TEST(ConfigurationKey, RoundTripsInSortedOrder)
{
    // The 0.4 is lost in rounding, so B comes back at y 0. The key in between is
    // ?@0,0,1440x900|?@0,900,10x10|B@1440,0,1920x1080, which also explains the order of the
    // result.
    const std::vector<Screen> screens { Screen("B", Rect(1440, 0.4, 1920, 1080)),
        Screen(std::nullopt, Rect(0, 0, 1440, 900)), Screen("?", Rect(0, 900, 10, 10)) };
    const auto back = DisplayMemory::screens(DisplayMemory::key(screens));
    ASSERT_TRUE(back.has_value());
    // The id "?" cannot be told from no id.
    EXPECT_EQ(*back,
        (std::vector { Screen(std::nullopt, Rect(0, 0, 1440, 900)), Screen(std::nullopt, Rect(0, 900, 10, 10)),
            Screen("B", Rect(1440, 0, 1920, 1080)) }));
}
