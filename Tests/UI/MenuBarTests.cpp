// The status menu over both controllers on the simulated desktop: the tree
// turned into Qt menus at every opening, the commands it carries out, the
// icon and the demo opening. Pictures go to the build folder's "pictures".
#include "OverviewFixture.h"

#include "Brantle/App/Settings/HotKeys.h"
#include "Brantle/UI/MenuBar.h"
#include "Platform/KeyMapping.h"
#include "SharedUI/StandardMainMenu.h"

#include "VelmorCore/Keys/KeyNames.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace overview_test;
using brantle::MenuBar;
using brantle::MenuCommand;
using velmor::KeyCombo;

namespace {

constexpr std::uint32_t keyR = 15;
constexpr std::uint32_t keyO = 31;

// Mail with two windows and Notes with one, organized; a tray that never comes.
class MenuBarTest : public ::testing::Test, public OverviewWorld {
protected:
    void SetUp() override
    {
        mail = app(501, "com.example.mail");
        notes = app(502, "com.example.notes");
        inbox = window(mail, "Inbox", { 40, 60, 900, 600 });
        drafts = window(mail, "", { 80, 90, 900, 600 });
        groceries = window(notes, "Groceries", { 300, 200, 500, 400 });
    }
    void TearDown() override { bar.reset(); }

    MenuBar& make(MenuBar::Artwork artwork = &brantle::TrayIcon::artwork)
    {
        const platform::Platform services = desktop.platform();
        bar = std::make_unique<MenuBar>(
            restorer, organizer,
            MenuBar::Actions { [this] { calls.push_back("settings"); }, [this] { calls.push_back("onboarding"); },
                [this] { calls.push_back("overview"); } },
            MenuBar::Services { services.workspace, services.screens, desktop.loop(), desktop.clock(), trace, hotKeys,
                layout, [this] { return saveFailure; } },
            [] { return false; }, std::move(artwork));
        return *bar;
    }

    // Opens the menu as the platform does before showing it.
    QMenu& opened()
    {
        Q_EMIT bar->menu().aboutToShow();
        return bar->menu();
    }

    // The menu's entries: titles (with the shown key after a tab), "----" for separators.
    static std::vector<std::string> texts(const QMenu& menu)
    {
        std::vector<std::string> out;
        for (const QAction* action : menu.actions())
            out.push_back(action->isSeparator() ? "----" : action->text().toStdString());
        return out;
    }
    static QAction* action(const QMenu& menu, const QString& title)
    {
        for (QAction* candidate : menu.actions()) {
            if (candidate->text() == title || candidate->text().startsWith(title + QLatin1Char('\t')))
                return candidate;
        }
        ADD_FAILURE() << "no item \"" << title.toStdString() << "\"";
        return nullptr;
    }

    ProcessId mail, notes;
    SimWindowId inbox, drafts, groceries;
    brantle::HotKeys hotKeys { desktop.hotKeys(), trace, desktop.loop(), desktop.clock() };
    // The desktop's keyboard layout, as the menu's maker hands it in: none by default.
    platform::KeyMapping::BaseKeysym layout;
    // Why saves fail, as the program tells the menu: none by default.
    std::optional<std::string> saveFailure;
    std::unique_ptr<MenuBar> bar;
    std::vector<std::string> calls;
};

} // namespace

