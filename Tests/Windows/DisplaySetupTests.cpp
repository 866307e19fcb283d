/*
 * Feeds hand-written screens through DisplaySetup::from and checks the frames, order, ids, keys
 * and names that come out. Input y grows upwards from the primary's bottom-left corner, output y
 * grows downwards from its top-left one, so the expected rectangles are flipped by hand. Two tests
 * also go through DisplaySetup::current, which takes the screens, ids and former ids from a
 * simulated desktop.
 */
#include "Brantle/Windows/DisplaySetup.h"
#include "Platform/Sim/SimDesktop.h"

#include <gtest/gtest.h>

using base::Rect;
using brantle::DisplaySetup;
using platform::Screen;

namespace {

// Platform screens are bottom-left, y up; the primary 1920 x 1080 at the origin.
Screen screen(const char* name, Rect frame, std::optional<std::uint32_t> number, std::optional<Rect> visible = {})
{
    // Without a visible frame the whole screen counts as usable, so tests that do not care about
    // reserved bars can leave it out.
    return Screen { .frame = frame, .visibleFrame = visible.value_or(frame), .name = name, .displayNumber = number };
}

std::optional<std::string> uuidOf(std::uint32_t number)
{
    if (number == 99)
        return std::nullopt; // the platform knows no UUID for it
    return "UUID-" + std::to_string(number);
}

DisplaySetup setup(const std::vector<Screen>& screens)
{
    // Passes no lookup for former ids, so a setup made here has no former key.
    return DisplaySetup::from(screens, uuidOf);
}

std::vector<std::string> names(const DisplaySetup& setup)
{
    std::vector<std::string> names;
    for (const auto& display : setup.displays)
        names.push_back(display.name);
    return names;
}

const Rect primaryFrame(0, 0, 1920, 1080);

} // namespace

TEST(DisplaySetup, NoScreensIsAnEmptySetup)
{
    const DisplaySetup empty = setup({});
    EXPECT_TRUE(empty.displays.empty());
    EXPECT_TRUE(empty.frames().empty());
    EXPECT_TRUE(empty.ids().empty());
    EXPECT_TRUE(empty.mapping().empty());
    EXPECT_EQ(empty.name(), "no display");
    EXPECT_EQ(empty.key(), "");
}

TEST(DisplaySetup, OneScreenSitsAtTheOriginWithItsVisibleFrameBelowTheTopBar)
{
    // Flipped, the visible top is 1080 - (40 + 1015) = 25.
    const DisplaySetup one = setup({ screen("Built-in", primaryFrame, 1, Rect(0, 40, 1920, 1015)) });
    ASSERT_EQ(one.displays.size(), 1u);
    EXPECT_EQ(one.displays[0].id, "UUID-1");
    EXPECT_EQ(one.displays[0].frame, Rect(0, 0, 1920, 1080));
    // 25 pt reserved at the top, 40 at the bottom.
    EXPECT_EQ(one.displays[0].visible, Rect(0, 25, 1920, 1015));
    // A key part is the id, then the flipped left and top edge and the size, without fractions.
    EXPECT_EQ(one.key(), "UUID-1@0,0,1920x1080");
    EXPECT_EQ(one.name(), "Built-in");
}

