// The program main() makes, made over the simulated desktop and driven on its
// loop: a display goes and comes back, the windows are organized with the hot
// key, and a quit saves the state file; the status menu, the hot keys and a
// demo run open the program's windows; and the diagnostic modes run through
// the same program's delegate.

#include "Brantle/Program.h"

#include "Brantle/App/Settings/HotKeyRetry.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Platform/Sim/SimDesktop.h"
#include "Support/TemporaryFolder.h"
#include "Support/TraceMessages.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using base::Rect;
using brantle::AppDelegate;
using brantle::LaunchOptions;
using brantle::Program;
using platform::sim::SimWindowId;

// The built-in display, 1440 x 900, and an external one to its right, 1920 x 1080.
platform::sim::Display builtInDisplay()
{
    return platform::sim::Display::make(1, Rect(0, 0, 1440, 900), "Built-in Display");
}
platform::sim::Display externalDisplay()
{
    return platform::sim::Display::make(2, Rect(1440, -180, 1920, 1080), "DELL U2720Q");
}
const std::string builtInOnlyKey = "5137A5E0-0000-4000-8000-000000000001@0,0,1440x900";
const std::string bothDisplaysKey
    = "5137A5E0-0000-4000-8000-000000000001@0,0,1440x900|5137A5E0-0000-4000-8000-000000000002@1440,0,1920x1080";

// Mail's inbox on the built-in display and its report on the external one.
class WholeProgramTest : public ::testing::Test {
protected:
    WholeProgramTest()
    {
        desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::withLoop);
        desktop.defaults().set("onboardingDone", true);
        desktop.defaults().set("quitChoice", "keep");
        desktop.defaults().set("organizePlannerSeen", true); // the hot key organizes at once
        const base::ProcessId mail { 501 };
        desktop.addApp({ mail, "com.example.mail", "Mail" });
        inbox = desktop.addWindow(mail, { .title = "Inbox", .frame = inboxHome });
        report = desktop.addWindow(mail, { .title = "Report", .frame = reportHome });
        const base::ProcessId notes { 502 };
        desktop.addApp({ notes, "com.example.notes", "Notes" });
        todo = desktop.addWindow(notes, { .title = "To Do", .frame = todoHome });
    }

    void make() { make(statePath()); }
    void make(const std::filesystem::path& state)
    {
        Program::Hooks hooks;
        hooks.exit = [this](int status) { exits.push_back(status); };
        hooks.err = &err;
        program.reset(); // one program at a time: each installs the process-wide objects
        program = std::make_unique<Program>(desktop.platform(), brantle::RestoreStore(state), hooks);
    }

    Rect frame(SimWindowId id) const { return desktop.window(id).frame; }
    std::filesystem::path statePath() const { return folder.path() / "state.json"; }
    std::filesystem::path tracePath() const { return folder.path() / "trace.log"; }
    bool traced(const std::string& start) const
    {
        std::istringstream lines(TemporaryFolder::read(tracePath()));
        for (std::string line; std::getline(lines, line);)
            if (traceMessage(line).starts_with(start))
                return true;
        return false;
    }
    std::size_t tracedCount(const std::string& start) const
    {
        std::istringstream lines(TemporaryFolder::read(tracePath()));
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);)
            if (traceMessage(line).starts_with(start))
                ++count;
        return count;
    }
    // The program's top-level window with this title, or the one holding a
    // child of this name, when it is on screen.
    static bool showing(const QString& title, const QString& child = {})
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            const bool named
                = child.isEmpty() ? window->windowTitle() == title : window->findChild<QWidget*>(child) != nullptr;
            if (named && window->isVisible())
                return true;
        }
        return false;
    }
    // Chooses the status menu's item with this text, as a click does.
    static bool chooseFromStatusMenu(const QString& text)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(window);
            if (!menu)
                continue;
            Q_EMIT menu->aboutToShow(); // the menu is filled as it opens
            for (QAction* action : menu->actions())
                if (action->text().section(QLatin1Char('\t'), 0, 0) == text && action->isEnabled()) {
                    action->trigger();
                    return true;
                }
        }
        ADD_FAILURE() << "no item " << text.toStdString() << " in the status menu";
        return false;
    }
    // Opens the status menu, as a click on its icon does (the program's menus
    // are filled as they open).
    static bool openStatusMenu()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(window);
            if (!menu)
                continue;
            Q_EMIT menu->aboutToShow();
            for (const QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Quit Brantle\tCtrl+Q"))
                    return true;
        }
        ADD_FAILURE() << "no status menu";
        return false;
    }
    // Whether the program holds this combination now.
    bool registered(const velmor::KeyCombo& combo)
    {
        for (const auto& registration : desktop.hotKeys().registered())
            if (registration.keyCode == combo.keyCode && registration.modifiers == combo.modifiers)
                return true;
        return false;
    }
    void pressShortcut(brantle::ShortcutKey key)
    {
        const std::optional<velmor::KeyCombo> combo = brantle::Prefs::defaultShortcut(key);
        ASSERT_TRUE(combo);
        ASSERT_TRUE(desktop.hotKeys().press(combo->keyCode, combo->modifiers));
    }

    const Rect inboxHome { 100, 100, 800, 600 };
    const Rect reportHome { 1600, 100, 900, 700 };
    const Rect todoHome { 300, 200, 700, 500 };
    TemporaryFolder folder;
    platform::sim::SimDesktop desktop { { builtInDisplay(), externalDisplay() } };
    SimWindowId inbox {};
    SimWindowId report {};
    SimWindowId todo {};
    std::vector<int> exits;
    std::ostringstream err;
    std::unique_ptr<Program> program;
};

