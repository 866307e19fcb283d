/*
 * Drives window handles on the simulated desktop and checks which accessibility calls they make,
 * in which order, and where the windows end up. A move sends its writes at once and leaves a
 * re-check for later, which runs only when a test advances the simulated clock. Tests therefore
 * choose what the journal records by starting and stopping it around the move or around the
 * advance. The handles share one backoff with the fixture, so a timeout in one call makes later
 * calls skip that process.
 */
#include "WindowAccessFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using base::ProcessId;
using base::Rect;
using brantle::AXWindow;
using platform::sim::Answer;
using platform::sim::MovesAgain;

namespace {

// Every test starts with one application, process 10, and its window at (0, 25) sized 800 x 600,
// which the journal prints as window(10, 1).
class AXWindowMoves : public brantle::testing::WindowAccessFixture {
protected:
    AXWindowMoves()
    {
        pid = app(10, "org.example.Notes");
        notes = window(pid, "Notes", Rect(0, 25, 800, 600));
    }

    // The accessibility calls made since the journal started, as texts.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> texts;
        // The texts come from the stream operator of the recorded calls and include the outcome
        // after the arrow. Tests that compare a whole list thus check arguments, order and result
        // at once, and depend on that wording.
        for (const auto& call : desktop.axJournal()) {
            std::ostringstream text;
            text << call;
            texts.push_back(text.str());
        }
        return texts;
    }

    ProcessId pid;
    brantle::testing::SimWindowId notes {};
};

// Differs from the starting frame in all four numbers, so a position or size write that went
// missing shows in the final frame.
const Rect target(100, 50, 640, 480);

} // namespace

// The interface flag is read first and switched off only because it was on. The writes go size,
// position, size, and the flag is back on before the re-check reads anything, so the application
// is not left without it during the wait.
TEST_F(AXWindowMoves, SetFrameSwitchesTheEnhancedInterfaceOffForTheMoveAndOnAgain)
{
    desktop.appKnobs(pid).enhancedUserInterface = true;
    desktop.startAXJournal();
    EXPECT_TRUE(handle(notes).setFrame(target));
    // Long enough for the re-check, due 0.15 s after the move. Its two reads end the list, and no
    // write follows because the window sits on its target.
    desktop.advance(0.2);
    EXPECT_EQ(calls(),
        (std::vector<std::string> {
            "copy app(10) AXEnhancedUserInterface -> success",
            "set app(10) AXEnhancedUserInterface = false -> success",
            "set window(10, 1) AXSize = (640 x 480) -> success",
            "set window(10, 1) AXPosition = (100, 50) -> success",
            "set window(10, 1) AXSize = (640 x 480) -> success",
            "set app(10) AXEnhancedUserInterface = true -> success",
            "copy window(10, 1) AXPosition -> success",
            "copy window(10, 1) AXSize -> success",
        }));
    EXPECT_EQ(desktop.window(notes).frame, target);
    EXPECT_EQ(desktop.app(pid).knobs.enhancedUserInterface, true);
}

