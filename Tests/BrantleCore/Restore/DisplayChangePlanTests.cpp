/*
 * Checks where windows go when the set of displays changes. A desk gathers the live frames, the
 * remembered ids, the window list and the display memory, and the plan is made from these with the
 * displays before and after. It yields placements with their source, the final targets and, when
 * the configuration differs, a tidy part that deals with windows from displays that are gone. The
 * last test is separate and covers how a display size becomes whole points.
 */
#include "BrantleCore/Restore/DisplayChangePlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using base::Rect;
using base::WindowId;
using brantle::DisplayChangePlan;
using brantle::GoneDisplayChoice;
using brantle::OrganizeWindow;
using brantle::SetupDisplay;
using velmor::DisplayMemory;
using velmor::WindowSignature;
using Source = velmor::DisplayChange::Source;

namespace {

// The built-in display at the origin and a side display at its left, top edges level.
const SetupDisplay builtIn { "B", "Built-in", Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875) };
// The side display spans x from -1920 to 0, so it ends where the built-in one begins and a
// negative x means a window on the side display. The second rectangle is the visible area, which
// starts 25 points lower.
const SetupDisplay side { "S", "Side", Rect(-1920, 0, 1920, 1080), Rect(-1920, 25, 1920, 1055) };

std::vector<velmor::DisplayMapping::Display> mapping(const std::vector<SetupDisplay>& displays)
{
    std::vector<velmor::DisplayMapping::Display> mapped;
    for (const SetupDisplay& display : displays)
        mapped.push_back(display.mapping());
    return mapped;
}

// A desk of windows, one application each, before a change of displays.
struct Desk {
    // live and windows describe the same windows in two forms, so they have to be filled together.
    DisplayMemory::LiveWindows live;
    // This set is the only difference between a placed and a standing window.
    std::set<WindowId> remembered;
    std::vector<OrganizeWindow> windows;
    // Stays empty unless a test records something, so most plans here draw on no remembered frame
    // for the new setup.
    DisplayMemory memory;

    // A window whose live frame is its place in the setup it comes from.
    Desk& placed(std::uint64_t id, const std::string& app, Rect frame)
    {
        remembered.insert(WindowId { id });
        return standing(id, app, frame);
    }
    // A window the plan knows only where it stands now.
    Desk& standing(std::uint64_t id, const std::string& app, Rect frame)
    {
        // Every window has the same title, so the application tells them apart. Ids must not
        // repeat within a desk: emplace would keep the first window while the list below gained a
        // second one.
        live.emplace(WindowId { id }, DisplayMemory::Live(WindowSignature(app, "Window"), frame));
        OrganizeWindow window;
        window.id = WindowId { id };
        window.bundleID = app;
        window.frame = frame;
        // Taken before the window is added, so the order runs from 0 in the sequence of the calls.
        window.order = static_cast<std::int64_t>(windows.size());
        windows.push_back(window);
        return *this;
    }

    DisplayChangePlan plan(const std::vector<SetupDisplay>& from, const std::vector<SetupDisplay>& to,
        GoneDisplayChoice choice = GoneDisplayChoice::tidy)
    {
        // The window list goes in as a function that reads this desk, so the desk has to exist for
        // as long as that function may be called.
        return DisplayChangePlan::make(
            live, remembered, memory, mapping(from), to, { [this] { return windows; }, {}, choice });
    }
};

} // namespace

TEST(DisplayChangePlan, TheDisplayThatStaysKeepsItsWindowsAndTheGoneOnesAreTidied)
{
    Desk desk;
    // Window 2 spans x from -1800 to -900 and so lies wholly on the side display, which the new
    // setup lacks. Window 1 is on the display that stays.
    desk.placed(1, "com.a", Rect(100, 100, 800, 600)).placed(2, "com.b", Rect(-1800, 100, 900, 700));
    const DisplayChangePlan plan = desk.plan({ builtIn, side }, { builtIn });

    // The tidy part is dereferenced below, so the test has to stop here if there is none.
    ASSERT_TRUE(plan.tidy.has_value());
    EXPECT_EQ(plan.placements.at(WindowId { 1 }).source, Source::tied);
    EXPECT_EQ(plan.targets.at(WindowId { 1 }), Rect(100, 100, 800, 600));
    EXPECT_EQ(plan.tidy->kept, 1);
    ASSERT_TRUE(plan.tidy->tidied.contains(WindowId { 2 }));
    EXPECT_EQ(plan.targets.at(WindowId { 2 }), plan.tidy->tidied.at(WindowId { 2 }));
    // The exact place is left open. It only has to lie within the visible area of the remaining
    // display.
    EXPECT_TRUE(builtIn.visible.contains(plan.targets.at(WindowId { 2 })));
    EXPECT_EQ(plan.targets, plan.tidy->targets);
}

