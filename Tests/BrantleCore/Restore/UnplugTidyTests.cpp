/*
 * Checks how UnplugTidy turns the placements of a display change into a plan of target frames,
 * tidied windows and windows to minimize once a display is gone. Each case fills a Scene, whose
 * windows and placements share ids, and asks it for a plan under one GoneDisplayChoice. Placements
 * mapped proportionally or by grid are leftovers and may be moved or minimized; the others keep
 * their frame and can block room on the laptop. The last test covers the choice itself, read from
 * its raw text.
 */
#include "BrantleCore/Restore/UnplugTidy.h"

#include <gtest/gtest.h>

using base::Rect;
using base::WindowId;
using brantle::GoneDisplayChoice;
using brantle::OrganizeSettings;
using brantle::OrganizeWindow;
using brantle::UnplugTidy;
using brantle::UnplugTidyPlan;
using Placement = velmor::DisplayChange::Placement;
using Source = velmor::DisplayChange::Source;

namespace {

// The one display that remains in these cases unless a test passes its own list. Frames below are
// picked against its 1440 by 900 size: a window 720 wide covers exactly half.
const Rect laptop { 0, 0, 1440, 900 };

OrganizeWindow window(std::uint64_t id, const char* app, Rect frame)
{
    OrganizeWindow w;
    w.id = WindowId { id };
    w.bundleID = app;
    w.frame = frame;
    return w;
}

// Builds the input of a plan step by step. The two builder methods keep both members in step by
// adding one window and one placement under the same id; a test that wants a window without a
// placement pushes to the vector directly.
struct Scene {
    std::vector<OrganizeWindow> windows;
    std::map<WindowId, Placement> placements;

    // A window the plan put back where memory says (not a leftover).
    Scene& remembered(std::uint64_t id, const char* app, Rect planned)
    {
        // The present frame lies 2000 to the right of the planned one, past the laptop's right
        // edge at 1440. A plan that read the present frame where it should read the placement
        // would therefore give a visibly different result.
        windows.push_back(window(id, app, planned.offsetBy(2000, 0)));
        placements[WindowId { id }] = Placement { planned, Source::title };
        return *this;
    }
    // A window of the gone display, mapped onto the laptop.
    Scene& leftover(std::uint64_t id, const char* app, Rect mapped, Source source = Source::proportional)
    {
        // Shifted like a remembered window, so the mapped frame can only come from the placement.
        windows.push_back(window(id, app, mapped.offsetBy(2000, 0)));
        placements[WindowId { id }] = Placement { mapped, source };
        return *this;
    }
    // Needs at least one window, and the reference holds only until the next window is added,
    // since the vector may then move its elements.
    OrganizeWindow& last() { return windows.back(); }

    UnplugTidyPlan plan(
        GoneDisplayChoice choice, std::vector<Rect> displays = { laptop }, OrganizeSettings settings = {}) const
    {
        return UnplugTidy::plan(windows, placements, displays, settings, choice);
    }
};

// The targets expected when a plan leaves every placement as it is.
std::map<WindowId, Rect> placementFrames(const Scene& scene)
{
    std::map<WindowId, Rect> frames;
    for (const auto& [id, placement] : scene.placements)
        frames[id] = placement.frame;
    return frames;
}

} // namespace

TEST(UnplugTidy, LeftoversAreTheMappedPlacements)
{
    // Runs over every source, so one added later is expected not to be a leftover unless it is
    // also named in the condition below.
    for (Source source : Source::allCases()) {
        SCOPED_TRACE(source.raw());
        const bool mapped = source == Source::proportional || source == Source::grid;
        EXPECT_EQ(UnplugTidy::isLeftover(Placement { laptop, source }), mapped);
    }
}

TEST(UnplugTidy, KeepSpotKeepsTheMappedFrames)
{
    Scene scene;
    scene.remembered(1, "com.a", { 0, 0, 700, 900 }).leftover(2, "com.b", { 100, 100, 600, 400 }, Source::grid);
    const auto plan = scene.plan(GoneDisplayChoice::keepSpot);
    EXPECT_EQ(plan.targets, placementFrames(scene));
    // Both windows keep their frames, yet only the remembered one is counted; the leftover is not
    // a kept spot.
    EXPECT_EQ(plan.kept, 1);
    EXPECT_TRUE(plan.tidied.empty());
    EXPECT_TRUE(plan.minimize.empty());
    EXPECT_TRUE(plan.areas.empty());
    EXPECT_FALSE(plan.piled);
}