TEST_F(WholeProgramTest, AnUnplugAnOrganizeAndAQuitRunThroughTheWholeProgram)
{
    make();
    ASSERT_EQ(program->launch(LaunchOptions::from({})), AppDelegate::Launched::running);
    desktop.advance(10);

    // The external display goes: its window is tidied onto the built-in one.
    desktop.setDisplays({ builtInDisplay() });
    desktop.advance(15);
    EXPECT_TRUE(Rect(0, 0, 1440, 900).contains(frame(report))) << frame(report);
    EXPECT_TRUE(traced("unplug tidy: ")) << TemporaryFolder::read(tracePath());
    // It comes back: every window is where it was.
    desktop.setDisplays({ builtInDisplay(), externalDisplay() });
    desktop.advance(15);
    EXPECT_EQ(frame(report), reportHome);
    EXPECT_EQ(frame(inbox), inboxHome);
    EXPECT_EQ(frame(todo), todoHome);

    pressShortcut(brantle::ShortcutKey::organizeKey);
    desktop.advance(5);
    EXPECT_TRUE(traced("auto-organize: ")) << TemporaryFolder::read(tracePath());
    EXPECT_TRUE(frame(inbox) != inboxHome || frame(todo) != todoHome) << "the two applications share no area\n"
                                                                      << TemporaryFolder::read(tracePath());

    // The quit writes the state file afresh.
    std::filesystem::remove(statePath());
    program->requestQuit();
    desktop.runUntilIdle();
    EXPECT_EQ(exits, std::vector<int> { 0 });
    const std::string state = TemporaryFolder::read(statePath());
    EXPECT_NE(state.find(builtInOnlyKey), std::string::npos) << state;
    EXPECT_NE(state.find(bothDisplaysKey), std::string::npos) << state;
}