TEST(DisplayChangePlan, OnlyAWindowStandingWhereItsSetupHasItIsKeptOnItsDisplay)
{
    struct Row {
        const char* name;
        bool remembered;
        std::optional<Rect> target;
    };
    // The window has the same live frame in both rows, so only the remembered id makes the
    // difference. A target equal to the present frame and no target at all are kept apart.
    const Row rows[] = {
        { "remembered where it stands: kept there", true, Rect(100, 100, 800, 600) },
        { "only standing there: left where it is", false, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Desk desk;
        if (row.remembered)
            desk.placed(1, "com.a", Rect(100, 100, 800, 600));
        else
            desk.standing(1, "com.a", Rect(100, 100, 800, 600));
        const DisplayChangePlan plan = desk.plan({ builtIn, side }, { builtIn });
        const auto target = plan.targets.find(WindowId { 1 });
        // Turns a missing target into an empty value, so that both outcomes can be compared in one
        // check.
        EXPECT_EQ(target != plan.targets.end() ? std::optional(target->second) : std::nullopt, row.target);
    }
}

TEST(DisplayChangePlan, AFrameRememberedForTheNewConfigurationComesFirst)
{
    Desk desk;
    desk.placed(1, "com.a", Rect(100, 100, 800, 600));
    // Recorded under id 7 but with the application and title of window 1, and only for the setup
    // with the built-in display alone. The frame can therefore reach window 1 by its signature but
    // not by its id.
    desk.memory.record(
        { { WindowId { 7 }, DisplayMemory::Live(WindowSignature("com.a", "Window"), Rect(40, 60, 700, 500)) } },
        DisplayMemory::key({ { builtIn.id, builtIn.frame } }), base::Date(100));
    desk.memory.forget({}); // as loaded from the state file: bound to no live window
    const DisplayChangePlan plan = desk.plan({ builtIn, side }, { builtIn });
    // The present frame of window 1 would also fit the display that stays, so getting 40,60 shows
    // that the remembered frame takes precedence.
    EXPECT_EQ(plan.targets.at(WindowId { 1 }), Rect(40, 60, 700, 500));
    EXPECT_EQ(plan.placements.at(WindowId { 1 }).source, Source::title);
}

TEST(DisplayChangePlan, TheSameConfigurationHasNoTidy)
{
    Desk desk;
    desk.placed(1, "com.a", Rect(100, 100, 800, 600)).standing(2, "com.b", Rect(-1800, 100, 900, 700));
    const DisplayChangePlan plan = desk.plan({ builtIn, side }, { builtIn, side });
    EXPECT_FALSE(plan.tidy.has_value());
    // Rebuilt from the placements, so the test does not fix which of the two windows gets one,
    // only that nothing is added to them or left out.
    std::map<WindowId, Rect> placed;
    for (const auto& [id, placement] : plan.placements)
        placed.emplace(id, placement.frame);
    EXPECT_EQ(plan.targets, placed);
}

TEST(DisplayChangePlan, TheChoiceForGoneDisplaysIsTheCallers)
{
    struct Row {
        GoneDisplayChoice choice;
        bool tidied;
        bool minimized;
    };
    // At most one of the two outcomes applies to a choice. Keeping the spot neither tidies nor
    // minimizes the window, yet the plan still has a tidy part, because the configuration did
    // change.
    const Row rows[] = {
        { GoneDisplayChoice::tidy, true, false },
        { GoneDisplayChoice::keepSpot, false, false },
        { GoneDisplayChoice::minimize, false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.choice.raw());
        Desk desk;
        desk.placed(2, "com.b", Rect(-1800, 100, 900, 700));
        const DisplayChangePlan plan = desk.plan({ builtIn, side }, { builtIn }, row.choice);
        ASSERT_TRUE(plan.tidy.has_value());
        EXPECT_EQ(plan.tidy->tidied.contains(WindowId { 2 }), row.tidied);
        EXPECT_EQ(!plan.tidy->minimize.empty(), row.minimized);
    }
}

TEST(SetupDisplay, HomesNameADisplayByItsSizeInWholePoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        Rect frame;
        std::int64_t width;
        std::int64_t height;
    };
    // The fraction is cut off, not rounded: 899.5 becomes 899. A value of 1e19 is beyond the
    // largest 64-bit signed integer, about 9.22e18, and like infinity and not-a-number it has no
    // defined conversion in C++, so it becomes 0. Width and height are treated separately, and a
    // bad width leaves the height of 1080 intact.
    const Row rows[] = {
        { "whole points", Rect(0, 0, 1440, 900), 1440, 900 },
        { "the fraction dropped", Rect(0, 0, 1440.9, 899.5), 1440, 899 },
        { "too large for whole points", Rect(0, 0, 1e19, 1080), 0, 1080 },
        { "not a number", Rect(0, 0, nan, 900), 0, 900 },
        { "infinite", Rect(0, 0, 1440, infinity), 1440, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SetupDisplay display { "B", "Built-in", row.frame, row.frame };
        EXPECT_EQ(display.home(), (quorvel::HomeDisplay { "B", "Built-in", row.width, row.height }));
    }
}
