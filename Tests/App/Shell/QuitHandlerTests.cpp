/*
 * Takes the quit decision through its cases on a simulated desktop. A fixture test sets the
 * organize record, whether it can be undone and the standing choice, calls quit(), then compares
 * the reply, the prompt's showings, the stored date and the trace. Reply::now settles the quit at
 * once; after Reply::later the undo waits for a later turn of the loop, and the answer arrives
 * through a callback counted in `replies`. Loop and clock move only when a test drives them, so
 * the moments in between can be checked. The last test leaves the fixture and uses real files.
 */
#include "Brantle/App/Quit/QuitHandler.h"
#include "ScriptedPrompt.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/Trace.h"
#include "Platform/Qt/QtDefaults.h"
#include "Platform/Sim/SimDesktop.h"
#include "Support/TemporaryFolder.h"
#include "Support/TraceMessages.h"

#include "BrantleCore/State/RestoreStore.h"

#include <gtest/gtest.h>

#include <cmath>

using brantle::Prefs;
using brantle::QuitAnswer;
using brantle::QuitChoice;
using brantle::QuitHandler;
using brantle::QuitPrompt;
using brantle::QuitRule;
using brantle::TerminationController;
using Reply = TerminationController::Reply;

namespace {

using quit_test::organized;
using quit_test::ScriptedPrompt;

// The quit handling over the simulated desktop's defaults, a prompt that
// answers as told and an arrangement whose undo completes when the test says.
class QuitHandlerTest : public ::testing::Test {
protected:
    QuitHandler::Arrangement arrangement()
    {
        // `undoDate` is copied here, while `canUndo` is read through `this` when the handler asks.
        // A test therefore sets the date before it calls quit().
        QuitHandler::Arrangement a;
        a.undoDate = undoDate;
        a.canUndo = [this] { return canUndo; };
        a.undo = [this](std::function<void()> then) {
            ++undos;
            // Parks the completion instead of calling it, which leaves the undo unfinished until
            // the test runs `pendingUndo`.
            pendingUndo = std::move(then);
        };
        return a;
    }

    Reply quit(bool interactive)
    {
        // True stands for a quit by the user, false for one by the system or a signal; the traces
        // tell the two apart.
        return handler.shouldTerminate(interactive, arrangement(), [this] { ++replies; });
    }

    std::vector<std::string> traced() const { return traceMessages(trace); }

    // Members are built in this order and destroyed in reverse: the trace needs the desktop, the
    // prefs need both, and the handler refers to all of them and the prompt.
    platform::sim::SimDesktop desktop;
    TemporaryFolder folder;
    brantle::Trace trace { desktop.defaults(), desktop.clock(), folder.path() / "trace.log" };
    Prefs prefs { desktop.defaults(), desktop.loginItems(), trace, Prefs::Run::normal, {} };
    ScriptedPrompt prompt;
    QuitHandler handler { { prefs, trace, desktop.clock(), desktop.loop(), prompt } };