// What the launch wires, seen from outside: the hot keys are registered and
// follow the pauses, the welcome window shows until it is done with, the
// organize key opens the planner the first time, and a display change is
// restored.
TEST_F(WholeProgramTest, TheLaunchLeavesEveryPartWorking)
{
    desktop.defaults().set("onboardingDone", false);
    desktop.defaults().set("organizePlannerSeen", false);
    make();
    ASSERT_EQ(program->launch(LaunchOptions::from({})), AppDelegate::Launched::running);
    desktop.advance(10);
    const std::size_t hotKeys = desktop.hotKeys().registered().size();
    EXPECT_GT(hotKeys, 0u);
    EXPECT_TRUE(showing("Welcome to Brantle"));

    // Access goes (the window manager quits) and comes back: the hot keys follow.
    desktop.changeAccess(false);
    desktop.advance(1);
    EXPECT_TRUE(desktop.hotKeys().registered().empty());
    desktop.changeAccess(true);
    desktop.advance(10);
    EXPECT_EQ(desktop.hotKeys().registered().size(), hotKeys);

    // Done with the welcome: it stays done.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowTitle() == "Welcome to Brantle")
            if (auto* done = window->findChild<QPushButton*>("done"))
                done->click();
    desktop.runUntilIdle();
    EXPECT_FALSE(showing("Welcome to Brantle"));
    EXPECT_EQ(desktop.defaults().object("onboardingDone"), std::optional(platform::DefaultsValue(true)));

    // The organize key before the planner was ever seen opens it.
    pressShortcut(brantle::ShortcutKey::organizeKey);
    desktop.advance(1);
    EXPECT_TRUE(showing({}, "plannerAppsScroll"));

    // The external display goes and comes back: its window is restored.
    desktop.setDisplays({ builtInDisplay() });
    desktop.advance(15);
    desktop.setDisplays({ builtInDisplay(), externalDisplay() });
    desktop.advance(15);
    EXPECT_EQ(frame(report), reportHome);
}

// Each hot key's command, seen in the trace, the windows' frames and the
// program's windows; of two shortcuts with one combination the first wins.
TEST_F(WholeProgramTest, TheHotKeysRunTheirCommands)
{
    make();
    ASSERT_EQ(program->launch(LaunchOptions::from({})), AppDelegate::Launched::running);
    desktop.advance(10);

    pressShortcut(brantle::ShortcutKey::restoreKey);
    desktop.advance(1);
    EXPECT_TRUE(traced("restore (manual)")) << TemporaryFolder::read(tracePath());
    pressShortcut(brantle::ShortcutKey::saveKey);
    desktop.advance(1);
    EXPECT_TRUE(traced("saved layout now: ")) << TemporaryFolder::read(tracePath());

    pressShortcut(brantle::ShortcutKey::organizeKey);
    desktop.advance(5);
    EXPECT_TRUE(frame(inbox) != inboxHome || frame(todo) != todoHome) << TemporaryFolder::read(tracePath());
    pressShortcut(brantle::ShortcutKey::undoOrganizeKey);
    desktop.advance(5);
    EXPECT_TRUE(traced("auto-organize undo: ")) << TemporaryFolder::read(tracePath());
    EXPECT_EQ(frame(inbox), inboxHome);
    EXPECT_EQ(frame(todo), todoHome);

    // The planner key has no combination until the user gives it one.
    EXPECT_FALSE(showing({}, "plannerAppsScroll"));
    const velmor::KeyCombo plannerCombo { 4, velmor::KeyCombo::control | velmor::KeyCombo::option };
    brantle::Prefs::shared().setShortcut(brantle::ShortcutKey::plannerKey, plannerCombo);
    desktop.advance(1);
    ASSERT_TRUE(desktop.hotKeys().press(plannerCombo.keyCode, plannerCombo.modifiers));
    desktop.advance(1);
    EXPECT_TRUE(traced("auto-organize: planner opened"));
    EXPECT_TRUE(showing({}, "plannerAppsScroll"));
    EXPECT_FALSE(showing("Piles"));
    pressShortcut(brantle::ShortcutKey::overviewKey);
    desktop.advance(1);
    EXPECT_TRUE(showing("Piles"));
    pressShortcut(brantle::ShortcutKey::overviewKey);
    desktop.advance(1);
    EXPECT_FALSE(showing("Piles"));

    // The overview key takes the restore key's combination: the restore runs, the overview stays hidden.
    const std::size_t restores = tracedCount("restore (manual)");
    brantle::Prefs::shared().setShortcut(
        brantle::ShortcutKey::overviewKey, brantle::Prefs::defaultShortcut(brantle::ShortcutKey::restoreKey));
    desktop.advance(1);
    pressShortcut(brantle::ShortcutKey::restoreKey);
    desktop.advance(1);
    EXPECT_EQ(tracedCount("restore (manual)"), restores + 1);
    EXPECT_FALSE(showing("Piles"));
}

