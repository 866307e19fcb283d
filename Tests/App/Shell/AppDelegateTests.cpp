/*
 * Drives the application delegate through launch, hot keys and quitting over a simulated desktop.
 * The fixture's controllers, modes and signal handlers append what they are asked to one list,
 * calls, while exit statuses go to exits, so a test compares order as well as content. A test sets
 * the preferences and the fixture's flags, calls launch(), then moves simulated time or the loop
 * forward before it looks at the results. Undoing is finished by hand through pendingUndo, which
 * lets a test act while the delegate still waits for it.
 */
#include "Brantle/App/Launch/AppDelegate.h"
#include "ScriptedPrompt.h"

#include "Brantle/App/Settings/HotKeys.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/Trace.h"
#include "Platform/Sim/SimDesktop.h"
#include "Support/TemporaryFolder.h"
#include "Support/TraceMessages.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

using brantle::AppDelegate;
using brantle::LaunchOptions;
using brantle::Prefs;
using brantle::QuitAnswer;
using brantle::QuitChoice;
using brantle::QuitPrompt;
using brantle::ShortcutKey;
using velmor::KeyCombo;
using Launched = AppDelegate::Launched;
using Reason = brantle::TerminationController::Reason;

namespace {

using quit_test::organized;
using quit_test::ScriptedPrompt;

// The delegate over the simulated desktop, with controllers and diagnostic
// modes that note what is asked of them in `calls`, in order, with what the
// delegate announces for the menus and windows.
class AppDelegateTest : public ::testing::Test {
protected:
    // Clears each listed shortcut first, so registered() shows just the combinations a test sets
    // itself and no defaults.
    AppDelegateTest()
    {
        for (const Prefs::ShortcutSetting& row : Prefs::shortcuts())
            prefs.setShortcut(row.key, std::nullopt);
    }

    // The controllers and the modes: each call is noted in `calls`.
    struct Restore final : brantle::RestoreControls {
        explicit Restore(AppDelegateTest& test)
            : t(test)
        {
        }
        // The queries below read the fixture's fields at the time of the call, so a test can
        // change an answer after the delegate is made.
        void start() override { t.calls.push_back("start"); }
        bool trusted() const override { return t.trusted; }
        bool mirelleRunning() const override { return t.mirelleRunning; }
        bool canOrganize() const override { return t.canOrganize; }
        void restoreNow() override { t.calls.push_back("restoreNow"); }
        void saveNow() override { t.calls.push_back("saveNow"); }
        base::Status saveState() override
        {
            // Noted before the result is chosen, so a failing save appears in calls just as a
            // successful one does.
            t.calls.push_back("saveState");
            if (t.saveError)
                return base::Error { *t.saveError };
            return base::success();
        }
        AppDelegateTest& t;
    };
    struct Organize final : brantle::OrganizeControls {
        explicit Organize(AppDelegateTest& test)
            : t(test)
        {
        }
        void organizeFromShortcut() override { t.calls.push_back("organize"); }
        void openPlanner() override { t.calls.push_back("openPlanner"); }
        void cycle(brantle::PileCycle::Direction direction) override
        {
            t.calls.push_back(direction == brantle::PileCycle::Direction::backwards ? "cycleBack" : "cycle");
        }
        void undo(std::function<void()> then) override
        {
            // The completion is kept and not run: the undo stays in progress until the test calls
            // pendingUndo(), which is how the quit tests look at the time in between.
            t.calls.push_back("undoOrganize");
            t.pendingUndo = std::move(then);
        }
        // Derived from undoDate, so the two answers cannot disagree; setting undoDate is all a
        // test does to make an undo possible.
        bool canUndo() const override { return t.undoDate.has_value(); }
        std::optional<base::Date> undoDate() const override { return t.undoDate; }
        AppDelegateTest& t;
    };
    struct Modes final : brantle::DiagnosticModes {
        explicit Modes(AppDelegateTest& test)
            : t(test)
        {
        }
        void launchCheck(const std::filesystem::path& folder) override
        {
            t.calls.push_back("launchCheck " + folder.string());
        }
        void simulate(const std::string& target) override { t.calls.push_back("simulate " + target); }
        AppDelegateTest& t;
    };