TEST_F(MenuBarTest, EveryOpeningBuildsTheMenuAfreshFromTheControllers)
{
    startOrganizer();
    prefs.setShortcut(
        brantle::ShortcutKey::restoreKey, KeyCombo { keyR, KeyCombo::control | KeyCombo::option | KeyCombo::command });
    prefs.setShortcut(brantle::ShortcutKey::overviewKey, KeyCombo { velmor::KeyCodes::space, KeyCombo::command });
    make();
    QMenu& menu = opened();
    const std::vector<std::string> first = texts(menu);
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0], "Watching 3 windows on " + restorer->setupName());
    EXPECT_EQ(first[1], "Last restore: none yet");
    EXPECT_EQ(first[2], "----");
    // Shown in the shortcut column through the program's modifier mapping
    // (command is Ctrl, control Super, option Alt); Space gives no key.
    EXPECT_EQ(first[3], "Restore Now\tCtrl+Alt+Super+R");
    EXPECT_EQ(action(menu, "Overview of Piles...")->text(), "Overview of Piles...");
    EXPECT_EQ(action(menu, "Settings...")->text(), "Settings...\tCtrl+,");
    EXPECT_EQ(action(menu, "Quit Brantle")->text(), "Quit Brantle\tCtrl+Q");
    // Displayed only: nothing is registered with Qt.
    for (const QAction* entry : menu.actions())
        EXPECT_TRUE(entry->shortcut().isEmpty());
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    EXPECT_TRUE(action(menu, "Restore Now")->isEnabled());
    EXPECT_FALSE(action(menu, "Undo Auto-Organize")->isEnabled());
    // Nothing organized yet: the piles come from a fresh layout of the latest scan.
    EXPECT_TRUE(action(menu, "Piles")->isEnabled());

    // The next opening reflects what changed in between.
    organizeAndSettle();
    prefs.setMode(brantle::RestoreMode::off);
    opened();
    EXPECT_EQ(texts(menu)[1], "Mode is Off: restores only when you ask");
    EXPECT_TRUE(action(menu, "Undo Auto-Organize")->isEnabled());
    EXPECT_EQ(texts(menu).size(), first.size() + 2) << "the mode line and the last organize run";

    QMenu* modes = action(menu, "Mode")->menu();
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(texts(*modes), (std::vector<std::string> { "Automatic", "Ask", "Off" }));
    EXPECT_TRUE(action(*modes, "Off")->isChecked());
    EXPECT_FALSE(action(*modes, "Automatic")->isChecked());
    EXPECT_EQ(action(*modes, "Ask")->data(), QVariant(QStringLiteral("ask")));
}

TEST_F(MenuBarTest, ARunWhoseWindowsAllStayedSaysSoAndOffersNoUndo)
{
    // Under a tiling window manager the menu used to say "3 moved" and offer
    // an undo of a run that had moved nothing.
    for (const SimWindowId id : { inbox, drafts, groceries }) {
        desktop.windowKnobs(id).refusesPosition = true;
        desktop.windowKnobs(id).refusesSize = true;
    }
    startOrganizer();
    organizeAndSettle();
    make();
    QMenu& menu = opened();
    const std::vector<std::string> shown = texts(menu);
    const auto piles = std::find(shown.begin(), shown.end(), "Piles");
    ASSERT_NE(piles, shown.end());
    ASSERT_NE(piles + 1, shown.end());
    EXPECT_TRUE((piles + 1)->starts_with("Organized at ")) << *(piles + 1);
    EXPECT_TRUE((piles + 1)->ends_with(": nothing could be moved, 0 left alone")) << *(piles + 1);
    EXPECT_FALSE(action(menu, "Undo Auto-Organize")->isEnabled());
    menu.popup(QPoint(0, 0));
    savePicture(menu, QStringLiteral("status-menu-nothing-moved"));
    menu.close();
}

TEST_F(MenuBarTest, PilesListTheirWindowsWithTheirPayloads)
{
    startOrganizer();
    organizeAndSettle();
    make();
    QMenu& menu = opened();
    QMenu* piles = action(menu, "Piles")->menu();
    ASSERT_NE(piles, nullptr);
    ASSERT_EQ(piles->actions().size(), 2);
    QAction* mailPile = piles->actions()[0];
    EXPECT_TRUE(mailPile->text().startsWith("com.example.mail (2): ")) << mailPile->text().toStdString();
    QMenu* windows = mailPile->menu();
    ASSERT_NE(windows, nullptr);
    const std::vector<std::string> titles = texts(*windows);
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0], "Bring Pile Forward");
    EXPECT_EQ(titles[1], "----");
    // The window without a title.
    EXPECT_TRUE(std::find(titles.begin(), titles.end(), "Untitled window") != titles.end());
    EXPECT_EQ(windows->actions()[0]->data().typeId(), QMetaType::LongLong);
    EXPECT_EQ(windows->actions()[2]->data().typeId(), QMetaType::ULongLong);

    // Choosing a window brings it to the front.
    desktop.raise(groceries);
    const QAction* untitled = action(*windows, "Untitled window");
    ASSERT_NE(untitled, nullptr);
    windows->actions()[windows->actions().indexOf(untitled)]->trigger();
    desktop.runUntilIdle();
    EXPECT_EQ(frontOf({ inbox, drafts, groceries }), drafts);
}

