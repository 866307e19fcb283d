// The planner's facts and model as the organizer builds them, and the texts
// that name organize areas.

#include "OrganizerFixture.h"

#include "Brantle/UI/Planner/AreaNames.h"
#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/OrganizerHomes.h"

namespace organizer_test {
namespace {

using brantle::AreaSide;
using brantle::AreaSlot;
using brantle::AreaNames::Orientation;
using platform::sim::SimQueue;

// A home on a display given by name and size, with both optional parts left empty.
quorvel::AppHome homeOnBuiltIn()
{
    return quorvel::AppHome { quorvel::HomeDisplay { std::nullopt, "Built-in Display", 1440, 900 }, std::nullopt };
}

// Reduces the applications to their identifiers in the same order, so that a whole listing can be
// compared at once.
std::vector<std::string> ids(const std::vector<brantle::HomesModel::App>& apps)
{
    std::vector<std::string> result;
    for (const auto& app : apps)
        result.push_back(app.id);
    return result;
}

// Holds the first scan back to look at the state before it, then lets it through and checks that
// the facts and the model appear.
TEST(OrganizerHomes, BeforeAnyScanTheFactsWaitForOneWhileLoading)
{
    OrganizerWorld world;
    const MailAndNotes desk(world);
    // In manual mode the scan stays queued. This must be set before the restore controller starts,
    // or the first scan could finish too early.
    world.desktop.scanQueue().setDrainMode(SimQueue::Drain::manual);
    world.make();
    world.restorer->start();
    world.makeOrganizer();
    ASSERT_TRUE(world.restorer->list().latest.empty());

    world.organizer->refreshHomes();
    EXPECT_TRUE(world.organizer->homesLoading());
    EXPECT_FALSE(world.organizer->homesFacts());
    EXPECT_FALSE(brantle::homesModel(*world.organizer));

    // The queue runs with the loop again, so runUntilIdle now completes the waiting scan.
    world.desktop.scanQueue().setDrainMode(SimQueue::Drain::withLoop);
    world.desktop.runUntilIdle();
    EXPECT_FALSE(world.organizer->homesLoading());
    ASSERT_TRUE(world.organizer->homesFacts());
    EXPECT_EQ(world.organizer->homesFacts()->size(), 3u);
    const std::optional<brantle::HomesModel> model = brantle::homesModel(*world.organizer);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->displays.size(), 1u);
    EXPECT_EQ(model->areas.size(), 2u);
}

// A refresh with an earlier scan at hand offers the old facts while still reporting that it is
// loading.
TEST(OrganizerHomes, TheLastKnownWindowsShowAtOnceUntilTheNewScanArrives)
{
    OrganizerWorld world;
    const MailAndNotes desk(world);
    world.startOrganizer();
    world.window(desk.notes, "Later", { 200, 200, 300, 300 });
    world.desktop.runUntilIdle();
    // Holds back the scan that refreshHomes asks for, so that the old count of three can be seen
    // before "Later" makes it four.
    world.desktop.scanQueue().setDrainMode(SimQueue::Drain::manual);

    world.organizer->refreshHomes();
    ASSERT_TRUE(world.organizer->homesFacts());
    EXPECT_EQ(world.organizer->homesFacts()->size(), 3u);
    EXPECT_TRUE(world.organizer->homesLoading());

    world.desktop.scanQueue().setDrainMode(SimQueue::Drain::withLoop);
    world.desktop.runUntilIdle();
    EXPECT_EQ(world.organizer->homesFacts()->size(), 4u);
    EXPECT_FALSE(world.organizer->homesLoading());
}

TEST(OrganizerHomes, WhileOrganizingIsNotPossibleThereAreNoFactsAndNoModel)
{
    OrganizerWorld world;
    const MailAndNotes desk(world);
    world.startOrganizer();
    world.organizer->refreshHomes();
    world.desktop.runUntilIdle();
    // Shows that a model existed before the lock, so its absence afterwards comes from the lock.
    ASSERT_TRUE(brantle::homesModel(*world.organizer));

    world.desktop.lock();
    world.desktop.runUntilIdle();
    EXPECT_FALSE(brantle::homesModel(*world.organizer)) << "not while locked, whatever the facts";
    // A refresh while locked leaves no facts at all, rather than the ones gathered before.
    world.organizer->refreshHomes();
    EXPECT_FALSE(world.organizer->homesFacts());
}

// Covers the whole sort order: window count from high to low, then name without regard to case,
// then applications that have a home but no windows.
TEST(OrganizerHomes, TheModelListsBusiestApplicationsFirstThenByNameThenHomesWithoutWindows)
{
    OrganizerWorld world;
    const brantle::HomeNames::Installation names(world.desktop.platform().workspace);
    const auto add = [&](std::int32_t pid, const std::string& bundleID, const std::string& name, int windows) {
        // Added directly to the desktop because the order depends on display names, which are
        // given here along with the identifier.
        world.desktop.addApp({ ProcessId { pid }, bundleID, name });
        for (int i = 0; i < windows; ++i)
            world.window(ProcessId { pid }, name + " " + std::to_string(i), Rect(40.0 * i, 60, 400, 300));
    };
    // Added out of the expected order, so the listing cannot pass by keeping the order of arrival.
    add(601, "org.order.beta", "Beta", 2);
    add(602, "org.order.gamma", "Gamma", 3);
    add(603, "org.order.alpha", "alpha", 2);
    // With four windows Hidden would come first; the exclusion set below keeps it out of the list.
    add(604, "org.order.hidden", "Hidden", 4);
    // Installed but not running, so these two have no windows and are listed only because of their
    // homes.
    world.desktop.installApp({ "org.order.zed", "/usr/share/applications/zed.desktop", "Zed", "" });
    world.desktop.installApp({ "org.order.echo", "/usr/share/applications/echo.desktop", "echo", "" });
    quorvel::AppHomes homes;
    homes.setHome("org.order.zed", homeOnBuiltIn());
    homes.setHome("org.order.echo", homeOnBuiltIn());
    // Beta has both a home and windows. It must appear once, placed by its window count.
    homes.setHome("org.order.beta", homeOnBuiltIn());
    world.prefs.setHomes(homes);
    world.prefs.setOrganizeExcluded(brantle::Exclusions({ "org.order.hidden" }));
    world.startOrganizer();

    world.organizer->refreshHomes();
    world.desktop.runUntilIdle();
    const std::optional<brantle::HomesModel> model = brantle::homesModel(*world.organizer);
    ASSERT_TRUE(model);
    // Gamma has three windows. alpha and Beta tie at two, and alpha goes first although a byte
    // comparison would put the capital B ahead. echo precedes Zed for the same reason.
    EXPECT_EQ(ids(model->listedApps(world.prefs.homes())),
        (std::vector<std::string> {
            "org.order.gamma", "org.order.alpha", "org.order.beta", "org.order.echo", "org.order.zed" }));
}

// The first side of a slot runs along the display's longer direction: left or right in landscape,
// top or bottom in portrait. A quarter's second side runs across it, so quarter (first, second) is
// bottom left in landscape but top right in portrait.
TEST(AreaNames, SlotsAreNamedForTheirDisplaysOrientation)
{
    struct Row {
        const char* name;
        AreaSlot slot;
        std::string landscape;
        std::string portrait;
    };
    const Row rows[] = {
        { "first half", AreaSlot::half(AreaSide::first), "left half", "top half" },
        { "second half", AreaSlot::half(AreaSide::second), "right half", "bottom half" },
        { "quarter (first, first)", AreaSlot::quarter(AreaSide::first, AreaSide::first), "top left quarter",
            "top left quarter" },
        { "quarter (first, second)", AreaSlot::quarter(AreaSide::first, AreaSide::second), "bottom left quarter",
            "top right quarter" },
        { "quarter (second, first)", AreaSlot::quarter(AreaSide::second, AreaSide::first), "top right quarter",
            "bottom left quarter" },
        { "quarter (second, second)", AreaSlot::quarter(AreaSide::second, AreaSide::second), "bottom right quarter",
            "bottom right quarter" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(brantle::AreaNames::slot(row.slot, Orientation::landscape), row.landscape);
        EXPECT_EQ(brantle::AreaNames::slot(row.slot, Orientation::portrait), row.portrait);
    }
    // This rectangle covers the same space as a landscape left half, yet a custom slot is
    // described by its size text, not by a half's name.
    const quorvel::HomeRect rect { 0, 0, 0.5, 1 };
    EXPECT_EQ(brantle::AreaNames::slot(AreaSlot::custom(rect), Orientation::portrait),
        brantle::HomeNames::size(rect, std::nullopt));
}

TEST(AreaNames, TitlesAndPlaces)
{
    brantle::OrganizeArea area { .display = 0,
        .slot = AreaSlot::half(AreaSide::first),
        .frame = Rect(),
        .apps = {},
        .shared = false,
        .pinned = false,
        .windows = {} };
    platform::sim::SimDesktop desktop;
    desktop.addApp({ ProcessId { 600 }, "org.title.known", "Known Title" });
    platform::Workspace& workspace = desktop.platform().workspace;
    // An area without applications has an empty title.
    EXPECT_EQ(brantle::AreaNames::title(area, workspace), "");
    area.apps = { "org.title.unknown", "org.title.known" };
    EXPECT_EQ(brantle::AreaNames::title(area, workspace), "org.title.unknown")
        << "an application nobody names keeps its identifier";
    // Only the order changed: an unshared area takes its title from its first application.
    area.apps = { "org.title.known", "org.title.unknown" };
    EXPECT_EQ(brantle::AreaNames::title(area, workspace), "Known Title");
    // A shared area is titled by the number of its applications, here three, whatever their names.
    area.shared = true;
    area.apps.push_back("org.title.third");
    EXPECT_EQ(brantle::AreaNames::title(area, workspace), "Everything else (3 apps)");

    // Wide is broader than it is high and Tall the reverse, so the same first half reads as left
    // on one and top on the other.
    brantle::DisplaySetup setup;
    setup.displays.push_back({ std::nullopt, "Wide", Rect(0, 0, 1920, 1080), Rect(0, 25, 1920, 1055) });
    setup.displays.push_back({ std::nullopt, "Tall", Rect(1920, 0, 1080, 1920), Rect(1920, 0, 1080, 1920) });
    area.display = 0;
    EXPECT_EQ(brantle::AreaNames::place(area, setup), "Wide, left half");
    area.display = 1;
    EXPECT_EQ(brantle::AreaNames::place(area, setup), "Tall, top half");
    // The setup holds displays 0 and 1, so 2 is just past the end and -1 just before the start;
    // both give an empty text.
    area.display = 2;
    EXPECT_EQ(brantle::AreaNames::place(area, setup), "") << "a display that is gone";
    area.display = -1;
    EXPECT_EQ(brantle::AreaNames::place(area, setup), "");
}

} // namespace
} // namespace organizer_test