    // A delegate whose announcements for the menus and windows are noted in `calls` too.
    std::shared_ptr<AppDelegate> make()
    {
        // The exit function merely records the status, so the test process lives on after a quit
        // and a second exit would be visible. The recording flag is passed as a function and read
        // when asked.
        auto made
            = AppDelegate::create({ prefs, hotKeys, trace, desktop.clock(), desktop.loop(), prompt,
                                      [this](int status) { exits.push_back(status); }, [this] { return recording; } },
                { restore, organize, modes });
        // Drops the connections to an earlier delegate before new ones are stored. They are made
        // before launch() runs, since the menus and the onboarding are announced during the
        // launch.
        heard.clear();
        heard.push_back(made->mainMenuWanted.connect([this] { calls.push_back("mainMenu"); }));
        heard.push_back(made->statusMenuWanted.connect(
            [this](bool quiet) { calls.push_back(quiet ? "statusMenu quiet" : "statusMenu"); }));
        heard.push_back(made->onboardingWanted.connect(
            [this](bool paused) { calls.push_back(paused ? "showOnboarding paused" : "showOnboarding"); }));
        heard.push_back(made->overviewToggled.connect([this] { calls.push_back("toggleOverview"); }));
        heard.push_back(made->demoShowing.connect(
            [this](double seconds) { calls.push_back("demoOpenMenu " + std::to_string(int(seconds))); }));
        return made;
    }

    // Can be called repeatedly in one test. The new delegate is made before the fixture lets go of
    // the old one, and the preferences, the trace, calls and exits carry over, so loops clear or
    // measure what they compare.
    Launched launch(const LaunchOptions::Environment& environment = {})
    {
        delegate = make();
        return delegate->launch(LaunchOptions::from(environment));
    }

    // The combinations registered now, in order.
    std::vector<KeyCombo> registered()
    {
        // Copies key code and modifiers but leaves out the registration id, so a renewed
        // registration of the same combination compares equal.
        std::vector<KeyCombo> combos;
        for (const auto& r : desktop.hotKeys().registered())
            combos.emplace_back(r.keyCode, r.modifiers);
        return combos;
    }
    void press(const KeyCombo& combo)
    {
        // A command may be carried out on a later turn of the loop, so the loop runs until idle
        // before the caller looks at calls.
        desktop.hotKeys().press(combo.keyCode, combo.modifiers);
        desktop.runUntilIdle();
    }

    std::vector<std::string> traced() const { return traceMessages(trace); }
    // The position is taken from calls.size() before the action, which leaves out what the launch
    // noted; it must not exceed the present size.
    std::vector<std::string> callsAfter(std::size_t from) const { return { calls.begin() + long(from), calls.end() }; }

    // The order of the members matters. The objects below take references to those above, so they
    // are built after them and destroyed before them; the trace goes before the folder that holds
    // its log, and the fixture's hold on the delegate goes first of all.
    platform::sim::SimDesktop desktop;
    TemporaryFolder folder;
    brantle::Trace trace { desktop.defaults(), desktop.clock(), folder.path() / "trace.log" };
    Prefs prefs { desktop.defaults(), desktop.loginItems(), trace, Prefs::Run::normal, {} };
    brantle::HotKeys hotKeys { desktop.hotKeys(), trace, desktop.loop(), desktop.clock() };
    ScriptedPrompt prompt;

    // Starting values for a plain launch: access is granted, nothing pauses the hot keys and there
    // is nothing to undo.
    bool trusted = true;
    bool mirelleRunning = false;
    bool canOrganize = true;
    bool recording = false;
    std::optional<base::Date> undoDate;
    std::optional<std::string> saveError;

