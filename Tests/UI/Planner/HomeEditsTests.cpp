/*
 * Checks the menus and size chips that change an application's home, which is a display plus an
 * optional area on it. The menu tests flatten nested entries to text with outline, or fetch one
 * entry with find and apply its edit to a copy of the homes. The chip tests compare the values
 * derived from model and homes, then the edit that a chosen preset returns. The OrganizeUIText
 * hooks are shared by the whole process, so a test that sets them puts them back to null before it
 * ends.
 */
#include "PlannerFixtures.h"

#include "Brantle/UI/Planner/HomeMenus.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "Brantle/UI/Planner/SizeChips.h"

#include "TolvaL10n/TolvaL10n.h"

#include <gtest/gtest.h>

using namespace brantle;
using brantle::test::display;
using brantle::test::TwoDisplays;
using Kind = MenuEntry::Kind;

namespace {

// Titles of a menu, submenus indented, "--" for separators, "(off)" after a disabled action.
std::vector<std::string> outline(const std::vector<MenuEntry>& entries, const std::string& indent = "")
{
    std::vector<std::string> lines;
    for (const MenuEntry& e : entries) {
        // A separator is finished here, so its title, its enabled flag and any children never
        // reach the outline.
        if (e.kind == Kind::separator) {
            lines.push_back(indent + "--");
            continue;
        }
        lines.push_back(indent + e.title + (e.enabled ? "" : " (off)"));
        // The recursion returns lines that already carry their indent, two more spaces per level,
        // so they are appended unchanged.
        for (const std::string& line : outline(e.children, indent + "  "))
            lines.push_back(line);
    }
    return lines;
}

// Searches depth first in menu order and compares an entry before its children. The first match
// wins: "left half" occurs under two displays in the detailed menu and would give the one of the
// upper display. The result points into the entries passed in, so they must outlive it, and it is
// null when no title matches.
const MenuEntry* find(const std::vector<MenuEntry>& entries, const std::string& title)
{
    for (const MenuEntry& e : entries) {
        if (e.title == title)
            return &e;
        if (const MenuEntry* inner = find(e.children, title))
            return inner;
    }
    return nullptr;
}

} // namespace

TEST(HomeMenu, PlainAndDetailedItems)
{
    TwoDisplays world;
    // The target lies on display 1, so "top left quarter" is expected under the DELL and under no
    // other display.
    world.model.targets.push_back({ 1, { 1448, 8, 100, 100 },
        quorvel::HomeArea::quarter(quorvel::HomeSide::first, quorvel::HomeSide::first), false });
    // A third display without targets: its detailed submenu is expected to stop after "Anywhere on
    // Spare" and the separator.
    world.model.displays.push_back(display("Spare", { -800, 0, 800, 600 }, "UUID-SPARE"));
    const HomesModel& model = world.model;

    // Plain detail gives one line per display with no submenu. Mail has no home, so Clear Home is
    // present but off.
    EXPECT_EQ(outline(HomeMenu::items(TwoDisplays::mail, model, world.homes, HomeMenu::Detail::plain)),
        (std::vector<std::string> {
            "Home: Built-in Display", "Home: DELL U2720Q", "Home: Spare", "--", "Clear Home (off)" }));
    // Files has a home on the DELL, which turns Clear Home on.
    EXPECT_EQ(outline(HomeMenu::items(TwoDisplays::files, model, world.homes, HomeMenu::Detail::detailed)),
        (std::vector<std::string> { "Home: Built-in Display", "  Anywhere on Built-in Display", "  --", "  left half",
            "  right half", "Home: DELL U2720Q", "  Anywhere on DELL U2720Q", "  --", "  left half", "  right half",
            "  top left quarter", "Home: Spare", "  Anywhere on Spare", "  --", "--", "Clear Home" }));

    // Choosing a display without area drops the home's area.
    const auto detailed = HomeMenu::items(TwoDisplays::files, model, world.homes, HomeMenu::Detail::detailed);
    // The menu is kept in a named variable because find returns a pointer into it.
    const MenuEntry* anywhere = find(detailed, "Anywhere on DELL U2720Q");
    ASSERT_TRUE(anywhere && anywhere->edit);
    // The three edits below run in turn on this one copy, each starting from the result of the one
    // before; world.homes stays as it was.
    quorvel::AppHomes homes = world.homes;
    anywhere->edit->apply(homes);
    EXPECT_EQ(homes.home(TwoDisplays::files), (quorvel::AppHome { model.displays[1].identity, std::nullopt }));
    const MenuEntry* quarter = find(detailed, "top left quarter");
    ASSERT_TRUE(quarter && quarter->edit);
    quarter->edit->apply(homes);
    EXPECT_EQ(homes.home(TwoDisplays::files)->area,
        quorvel::HomeArea::quarter(quorvel::HomeSide::first, quorvel::HomeSide::first));
    const MenuEntry* clear = find(detailed, "Clear Home");
    ASSERT_TRUE(clear && clear->edit);
    clear->edit->apply(homes);
    EXPECT_FALSE(homes.home(TwoDisplays::files).has_value());
}