TEST(DisplaySetup, FlipsEveryDisplayByThePrimaryHeight)
{
    struct Row {
        const char* name;
        Rect platformFrame;
        Rect expected;
    };
    // The flipped top is 1080 - (y + height): 1080 - (1080 + 1440) = -1440 in the first row, 1080
    // - (-900 + 900) = 1080 in the second, 1080 - 1440 = -360 in the third. Negative sizes start
    // from the far corner, so that row must become (1920, 0, 1920, 1080) before the formula holds.
    const Row rows[] = {
        { "above the primary: negative y", Rect(0, 1080, 2560, 1440), Rect(0, -1440, 2560, 1440) },
        { "below the primary: y at its height", Rect(200, -900, 1600, 900), Rect(200, 1080, 1600, 900) },
        { "left of the primary, taller, bottoms aligned", Rect(-2560, 0, 2560, 1440), Rect(-2560, -360, 2560, 1440) },
        { "a negative size is standardised first", Rect(3840, 1080, -1920, -1080), Rect(1920, 0, 1920, 1080) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DisplaySetup two = setup({ screen("Primary", primaryFrame, 1), screen("Other", row.platformFrame, 2) });
        ASSERT_EQ(two.displays.size(), 2u);
        EXPECT_EQ(two.displays[1].frame, row.expected);
    }
}

TEST(DisplaySetup, PrimaryFirstThenTheOthersByLeftEdgeKeepingThePlatformOrderOnTies)
{
    struct Row {
        const char* name;
        std::vector<Screen> screens;
        std::vector<std::string> order;
    };
    // In the first row the left edges are 0, 1920 and -2560, so sorting by them alone would put
    // the primary second. The other rows hold the same screens with the last two swapped; a tie
    // broken by the top edge would fail one of them.
    const Row rows[] = {
        { "a primary right of and below a secondary stays first",
            { screen("Primary", primaryFrame, 1), screen("Right", Rect(1920, 0, 1920, 1080), 3),
                screen("Left and above", Rect(-2560, 200, 2560, 1440), 2) },
            { "Primary", "Left and above", "Right" } },
        { "equal left edges keep the platform's order",
            { screen("Primary", primaryFrame, 1), screen("Upper", Rect(1920, 1080, 1920, 1080), 2),
                screen("Lower", Rect(1920, 0, 1920, 1080), 3) },
            { "Primary", "Upper", "Lower" } },
        { "equal left edges listed the other way round",
            { screen("Primary", primaryFrame, 1), screen("Lower", Rect(1920, 0, 1920, 1080), 3),
                screen("Upper", Rect(1920, 1080, 1920, 1080), 2) },
            { "Primary", "Lower", "Upper" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(names(setup(row.screens)), row.order);
    }
}

TEST(DisplaySetup, PrimaryNeitherLeftNorTopMostKeepsTheOrigin)
{
    // The secondary lies left of the primary and reaches higher up.
    const DisplaySetup two = setup({ screen("Primary", primaryFrame, 1, Rect(0, 0, 1920, 1055)),
        screen("Studio", Rect(-2560, -200, 2560, 1440), 2, Rect(-2560, -200, 2560, 1415)) });
    ASSERT_EQ(two.displays.size(), 2u);
    EXPECT_EQ(two.displays[0].frame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(two.displays[0].visible, Rect(0, 25, 1920, 1055));
    // 1080 - (-200 + 1440) = -160; the visible top is 1080 - (-200 + 1415) = -135, 25 below it.
    EXPECT_EQ(two.displays[1].frame, Rect(-2560, -160, 2560, 1440));
    EXPECT_EQ(two.displays[1].visible, Rect(-2560, -135, 2560, 1415));
    EXPECT_EQ(two.frames(), (std::vector<Rect> { Rect(0, 0, 1920, 1080), Rect(-2560, -160, 2560, 1440) }));
    EXPECT_EQ(two.key(), "UUID-1@0,0,1920x1080|UUID-2@-2560,-160,2560x1440");
    EXPECT_EQ(two.name(), "Primary + Studio");

    const auto mapping = two.mapping();
    ASSERT_EQ(mapping.size(), 2u);
    EXPECT_EQ(mapping[1].id, "UUID-2");
    EXPECT_EQ(mapping[1].frame, two.displays[1].frame);
    EXPECT_EQ(mapping[1].visible, two.displays[1].visible);
    EXPECT_FALSE(mapping[1].grid.has_value());
}

TEST(DisplaySetup, ADisplayWithoutUUIDHasNoIdAndAQuestionMarkInTheKey)
{
    // An id can be missing for two reasons: the screen has no number, or the lookup finds nothing
    // for it.
    const DisplaySetup three
        = setup({ screen("Primary", primaryFrame, 1), screen("No number", Rect(1920, 0, 1280, 1024), std::nullopt),
            screen("Unknown to the platform", Rect(3200, 0, 1280, 1024), 99) });
    ASSERT_EQ(three.displays.size(), 3u);
    EXPECT_FALSE(three.displays[1].id.has_value());
    EXPECT_FALSE(three.displays[2].id.has_value());
    EXPECT_EQ(three.ids(), (std::set<std::string> { "UUID-1" }));
    // The parts stand in text order, not display order: a question mark sorts before U, so the
    // primary comes last. The tops are 1080 - 1024 = 56.
    EXPECT_EQ(three.key(), "?@1920,56,1280x1024|?@3200,56,1280x1024|UUID-1@0,0,1920x1080");
}

TEST(DisplaySetup, SameDisplaysInAnotherPlatformOrderKeepTheKeyButNotTheEquality)
{
    const Screen primary = screen("Primary", primaryFrame, 1);
    const Screen a = screen("A", Rect(1920, 0, 1920, 1080), 2);
    const Screen b = screen("B", Rect(1920, 1080, 1920, 1080), 3);
    // A and B share the left edge 1920, so their display order follows the platform's listing. The
    // key sorts its parts and hides that; equality and the name do not.
    const DisplaySetup first = setup({ primary, a, b });
    const DisplaySetup second = setup({ primary, b, a });
    EXPECT_EQ(first.key(), second.key());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.name(), "Primary + A + B");
    EXPECT_EQ(second.name(), "Primary + B + A");
}

TEST(DisplaySetup, AChangedVisibleFrameMakesAnotherSetupWithTheSameKey)
{
    // Both visible frames flip to a top of 25 and differ just in height, 995 against 1055; the key
    // holds full frames and cannot tell them apart.
    const DisplaySetup docked = setup({ screen("Primary", primaryFrame, 1, Rect(0, 60, 1920, 995)) });
    const DisplaySetup undocked = setup({ screen("Primary", primaryFrame, 1, Rect(0, 0, 1920, 1055)) });
    EXPECT_NE(docked, undocked);
    EXPECT_EQ(docked.key(), undocked.key());
    EXPECT_EQ(docked, setup({ screen("Primary", primaryFrame, 1, Rect(0, 60, 1920, 995)) }));
}

TEST(DisplaySetup, TheFormerKeyNamesTheSameDisplaysUnderTheIdsTheyHadBefore)
{
    const Screen primary = screen("Primary", primaryFrame, 1);
    const Screen twin = screen("Twin", Rect(1920, 0, 1920, 1080), 2);
    // Knows a former id for display 2 alone, so the primary must keep its current id in the former
    // key.
    const auto formerOf2 = [](std::uint32_t number) -> std::optional<std::string> {
        if (number == 2)
            return "PLAIN-2";
        return std::nullopt;
    };
    const DisplaySetup withFormer = DisplaySetup::from({ primary, twin }, uuidOf, formerOf2);
    EXPECT_EQ(withFormer.key(), "UUID-1@0,0,1920x1080|UUID-2@1920,0,1920x1080");
    // PLAIN-2 sorts before UUID-1, so the parts change places.
    EXPECT_EQ(withFormer.formerKey(), "PLAIN-2@1920,0,1920x1080|UUID-1@0,0,1920x1080");
    EXPECT_EQ(setup({ primary, twin }).formerKey(), std::nullopt);

    using platform::sim::Display;
    Display alone = Display::make(2, Rect(0, 0, 1920, 1080), "Twin");
    alone.formerUuid = "PLAIN-2";
    platform::sim::SimDesktop desktop({ alone });
    auto services = desktop.platform();
    EXPECT_EQ(DisplaySetup::current(services.screens).formerKey(), "PLAIN-2@0,0,1920x1080");
}

TEST(DisplaySetup, SharedNamesAreCounted)
{
    const DisplaySetup three = setup({ screen("Built-in", primaryFrame, 1),
        screen("DELL", Rect(1920, 0, 1920, 1080), 2), screen("DELL", Rect(3840, 0, 1920, 1080), 3) });
    EXPECT_EQ(three.name(), "Built-in + 2x DELL");
}

TEST(DisplaySetup, CurrentReadsThePlatformScreensNow)
{
    using platform::sim::Display;
    // Number 2 is the primary here, so an id taken from the position instead of the number would
    // show.
    platform::sim::SimDesktop desktop({ Display::make(2, Rect(0, 0, 1920, 1080), "Studio"),
        Display::make(1, Rect(-1440, 0, 1440, 900), "Built-in Display") });
    auto services = desktop.platform();
    const DisplaySetup now = DisplaySetup::current(services.screens);
    ASSERT_EQ(now.displays.size(), 2u);
    EXPECT_EQ(now.displays[0].id, platform::sim::uuidFor(2));
    // 1080 - 900 = 180 for the top; the simulated bar takes 25 more, giving 205 and a height of
    // 875.
    EXPECT_EQ(now.displays[1].frame, Rect(-1440, 180, 1440, 900));
    EXPECT_EQ(now.displays[1].visible, Rect(-1440, 205, 1440, 875));

    // The same screens object is asked again, so a cached list would still name both displays.
    desktop.changeDisplays([](std::vector<Display>& displays) { displays.pop_back(); });
    EXPECT_EQ(DisplaySetup::current(services.screens).name(), "Studio");
}