// A flag that reads false and a flag the application does not support lead to the same path: one
// read, no write to the flag, and the same three window writes.
TEST_F(AXWindowMoves, SetFrameLeavesAnInterfaceThatIsOffOrMissingAlone)
{
    struct Row {
        const char* name;
        std::optional<bool> enhanced;
        const char* flagRead;
    };
    const Row rows[] = {
        { "off", false, "copy app(10) AXEnhancedUserInterface -> success" },
        { "missing", std::nullopt, "copy app(10) AXEnhancedUserInterface -> attributeUnsupported" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.appKnobs(pid).enhancedUserInterface = row.enhanced;
        desktop.startAXJournal();
        EXPECT_TRUE(handle(notes).setFrame(target));
        // Stopped before the clock advances, so the re-check's reads stay out of the expected
        // list.
        desktop.stopAXJournal();
        EXPECT_EQ(calls(),
            (std::vector<std::string> {
                row.flagRead,
                "set window(10, 1) AXSize = (640 x 480) -> success",
                "set window(10, 1) AXPosition = (100, 50) -> success",
                "set window(10, 1) AXSize = (640 x 480) -> success",
            }));
        desktop.clearAXJournal();
        // Runs out this row's re-check while nothing is recorded, so that none is still pending
        // when the next row begins.
        desktop.advance(0.2);
    }
}

TEST_F(AXWindowMoves, APlatformWithoutTheEnhancedInterfaceIsNotAskedForItBeforeAMove)
{
    // Every batch of moves read each application's enhanced interface first,
    // which no X11 application has: one read per application, for nothing.
    desktop.setEnhancedUserInterfaceExists(false);
    // With the flag on, a move that asked in spite of the setting would also switch it off and on
    // again. Looking for the attribute's name in the journal catches reads and writes alike.
    desktop.appKnobs(pid).enhancedUserInterface = true;
    const ProcessId mail = app(20, "org.example.Mail");
    const auto inbox = window(mail, "Inbox", Rect(50, 75, 600, 400));
    const AXWindow::FrameChange changes[] = {
        { handle(notes), target.origin, target.size },
        { handle(inbox), { 700, 40 }, base::Size(500, 300) },
    };
    desktop.startAXJournal();
    AXWindow::setFrames(changes);
    // A single move is checked as well as the batch above, since both must leave the flag alone.
    EXPECT_TRUE(handle(notes).setFrame(Rect(10, 30, 640, 480)));
    desktop.stopAXJournal();

    for (const std::string& call : calls())
        EXPECT_EQ(call.find("AXEnhancedUserInterface"), std::string::npos) << call;
    EXPECT_EQ(desktop.window(inbox).frame, Rect(700, 40, 500, 300));
    EXPECT_EQ(desktop.window(notes).frame, Rect(10, 30, 640, 480));
}

// After the first size write times out, the position and the second size are not tried, as each
// could cost another full limit. The flag still has to be restored on this early way out, or the
// application would stay without it.
TEST_F(AXWindowMoves, ATimedOutFirstSizeWriteStrikesRestoresTheInterfaceAndSchedulesNoRecheck)
{
    desktop.appKnobs(pid).enhancedUserInterface = true;
    // Only the window hangs. The application itself goes on answering, which is why the flag can
    // be read and restored with success.
    desktop.windowKnobs(notes).answer = Answer::hangs;
    ax.applyLimit(desktop.element(notes));
    desktop.startAXJournal();
    EXPECT_FALSE(handle(notes).setFrame(target));
    // Well past the 0.15 s of a re-check, so the absence of reads from the list shows that none
    // was scheduled.
    desktop.advance(1);
    EXPECT_EQ(calls(),
        (std::vector<std::string> {
            "copy app(10) AXEnhancedUserInterface -> success",
            "set app(10) AXEnhancedUserInterface = false -> success",
            "set window(10, 1) AXSize = (640 x 480) -> cannotComplete",
            "set app(10) AXEnhancedUserInterface = true -> success",
        }));
    EXPECT_TRUE(backoff.isSkipped(pid));
    EXPECT_EQ(backoff.state().strikes.at(pid), 1);
}

// The offsets are summed: (103, 50) with width 641 is 3 + 1 = 4 and stays, while (103, 52) is 3 +
// 2 = 5 and is written again.
TEST_F(AXWindowMoves, TheRecheckWritesAgainOnlyWhenTheWindowSettledMoreThanFourPointsOff)
{
    struct Row {
        const char* name;
        Rect settled;
        bool rewrite;
    };
    const Row rows[] = {
        { "3 pt off in x and 1 pt in width", Rect(103, 50, 641, 480), false },
        { "5 pt off in total", Rect(103, 52, 640, 480), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the window back to its starting frame, because the row before left it on or near
        // the target.
        desktop.moveWindow(notes, Rect(0, 25, 800, 600));
        // The window moves 0.05 s after the write, before the re-check at 0.15 s, so the re-check
        // meets the settled frame and not the target.
        desktop.windowKnobs(notes).movesAgain = MovesAgain { .after = 0.05, .to = row.settled };
        EXPECT_TRUE(handle(notes).setFrame(target));
        desktop.startAXJournal();
        desktop.advance(0.2);
        desktop.stopAXJournal();
        std::vector<std::string> expected {
            "copy window(10, 1) AXPosition -> success",
            "copy window(10, 1) AXSize -> success",
        };
        // The re-check of a single move writes position and size once each, not the size,
        // position, size of the move itself.
        if (row.rewrite) {
            expected.push_back("set window(10, 1) AXPosition = (100, 50) -> success");
            expected.push_back("set window(10, 1) AXSize = (640 x 480) -> success");
        }
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(desktop.window(notes).frame, row.rewrite ? target : row.settled);
        desktop.clearAXJournal();
    }
}

// Windows of an answering and a hung application are mixed in one batch, so the test shows that
// the hung one neither stops the others nor costs a limit for each of its windows.
TEST_F(AXWindowMoves, ABatchMovesEveryWindowAndAHungApplicationHoldsItUpOnceAndIsStruckOnce)
{
    const ProcessId hung = app(20, "org.example.Hung");
    const auto first = window(hung, "First", Rect(0, 25, 600, 400));
    const auto second = window(hung, "Second", Rect(50, 75, 600, 400));
    const auto other = window(pid, "Other", Rect(200, 125, 640, 480));
    // Set on the application, not on a window, so the read of its interface flag hangs as well as
    // its window writes.
    desktop.appKnobs(hung).answer = Answer::hangs;
    for (const auto id : { first, second })
        ax.applyLimit(desktop.element(id));
    const AXWindow::FrameChange changes[] = {
        { handle(notes), target.origin, target.size },
        { handle(first), { 10, 30 }, base::Size(500, 300) },
        { handle(other), { 700, 40 }, std::nullopt }, // the size already matches: a position write alone
        { handle(second), { 20, 40 }, base::Size(500, 300) },
    };
    const base::Date start = desktop.now();
    desktop.startAXJournal();

    using Write = AXWindow::FrameResult::Write;
    // Results stand in the order of the changes, whichever application a window belongs to. The
    // change without a size still reports a full frame, with the 640 x 480 the window already had.
    // A timed-out write has no frame to report.
    EXPECT_EQ(AXWindow::setFrames(changes),
        (std::vector<AXWindow::FrameResult> { { Write::sent, target }, { Write::timedOut, std::nullopt },
            { Write::sent, Rect(700, 40, 640, 480) }, { Write::timedOut, std::nullopt } }));
    EXPECT_DOUBLE_EQ(desktop.now() - start, 2 * ax.limit())
        << "one limit for the hung application's interface flag, read once, and one for the writes, sent together";
    EXPECT_EQ(desktop.window(notes).frame, target);
    EXPECT_EQ(desktop.window(other).frame, Rect(700, 40, 640, 480));
    EXPECT_EQ(backoff.state().strikes.at(hung), 1) << "one strike for the batch";
    desktop.advance(0.2);
    desktop.stopAXJournal();
    const auto made = calls();
    EXPECT_EQ(std::count(made.begin(), made.end(), "copy window(10, 1) AXPosition -> success"), 1)
        << "the moved window is checked again once";
    EXPECT_EQ(std::count(made.begin(), made.end(), "copy window(10, 3) AXPosition -> success"), 0)
        << "a position write alone is not";
}

TEST_F(AXWindowMoves, ABatchsRecheckUsedToReadEachWindowTwice)
{
    // The re-check read a window's position and then its size, two full reads
    // of the same window: an application that stopped answering after its
    // move held it up twice per window, and a window that answers cost two
    // round trips. One read per window now, position and size together.
    const auto other = window(pid, "Other", Rect(200, 125, 640, 480));
    const AXWindow::FrameChange changes[] = {
        { handle(notes), target.origin, target.size },
        { handle(other), { 700, 40 }, base::Size(500, 300) },
    };
    AXWindow::setFrames(changes);
    // The application hangs only after the batch has gone through, so the timeouts counted below
    // belong to the re-check alone.
    desktop.appKnobs(pid).answer = Answer::hangs;
    for (const auto id : { notes, other })
        ax.applyLimit(desktop.element(id));
    const brantle::AX::Counts before = ax.counts();
    desktop.advance(1);
    // Both windows belong to the same application, and each is read once: 2 timeouts, where
    // separate reads of position and size would make 4.
    EXPECT_EQ(ax.counts().timeouts - before.timeouts, 2) << "one timed-out read per window";
    EXPECT_EQ(desktop.window(notes).frame, target);
    EXPECT_EQ(desktop.window(other).frame, Rect(700, 40, 500, 300));
}

TEST_F(AXWindowMoves, AWindowThatClosedDuringABatchUsedToBeReportedSentAndUnreadable)
{
    // Regression: the batch kept each window's frame and dropped its error, so
    // a window gone before the batch ended read as a sent write that could not
    // be read back, which the restore then judged refused.
    struct Row {
        const char* name;
        std::function<void(platform::sim::WindowKnobs&)> knobs;
    };
    // The two rows differ in when the window goes, on receiving the write or only after it has
    // been moved. Both must be reported as closed, since neither leaves a frame to judge.
    const Row rows[] = {
        { "closed as its write arrived", [](platform::sim::WindowKnobs& k) { k.goesWhenWritten = true; } },
        { "closed once its window manager moved it", [](platform::sim::WindowKnobs& k) { k.goesOnceMoved = true; } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a window of its own, as the one before has closed.
        const auto going = window(pid, row.name, Rect(0, 25, 800, 600));
        row.knobs(desktop.windowKnobs(going));
        // The closing window comes first, so the result for the second also shows that the batch
        // carries on after a loss.
        const AXWindow::FrameChange changes[] = {
            { handle(going), target.origin, target.size },
            { handle(notes), target.origin, target.size },
        };
        using Write = AXWindow::FrameResult::Write;
        EXPECT_EQ(AXWindow::setFrames(changes),
            (std::vector<AXWindow::FrameResult> { { Write::closed, std::nullopt }, { Write::sent, target } }));
        EXPECT_FALSE(backoff.state().strikes.contains(pid)) << "closing is no sign of a slow application";
        // Returns the surviving window to its start, so that the next row moves it again and does
        // not find it on the target already.
        desktop.moveWindow(notes, Rect(0, 25, 800, 600));
    }
}

TEST_F(AXWindowMoves, ABatchsRecheckUsedToWriteAgainEveryWindowThatRefusedOrTookItsNearestSize)
{
    // Every window of a batch that did not sit on its target 0.15 s later was
    // written again, one after another: windows a tiling window manager keeps
    // where they are, and windows that take sizes in steps (a terminal's
    // character cells), each time. Only a window that took its frame and was
    // then moved away is written again, once, in one batch with the others.
    struct Row {
        const char* name;
        std::function<void(platform::sim::WindowKnobs&)> knobs;
        Rect settled; // where the window is once the re-check is over
        bool rewritten;
    };
    const Rect from(0, 25, 800, 600);
    const Row rows[] = {
        { "refused: kept where it was",
            [](platform::sim::WindowKnobs& k) {
                k.refusesPosition = true;
                k.refusesSize = true;
            },
            from, false },
        { "refused: put elsewhere by its window manager",
            [](platform::sim::WindowKnobs& k) {
                // The shift is added to the position asked for: (100, 50) becomes (400, 250). That
                // is 500 off in total, yet nothing is written, because distance counts only for a
                // window that had taken its frame first.
                k.shifted = base::Point { 300, 200 };
            },
            Rect(400, 250, 640, 480), false },
        { "took the nearest size it allows", [](platform::sim::WindowKnobs& k) { k.maxSize = base::Size(598, 394); },
            Rect(100, 50, 598, 394), false },
        { "took its frame, then its application moved it",
            [](platform::sim::WindowKnobs& k) {
                // The window reaches the target and is then moved 10 in x and 10 in y. A total of
                // 20 is above 4, so both conditions for writing again hold.
                k.movesAgain = MovesAgain { .after = 0.05, .to = Rect(90, 60, 640, 480) };
            },
            target, true },
        { "took its frame, then its application moved it by a point",
            [](platform::sim::WindowKnobs& k) {
                // One point off is within the tolerance of 4, so the window keeps the place its
                // application chose.
                k.movesAgain = MovesAgain { .after = 0.05, .to = Rect(101, 50, 640, 480) };
            },
            Rect(101, 50, 640, 480), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window for each row keeps the knobs of one case from acting on the next.
        const auto id = window(pid, row.name, from);
        row.knobs(desktop.windowKnobs(id));
        const AXWindow::FrameChange changes[] = { { handle(id), target.origin, target.size } };
        AXWindow::setFrames(changes);
        // Started after the batch has returned, so its own writes are not counted, only those of
        // the re-check.
        desktop.startAXJournal();
        desktop.advance(1);
        desktop.stopAXJournal();
        const platform::ElementRef element = desktop.element(id);
        // Counts only writes aimed at this window's element; reads, and calls aimed at the
        // application, are left out.
        const auto writes = std::count_if(
            desktop.axJournal().begin(), desktop.axJournal().end(), [&](const platform::sim::AXCall& call) {
                return call.kind == platform::sim::AXCall::Kind::set && call.element == element;
            });
        // A batch's re-check makes three writes for a window, as many as a full move, where that
        // of a single move makes two.
        EXPECT_EQ(writes, row.rewritten ? 3 : 0);
        EXPECT_EQ(desktop.window(id).frame, row.settled);
        desktop.clearAXJournal();
    }
}

// Three things must change together: the frontmost application, the application's main and focused
// window, and the stacking order.
TEST_F(AXWindowMoves, BringToFrontMakesTheApplicationFrontmostAndTheWindowItsFocusedMainWindow)
{
    const ProcessId other = app(20, "org.example.Mail");
    window(other, "Inbox", Rect(0, 25, 600, 400));
    const auto second = window(pid, "Second", Rect(50, 75, 600, 400));
    // Another application is put in front first, so that the checks below cannot pass without the
    // call having done its work.
    desktop.setFrontmost(other);
    handle(notes).bringToFront();
    EXPECT_EQ(services.workspace.frontmostApplication()->pid, pid);
    EXPECT_EQ(desktop.app(pid).mainWindow, notes);
    EXPECT_EQ(desktop.app(pid).focusedWindow, notes);
    EXPECT_EQ(desktop.stackingOrder().front(), notes);
    (void)second;
}

// While a process is backed off, both calls return before asking it anything, so a hung
// application does not cost another limit.
TEST_F(AXWindowMoves, ABackedOffProcessIsNeitherBroughtForwardNorRaised)
{
    const ProcessId other = app(20, "org.example.Mail");
    window(other, "Inbox", Rect(0, 25, 600, 400));
    desktop.setFrontmost(other);
    backoff.timedOut(pid);
    desktop.startAXJournal();
    handle(notes).bringToFront();
    EXPECT_FALSE(handle(notes).raise());
    EXPECT_TRUE(desktop.axJournal().empty());
    // The empty journal speaks only for accessibility calls; this shows that the application was
    // not activated by another way either.
    EXPECT_EQ(services.workspace.frontmostApplication()->pid, other);
}

// Only a timeout makes raise give false and adds a strike. The quick failure has to come first:
// after a timeout the process is skipped, and a second raise would give false without being tried.
TEST_F(AXWindowMoves, RaiseGoesOnAfterAQuickFailureAndStrikesOnATimeout)
{
    desktop.windowKnobs(notes).answer = Answer::failsQuickly;
    EXPECT_TRUE(handle(notes).raise());
    EXPECT_FALSE(backoff.isSkipped(pid));

    desktop.windowKnobs(notes).answer = Answer::hangs;
    ax.applyLimit(desktop.element(notes));
    EXPECT_FALSE(handle(notes).raise());
    EXPECT_TRUE(backoff.isSkipped(pid));
}

// A window is standard only if both role and subrole fit. The role is read first, and a wrong one
// settles the answer, which saves the second read.
TEST_F(AXWindowMoves, IsStandardReadsTheSubroleOnlyForAWindowRole)
{
    struct Row {
        const char* name;
        const char* role;
        const char* subrole;
        bool standard;
        std::size_t reads;
    };
    // The sheet carries the standard subrole on purpose: a check that looked at the subrole alone
    // would call it standard.
    const Row rows[] = {
        { "standard window", platform::ax::role::window, platform::ax::subrole::standardWindow, true, 2 },
        { "dialog", platform::ax::role::window, platform::ax::subrole::dialog, false, 2 },
        { "floating panel", platform::ax::role::window, platform::ax::subrole::floatingWindow, false, 2 },
        { "a sheet is no window role", "AXSheet", platform::ax::subrole::standardWindow, false, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto id = desktop.addWindow(pid, { .title = row.name, .role = row.role, .subrole = row.subrole });
        desktop.startAXJournal();
        EXPECT_EQ(handle(id).isStandard(), row.standard);
        desktop.stopAXJournal();
        EXPECT_EQ(desktop.axJournal().size(), row.reads);
        desktop.clearAXJournal();
    }
}

// Follows the document attribute through to the path: the URL is read from the window and put
// through the file URL rule, so %20 becomes a space. A web address and a window without a document
// both give nullopt.
TEST_F(AXWindowMoves, DocumentPathIsThePathOfAFileURLOnly)
{
    struct Row {
        const char* name;
        std::optional<std::string> document;
        std::optional<std::string> path;
    };
    const Row rows[] = {
        { "file URL", "file:///Users/ann/Report%202026.txt", "/Users/ann/Report 2026.txt" },
        { "web URL", "https://example.com/report.txt", std::nullopt },
        { "no document", std::nullopt, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.setDocument(notes, row.document);
        EXPECT_EQ(handle(notes).documentPath(), row.path);
    }
}