TEST_F(MenuBarTest, CommandsIgnoreAPayloadOfTheWrongKind)
{
    startOrganizer();
    organizeAndSettle();
    make();
    desktop.raise(groceries);
    struct Row {
        const char* name;
        MenuCommand command;
        QVariant data;
    };
    const Row rows[] = {
        { "a pile without a number", MenuCommand::bringPile, QVariant(QStringLiteral("0")) },
        { "a window id as text", MenuCommand::bringWindow, QVariant(QStringLiteral("1")) },
        { "a window no longer listed", MenuCommand::bringWindow, QVariant::fromValue(quint64 { 999999 }) },
        { "a mode other than the three", MenuCommand::pickMode, QVariant(QStringLiteral("sometimes")) },
        { "a mode as a number", MenuCommand::pickMode, QVariant(2) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bar->perform(row.command, row.data);
        desktop.runUntilIdle();
        EXPECT_EQ(frontOf({ inbox, drafts, groceries }), groceries);
        EXPECT_EQ(prefs.mode(), brantle::RestoreMode::automatic);
    }
    bar->perform(MenuCommand::pickMode, QVariant(QStringLiteral("off")));
    EXPECT_EQ(prefs.mode(), brantle::RestoreMode::off);
}

TEST_F(MenuBarTest, TheShellsActionsAndQuit)
{
    startOrganizer();
    desktop.setTrusted(false);
    desktop.advance(60.5);
    make();
    int quits = 0;
    QObject::connect(bar.get(), &MenuBar::quitRequested, [&] { ++quits; });
    QMenu& menu = opened();
    action(menu, "Window Access...")->trigger();
    action(menu, "Settings...")->trigger();
    action(menu, "Quit Brantle")->trigger();
    bar->perform(MenuCommand::overview, {});
    EXPECT_EQ(calls, (std::vector<std::string> { "onboarding", "settings", "overview" }));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(texts(menu)[0], "Needs a window manager to restore windows");
    EXPECT_FALSE(action(menu, "Restore Now")->isEnabled());
    EXPECT_FALSE(action(menu, "Auto-Organize Windows")->isEnabled());
    EXPECT_FALSE(action(menu, "Piles")->isEnabled());
}

TEST_F(MenuBarTest, EveryKeyShownWorksWhileTheMenuIsOpen)
{
    startOrganizer();
    // (A combination with Alt closes an open menu at the Alt, as Qt's menus
    // do; the global hot key then takes the rest of it.)
    prefs.setShortcut(brantle::ShortcutKey::overviewKey, KeyCombo { keyO, KeyCombo::shift | KeyCombo::command });
    make();
    int quits = 0;
    QObject::connect(bar.get(), &MenuBar::quitRequested, [&] { ++quits; });
    QMenu& menu = bar->menu();
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> calls;
        int quits;
    };
    const Row rows[] = {
        { "Settings... Ctrl+,", Qt::Key_Comma, Qt::ControlModifier, { "settings" }, 0 },
        { "Quit Brantle Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, {}, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        quits = 0;
        // Closed, the menu takes no key.
        QTest::keyClick(&menu, row.key, row.modifiers);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(quits, 0);

        menu.popup(QPoint(0, 0));
        ASSERT_TRUE(menu.isVisible());
        QTest::keyClick(&menu, row.key, row.modifiers);
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(quits, row.quits);
        EXPECT_FALSE(menu.isVisible()) << "the menu closes as after a click";
        menu.close();
    }

    // A global shortcut reaches the open menu as a plain key press: its item acts.
    calls.clear();
    menu.popup(QPoint(0, 0));
    QTest::keyClick(&menu, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(calls, std::vector<std::string> { "overview" });
    EXPECT_FALSE(menu.isVisible());
}

// A combination another program holds ("taken (10)") was shown as the item's
// key, and the user pressed it in vain.
TEST_F(MenuBarTest, RegressionAShortcutAnotherProgramHoldsShowsNoKeyUntilItIsRegistered)
{
    startOrganizer();
    const KeyCombo restore { keyR, KeyCombo::control | KeyCombo::option | KeyCombo::command };
    prefs.setShortcut(brantle::ShortcutKey::restoreKey, restore);
    make();
    desktop.hotKeys().take(restore.keyCode, restore.modifiers);
    hotKeys.set({ { restore, [] {} } });
    EXPECT_EQ(action(opened(), "Restore Now")->text(), "Restore Now");
    EXPECT_EQ(prefs.shortcut(brantle::ShortcutKey::restoreKey), restore) << "the setting keeps it";

    desktop.hotKeys().release(restore.keyCode, restore.modifiers);
    hotKeys.set({ { restore, [] {} } });
    EXPECT_EQ(action(opened(), "Restore Now")->text(), "Restore Now\tCtrl+Alt+Super+R");
}

// Restore's combination is another program's, organize's is ours. Also at
// device pixel ratio 2 ("UITests.scale2"), where the name carries "@2x".
TEST_F(MenuBarTest, PictureOfTheMenuWithAShortcutAnotherProgramHolds)
{
    startOrganizer();
    const std::uint32_t three = KeyCombo::control | KeyCombo::option | KeyCombo::command;
    const KeyCombo restore { keyR, three };
    const KeyCombo organize { keyO, three };
    prefs.setShortcut(brantle::ShortcutKey::restoreKey, restore);
    prefs.setShortcut(brantle::ShortcutKey::organizeKey, organize);
    desktop.hotKeys().take(restore.keyCode, restore.modifiers);
    hotKeys.set({ { restore, [] {} }, { organize, [] {} } });
    make();
    QMenu& menu = opened();
    menu.popup(QPoint(0, 0));
    EXPECT_EQ(action(menu, "Restore Now")->text(), "Restore Now");
    EXPECT_EQ(action(menu, "Auto-Organize Windows")->text(), "Auto-Organize Windows\tCtrl+Alt+Super+O");
    const bool ratio2 = menu.devicePixelRatio() != 1;
    savePicture(menu, QStringLiteral("status-menu-taken") + (ratio2 ? "@2x" : ""));
    menu.close();
}

// Saves that fail show in the status lines, read at every opening. Also at
// device pixel ratio 2 ("UITests.scale2"), where the name carries "@2x".
TEST_F(MenuBarTest, PictureOfTheMenuWhileSavesFail)
{
    startOrganizer();
    make();
    const std::vector<std::string> saving = texts(opened());
    saveFailure = "cannot create /home/ada/.local/share/Brantle: Read-only file system";
    QMenu& menu = opened();
    const std::vector<std::string> failing = texts(menu);
    ASSERT_EQ(failing.size(), saving.size() + 1);
    const std::string line = "Layouts are not being saved: " + *saveFailure;
    EXPECT_NE(std::find(failing.begin(), failing.end(), line), failing.end());
    EXPECT_FALSE(action(menu, QString::fromStdString(line))->isEnabled());
    menu.popup(QPoint(0, 0));
    const bool ratio2 = menu.devicePixelRatio() != 1;
    savePicture(menu, QStringLiteral("status-menu-unsaved") + (ratio2 ? "@2x" : ""));
    menu.close();
}

// With the menu open, Ctrl+Q matched both the menu's own key and the main
// menu's application-wide Quit, held by a window of the program ("Ambiguous
// shortcut overload"), and neither acted; two items showing one combination
// were silent the same way. Every key shown acts once, as with the menu
// closed: of two items with one combination the first, as in the hot-key table.
TEST_F(MenuBarTest, RegressionEveryKeyShownActsOnceWithTheMenuOpen)
{
    startOrganizer();
    organizeAndSettle();
    desktop.setFrontmost(mail);
    // Next Window in Pile and Overview of Piles share Ctrl+Shift+P.
    const KeyCombo shared { 35, KeyCombo::shift | KeyCombo::command };
    prefs.setShortcut(brantle::ShortcutKey::cycleKey, shared);
    prefs.setShortcut(brantle::ShortcutKey::overviewKey, shared);
    make();
    int quits = 0;
    QObject::connect(bar.get(), &MenuBar::quitRequested, [&] { ++quits; });
    // The program's main menu, its keys held by an open window of the program.
    brantle::StandardMainMenu::install(QStringLiteral("Brantle"), [&] { ++quits; },
        { [](std::string_view key) { return std::string(key); },
            [](std::string_view key, const std::string&) { return std::string(key); } });
    QWidget settings;
    settings.show();
    QMenu& menu = bar->menu();
    const std::vector<SimWindowId> pile { inbox, drafts };

    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> calls;
        int quits;
        bool cycled;
    };
    const Row rows[] = {
        { "Quit Brantle, Ctrl+Q, also the main menu's", Qt::Key_Q, Qt::ControlModifier, {}, 1, false },
        { "Settings..., Ctrl+,", Qt::Key_Comma, Qt::ControlModifier, { "settings" }, 0, false },
        { "Ctrl+Shift+P: the next window in the pile, once; no overview", Qt::Key_P,
            Qt::ControlModifier | Qt::ShiftModifier, {}, 0, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        quits = 0;
        const std::optional<SimWindowId> front = frontOf(pile);
        ASSERT_TRUE(front);
        menu.popup(QPoint(0, 0));
        ASSERT_TRUE(menu.isVisible());
        QTest::keyClick(&menu, row.key, row.modifiers);
        QCoreApplication::sendPostedEvents();
        desktop.runUntilIdle();
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(quits, row.quits);
        EXPECT_EQ(frontOf(pile) != front, row.cycled);
        EXPECT_FALSE(menu.isVisible());
        menu.close();
    }
    brantle::StandardMainMenu::uninstall();
}

// Under X11 a key pressed with Shift arrives as the character it types then
// (Shift+1 as "!"): the open menu matched the character Qt reported, and a
// shown key of Shift and a digit did nothing.
TEST_F(MenuBarTest, RegressionAKeyOfShiftAndADigitWorksWhileTheMenuIsOpen)
{
    startOrganizer();
    organizeAndSettle();
    desktop.setFrontmost(mail);
    prefs.setShortcut(brantle::ShortcutKey::cycleKey, KeyCombo { 18, KeyCombo::shift | KeyCombo::command }); // 1
    prefs.setShortcut(brantle::ShortcutKey::overviewKey, KeyCombo { 35, KeyCombo::shift | KeyCombo::command }); // P
    // X keycodes 10, 11 and 33 type "1", "2" and "p" without modifiers.
    layout = [](std::uint32_t keycode) -> std::optional<std::uint32_t> {
        switch (keycode) {
        case 10:
            return '1';
        case 11:
            return '2';
        case 33:
            return 'p';
        default:
            return std::nullopt;
        }
    };
    make();
    QMenu& menu = bar->menu();
    const std::vector<SimWindowId> pile { inbox, drafts };
    constexpr quint32 xShift = 0x01, xControl = 0x04;
    // Presses as the X11 platform plugin delivers them: Qt's key and the keysym
    // with the modifiers applied, the X keycode and the X state.
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 keycode;
        quint32 keysym;
        quint32 state;
        std::vector<std::string> calls;
        bool cycled;
    };
    const Row rows[] = {
        { "Ctrl+Shift+1 comes as \"!\": the next window in the pile", Qt::Key_Exclam,
            Qt::ControlModifier | Qt::ShiftModifier, 10, '!', xControl | xShift, {}, true },
        { "Ctrl+Shift+2, another key: nothing", Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier, 11, '@',
            xControl | xShift, {}, false },
        { "Ctrl+1, without Shift: nothing", Qt::Key_1, Qt::ControlModifier, 10, '1', xControl, {}, false },
        { "Ctrl+Shift+P comes as \"P\": the overview", Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, 33, 'P',
            xControl | xShift, { "overview" }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        const std::optional<SimWindowId> front = frontOf(pile);
        ASSERT_TRUE(front);
        menu.popup(QPoint(0, 0));
        ASSERT_TRUE(menu.isVisible());
        QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, row.keycode, row.keysym, row.state);
        QCoreApplication::sendEvent(&menu, &press);
        QCoreApplication::sendPostedEvents();
        desktop.runUntilIdle();
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(frontOf(pile) != front, row.cycled);
        menu.close();
    }
}

TEST_F(MenuBarTest, AutoOrganizeByItsKeyIsItsHotKeyPressed)
{
    startOrganizer();
    const platform::Connection planner = organizer->plannerRequested.connect([this] { calls.push_back("planner"); });
    prefs.setShortcut(brantle::ShortcutKey::organizeKey, KeyCombo { keyO, KeyCombo::shift | KeyCombo::command });
    make();
    QMenu& menu = bar->menu();
    const auto pressWithTheMenuOpen = [&] {
        menu.popup(QPoint(0, 0));
        QTest::keyClick(&menu, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        desktop.runUntilIdle();
    };
    // A second press within 0.6 s opens the planner, as a double press of the hot key does.
    pressWithTheMenuOpen();
    EXPECT_TRUE(calls.empty());
    desktop.advance(0.3);
    pressWithTheMenuOpen();
    EXPECT_EQ(calls, std::vector<std::string> { "planner" });

    // Chosen with the mouse, it always organizes.
    calls.clear();
    desktop.advance(5);
    action(opened(), "Auto-Organize Windows")->trigger();
    desktop.advance(0.3);
    action(opened(), "Auto-Organize Windows")->trigger();
    desktop.runUntilIdle();
    EXPECT_TRUE(calls.empty());
}

TEST_F(MenuBarTest, TheModesAreOneExclusiveChoice)
{
    startOrganizer();
    make();
    QMenu& menu = opened();
    QAction* mode = action(menu, "Mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(mode->menu(), nullptr);
    const QList<QAction*> modes = mode->menu()->actions();
    ASSERT_EQ(modes.size(), 3);
    QActionGroup* group = modes.front()->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* entry : modes) {
        SCOPED_TRACE(entry->text().toStdString());
        EXPECT_EQ(entry->actionGroup(), group) << "drawn as radio items";
        EXPECT_TRUE(entry->isCheckable());
    }
    EXPECT_EQ(group->checkedAction(), modes.front()) << "Automatic";
    modes[1]->trigger();
    EXPECT_EQ(prefs.mode(), brantle::RestoreMode::ask);
    opened();
    EXPECT_EQ(action(menu, "Mode")->menu()->actions()[1]->actionGroup()->checkedAction()->text(), "Ask");
}

TEST_F(MenuBarTest, TheIconFallsBackToTheSecondSymbolThenToNone)
{
    startOrganizer();
    struct Row {
        const char* name;
        std::vector<std::string> drawn;
        std::string shown;
    };
    const Row rows[] = {
        { "the state's own symbol", { "rectangle.2.swap", "macwindow.on.rectangle" }, "rectangle.2.swap" },
        { "the fallback", { "macwindow.on.rectangle" }, "macwindow.on.rectangle" },
        { "no picture at all", {}, "none" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        make([drawn = row.drawn](std::string_view symbol) -> std::optional<QIcon> {
            if (std::find(drawn.begin(), drawn.end(), symbol) == drawn.end())
                return std::nullopt;
            QPixmap picture(16, 16);
            picture.fill(Qt::white);
            return QIcon(picture);
        });
        EXPECT_EQ(bar->iconName(), row.shown);
        EXPECT_EQ(bar->tray().trayIcon().toolTip(), "Brantle");
        EXPECT_EQ(bar->tray().trayIcon().icon().isNull(), row.shown == "none");
    }
}

TEST_F(MenuBarTest, TheDemoPrintsTheTopLevelItemsOpensTheMenuAndClosesIt)
{
    startOrganizer();
    make();
    std::ostringstream out;
    bar->demoOpen(6, out);
    const std::string printed = out.str();
    EXPECT_TRUE(printed.starts_with("menu:\n  Watching 3 windows on ")) << printed;
    EXPECT_NE(printed.find("\n  Last restore: none yet\n  ----\n  Restore Now\n"), std::string::npos) << printed;
    EXPECT_TRUE(printed.ends_with("\n  ----\n  Quit Brantle\n")) << printed;
    EXPECT_TRUE(bar->menu().isVisible());
    savePicture(bar->menu(), QStringLiteral("status-menu"));
    desktop.advance(5.8);
    EXPECT_TRUE(bar->menu().isVisible());
    desktop.advance(0.3);
    EXPECT_FALSE(bar->menu().isVisible());
}
