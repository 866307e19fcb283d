/*
 * Checks how a plain MenuInputs value becomes the menu's items, status lines and icon name,
 * without showing a menu. A test typically starts from watching(), changes the few inputs it is
 * about, calls MenuModel::build and finds the items again by their shown title. The titles are
 * therefore lookup keys: rewording one in the model also fails tests that are about something
 * else. Builds are independent of each other, so one MenuInputs can be changed and built again
 * within a test.
 */
#include "Brantle/UI/MenuModel.h"

#include "VelmorCore/Keys/KeyNames.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

using brantle::MenuCommand;
using brantle::MenuInputs;
using brantle::MenuItem;
using brantle::MenuKey;
using brantle::MenuModel;
using brantle::RestoreMode;
using brantle::SkipReason;
using velmor::KeyCombo;

namespace {

// Key codes written as numbers: the first is expected to show as the letter r, the second to show
// no key at all.
constexpr std::uint32_t keyR = 15;
constexpr std::uint32_t keyF5 = 96;

// A trusted controller watching 12 windows on one display, nothing restored yet.
MenuInputs watching()
{
    // The base the tests change. What is not set here keeps its default, so both undo items start
    // disabled and there are no piles, no last restore and no last run.
    MenuInputs in;
    in.trusted = true;
    in.watching = 12;
    in.setupName = "Built-in Display";
    in.canOrganize = true;
    return in;
}

// Every pile gets the same place text and the same iconApp; a test that needs a pile without an
// icon resets iconApp afterwards. The place is shown after the title and the window count, as in
// "Notes (3): Built-in Display, left half".
MenuInputs::Pile pile(std::string title, std::vector<MenuInputs::PileWindow> windows)
{
    return MenuInputs::Pile { std::move(title), "Built-in Display, left half", "com.example.app", std::move(windows) };
}

// The top-level titles, "----" for a separator, as the demo run prints them.
std::vector<std::string> titles(const std::vector<MenuItem>& items)
{
    // Looks at one level only, not into children. Since separators are kept, comparing the list
    // checks titles, order and grouping at once.
    std::vector<std::string> out;
    for (const MenuItem& item : items)
        out.push_back(item.kind == MenuItem::Kind::separator ? "----" : item.title);
    return out;
}

// Finds the first item with exactly this title on one level; separators never match. The result
// refers into items, so a caller that passes the items of a temporary model must copy it or use it
// within the same expression. A miss records a failure and returns a default item, so the test
// runs on and its later checks may fail as well.
const MenuItem& item(const std::vector<MenuItem>& items, const std::string& title)
{
    for (const MenuItem& candidate : items)
        if (candidate.kind == MenuItem::Kind::item && candidate.title == title)
            return candidate;
    ADD_FAILURE() << "no item \"" << title << "\"";
    // Static, so that the returned reference stays valid after the function ends.
    static const MenuItem none;
    return none;
}

// For titles that may rightly be absent: unlike item(), a miss is a plain false and fails nothing.
bool has(const std::vector<MenuItem>& items, const std::string& title)
{
    for (const MenuItem& candidate : items)
        if (candidate.title == title)
            return true;
    return false;
}

} // namespace

TEST(MenuModel, TheWholeMenuOfATrustedControllerInOrder)
{
    const MenuModel model = MenuModel::build(watching());
    // Compares the complete list, so an item that is added, dropped or moved across a separator
    // fails here even if each single item is still right.
    EXPECT_EQ(titles(model.items),
        (std::vector<std::string> { "Watching 12 windows on Built-in Display", "Last restore: none yet", "----",
            "Restore Now", "Save Layout Now", "Undo Last Restore", "Skipped windows", "----", "Auto-Organize Windows",
            "Organize...", "Next Window in Pile", "Previous Window in Pile", "Undo Auto-Organize",
            "Overview of Piles...", "Piles", "----", "Mode", "Settings...", "----", "Quit Brantle" }));
    // Status lines are never choosable; the fixed commands carry their keys.
    EXPECT_FALSE(model.items[0].enabled);
    EXPECT_EQ(item(model.items, "Settings...").key, (MenuKey { ',', KeyCombo::command }));
    EXPECT_EQ(item(model.items, "Quit Brantle").key, (MenuKey { 'q', KeyCombo::command }));
    EXPECT_EQ(item(model.items, "Quit Brantle").command, MenuCommand::quit);
}