    std::optional<base::Date> undoDate;
    bool canUndo = false;
    int undos = 0;
    // Empty until an undo has started, and calling an empty std::function throws, so tests call it
    // only after running the loop.
    std::function<void()> pendingUndo;
    int replies = 0;
};

TEST_F(QuitHandlerTest, WithoutAnOrganizeRecordAQuitIsImmediateAndSilent)
{
    EXPECT_EQ(quit(true), Reply::now);
    EXPECT_EQ(prompt.shown, 0);
    EXPECT_EQ(prefs.keptArrangement(), std::nullopt);
    EXPECT_TRUE(traced().empty());
}

TEST_F(QuitHandlerTest, KeepingAnsweredInThePromptIsRememberedForThisArrangement)
{
    undoDate = organized;
    canUndo = true;
    // Not remembering leaves the standing choice at ask, yet the arrangement's date is stored.
    // That date alone silences the second quit below.
    prompt.answer = { QuitAnswer::keepArrangement, QuitRule::Remember::no };
    EXPECT_EQ(quit(true), Reply::now);
    EXPECT_EQ(prompt.shown, 1);
    EXPECT_EQ(prefs.keptArrangement(), organized);
    EXPECT_EQ(prefs.quitChoice(), QuitChoice::ask);
    EXPECT_EQ(traced(), (std::vector<std::string> { "quit: asked, keep", "quit: arrangement kept (user quit)" }));

    // The next quit with the same record does not ask again.
    EXPECT_EQ(quit(true), Reply::now);
    EXPECT_EQ(prompt.shown, 1);
}

TEST_F(QuitHandlerTest, APromptAnswerIsWrittenEvenWhenTheChoiceStaysTheSame)
{
    undoDate = organized;
    canUndo = true;
    int written = 0;
    // The choice is ask before and after the prompt, so a write that skipped equal values would
    // leave this count at 0.
    prefs.onChange(Prefs::Setting::quitChoice, &prefs, [&written] { ++written; });
    quit(true);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(desktop.defaults().values().at("quitChoice"), platform::DefaultsValue("ask"));
}

TEST_F(QuitHandlerTest, ADifferentArrangementIsAskedAboutAgain)
{
    undoDate = organized;
    canUndo = true;
    // One millisecond off, 757382400.124 against 757382400.125, is already another arrangement:
    // the dates are compared without tolerance.
    prefs.writeKeptArrangement(organized - 0.001);
    quit(true);
    EXPECT_EQ(prompt.shown, 1);
}

TEST_F(QuitHandlerTest, ARecordOfOtherDisplaysAsksNothingWritesNothingAndStillTracesTheKeep)
{
    undoDate = organized;
    // The record has a date but cannot be undone here, so there is nothing to offer and no date is
    // stored.
    canUndo = false;
    EXPECT_EQ(quit(true), Reply::now);
    EXPECT_EQ(prompt.shown, 0);
    EXPECT_EQ(prefs.keptArrangement(), std::nullopt);
    EXPECT_EQ(traced(), std::vector<std::string> { "quit: arrangement kept (user quit)" });
}

TEST_F(QuitHandlerTest, TheSessionEndingNeverMovesWindowsAndKeepsTheArrangement)
{
    undoDate = organized;
    canUndo = true;
    // Even a standing choice to put windows back gives way when the quit is not the user's.
    prefs.setQuitChoice(QuitChoice::putBack);
    EXPECT_EQ(quit(false), Reply::now);
    // Gives an undo wrongly left for a later turn of the loop time to show up in `undos`.
    desktop.advance(20);
    EXPECT_EQ(undos, 0);
    EXPECT_EQ(prompt.shown, 0);
    EXPECT_EQ(prefs.keptArrangement(), organized);
    EXPECT_EQ(traced(), std::vector<std::string> { "quit: arrangement kept (system or signal)" });
}

TEST_F(QuitHandlerTest, AStandingKeepChoiceQuitsWithoutAsking)
{
    undoDate = organized;
    canUndo = true;
    prefs.setQuitChoice(QuitChoice::keep);
    EXPECT_EQ(quit(true), Reply::now);
    EXPECT_EQ(prompt.shown, 0);
    EXPECT_EQ(prefs.keptArrangement(), organized);
}

TEST_F(QuitHandlerTest, PutThemBackRememberedUndoesAfterReturningThenReplies)
{
    undoDate = organized;
    canUndo = true;
    prompt.answer = { QuitAnswer::putThemBack, QuitRule::Remember::yes };
    EXPECT_EQ(quit(true), Reply::later);
    EXPECT_EQ(prefs.quitChoice(), QuitChoice::putBack);
    EXPECT_EQ(traced(),
        (std::vector<std::string> { "quit: asked, put back, remembered", "quit: putting windows back first" }));
    // The undo starts on a later turn of the loop, after the reply "later".
    EXPECT_EQ(undos, 0);
    desktop.runUntilIdle();
    ASSERT_EQ(undos, 1);
    EXPECT_EQ(replies, 0);
    // Finishes the undo by hand; the reply waits for this and not for the undo's start.
    pendingUndo();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(prefs.keptArrangement(), std::nullopt);
}

TEST_F(QuitHandlerTest, TheTerminationIsAnsweredOnceWhenTheUndoAndTheTimeLimitBothCome)
{
    undoDate = organized;
    canUndo = true;
    prefs.setQuitChoice(QuitChoice::putBack);
    EXPECT_EQ(quit(true), Reply::later);
    desktop.runUntilIdle();
    // The two steps straddle the limit: 0.01 short of it there is no reply, and 0.01 past it there
    // is one although the undo never finished.
    desktop.advance(QuitHandler::putBackLimit - 0.01);
    EXPECT_EQ(replies, 0);
    desktop.advance(0.02);
    EXPECT_EQ(replies, 1);
    // The late completion finds the quit already answered and must not raise the count to 2.
    pendingUndo();
    EXPECT_EQ(replies, 1);
}

TEST_F(QuitHandlerTest, AnUndoThatCompletesAtOnceStillAnswersOnlyOnce)
{
    undoDate = organized;
    canUndo = true;
    prefs.setQuitChoice(QuitChoice::putBack);
    QuitHandler::Arrangement immediate = arrangement();
    // Calls the completion before undo itself returns, the reverse of the parked one in the
    // fixture.
    immediate.undo = [](std::function<void()> then) { then(); };
    EXPECT_EQ(handler.shouldTerminate(true, immediate, [this] { ++replies; }), Reply::later);
    // Runs the waiting undo and then lets time pass, so a second reply within these 20 seconds
    // would make the count 2.
    desktop.advance(20);
    EXPECT_EQ(replies, 1);
}

// Regression: the kept organize time must read back exactly from both files, or
// the prompt comes back at every quit after a restart.
TEST(KeptArrangement, AnOrganizeTimeReadsBackExactlyFromTheStateFileAndTheSettingsFile)
{
    TemporaryFolder folder;
    // A whole number, a fraction, the next double above 787654321.987654 (about 1.2e-7 higher) and
    // a value that six decimal places would turn into 0. Writing too few digits would change at
    // least one of them.
    for (const double seconds : { 757382400.0, 757382400.1234567, std::nextafter(787654321.987654, 1e12), 1e-7 }) {
        SCOPED_TRACE(seconds);
        const base::Date at(seconds);
        brantle::RestoreState state;
        state.organizeUndo = brantle::OrganizeUndo("A@0,0,1440x900", at, {});
        brantle::RestoreStore store(folder.path() / "state.json");
        ASSERT_TRUE(store.save(state).ok());
        const auto loaded = store.load();
        ASSERT_TRUE(loaded.state.organizeUndo.has_value());
        const base::Date fromState = loaded.state.organizeUndo->at;
        EXPECT_EQ(fromState, at);

        platform::sim::SimDesktop desktop;
        brantle::Trace trace(desktop.defaults(), desktop.clock(), folder.path() / "trace.log");
        {
            // The inner scope destroys these defaults before the same path is opened again, so the
            // value read below comes from the file and not from memory.
            platform::qt::QtDefaults defaults(folder.path() / "Brantle.json");
            Prefs prefs(defaults, desktop.loginItems(), trace, Prefs::Run::normal, {});
            prefs.writeKeptArrangement(fromState);
        }
        platform::qt::QtDefaults reopened(folder.path() / "Brantle.json");
        Prefs prefs(reopened, desktop.loginItems(), trace, Prefs::Run::normal, {});
        // The date has now passed through both files in turn, and exact equality is needed because
        // the handler compares dates exactly.
        EXPECT_EQ(prefs.keptArrangement(), fromState);
    }
}

} // namespace