TEST(UnplugTidy, NothingToTidyGivesTheSamePlanForEveryChoice)
{
    Scene noLeftovers;
    noLeftovers.remembered(1, "com.a", { 0, 0, 700, 900 }).remembered(2, "com.b", { 720, 0, 700, 900 });
    Scene leftovers;
    leftovers.remembered(1, "com.a", { 0, 0, 700, 900 }).leftover(2, "com.b", { 100, 100, 600, 400 });
    // Rows point to the scenes above instead of copying them, so those must outlive the table.
    struct Row {
        const char* name;
        const Scene* scene;
        std::vector<Rect> displays;
    };
    // The second scene does have a leftover, but with an empty display list there is nowhere to
    // tidy it, so even tidy and minimize must leave it alone.
    const Row rows[] = {
        { "no leftover placements", &noLeftovers, { laptop } },
        { "no remaining display", &leftovers, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto keep = row.scene->plan(GoneDisplayChoice::keepSpot, row.displays);
        // The keepSpot plan is the yardstick for the other choices, so it is checked against the
        // placements first; otherwise plans that are all wrong in the same way would pass.
        EXPECT_EQ(keep.targets, placementFrames(*row.scene));
        for (GoneDisplayChoice choice : GoneDisplayChoice::allCases()) {
            SCOPED_TRACE(choice.raw());
            EXPECT_EQ(row.scene->plan(choice, row.displays), keep);
        }
    }
}

TEST(UnplugTidy, IneligibleLeftoversKeepTheirMappedFrame)
{
    struct Row {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*spoil)(OrganizeWindow&);
    };
    const Row rows[] = {
        { "minimized", [](OrganizeWindow& w) { w.minimized = true; } },
        { "full screen", [](OrganizeWindow& w) { w.fullScreen = true; } },
        { "on another Space", [](OrganizeWindow& w) { w.otherSpace = true; } },
        { "excluded application", [](OrganizeWindow& w) { w.bundleID = "com.excluded"; } },
    };
    OrganizeSettings settings;
    settings.excluded.insert("com.excluded");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene;
        scene.leftover(5, "com.b", { 100, 100, 600, 400 });
        // Only the window is changed. Its placement still has a leftover's source, so what holds
        // it back is the state of the window and not where its frame came from.
        row.spoil(scene.last());
        // keepSpot is left out because it moves and minimizes nothing even for eligible windows.
        for (GoneDisplayChoice choice : { GoneDisplayChoice::tidy, GoneDisplayChoice::minimize }) {
            SCOPED_TRACE(choice.raw());
            const auto plan = scene.plan(choice, { laptop }, settings);
            EXPECT_EQ(plan.targets, placementFrames(scene));
            EXPECT_TRUE(plan.tidied.empty());
            EXPECT_TRUE(plan.minimize.empty());
        }
    }
}

TEST(UnplugTidy, MinimizeTakesTheEligibleLeftoversOutOfTheTargets)
{
    Scene scene;
    scene.leftover(9, "com.b", { 100, 100, 600, 400 }).leftover(4, "com.c", { 50, 50, 600, 400 });
    scene.remembered(1, "com.a", { 0, 0, 700, 900 });
    const auto plan = scene.plan(GoneDisplayChoice::minimize);
    // Window 9 was added before window 4, so this also fixes the order: ascending ids, not the
    // order of the scene.
    EXPECT_EQ(plan.minimize, (std::vector { WindowId { 4 }, WindowId { 9 } }));
    // A minimized window gets no target at all, which leaves only the remembered window 1.
    EXPECT_EQ(plan.targets, (std::map<WindowId, Rect> { { WindowId { 1 }, { 0, 0, 700, 900 } } }));
    EXPECT_EQ(plan.kept, 1);
    EXPECT_EQ(plan.traceLine(),
        "unplug tidy: 0 windows tidied into 0 areas, 1 kept remembered spots, 2 minimized "
        "until their display returns");
}