    std::vector<std::string> calls;
    std::vector<int> exits;
    std::function<void()> pendingUndo;
    Restore restore { *this };
    Organize organize { *this };
    Modes modes { *this };
    std::vector<platform::Connection> heard;
    std::shared_ptr<AppDelegate> delegate;
};

// The three differ in key code alone, so a mix-up of keys shows in the comparisons.
const KeyCombo keyR { 15, KeyCombo::control | KeyCombo::option };
const KeyCombo keyV { 9, KeyCombo::control | KeyCombo::option };
const KeyCombo keyP { 35, KeyCombo::control | KeyCombo::option };

// A diagnostic launch does its one task and exits with 0, without starting the restorer. The
// simulation still asks for the main menu first; the launch check does not even do that.
TEST_F(AppDelegateTest, TheDiagnosticModesEndTheLaunchEarly)
{
    struct Row {
        const char* name;
        LaunchOptions::Environment environment;
        Launched launched;
        std::vector<std::string> calls;
    };
    const std::vector<Row> rows {
        { "launch check", { { "TOLVA_LAUNCH_CHECK", "/tmp/check" } }, Launched::launchCheck,
            { "launchCheck /tmp/check" } },
        { "the check wins over the simulation",
            { { "TOLVA_LAUNCH_CHECK", "/tmp/check" }, { "BRANTLE_SIMULATE_DISPLAYS", "k" } }, Launched::launchCheck,
            { "launchCheck /tmp/check" } },
        { "simulation", { { "BRANTLE_SIMULATE_DISPLAYS", "k" } }, Launched::simulation, { "mainMenu", "simulate k" } },
    };
    // Without a stored shortcut the check for no registrations would pass even if the launch had
    // registered hot keys.
    prefs.setShortcut(ShortcutKey::restoreKey, keyR);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        exits.clear();
        EXPECT_EQ(launch(row.environment), row.launched);
        // The simulation runs after a delay, so simulated time moves by exactly that delay before
        // the calls are compared.
        desktop.advance(AppDelegate::simulateAfter);
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(exits, std::vector<int> { 0 });
        EXPECT_TRUE(registered().empty()); // no hot keys, no restorer start
    }
}

TEST_F(AppDelegateTest, OnboardingShowsAtLaunchUntilDoneAndWhileAccessIsMissing)
{
    struct Row {
        bool done;
        bool trusted;
        bool shown;
    };
    // All four combinations: onboarding shows unless it is done and access is granted.
    for (const Row row : { Row { false, true, true }, Row { false, false, true }, Row { true, false, true },
             Row { true, true, false } }) {
        SCOPED_TRACE(::testing::Message() << "done " << row.done << " trusted " << row.trusted);
        prefs.setOnboardingDone(row.done);
        trusted = row.trusted;
        calls.clear();
        launch();
        // Onboarding is the last thing a launch asks for. When it is not shown, the last call is
        // "start", so the comparison is false as the row expects.
        EXPECT_EQ(calls.back() == "showOnboarding", row.shown);
    }
}

TEST_F(AppDelegateTest, ShortcutChangesRegisterOnceEachOnALaterTurn)
{
    prefs.setShortcut(ShortcutKey::restoreKey, keyR);
    launch();
    // Lets anything still waiting from the change before the launch run, so that a second
    // registration would show as an id above 1.
    desktop.runUntilIdle();
    EXPECT_EQ(desktop.hotKeys().registered().back().id, 1u); // the launch registered once

    prefs.setShortcut(ShortcutKey::overviewKey, keyV);
    EXPECT_EQ(registered(), std::vector<KeyCombo> { keyR }); // not yet: after the change is stored
    desktop.runUntilIdle();
    EXPECT_EQ(registered(), (std::vector<KeyCombo> { keyR, keyV }));
    // Ids count up over all registrations. The launch used 1 for keyR, and one renewal of both
    // keys uses 2 and 3; a repeated renewal would leave a higher id at the end.
    EXPECT_EQ(desktop.hotKeys().registered().back().id, 3u); // exactly one more registration
}

