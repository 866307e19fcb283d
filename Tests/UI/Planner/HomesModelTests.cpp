/*
 * Checks how the planner's model is built from displays, planned areas and windows, how it finds
 * the display and size of a home, and how homes, areas and sizes are put into words. Several tests
 * loop over a table of rows under SCOPED_TRACE, so that a failure names its row. Application
 * names, found icons and the text hooks outlive a single test; the tests therefore register
 * identifiers of their own and restore the hooks they replace.
 */
#include "PlannerFixtures.h"

#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/HomesModel.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "BrantleCore/Organize/OrganizeAreas.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace brantle;
using brantle::test::display;
using Orientation = HomeNames::Orientation;

namespace {

// Sets just what the tests need; the other fields keep their defaults, and a test changes flags
// such as minimized on the result.
OrganizeWindow window(std::uint64_t id, const std::string& app)
{
    OrganizeWindow w;
    w.id = base::WindowId { id };
    w.bundleID = app;
    w.frame = base::Rect(0, 0, 100, 100);
    return w;
}

// Builds a planned area holding the given number of windows. Pinned comes before shared in the
// parameters, but the OrganizeArea initializer below takes shared first, so keep the two orders
// apart when changing either.
OrganizeArea planned(int display, AreaSlot slot, base::Rect frame, std::vector<std::string> apps, std::size_t windows,
    bool pinned = false, bool shared = false)
{
    OrganizeArea a { display, slot, frame, std::move(apps), shared, pinned, {} };
    // Made-up ids counting from 100, so a count of 2 gives 100 and 101. They match none of the
    // windows in the build test, where an area's count must come from the plan itself.
    for (std::size_t i = 0; i < windows; ++i)
        a.windows.push_back(base::WindowId { 100 + i });
    return a;
}

// Restores the planner's text hooks after a test replaced them.
class TextHooks {
public:
    // Runs whenever the test's scope ends, also when a failed ASSERT returns early. It sets the
    // hooks to null and does not bring back values that were there before.
    ~TextHooks()
    {
        OrganizeUIText::lookup = nullptr;
        OrganizeUIText::locale = nullptr;
        OrganizeUIText::noGridHelp = nullptr;
    }
};

} // namespace

TEST(HomesModelBuild, DisplaysAreasTargetsAndCountedApps)
{
    // Fractional sizes show where numbers are cut: the identity of the first display gets 1440 by
    // 900 from 1440.7 by 900.2, while its visible frame keeps the fractions. Rounding would give
    // 1441. The second display has no UUID, and its identity must keep that empty.
    const DisplaySetup setup { {
        { "UUID-1", "Built-in Display", { 0, 0, 1440.7, 900.2 }, { 0, 25, 1440.7, 875.2 } },
        { std::nullopt, "HDMI-1", { 1440.7, 0, 1920, 1080 }, { 1440.7, 0, 1920, 1080 } },
    } };
    // The areas deliberately do not follow display order, since the model must keep the order of
    // the plan. The last one names display 2, which the setup does not have.
    const std::vector<OrganizeArea> plan {
        planned(1, AreaSlot::half(AreaSide::first), { 1448, 8, 944, 1064 }, { "a.Mail" }, 2, true),
        planned(0, AreaSlot::quarter(AreaSide::second, AreaSide::first), { 724, 33, 708, 427 }, { "a.Notes", "a.Maps" },
            3, false, true),
        planned(0, AreaSlot::custom({ 0, 0, 0.25, 1 }), { 8, 33, 344, 859 }, { "a.Code" }, 1, true),
        planned(2, AreaSlot::half(AreaSide::first), { 0, 0, 10, 10 }, { "a.Lost" }, 1),
    };
    std::vector<OrganizeWindow> windows { window(1, "a.Mail"), window(2, "a.Notes"), window(3, "a.Mail"),
        window(4, "a.Excluded"), window(5, "a.DontMove"), window(6, "a.Code") };
    windows[2].minimized = true; // still counted
    // A window on another space counts too: a.Code is expected with one window.
    windows[5].otherSpace = true;

    // The first list holds excluded applications, the second those not to be moved. An application
    // on either one is missing from the model's apps.
    const HomesModel model
        = HomesModel::build(setup, plan, windows, Exclusions({ "a.Excluded" }), Exclusions({ "a.DontMove" }));

    ASSERT_EQ(model.displays.size(), 2u);
    EXPECT_EQ(model.displays[0].identity, (quorvel::HomeDisplay { "UUID-1", "Built-in Display", 1440, 900 }));
    EXPECT_EQ(model.displays[0].visible, base::Rect(0, 25, 1440.7, 875.2));
    EXPECT_FALSE(model.displays[0].grid.has_value());
    EXPECT_EQ(model.displays[1].identity, (quorvel::HomeDisplay { std::nullopt, "HDMI-1", 1920, 1080 }));

    ASSERT_EQ(model.areas.size(), 3u) << "the area on a display that is not attached is left out";
    // After the frame and the apps come the window count, pinned and shared. The slot has become a
    // home area of the same kind: half to half, quarter to quarter, and a custom slot to a rect.
    EXPECT_EQ(model.areas[0],
        (HomesModel::Area { 1, { 1448, 8, 944, 1064 }, { "a.Mail" }, 2, true, false,
            quorvel::HomeArea::half(quorvel::HomeSide::first) }));
    EXPECT_EQ(model.areas[1].home, quorvel::HomeArea::quarter(quorvel::HomeSide::second, quorvel::HomeSide::first));
    EXPECT_TRUE(model.areas[1].shared);
    EXPECT_EQ(model.areas[2].home, quorvel::HomeArea::rect({ 0, 0, 0.25, 1 }));

    // The expected targets are computed from the visible frames, not the full ones, with the same
    // gap of 8 that the model reports at the end.
    const auto targets = OrganizeAreas::homeTargets({ setup.displays[0].visible, setup.displays[1].visible }, 8);
    // Has to be an ASSERT: the loop indexes both lists, and a shorter model list would be read
    // past its end.
    ASSERT_EQ(model.targets.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.targets[i],
            (HomesModel::Target { targets[i].display, targets[i].frame, targets[i].area(), targets[i].big }));
    }

    // One entry per application with its windows added up. Mail has windows 1 and 3, and the
    // minimized one is among them.
    const std::vector<HomesModel::App> apps { { "a.Mail", 2 }, { "a.Notes", 1 }, { "a.Code", 1 } };
    EXPECT_EQ(model.apps, apps);
    EXPECT_EQ(model.gap, 8);
}