TEST(MenuModel, StatusLinesFollowTheControllersState)
{
    // The lines are the whole expected list in order, so an extra line fails just as a missing one
    // does.
    struct Row {
        const char* name;
        MenuInputs in;
        std::vector<std::string> lines;
    };
    // Left at its defaults, which count as access missing: the first line then asks for a window
    // manager instead of counting windows.
    MenuInputs untrusted;
    // Still trusted with 12 windows, yet the paused line takes the place of the watching line.
    MenuInputs sibling = watching();
    sibling.mirelleRunning = true;
    MenuInputs waitingOff = watching();
    // Two conditions at once, to fix their order: the wait comes before the mode, and both stand
    // between the watching line and the last restore.
    waitingOff.waitingFor = "unlock";
    waitingOff.mode = RestoreMode::off;
    MenuInputs restored = watching();
    // The skipped count is the length of the list, not a number of its own: 3 placed and one entry
    // give "3 placed, 1 skipped".
    restored.lastRestore = MenuInputs::LastRestore { "14:05", 3, { { "Mail", SkipReason::minimized } } };
    MenuInputs waitingOther = watching();
    // A reason the model has no wording for: the line says that a restore waits but does not show
    // the raw text.
    waitingOther.waitingFor = "something else";
    // Copied from restored, so the row shows that the failure comes after the last restore and
    // leaves that line as it was.
    MenuInputs unsaved = restored;
    unsaved.saveFailure = "cannot create /data/Brantle: Read-only file system";
    const Row rows[] = {
        { "access missing", untrusted, { "Needs a window manager to restore windows", "Last restore: none yet" } },
        { "the sibling product runs", sibling,
            { "Mirelle already restores your windows; Brantle is paused", "Last restore: none yet" } },
        { "mode off and a restore waiting for unlock", waitingOff,
            { "Watching 12 windows on Built-in Display", "Restore waits for unlock",
                "Mode is Off: restores only when you ask", "Last restore: none yet" } },
        { "an unknown wait", waitingOther,
            { "Watching 12 windows on Built-in Display", "Restore is waiting", "Last restore: none yet" } },
        { "a restore ran", restored,
            { "Watching 12 windows on Built-in Display", "Last restore: 14:05, 3 placed, 1 skipped" } },
        { "saves fail", unsaved,
            { "Watching 12 windows on Built-in Display", "Last restore: 14:05, 3 placed, 1 skipped",
                "Layouts are not being saved: cannot create /data/Brantle: Read-only file system" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MenuModel::statusLines(row.in), row.lines);
    }
}

TEST(MenuModel, PausedControllersDisableTheRestoreItems)
{
    // The access item is expected only where access is missing and the sibling does not run. With
    // both, the sibling decides and the item is not offered.
    struct Row {
        const char* name;
        bool trusted;
        bool sibling;
        bool grantAccess;
    };
    const Row rows[] = {
        { "access missing", false, false, true },
        { "the sibling product runs", true, true, false },
        { "both", false, true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuInputs in = watching();
        in.trusted = row.trusted;
        in.mirelleRunning = row.sibling;
        // An undo is available here, so when "Undo Last Restore" is disabled below, the pause is
        // the cause and not an empty history.
        in.canUndoRestore = true;
        // The restorer cannot organize while paused.
        in.canOrganize = false;
        const MenuModel model = MenuModel::build(in);
        // Asked with has() first, because item() would record a failure in the two rows where the
        // item is rightly absent.
        EXPECT_EQ(has(model.items, "Window Access..."), row.grantAccess);
        if (row.grantAccess) {
            EXPECT_TRUE(item(model.items, "Window Access...").enabled);
            EXPECT_EQ(item(model.items, "Window Access...").command, MenuCommand::openOnboarding);
        }
        for (const char* title : { "Restore Now", "Save Layout Now", "Undo Last Restore", "Auto-Organize Windows",
                 "Organize...", "Next Window in Pile", "Previous Window in Pile", "Overview of Piles..." })
            EXPECT_FALSE(item(model.items, title).enabled) << title;
        // These two must work in any state, or a paused program could be neither set up nor quit
        // from its own menu.
        EXPECT_TRUE(item(model.items, "Settings...").enabled);
        EXPECT_TRUE(item(model.items, "Quit Brantle").enabled);
    }
}

TEST(MenuModel, UndoItemsFollowWhatCanBeUndone)
{
    MenuInputs in = watching();
    EXPECT_FALSE(item(MenuModel::build(in).items, "Undo Last Restore").enabled);
    EXPECT_FALSE(item(MenuModel::build(in).items, "Undo Auto-Organize").enabled);
    // Both items were disabled with the same inputs a moment ago, so these two flags alone enable
    // them.
    in.canUndoRestore = true;
    in.canUndoOrganize = true;
    EXPECT_TRUE(item(MenuModel::build(in).items, "Undo Last Restore").enabled);
    EXPECT_TRUE(item(MenuModel::build(in).items, "Undo Auto-Organize").enabled);
}

TEST(MenuModel, SkippedWindowsListTheLastReport)
{
    // A copy, because the model is a temporary: a reference into its items would dangle after this
    // statement. With nothing skipped the submenu is disabled but still holds one "None" entry.
    const MenuItem none = item(MenuModel::build(watching()).items, "Skipped windows");
    EXPECT_FALSE(none.enabled);
    ASSERT_EQ(none.children.size(), 1u);
    EXPECT_EQ(none.children[0].title, "None");
    EXPECT_FALSE(none.children[0].enabled);

    MenuInputs in = watching();
    // Mail comes twice with different reasons, and Notes stands between: the entries follow the
    // report window by window and are neither merged by application nor sorted. That 0 windows
    // were placed does not hide them.
    in.lastRestore = MenuInputs::LastRestore { "9:41 AM", 0,
        { { "Mail", SkipReason::minimized }, { "Notes", SkipReason::otherSpace }, { "Mail", SkipReason::noMemory },
            { "Maps", SkipReason::waitingForDisplay } } };
    const MenuItem listed = item(MenuModel::build(in).items, "Skipped windows");
    EXPECT_TRUE(listed.enabled);
    EXPECT_EQ(titles(listed.children),
        (std::vector<std::string> { "Mail: minimized", "Notes: on another desktop", "Mail: no memory",
            "Maps: minimized until its monitor returns" }));
    // The parent is enabled so that it can be opened; the entries only inform and cannot be
    // chosen.
    for (const MenuItem& entry : listed.children)
        EXPECT_FALSE(entry.enabled);
}

TEST(MenuModel, KeyEquivalentsMirrorLettersAndDigitsOnly)
{
    struct Row {
        const char* name;
        KeyCombo combo;
        std::optional<MenuKey> key;
    };
    const std::uint32_t three = KeyCombo::control | KeyCombo::option | KeyCombo::command;
    // The digits table begins with the key for 1, so digits[1] shows as '2'. Shift does not turn
    // the letter into a capital: the key stays 'a' and shift is carried among the modifiers. Keys
    // that are neither letter nor digit give no key, and neither does a code without a name.
    const Row rows[] = {
        { "control+option+command+R", { keyR, three }, MenuKey { 'r', three } },
        { "a digit", { velmor::KeyCodes::digits[1], KeyCombo::command }, MenuKey { '2', KeyCombo::command } },
        { "shift stays a modifier", { velmor::KeyCodes::a, KeyCombo::shift | KeyCombo::command },
            MenuKey { 'a', KeyCombo::shift | KeyCombo::command } },
        { "a function key", { keyF5, three }, std::nullopt },
        { "Space", { velmor::KeyCodes::space, three }, std::nullopt },
        { "an arrow", { velmor::KeyCodes::left, three }, std::nullopt },
        { "Return", { velmor::KeyCodes::returnKey, three }, std::nullopt },
        { "a code without a name", { 0x7777, three }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuInputs in = watching();
        // Two different settings get the same combination, to show that the rule is not tied to
        // one item.
        in.keys[brantle::ShortcutKey::restoreKey] = row.combo;
        in.keys[brantle::ShortcutKey::overviewKey] = row.combo;
        const MenuModel model = MenuModel::build(in);
        EXPECT_EQ(item(model.items, "Restore Now").key, row.key);
        EXPECT_EQ(item(model.items, "Overview of Piles...").key, row.key);
    }
}

TEST(MenuModel, EveryShortcutSettingReachesItsItem)
{
    MenuInputs in = watching();
    // Makes a distinct combination for each setting: combo(0) shows as '1' and combo(7) as '8'.
    const auto combo = [](std::uint32_t digit) {
        return KeyCombo { velmor::KeyCodes::digits[digit], KeyCombo::command | KeyCombo::option };
    };
    // Filled by position, so the order must be that of the settings. Each character occurs once,
    // so two settings that were swapped would show the wrong digit on both items.
    in.keys = { combo(0), combo(1), combo(2), combo(3), combo(4), combo(5), combo(6), combo(7) };
    const MenuModel model = MenuModel::build(in);
    const std::pair<const char*, char> expected[] = { { "Restore Now", '1' }, { "Save Layout Now", '2' },
        { "Auto-Organize Windows", '3' }, { "Organize...", '4' }, { "Next Window in Pile", '5' },
        { "Previous Window in Pile", '6' }, { "Undo Auto-Organize", '7' }, { "Overview of Piles...", '8' } };
    for (const auto& [title, character] : expected) {
        SCOPED_TRACE(title);
        // Ends the test if there is no key, since the next line reads through the optional.
        ASSERT_TRUE(item(model.items, title).key);
        EXPECT_EQ(item(model.items, title).key->character, character);
    }
    // This item has no shortcut setting, so it stays without a key even when all the others are
    // set.
    EXPECT_FALSE(item(model.items, "Undo Last Restore").key);
}

// A combination another program holds (its registration failed: "taken
// (10)") was shown as the item's key, and the user pressed it in vain.
TEST(MenuModel, RegressionAShortcutAnotherProgramHoldsShowsNoKey)
{
    const std::uint32_t three = KeyCombo::control | KeyCombo::option | KeyCombo::command;
    const KeyCombo restore { keyR, three };
    const KeyCombo save { 1, three }; // S
    struct Row {
        const char* name;
        // Holds combinations rather than settings: an item loses its key when its own combination
        // is in the set.
        std::unordered_set<KeyCombo> unavailable;
        std::optional<MenuKey> restoreKey;
    };
    // In the last row the set holds the same letter with command alone. That is not
    // control+option+command+R, so the restore item keeps its key: letter and modifiers must both
    // match.
    const Row rows[] = {
        { "both registered", {}, MenuKey { 'r', three } },
        { "restore's taken", { restore }, std::nullopt },
        { "a combination no item has", { KeyCombo { keyR, KeyCombo::command } }, MenuKey { 'r', three } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuInputs in = watching();
        in.keys[brantle::ShortcutKey::restoreKey] = restore;
        in.keys[brantle::ShortcutKey::saveKey] = save;
        in.unavailable = row.unavailable;
        const MenuModel model = MenuModel::build(in);
        EXPECT_EQ(item(model.items, "Restore Now").key, row.restoreKey);
        // The save combination is in none of the sets, so one taken combination must not clear the
        // key of another item.
        EXPECT_EQ(item(model.items, "Save Layout Now").key, (MenuKey { 's', three }));
    }
}

TEST(MenuModel, PilesKeepTheirAreaNumberWhenAnEarlierPileIsEmpty)
{
    MenuInputs in = watching();
    // Mail is empty and gets no entry, but the numbers count places in this list, not in the menu:
    // Notes is shown first and still carries 1, the last pile 2. With menu positions instead,
    // choosing Notes would bring the pile numbered 0 forward.
    in.piles = { pile("Mail", {}), pile("Notes", { { 7, "Groceries" }, { 8, "" }, { 9, std::nullopt } }),
        pile("Everything else (2 apps)", { { 11, "Report" } }) };
    // This pile stands for two applications, so it is given no icon application, and its menu
    // entry must then have none either.
    in.piles[2].iconApp.reset();
    const MenuItem piles = item(MenuModel::build(in).items, "Piles");
    EXPECT_TRUE(piles.enabled);
    ASSERT_EQ(titles(piles.children),
        (std::vector<std::string> {
            "Notes (3): Built-in Display, left half", "Everything else (2 apps) (1): Built-in Display, left half" }));

    const MenuItem& notes = piles.children[0];
    EXPECT_EQ(notes.iconApp, "com.example.app");
    // An empty title and a missing one read the same. Such windows can still be chosen, because
    // the command goes by the window's number and not by its title.
    EXPECT_EQ(titles(notes.children),
        (std::vector<std::string> { "Bring Pile Forward", "----", "Groceries", "Untitled window", "Untitled window" }));
    EXPECT_EQ(notes.children[0].command, MenuCommand::bringPile);
    EXPECT_EQ(notes.children[0].data, brantle::MenuData(std::int64_t { 1 }));
    // Child 0 brings the whole pile and child 1 is the separator, so the windows begin at child 2
    // and child 3 is the second window, number 8. A pile is named by a signed number, its place in
    // the list, and a window by an unsigned one, its id.
    EXPECT_EQ(notes.children[3].command, MenuCommand::bringWindow);
    EXPECT_EQ(notes.children[3].data, brantle::MenuData(std::uint64_t { 8 }));
    EXPECT_TRUE(notes.children[4].enabled);

    const MenuItem& shared = piles.children[1];
    EXPECT_FALSE(shared.iconApp);
    EXPECT_EQ(shared.children[0].data, brantle::MenuData(std::int64_t { 2 }));
}

TEST(MenuModel, NoPilesWhileOrganizingIsNotPossibleOrAllAreEmpty)
{
    struct Row {
        const char* name;
        bool canOrganize;
        std::vector<MenuInputs::Pile> piles;
    };
    // The first row has a window to list, so only canOrganize can empty the menu there. The other
    // two allow organizing but have nothing to show.
    const Row rows[] = {
        { "organizing not possible", false, { pile("Mail", { { 1, "Inbox" } }) } },
        { "every pile empty", true, { pile("Mail", {}), pile("Notes", {}) } },
        { "no plan areas", true, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuInputs in = watching();
        in.canOrganize = row.canOrganize;
        in.piles = row.piles;
        const MenuItem piles = item(MenuModel::build(in).items, "Piles");
        EXPECT_FALSE(piles.enabled);
        EXPECT_EQ(titles(piles.children), std::vector<std::string> { "None" });
    }
}

TEST(MenuModel, TheLastOrganizeRunFollowsThePiles)
{
    MenuInputs in = watching();
    in.lastRun = MenuInputs::LastRun { "14:05", 9, 2 };
    const std::vector<std::string> top = titles(MenuModel::build(in).items);
    // Found by position, because the line has to come directly after "Piles", before the
    // separator. The assertion below is needed first: without a match, piles + 1 would step past
    // the end.
    const auto piles = std::find(top.begin(), top.end(), "Piles");
    ASSERT_NE(piles, top.end());
    EXPECT_EQ(*(piles + 1), "Organized at 14:05: 9 moved, 2 left alone");
    EXPECT_FALSE(item(MenuModel::build(in).items, "Organized at 14:05: 9 moved, 2 left alone").enabled);
}

TEST(MenuModel, ARunWhoseWindowsAllStayedSaysNothingCouldBeMoved)
{
    // Under a tiling window manager the line used to count windows as moved
    // that stayed where they were.
    struct Row {
        const char* name;
        std::int64_t moved;
        std::int64_t stayed;
        const char* shown;
    };
    // The stayed count is never shown; it only picks the wording. With 0 moved and 5 stayed the
    // line says that nothing could be moved, with 0 and 0 it plainly says "0 moved", and as soon
    // as one window moved the number is given. The 2 left alone are a separate count, the same in
    // every row.
    const Row rows[] = {
        { "every window stayed", 0, 5, "Organized at 14:05: nothing could be moved, 2 left alone" },
        { "some moved, some stayed", 3, 2, "Organized at 14:05: 3 moved, 2 left alone" },
        { "nothing had to move", 0, 0, "Organized at 14:05: 0 moved, 2 left alone" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuInputs in = watching();
        in.lastRun = MenuInputs::LastRun { "14:05", row.moved, 2, row.stayed };
        const std::vector<std::string> top = titles(MenuModel::build(in).items);
        const auto piles = std::find(top.begin(), top.end(), "Piles");
        ASSERT_NE(piles, top.end());
        EXPECT_EQ(*(piles + 1), row.shown);
    }
}

TEST(MenuModel, TheModeMenuChecksTheCurrentMode)
{
    for (const RestoreMode current : RestoreMode::allCases()) {
        SCOPED_TRACE(std::string(current.raw()));
        MenuInputs in = watching();
        in.mode = current;
        const MenuItem mode = item(MenuModel::build(in).items, "Mode");
        // An assertion, as the loop below indexes three children.
        ASSERT_EQ(titles(mode.children), (std::vector<std::string> { "Automatic", "Ask", "Off" }));
        // Each entry carries the raw value of the mode at the same place in allCases(), so titles
        // and cases must keep one order. The current mode's entry is checked but stays enabled
        // like the others.
        for (std::size_t i = 0; i < 3; ++i) {
            const RestoreMode shown = RestoreMode::allCases()[i];
            EXPECT_EQ(mode.children[i].data, brantle::MenuData(std::string(shown.raw())));
            EXPECT_EQ(mode.children[i].check, shown == current ? MenuItem::Check::on : MenuItem::Check::off);
            EXPECT_TRUE(mode.children[i].enabled);
        }
    }
}

TEST(MenuModel, TheIconFollowsAccessAndTheSiblingProduct)
{
    // The arguments are access first, then whether the sibling runs. Only access without the
    // sibling gives the active symbol. The strings are compared by content, since equal literals
    // need not share an address.
    EXPECT_STREQ(MenuModel::iconSymbol(true, false), "rectangle.2.swap");
    EXPECT_STREQ(MenuModel::iconSymbol(false, false), "rectangle.on.rectangle.slash");
    EXPECT_STREQ(MenuModel::iconSymbol(true, true), "rectangle.on.rectangle.slash");
}