TEST_F(AppDelegateTest, HotKeysAreOffWhilePausedOrRecordingAndBackAfter)
{
    prefs.setShortcut(ShortcutKey::restoreKey, keyR);
    launch();
    // Checked without running the loop: the launch registers at once, unlike a later change of a
    // shortcut.
    ASSERT_EQ(registered(), std::vector<KeyCombo> { keyR });

    mirelleRunning = true;
    // The delegate has to be told: changing the flag alone registers or removes nothing.
    delegate->restoreStateChanged();
    EXPECT_TRUE(registered().empty());
    mirelleRunning = false;
    delegate->restoreStateChanged();
    EXPECT_EQ(registered(), std::vector<KeyCombo> { keyR });

    recording = true;
    delegate->restoreStateChanged();
    EXPECT_TRUE(registered().empty());
    recording = false;
    // The end of a recording comes through this call directly, and it must register again without
    // a change of the restore state.
    delegate->registerHotKeys(); // a recording that ends
    EXPECT_EQ(registered(), std::vector<KeyCombo> { keyR });
}

TEST_F(AppDelegateTest, EachHotKeyRunsItsCommandAndTheFirstOfAComboWins)
{
    prefs.setShortcut(ShortcutKey::restoreKey, keyR);
    prefs.setShortcut(ShortcutKey::overviewKey, keyR); // same as restore: restore wins
    prefs.setShortcut(ShortcutKey::cycleBackKey, keyP);
    launch();
    desktop.runUntilIdle();
    // The launch has already noted calls of its own, so the comparison starts after them.
    const std::size_t from = calls.size();
    press(keyR);
    press(keyP);
    // The shared combination yields restoreNow alone, with no toggleOverview beside it; one press
    // runs one command.
    EXPECT_EQ(callsAfter(from), (std::vector<std::string> { "restoreNow", "cycleBack" }));
}

TEST_F(AppDelegateTest, ThePlannerKeyAsksTheOrganizeControllerToOpenThePlanner)
{
    // The delegate opened the planner itself, beside the organize controller's
    // own opening: both traced, refreshed the planner's facts and announced
    // the planner. The controller opens it, while organizing may run
    // (OrganizerRunTests).
    prefs.setShortcut(ShortcutKey::plannerKey, keyP);
    launch();
    desktop.runUntilIdle();
    // The key has the same effect in both cases, since the delegate passes the request on without
    // looking at canOrganize.
    for (const bool possible : { false, true }) {
        SCOPED_TRACE(possible ? "organizing possible" : "organizing not possible");
        canOrganize = possible;
        const std::size_t from = calls.size();
        press(keyP);
        EXPECT_EQ(callsAfter(from), std::vector<std::string> { "openPlanner" });
        EXPECT_TRUE(traced().empty()) << "the organize controller says so, not the delegate";
    }
}

TEST_F(AppDelegateTest, TheLaunchAsksForTheMenusAndTheOnboardingInItsOrder)
{
    mirelleRunning = true;
    launch({ { "BRANTLE_DEMO_MENU", "1" } });
    // The demo makes the status menu quiet, and the running state of mirelleRunning makes the
    // onboarding paused. The restorer starts after both menus are asked for and before the
    // onboarding.
    EXPECT_EQ(calls, (std::vector<std::string> { "mainMenu", "statusMenu quiet", "start", "showOnboarding paused" }));
    calls.clear();
    prefs.setOnboardingDone(true);
    trusted = true;
    mirelleRunning = false;
    launch();
    EXPECT_EQ(calls, (std::vector<std::string> { "mainMenu", "statusMenu", "start" }));
}

TEST_F(AppDelegateTest, ADemoRunShowsItsLineAndMenuThenQuitsWithoutAsking)
{
    // With this choice and something to undo, an ordinary quit would open the prompt, so the zero
    // count below shows that the demo goes around it.
    prefs.setQuitChoice(QuitChoice::ask);
    undoDate = organized;
    launch({ { "BRANTLE_DEMO_MENU", "1" } });
    EXPECT_NE(std::find(calls.begin(), calls.end(), "statusMenu quiet"), calls.end());
    // The menu has been asked for by 3.2 seconds while the program still runs; the further 9
    // seconds, 12.2 in all, cover the quit.
    desktop.advance(3.2);
    EXPECT_EQ(calls.back(), "demoOpenMenu 6");
    EXPECT_TRUE(exits.empty());
    desktop.advance(9);
    EXPECT_EQ(exits, std::vector<int> { 0 });
    EXPECT_EQ(prompt.shown, 0);
    EXPECT_EQ(traced().back(), "quit: arrangement kept (system or signal)");
    // The windows stay as organized, so the date of that arrangement is stored for the next run.
    EXPECT_EQ(prefs.keptArrangement(), organized);
}