// The shape of a tile's menu depends on how many applications the area holds: none gives an empty
// menu, one gives the plain list, several give a submenu for each.
TEST(HomeMenu, TileMenusAndAccessibleActions)
{
    const TwoDisplays world;
    const HomesModel& model = world.model;
    EXPECT_EQ(outline(HomeMenu::tileItems(model.areas[0], model, world.homes)),
        (std::vector<std::string> { "Home: Built-in Display", "Home: DELL U2720Q", "--", "Clear Home (off)" }));
    EXPECT_EQ(outline(HomeMenu::tileItems(model.areas[1], model, world.homes)),
        (std::vector<std::string> { "Notes", "  Home: Built-in Display", "  Home: DELL U2720Q", "  --",
            "  Clear Home (off)", "Music", "  Home: Built-in Display", "  Home: DELL U2720Q", "  --",
            "  Clear Home (off)", "Maps", "  Home: Built-in Display", "  Home: DELL U2720Q", "  --",
            "  Clear Home (off)" }));
    HomesModel::Area empty = model.areas[0];
    empty.apps.clear();
    EXPECT_TRUE(HomeMenu::tileItems(empty, model, world.homes).empty());
    HomesModel::Area two = model.areas[0];
    two.apps.push_back(TwoDisplays::code);
    // Two counts the submenus at the top level. A flat list would have four entries: two displays,
    // the separator and Clear Home.
    EXPECT_EQ(HomeMenu::tileItems(two, model, world.homes).size(), 2u) << "one submenu per application";

    const auto names = [](const std::vector<HomeMenu::NamedAction>& actions) {
        std::vector<std::string> result;
        for (const auto& a : actions)
            result.push_back(a.name);
        return result;
    };
    // Unlike the menu, which shows Clear Home switched off, the accessible actions leave it out
    // when there is nothing to clear.
    EXPECT_EQ(names(HomeMenu::actions(HomeMenu::tileApp(model.areas[0]), model, world.homes)),
        (std::vector<std::string> { "Home: Built-in Display", "Home: DELL U2720Q" }))
        << "no Clear Home without a home";
    EXPECT_EQ(names(HomeMenu::actions(HomeMenu::tileApp(model.areas[3]), model, world.homes)),
        (std::vector<std::string> { "Home: Built-in Display", "Home: DELL U2720Q", "Clear Home" }));
    EXPECT_TRUE(HomeMenu::actions(HomeMenu::tileApp(model.areas[1]), model, world.homes).empty())
        << "the shared area has none";
}