TEST(HomesModelDisplay, VisibleFrameDefaultsToTheFrameAndPortraitIsTallerThanWide)
{
    const auto wide = display("A", { 0, 0, 1920, 1080 });
    EXPECT_EQ(wide.visible, wide.frame);
    EXPECT_FALSE(wide.portrait());
    EXPECT_TRUE(display("B", { 0, 0, 1080, 1920 }).portrait());
    // A square display counts as landscape, because portrait needs the height to be strictly
    // greater than the width.
    EXPECT_FALSE(display("C", { 0, 0, 1000, 1000 }).portrait());
}

TEST(HomesModelLookups, DisplayIndexSizeDisplayAndSize)
{
    HomesModel model;
    // Displays 1 and 2 share name and size and differ in the UUID alone, which lets the rows below
    // tell a match by UUID from a match by name and size.
    model.displays = { display("Built-in", { 0, 0, 1440, 900 }, "U1"), display("DELL", { 1440, 0, 2560, 1440 }),
        display("DELL", { 4000, 0, 2560, 1440 }, "U3") };
    model.areas = { { 2, { 4008, 8, 100, 100 }, { "a.Area" }, 1, false, false,
        quorvel::HomeArea::half(quorvel::HomeSide::first) } };

    struct Row {
        const char* name;
        quorvel::HomeDisplay home;
        std::optional<int> index;
    };
    // A matching UUID is enough by itself: U1 finds display 0 although name and size differ. U3
    // finds display 2 although display 1 comes earlier with the same name and size. Without a UUID
    // both name and size must agree, so DELL at 1920 by 1080 finds nothing. U9 finds nothing
    // either, though its name and size are those of display 0.
    const Row rows[] = {
        { "same uuid", { "U1", "Renamed", 1, 1 }, 0 },
        { "no uuid: name and size", { std::nullopt, "DELL", 2560, 1440 }, 1 },
        { "a uuid match wins over an earlier name match", { "U3", "DELL", 2560, 1440 }, 2 },
        { "another size", { std::nullopt, "DELL", 1920, 1080 }, std::nullopt },
        { "unknown uuid", { "U9", "Built-in", 1440, 900 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model.displayIndex(quorvel::AppHome { row.home, std::nullopt }), row.index);
    }

    // One application for each step of the lookup: a rect and a half on attached displays, a rect
    // on a missing display with an area in the plan, and a missing display with no area. "a.None"
    // gets no home at all.
    quorvel::AppHomes homes;
    const quorvel::HomeRect rect { 0.25, 0, 0.5, 1 };
    homes.set("a.Rect", model.displays[1].identity, quorvel::HomeArea::rect(rect));
    homes.set("a.Half", model.displays[0].identity, quorvel::HomeArea::half(quorvel::HomeSide::second));
    homes.set("a.Area", quorvel::HomeDisplay { "U9", "Gone", 800, 600 }, quorvel::HomeArea::rect(rect));
    homes.set("a.Gone", quorvel::HomeDisplay { "U9", "Gone", 800, 600 }, std::nullopt);

    // The display is chosen in steps: the home's own if attached, else that of the area holding
    // the application, else display 0.
    EXPECT_EQ(model.sizeDisplay("a.Rect", homes), 1);
    EXPECT_EQ(model.sizeDisplay("a.Half", homes), 0);
    EXPECT_EQ(model.sizeDisplay("a.Area", homes), 2) << "a home on a display not attached: the area holding it";
    EXPECT_EQ(model.sizeDisplay("a.Gone", homes), 0);
    EXPECT_EQ(model.sizeDisplay("a.None", homes), 0);

    // A size needs a rect on an attached display. A half is no rect, and the rect of a.Area has no
    // attached display; the fallback to display 2 in sizeDisplay does not give it a size.
    EXPECT_EQ(model.size("a.Rect", homes), (HomesModel::SizedHome { 1, rect }));
    EXPECT_EQ(model.size("a.Half", homes), std::nullopt);
    EXPECT_EQ(model.size("a.Area", homes), std::nullopt);
    EXPECT_EQ(model.size("a.None", homes), std::nullopt);
}

TEST(HomesModelLookups, ListedAppsByWindowsThenNameThenHomesOnly)
{
    test::addName("list.alpha", "alpha");
    test::addName("list.Beta", "Beta");
    test::addName("list.gamma", "gamma");
    test::addName("list.Delta", "Delta");
    test::addName("list.echo", "echo");
    HomesModel model;
    model.displays = { display("Built-in", { 0, 0, 1440, 900 }, "U1") };
    // Beta has windows and also a home, and must be listed once, with its two windows.
    model.apps = { { "list.Beta", 2 }, { "list.gamma", 5 }, { "list.alpha", 2 } };
    quorvel::AppHomes homes;
    homes.set("list.echo", model.displays[0].identity, std::nullopt);
    // A home on a display that is not attached still puts its application on the list.
    homes.set("list.Delta", quorvel::HomeDisplay { "U9", "Gone", 1, 1 }, std::nullopt);
    homes.set("list.Beta", model.displays[0].identity, std::nullopt);

    // More windows come first, and equal counts are ordered by name regardless of case: alpha
    // precedes Beta, while a plain byte comparison would put the capital B first. Applications
    // known from the homes alone follow with a count of 0.
    const std::vector<HomesModel::App> expected { { "list.gamma", 5 }, { "list.alpha", 2 }, { "list.Beta", 2 },
        { "list.Delta", 0 }, { "list.echo", 0 } };
    EXPECT_EQ(model.listedApps(homes), expected);
}

TEST(HomeNames, AreaTexts)
{
    struct Row {
        const char* name;
        quorvel::HomeArea area;
        Orientation orientation;
        const char* text;
    };
    // The first side runs along the longer edge, so it means left on landscape and top on
    // portrait. For a quarter the second value covers the other direction: (first, second) is
    // bottom left on landscape and top right on portrait. Indexes start at 0 and the texts at 1,
    // so cell(1, 0) reads "Column 2, row 1".
    const Row rows[] = {
        { "left half", quorvel::HomeArea::half(quorvel::HomeSide::first), Orientation::landscape, "left half" },
        { "top half", quorvel::HomeArea::half(quorvel::HomeSide::first), Orientation::portrait, "top half" },
        { "right half", quorvel::HomeArea::half(quorvel::HomeSide::second), Orientation::landscape, "right half" },
        { "bottom half", quorvel::HomeArea::half(quorvel::HomeSide::second), Orientation::portrait, "bottom half" },
        { "quarter (first, second) on portrait",
            quorvel::HomeArea::quarter(quorvel::HomeSide::first, quorvel::HomeSide::second), Orientation::portrait,
            "top right quarter" },
        { "quarter (first, second) on landscape",
            quorvel::HomeArea::quarter(quorvel::HomeSide::first, quorvel::HomeSide::second), Orientation::landscape,
            "bottom left quarter" },
        { "quarter (second, first) on landscape",
            quorvel::HomeArea::quarter(quorvel::HomeSide::second, quorvel::HomeSide::first), Orientation::landscape,
            "top right quarter" },
        { "column 0 counts from 1", quorvel::HomeArea::column(0), Orientation::landscape, "Column 1" },
        { "cell", quorvel::HomeArea::cell(1, 0), Orientation::landscape, "Column 2, row 1" },
        { "column half (2, second)", quorvel::HomeArea::columnHalf(2, quorvel::HomeSide::second),
            Orientation::landscape, "Column 3, half 2" },
        { "rect: its size", quorvel::HomeArea::rect({ 0, 0, 0.5, 1 }), Orientation::landscape, "1/2, full height" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeNames::area(row.area, row.orientation, std::nullopt), row.text);
    }
}

TEST(HomeNames, SizeTexts)
{
    struct Row {
        const char* name;
        quorvel::HomeRect rect;
        std::optional<quorvel::HomeGrid> grid;
        const char* text;
    };
    // Without a grid a rect is described by its fractions, or by percentages where no simple
    // fraction fits, as with 0.4 by 0.6. With a grid it is described by the columns and rows it
    // covers: on 3 by 2, x = 1/3 and width 2/3 cover columns 2 to 3, and y = 0.5 starts row 2.
    // Rows are left out at full height. In the last row half the height is no whole row of a 3 by
    // 1 grid, so the height is given as a fraction.
    const Row rows[] = {
        { "full screen", quorvel::HomeRect::full, std::nullopt, "Full screen" },
        { "quarter anywhere", { 0.5, 0.5, 0.5, 0.5 }, std::nullopt, "1/4" },
        { "full height", { 0, 0, 1.0 / 3, 1 }, std::nullopt, "1/3, full height" },
        { "full width", { 0, 0.5, 1, 0.5 }, std::nullopt, "Full width, 1/2 height" },
        { "width and height", { 0.25, 0.25, 0.5, 0.25 }, std::nullopt, "1/2 wide, 1/4 high" },
        { "percentages", { 0, 0, 0.4, 0.6 }, std::nullopt, "40% wide, 60% high" },
        { "one column", { 0, 0, 1.0 / 3, 1 }, quorvel::HomeGrid(3, 2), "Column 1" },
        { "columns", { 1.0 / 3, 0, 2.0 / 3, 1 }, quorvel::HomeGrid(3, 2), "Columns 2 to 3" },
        { "one cell", { 0, 0, 1.0 / 3, 0.5 }, quorvel::HomeGrid(3, 2), "Column 1, row 1" },
        { "cells", { 0, 0.5, 2.0 / 3, 0.5 }, quorvel::HomeGrid(3, 2), "Columns 1 to 2, row 2" },
        { "rows", { 0, 0, 1.0 / 3, 2.0 / 3 }, quorvel::HomeGrid(3, 3), "Column 1, rows 1 to 2" },
        { "columns part high", { 0, 0, 1.0 / 3, 0.5 }, quorvel::HomeGrid(3, 1), "Column 1, 1/2 high" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeNames::size(row.rect, row.grid), row.text);
    }
}

TEST(HomeNames, HomeAndTitleTexts)
{
    test::addName("title.Mail", "Mail");
    test::addName("title.Notes", "Notes");
    HomesModel model;
    // The second display is taller than wide, so the same half reads "left half" on one and "top
    // half" on the other.
    model.displays = { display("Built-in", { 0, 0, 1440, 900 }, "U1"), display("Tall", { 1440, 0, 1080, 1920 }, "U2") };
    EXPECT_EQ(HomeNames::home({ model.displays[0].identity, std::nullopt }, model), "Built-in");
    EXPECT_EQ(HomeNames::home({ model.displays[0].identity, quorvel::HomeArea::half(quorvel::HomeSide::first) }, model),
        "Built-in, left half");
    EXPECT_EQ(HomeNames::home({ model.displays[1].identity, quorvel::HomeArea::half(quorvel::HomeSide::first) }, model),
        "Tall, top half");
    // For a display that is not attached, the name comes from the home itself and the area is left
    // out.
    EXPECT_EQ(HomeNames::home({ quorvel::HomeDisplay { "U9", "Studio", 5120, 2880 },
                                  quorvel::HomeArea::half(quorvel::HomeSide::first) },
                  model),
        "Studio (not connected)");

    HomesModel::Area area { 0, {}, { "title.Mail", "title.Notes" }, 2, false, false,
        quorvel::HomeArea::half(quorvel::HomeSide::first) };
    EXPECT_EQ(HomeNames::title(area), "Mail + Notes");
    // A shared area is titled by its number of applications instead of their names.
    area.shared = true;
    EXPECT_EQ(HomeNames::title(area), "Everything else (2 apps)");
    area.shared = false;
    // An area with no applications has an empty title, not a placeholder.
    area.apps.clear();
    EXPECT_EQ(HomeNames::title(area), "");
}

TEST(OrganizeUIText, HooksLookUpAndFormatInTheirLocale)
{
    const TextHooks restore;
    EXPECT_EQ(L("%1$@, %2$@", "a", "b"), "a, b") << "without hooks: the key is its own text";

    // The explicit return type is needed: the branches return string literals and a std::string,
    // from which a lambda cannot deduce one type. Unknown keys come back unchanged, as "Clear
    // Home" does at the end.
    OrganizeUIText::lookup = [](std::string_view key) -> std::string {
        if (key == "%1$@, %2$@")
            return "%2$@ / %1$@";
        if (key == "left half")
            return "linke Hälfte";
        if (key == "%lld windows")
            return "%lld Fenster";
        return std::string(key);
    };
    // The locale is a hook separate from the lookup and governs number formatting: 1234 becomes
    // "1.234" with the German grouping point.
    OrganizeUIText::locale = [] { return icu::Locale("de_DE"); };
    EXPECT_EQ(L("%1$@, %2$@", "a", "b"), "b / a") << "a translation may reorder its arguments";
    EXPECT_EQ(L("%lld windows", 1234), "1.234 Fenster");
    EXPECT_EQ(HomeNames::area(quorvel::HomeArea::half(quorvel::HomeSide::first), Orientation::landscape, std::nullopt),
        "linke Hälfte");
    EXPECT_EQ(OrganizeUIText::string("Clear Home"), "Clear Home");
}

TEST(HomeNamesCache, NamesAreKeptIconFailuresAreNot)
{
    platform::sim::SimDesktop desktop;
    // Makes HomeNames ask the simulated desktop. Being declared after desktop, it is destroyed
    // first and never outlives the workspace it was given.
    const HomeNames::Installation installed(desktop.platform().workspace);
    desktop.installApp({ "cache.Mail", "/a/cache.Mail.desktop", "Mail", "" });
    EXPECT_EQ(HomeNames::app("cache.Mail"), "Mail");
    // Installs the same identifier again under a new name; the name already looked up must stay.
    // This also holds on a repeated run, where "Mail" is simply still kept.
    desktop.installApp({ "cache.Mail", "/a/cache.Mail.desktop", "Post", "" });
    EXPECT_EQ(HomeNames::app("cache.Mail"), "Mail") << "kept for the life of the process";
    // An application that is not installed is named by its identifier.
    EXPECT_EQ(HomeNames::app("cache.Gone"), "cache.Gone");

    // The icon cache outlives the test: a fresh identifier on each run keeps it
    // repeatable in one process (--gtest_repeat).
    static int runs = 0;
    const std::string iconApp = "cache.Icon" + std::to_string(++runs);
    // Nothing is installed under this identifier yet, so the lookup fails. It has to come before
    // the installation below to show that the failure is not remembered.
    EXPECT_FALSE(HomeNames::icon(iconApp).has_value());
    // The folder is deleted with this object, so it must stay in scope until the icon has been
    // read.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("icon.png");
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has uninitialized pixels, so it is filled before it is saved.
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(file));
    desktop.installApp({ iconApp, "/a/cache.Icon.desktop", "Icon", file.toStdString() });
    EXPECT_TRUE(HomeNames::icon(iconApp).has_value()) << "a failed lookup is asked again";
    // The application now has an empty icon path, so an icon returned after this must come from
    // the cache.
    desktop.installApp({ iconApp, "/a/cache.Icon.desktop", "Icon", "" });
    EXPECT_TRUE(HomeNames::icon(iconApp).has_value()) << "a found icon is kept";
}