TEST_F(AppDelegateTest, OnlyExactlyOneStartsADemo)
{
    for (const char* value : { "true", "01", "" }) {
        SCOPED_TRACE(value);
        calls.clear();
        exits.clear();
        launch({ { "BRANTLE_DEMO_MENU", value } });
        // Longer than the 12.2 seconds in which a real demo has opened its menu and quit, so a
        // demo started by mistake would be seen.
        desktop.advance(13);
        EXPECT_TRUE(exits.empty());
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "demoOpenMenu 6"), calls.end());
        EXPECT_NE(std::find(calls.begin(), calls.end(), "statusMenu"), calls.end()) << "not quiet";
    }
}

TEST_F(AppDelegateTest, AUserQuitAsksAndAnsweredPutBackWaitsForTheUndo)
{
    launch();
    undoDate = organized;
    // The remembered answer must also become the stored quit choice, which is checked after the
    // exit.
    prompt.answer = { QuitAnswer::putThemBack, brantle::QuitRule::Remember::yes };
    delegate->requestQuit();
    // The prompt is answered within the loop. Afterwards the undo has been asked for, but the exit
    // waits for its completion.
    desktop.runUntilIdle();
    EXPECT_EQ(prompt.shown, 1);
    EXPECT_EQ(calls.back(), "undoOrganize");
    EXPECT_TRUE(exits.empty());
    pendingUndo();
    EXPECT_EQ(exits, std::vector<int> { 0 });
    EXPECT_EQ(prefs.quitChoice(), QuitChoice::putBack);
    // A second completion and any timer still running must not end the program again, so exits
    // keeps its single entry.
    pendingUndo();
    desktop.advance(20);
    EXPECT_EQ(exits, std::vector<int> { 0 }); // one reply, one end
}

TEST_F(AppDelegateTest, TheSessionEndingNeverAsksNorPutsBack)
{
    launch();
    undoDate = organized;
    prefs.setQuitChoice(QuitChoice::putBack);
    // The results are checked without running the loop: the end of a session is handled within the
    // call. It overrides the stored choice to put windows back and keeps the arrangement.
    delegate->requestQuit(Reason::sessionEnding);
    EXPECT_EQ(prompt.shown, 0);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "undoOrganize"), calls.end());
    EXPECT_EQ(exits, std::vector<int> { 0 });
    EXPECT_EQ(prefs.keptArrangement(), organized);
}

TEST_F(AppDelegateTest, ASignalOrALogoutWhileTheQuitPromptIsOpenEndsWithoutAskingOrPuttingBack)
{
    // They were dropped: the logout waited on the prompt, and its answer then
    // put the windows back.
    struct Row {
        const char* name;
        std::function<void(AppDelegate&)> second;
    };
    const Row rows[] = {
        { "a termination signal", [](AppDelegate& d) { d.quitWithoutAsking(); } },
        { "the session ending", [](AppDelegate& d) { d.requestQuit(Reason::sessionEnding); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The trace grows over both rows, so the position marks where this row's lines begin;
        // otherwise the second row could pass on lines of the first.
        const std::size_t tracedBefore = traced().size();
        calls.clear();
        exits.clear();
        prefs.setQuitChoice(QuitChoice::ask);
        // Resets the date the previous row stored, so each row must write the organized date
        // itself.
        prefs.writeKeptArrangement(base::Date(0));
        launch();
        undoDate = organized;
        prompt.answer = { QuitAnswer::putThemBack, brantle::QuitRule::Remember::yes };
        // Runs inside the prompt, so the second request arrives while the first quit still waits
        // for its answer. The prompt then returns "put them back", which by that time must have no
        // effect.
        prompt.whileShown = [&] { row.second(*delegate); };
        delegate->requestQuit();
        desktop.advance(20);
        EXPECT_EQ(exits, std::vector<int> { 0 });
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "undoOrganize"), calls.end());
        // The answer asked to be remembered; had it been carried out, the choice would now be
        // putBack.
        EXPECT_EQ(prefs.quitChoice(), QuitChoice::ask) << "the answer after the end is not carried out";
        EXPECT_EQ(prefs.keptArrangement(), organized);
        const std::vector<std::string> all = traced();
        const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(tracedBefore), all.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "quit: arrangement kept (system or signal)"), lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "quit: putting windows back first"), lines.end());
        // The function refers to this turn's row, so it is removed before that reference goes out
        // of scope.
        prompt.whileShown = nullptr;
    }
}