// A shortcut another program held stayed without effect once that program
// let it go, until it was recorded again or the program restarted; and the
// trace said it was taken twice at the start.
TEST_F(WholeProgramTest, RegressionAShortcutAnotherProgramHeldWorksOnceThatProgramLetsGo)
{
    const velmor::KeyCombo restore = *brantle::Prefs::defaultShortcut(brantle::ShortcutKey::restoreKey);
    const velmor::KeyCombo save = *brantle::Prefs::defaultShortcut(brantle::ShortcutKey::saveKey);
    const velmor::KeyCombo undo = *brantle::Prefs::defaultShortcut(brantle::ShortcutKey::undoOrganizeKey);
    for (const velmor::KeyCombo& combo : { restore, save, undo })
        desktop.hotKeys().take(combo.keyCode, combo.modifiers);
    make();
    ASSERT_EQ(program->launch(LaunchOptions::from({})), AppDelegate::Launched::running);
    desktop.advance(1);
    EXPECT_EQ(tracedCount("hotkey Ctrl+Alt+Super+R is taken by another app (10)"), 1u)
        << TemporaryFolder::read(tracePath());
    EXPECT_FALSE(registered(restore));

    // Let go: tried again a while later, and then it works.
    desktop.hotKeys().release(restore.keyCode, restore.modifiers);
    desktop.advance(brantle::HotKeyRetry::firstWait);
    EXPECT_TRUE(registered(restore));
    pressShortcut(brantle::ShortcutKey::restoreKey);
    desktop.advance(1);
    EXPECT_TRUE(traced("restore (manual)")) << TemporaryFolder::read(tracePath());

    // The settings window and the status menu try again as they open.
    desktop.hotKeys().release(save.keyCode, save.modifiers);
    program->showSettings();
    EXPECT_TRUE(registered(save));
    desktop.hotKeys().release(undo.keyCode, undo.modifiers);
    ASSERT_TRUE(openStatusMenu());
    EXPECT_TRUE(registered(undo));

    // Every failure was told once.
    EXPECT_EQ(tracedCount("hotkey "), 3u) << TemporaryFolder::read(tracePath());
}

// What the status menu, the overview key and a demo run open, seen from outside.
// Regression: with the data folder read-only or full every failed save went
// only into the trace, which could not be written there either: the user read
// one line about the trace and never that the layouts were not being saved.
TEST_F(WholeProgramTest, SavesThatFailAreSaidWhereTheUserLooks)
{
    // A file where the data folder should be refuses the state and the trace alike.
    const std::filesystem::path blocked = folder.path() / "data";
    TemporaryFolder::write(blocked, "not a folder");
    make(blocked / "state.json");
    ASSERT_EQ(program->launch(LaunchOptions::from({})), AppDelegate::Launched::running);
    desktop.advance(10);
    for (int press = 0; press < 2; ++press) {
        pressShortcut(brantle::ShortcutKey::saveKey);
        desktop.advance(5);
    }
    const auto said = [this](const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = err.str().find(part); at != std::string::npos; at = err.str().find(part, at + 1))
            ++count;
        return count;
    };
    // The status menu, opened now, has a line that says so.
    const auto menuSaysUnsaved = [] {
        bool shown = false;
        EXPECT_TRUE(openStatusMenu());
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(window)) {
                for (const QAction* action : menu->actions())
                    shown = shown || action->text().startsWith(QStringLiteral("Layouts are not being saved: "));
            }
        }
        return shown;
    };
    EXPECT_EQ(said("brantle: the window layouts cannot be saved ("), 1u) << err.str();
    EXPECT_TRUE(menuSaysUnsaved());

    // Saves that work again clear the line; the next failure is said again.
    std::filesystem::remove(blocked);
    pressShortcut(brantle::ShortcutKey::saveKey);
    desktop.advance(5);
    EXPECT_FALSE(menuSaysUnsaved());
    std::filesystem::remove_all(blocked);
    TemporaryFolder::write(blocked, "not a folder");
    pressShortcut(brantle::ShortcutKey::saveKey);
    desktop.advance(5);
    EXPECT_EQ(said("brantle: the window layouts cannot be saved ("), 2u) << err.str();
}