TEST(SizeChips, TitlesHelpAndAccessibleNames)
{
    std::vector<std::string> titles;
    std::vector<std::string> names;
    // Titles are collected in the order of presets, so the comparison below also fixes the order
    // of the chips, with Grid last.
    for (const quorvel::HomePreset p : SizeChips::presets) {
        titles.push_back(SizeChips::title(p));
        names.push_back(SizeChips::accessibleName(p));
        EXPECT_FALSE(SizeChips::help(p).empty());
    }
    EXPECT_EQ(titles, (std::vector<std::string> { "Auto", "Full", "1/2", "1/3", "2/3", "1/4", "Grid" }));
    EXPECT_EQ(
        names, (std::vector<std::string> { "Auto", "Full", "Size 1/2", "Size 1/3", "Size 2/3", "Size 1/4", "Grid" }));

    // The hook wraps each key it is asked for, which tells looked-up text from text that bypasses
    // the lookup: "Full" comes back in guillemets, "1/2" comes back bare.
    OrganizeUIText::lookup = [](std::string_view key) { return "«" + std::string(key) + "»"; };
    EXPECT_EQ(SizeChips::title(quorvel::HomePreset::half), "1/2") << "fractions stand as they are in every language";
    EXPECT_EQ(SizeChips::title(quorvel::HomePreset::full), "«Full»");
    // EXPECT lets the test run on after a failure, so this reset is reached. An ASSERT placed
    // between setting the hook and here could return early and leave it installed for later tests.
    OrganizeUIText::lookup = nullptr;
}

TEST(SizeChips, ValuesFollowTheLiveRectHome)
{
    TwoDisplays world;
    // The grid goes on display 1 alone, so the Grid chip can be seen enabled for code and disabled
    // for mail, whose area is on display 0.
    world.model.displays[1].grid = quorvel::HomeGrid(3, 1);
    const HomesModel& model = world.model;
    quorvel::AppHomes homes = world.homes;
    // 0.4 by 0.3 of the display matches none of the presets, yet it is a real rect and still gets
    // a size text.
    homes.set("chips.odd", model.displays[1].identity, quorvel::HomeArea::rect({ 0.1, 0.1, 0.4, 0.3 }));
    homes.set(
        "chips.gone", quorvel::HomeDisplay { "UUID-GONE", "Gone", 10, 10 }, quorvel::HomeArea::rect({ 0, 0, 0.5, 1 }));

    const auto onChips = [](const SizeChips::Values& v) {
        std::vector<std::string> on;
        for (const auto& chip : v.chips)
            if (chip.on)
                on.push_back(chip.title);
        return on;
    };

    const auto code = SizeChips::values(TwoDisplays::code, model, homes);
    EXPECT_EQ(code.display, 1);
    ASSERT_TRUE(code.live);
    EXPECT_EQ(code.current, quorvel::HomePreset(quorvel::HomePreset::quarter));
    EXPECT_EQ(onChips(code), std::vector<std::string> { "1/4" });
    EXPECT_EQ(code.sizeText, std::optional<std::string>("1/4"));
    EXPECT_TRUE(code.chips.back().enabled) << "the monitor has a grid of three columns";

    const auto odd = SizeChips::values("chips.odd", model, homes);
    EXPECT_FALSE(odd.current.has_value());
    EXPECT_TRUE(onChips(odd).empty()) << "a size matching no preset turns no chip on";
    EXPECT_TRUE(odd.sizeText.has_value());

    // Without a home there is no rect to match, so Auto is the chip that is on and the size text
    // stays empty.
    const auto mail = SizeChips::values(TwoDisplays::mail, model, homes);
    EXPECT_EQ(mail.display, 0) << "no home: the display of its area";
    EXPECT_EQ(onChips(mail), std::vector<std::string> { "Auto" });
    EXPECT_FALSE(mail.sizeText.has_value());
    EXPECT_FALSE(mail.chips.back().enabled) << "the laptop has no grid";
    EXPECT_EQ(mail.chips.back().help, "This display has no grid.");
    OrganizeUIText::noGridHelp = [] { return std::string("Pick a grid first."); };
    EXPECT_EQ(SizeChips::values(TwoDisplays::mail, model, homes).chips.back().help, "Pick a grid first.");
    // Cleared first, so that the long help expected below can come from installProgramHooks and
    // not from this lambda.
    OrganizeUIText::noGridHelp = nullptr;
    // The program's launch installs the long help (the short one was all it showed).
    OrganizeUIText::installProgramHooks();
    EXPECT_EQ(SizeChips::values(TwoDisplays::mail, model, homes).chips.back().help,
        "This display has no grid (Brantle gives displays none). Pick another size, or drag the area's edges.");
    EXPECT_EQ(OrganizeUIText::string("Auto"), tolva::TolvaL10n::string("Auto"));
    EXPECT_EQ(OrganizeUIText::currentLocale(), tolva::TolvaL10n::locale());
    // Installed hooks would carry over into later tests of the same process, some of which expect
    // a key to be its own text.
    OrganizeUIText::lookup = nullptr;
    OrganizeUIText::locale = nullptr;
    OrganizeUIText::noGridHelp = nullptr;

    // The stored rect is half a display, but with its display absent the 1/2 chip stays off and
    // Auto is on.
    const auto gone = SizeChips::values("chips.gone", model, homes);
    EXPECT_FALSE(gone.live.has_value()) << "a home on a display not shown has no live rect";
    EXPECT_EQ(onChips(gone), std::vector<std::string> { "Auto" });
    EXPECT_FALSE(gone.sizeText.has_value());
}