TEST_F(AppDelegateTest, ALogoutWhileWindowsGoBackEndsAtOnce)
{
    launch();
    undoDate = organized;
    prefs.setQuitChoice(QuitChoice::putBack);
    // With the choice stored as putBack no prompt is needed, and the quit goes straight to waiting
    // for the undo.
    delegate->requestQuit();
    desktop.runUntilIdle();
    ASSERT_EQ(calls.back(), "undoOrganize");
    ASSERT_TRUE(exits.empty());
    delegate->requestQuit(Reason::sessionEnding);
    // The exit has happened although pendingUndo has not been called: the logout does not wait for
    // the windows.
    EXPECT_EQ(exits, std::vector<int> { 0 });
    // The undo finishing late finds the program already ended and must not add a second exit.
    pendingUndo();
    desktop.advance(20);
    EXPECT_EQ(exits, std::vector<int> { 0 });
}

TEST_F(AppDelegateTest, TheStateIsSavedAtTheEndAndAFailureIsTraced)
{
    launch();
    saveError = "disk full";
    // There is nothing to undo, so the quit needs no question and completes within this call. The
    // failed save is traced but does not hold up the exit.
    delegate->requestQuit();
    EXPECT_EQ(calls.back(), "saveState");
    EXPECT_EQ(traced(), std::vector<std::string> { "save failed: disk full" });
    EXPECT_EQ(exits, std::vector<int> { 0 });
}

TEST_F(AppDelegateTest, ASaveOfTheSessionSavesTheStateAndNeitherAsksNorQuits)
{
    // It was taken for a logout: the program quit at every checkpoint.
    struct Row {
        const char* name;
        std::optional<std::string> saveError;
        std::vector<std::string> traced;
    };
    const Row rows[] = {
        { "saved", std::nullopt, {} },
        { "the save failed", "disk full", { "save failed: disk full" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t tracedBefore = traced().size();
        calls.clear();
        launch();
        // An undo date and the choice to ask would bring up the prompt in a user quit, so its
        // absence shows that a session save takes another path.
        undoDate = organized;
        prefs.setQuitChoice(QuitChoice::ask);
        saveError = row.saveError;
        delegate->saveForSession();
        // Gives a delayed quit or prompt time to appear before the checks that neither came.
        desktop.advance(20);
        EXPECT_EQ(calls.back(), "saveState");
        EXPECT_EQ(prompt.shown, 0);
        EXPECT_TRUE(exits.empty());
        // The controller must stay in its running state, so that a later real quit still starts
        // from the beginning.
        EXPECT_EQ(delegate->termination().state(), brantle::TerminationController::State::running);
        const std::vector<std::string> all = traced();
        EXPECT_EQ(
            std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(tracedBefore), all.end()), row.traced);
    }
}

TEST_F(AppDelegateTest, SigtermQuitsWithoutAskingAndSaves)
{
    // The launch has to come before the signal: with no handler in place, SIGTERM by default ends
    // the whole test process.
    launch();
    undoDate = organized;
    ::raise(SIGTERM);
    // The signal is a real one and reaches the delegate through Qt's own event loop, not the
    // simulated one. The loop stops at the first exit and gives up after 20 rounds of about 5 ms
    // at most, so a lost signal fails the test instead of hanging it.
    for (int i = 0; i < 20 && exits.empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(exits, std::vector<int> { 0 });
    EXPECT_EQ(prompt.shown, 0);
    EXPECT_EQ(calls.back(), "saveState");
    EXPECT_EQ(traced().back(), "quit: arrangement kept (system or signal)");
}

} // namespace