TEST_F(WholeProgramTest, TheStatusMenuAndTheDemoOpenTheProgramsWindows)
{
    desktop.defaults().set("onboardingDone", false);
    make();
    ASSERT_EQ(program->launch(LaunchOptions::from({ { "BRANTLE_DEMO_MENU", "1" } })), AppDelegate::Launched::running);
    desktop.advance(AppDelegate::demoShowAfter + 0.2);
    // The demo's line says the welcome window shows, and which window it is.
    EXPECT_NE(err.str().find("onboarding_visible=true window="), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("window=0\n"), std::string::npos) << err.str();

    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    ASSERT_TRUE(chooseFromStatusMenu("Settings..."));
    EXPECT_TRUE(showing("Brantle Settings"));
    pressShortcut(brantle::ShortcutKey::overviewKey);
    desktop.runUntilIdle();
    EXPECT_TRUE(showing("Piles"));
    ASSERT_TRUE(chooseFromStatusMenu("Overview of Piles..."));
    EXPECT_FALSE(showing("Piles")) << "the menu's item hides it again";

    // With access gone the menu offers it, and the welcome window comes back.
    desktop.changeAccess(false);
    desktop.advance(1);
    ASSERT_TRUE(chooseFromStatusMenu("Grant Access..."));
    EXPECT_TRUE(showing("Welcome to Brantle"));
}

TEST_F(WholeProgramTest, TheDiagnosticModesRunThroughTheProgramsDelegateAndStartNothing)
{
    struct Row {
        const char* name;
        LaunchOptions::Environment environment;
        AppDelegate::Launched launched;
        std::vector<std::string> lines; // in its report
        bool traces; // the simulation's scans write their lines
    };
    const std::filesystem::path pictures = folder.path() / "pictures";
    const Row rows[] = {
        { "the launch check", { { "BRANTLE_LAUNCH_CHECK", pictures.string() } }, AppDelegate::Launched::launchCheck,
            { "launch_check app=Brantle ", "launch_check ok\n" }, false },
        { "the simulation", { { "BRANTLE_SIMULATE_DISPLAYS", "somewhere" } }, AppDelegate::Launched::simulation,
            { "accessibility_trusted=true\n", "\nrestore now: ", "SIMULATE OK\n" }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        err.str("");
        exits.clear();
        make();
        EXPECT_EQ(program->launch(LaunchOptions::from(row.environment)), row.launched);
        desktop.advance(10);
        EXPECT_EQ(exits, std::vector<int> { 0 });
        for (const std::string& line : row.lines)
            EXPECT_NE(err.str().find(line), std::string::npos) << line << " in\n" << err.str();
        EXPECT_TRUE(desktop.hotKeys().registered().empty());
        EXPECT_FALSE(std::filesystem::exists(statePath()));
        EXPECT_EQ(std::filesystem::exists(tracePath()), row.traces);
        std::filesystem::remove(tracePath());
        EXPECT_EQ(frame(report), reportHome);
    }
    EXPECT_FALSE(QImage(QString::fromStdString((pictures / "brantle-en.png").string())).isNull());
}

} // namespace