TEST(SizeChips, ApplyingAPreset)
{
    TwoDisplays world;
    world.model.displays.push_back(display("Portrait", { 4000, 0, 1080, 1920 }, "UUID-P"));
    const HomesModel& model = world.model;
    const quorvel::AppHomes& homes = world.homes;
    const quorvel::HomeDisplay dell = model.displays[1].identity;

    struct Row {
        const char* name;
        quorvel::HomePreset preset;
        int display;
        const char* app;
        // The expected edit; empty means that the preset must produce no edit at all.
        std::optional<HomeEdit> edit;
    };
    // Auto keeps the display of the existing home, not the one in the row: the grid row passes
    // display 0, which has no grid, and still expects the DELL, where files lives. A sized preset
    // does take the row's display, so full with display 0 moves files there. A third cuts the
    // longer side: on the 1080 by 1920 display it is the full width and 1/3 of the height.
    const Row rows[] = {
        { "half from the top left", quorvel::HomePreset::half, 1, TwoDisplays::code,
            HomeEdit { TwoDisplays::code, dell, quorvel::HomeArea::rect({ 0, 0, 0.5, 1 }) } },
        { "third of a portrait display's height", quorvel::HomePreset::third, 2, TwoDisplays::mail,
            HomeEdit { TwoDisplays::mail, model.displays[2].identity, quorvel::HomeArea::rect({ 0, 0, 1, 1.0 / 3 }) } },
        { "auto keeps the display, drops the rect", quorvel::HomePreset::automatic, 1, TwoDisplays::code,
            HomeEdit { TwoDisplays::code, dell, std::nullopt } },
        { "auto without a home changes nothing", quorvel::HomePreset::automatic, 0, TwoDisplays::mail, std::nullopt },
        { "grid without a grid is auto", quorvel::HomePreset::grid, 0, TwoDisplays::files,
            HomeEdit { TwoDisplays::files, dell, std::nullopt } },
        { "a chip moves the home to the size display", quorvel::HomePreset::full, 0, TwoDisplays::files,
            HomeEdit {
                TwoDisplays::files, model.displays[0].identity, quorvel::HomeArea::rect(quorvel::HomeRect::full) } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The homes are const and apply returns the edit instead of making it, so every row starts
        // from the same state.
        EXPECT_EQ(SizeChips::apply(row.preset, row.display, row.app, model, homes), row.edit);
    }
}