TEST(UnplugTidy, TidyPlacesLeftoversInFreeAreas)
{
    Scene scene;
    // The remembered window takes the left half; the two leftovers go to the right.
    scene.remembered(1, "com.a", { 0, 0, 720, 900 });
    scene.leftover(2, "com.b", { 100, 100, 600, 400 }).leftover(3, "com.c", { 200, 200, 600, 400 });
    const auto plan = scene.plan(GoneDisplayChoice::tidy);
    EXPECT_FALSE(plan.piled);
    // Stops the test on a wrong count, because the loop below can only check entries that exist.
    ASSERT_EQ(plan.tidied.size(), 2u);
    EXPECT_FALSE(plan.areas.empty());
    for (const auto& [id, frame] : plan.tidied) {
        SCOPED_TRACE(base::raw(id));
        EXPECT_EQ(plan.targets.at(id), frame);
        EXPECT_TRUE(laptop.contains(frame));
        // Measures shared area, so a frame that starts exactly at x = 720 and merely touches the
        // remembered window passes.
        EXPECT_EQ(frame.intersectionArea(Rect { 0, 0, 720, 900 }), 0) << frame;
    }
    EXPECT_EQ(plan.targets.at(WindowId { 1 }), (Rect { 0, 0, 720, 900 }));
    EXPECT_TRUE(plan.traceLine().starts_with("unplug tidy: 2 windows tidied into "));
}

// Each scene has the same leftover and differs only in what covers the laptop. Piling is the
// fallback when nothing is free, and the leftover still counts as tidied then.
TEST(UnplugTidy, TidyPilesWhenNoFreeAreaIsLeft)
{
    Scene covered;
    covered.remembered(1, "com.a", laptop).leftover(2, "com.b", { 100, 100, 600, 400 });
    const auto plan = covered.plan(GoneDisplayChoice::tidy);
    EXPECT_TRUE(plan.piled);
    EXPECT_EQ(plan.tidied.size(), 1u);
    EXPECT_TRUE(plan.traceLine().ends_with(" (no free area, piled)"));

    // A window whose planned frame lies off every remaining display is not in the way.
    Scene offscreen;
    // Starts at x = 3000, well past the right edge at 1440, so the whole laptop stays free
    // although the window is as large as it.
    offscreen.remembered(1, "com.a", laptop.offsetBy(3000, 0)).leftover(2, "com.b", { 100, 100, 600, 400 });
    EXPECT_FALSE(offscreen.plan(GoneDisplayChoice::tidy).piled);

    // A window outside the display-change plan occupies its own frame; one with
    // neither a plan nor a frame occupies nothing.
    Scene unplanned;
    unplanned.leftover(2, "com.b", { 100, 100, 600, 400 });
    // Pushed without a placement, so its own frame is what counts, and that covers the whole
    // laptop.
    unplanned.windows.push_back(window(1, "com.a", laptop));
    EXPECT_TRUE(unplanned.plan(GoneDisplayChoice::tidy).piled);
    // The window pushed last is window 1, so this clears the blocker's frame and not the
    // leftover's.
    unplanned.windows.back().frame = std::nullopt;
    EXPECT_FALSE(unplanned.plan(GoneDisplayChoice::tidy).piled);

    // Minimized windows do not occupy space either.
    Scene minimized;
    minimized.remembered(1, "com.a", laptop);
    // Has to come before the leftover is added, or last() would return window 2 and the flag would
    // make the leftover ineligible instead.
    minimized.last().minimized = true;
    minimized.leftover(2, "com.b", { 100, 100, 600, 400 });
    EXPECT_FALSE(minimized.plan(GoneDisplayChoice::tidy).piled);
}

TEST(UnplugTidy, TraceLine)
{
    UnplugTidyPlan plan;
    plan.tidied = { { WindowId { 1 }, laptop }, { WindowId { 2 }, laptop }, { WindowId { 3 }, laptop } };
    const brantle::OrganizeArea area { 0, brantle::AreaSlot::half(brantle::AreaSide::first), laptop, { "com.a" }, false,
        false, { WindowId { 1 } } };
    // The same area twice still counts as two, and the figure of 3 windows comes from the tidied
    // entries, not from the windows an area lists. With nothing minimized and no piling, the line
    // ends after the kept spots.
    plan.areas = { area, area };
    plan.kept = 5;
    EXPECT_EQ(plan.traceLine(), "unplug tidy: 3 windows tidied into 2 areas, 5 kept remembered spots");
}

// fromRaw is strict about case and gives no value for unknown text, while setting always yields a
// choice here: missing or unknown text falls back to tidy.
TEST(GoneDisplayChoice, RawValues)
{
    EXPECT_EQ(GoneDisplayChoice::fromRaw("keepSpot"), GoneDisplayChoice::keepSpot);
    EXPECT_EQ(GoneDisplayChoice::fromRaw("KeepSpot"), std::nullopt);
    EXPECT_EQ(GoneDisplayChoice::setting(std::nullopt), GoneDisplayChoice::tidy);
    EXPECT_EQ(GoneDisplayChoice::setting("bogus"), GoneDisplayChoice::tidy);
    EXPECT_EQ(GoneDisplayChoice::setting("minimize"), GoneDisplayChoice::minimize);
}
