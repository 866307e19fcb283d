// Organize runs: the command (planner or organize), a run with its trace
// line, undo record and check pass, runs that are dropped or wait, requests
// during a run, windows that do not land and applications that do not answer.

#include "OrganizerFixture.h"

#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Pointer.h"

namespace organizer_test {
namespace {

using platform::sim::AXCall;
using platform::sim::SimQueue;

using Desk = MailAndNotes;

// The prefix decides what is counted: "auto-organize: " with its colon leaves out the lines of an
// undo, which start "auto-organize undo: ", while "auto-organize" alone takes in both. The cast
// turns the signed result of count_if into the unsigned type that the tests compare with 0u and
// 1u.
std::size_t countStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

// Size writes made to one window since the journal started.
std::size_t sizeWrites(const OrganizerWorld& world, SimWindowId window)
{
    // The journal holds the calls to all elements together, so the window's element is looked up
    // once and each entry is compared with it.
    const platform::ElementRef element = world.desktop.element(window);
    return static_cast<std::size_t>(
        std::count_if(world.desktop.axJournal().begin(), world.desktop.axJournal().end(), [&](const AXCall& call) {
            // Reads of the size go through the same journal, so the kind is checked as well; a run
            // may read a window as often as it likes and still count as not having written it.
            return call.kind == AXCall::Kind::set && call.element == element
                && call.name == platform::AXAttribute::size;
        }));
}

// Frame writes (position or size) made to one window since the journal started.
std::size_t frameWrites(const OrganizerWorld& world, SimWindowId window)
{
    const platform::ElementRef element = world.desktop.element(window);
    return static_cast<std::size_t>(
        std::count_if(world.desktop.axJournal().begin(), world.desktop.axJournal().end(), [&](const AXCall& call) {
            // A full batch for one window writes size, position and size again, which counts as 3
            // here and as 2 in sizeWrites.
            return call.kind == AXCall::Kind::set && call.element == element
                && (call.name == platform::AXAttribute::size || call.name == platform::AXAttribute::position);
        }));
}

// Tests built on this fixture share one world with three windows of two applications. The tests
// with a table of rows use plain TEST instead and build a new world for each row, so that no undo
// record, trace line or knob carries over from one row to the next.
class OrganizerRunTest : public OrganizerTest {
protected:
    // The desk takes the finished fixture as its world, so it is built here rather than in a
    // constructor. Its windows exist, and their first frames are kept in desk->before, by the time
    // a test starts the organizer.
    void SetUp() override { desk.emplace(*this); }

    std::optional<Desk> desk;
};

TEST_F(OrganizerRunTest, ARunPilesEveryWindowInItsApplicationsAreaAndSaysSo)
{
    startOrganizer();
    markTrace();
    // Running until idle carries the request through the scan and the moves but stops short of the
    // check pass, which waits on a timer. That is why the pass is still armed further down, until
    // the clock is advanced by hand.
    organizer->requestOrganize(Organizer::Source::menu);
    desktop.runUntilIdle();

    ASSERT_TRUE(organizer->plan());
    // The reference points into the organizer's current plan, so it may be used only until the
    // next run or undo replaces or clears that plan. Nothing in this test starts one before the
    // last use.
    const OrganizePlan& plan = *organizer->plan();
    ASSERT_EQ(plan.areas.size(), 2u);
    const std::pair<SimWindowId, const char*> windows[] = { { desk->inbox, "com.example.mail" },
        { desk->sent, "com.example.mail" }, { desk->todo, "com.example.notes" } };
    for (const auto& [id, bundleID] : windows) {
        SCOPED_TRACE(desktop.window(id).title);
        const auto area = plan.areaForApp(bundleID);
        ASSERT_TRUE(area);
        EXPECT_TRUE(plan.areas[*area].frame.contains(frame(id))) << frame(id) << " in " << plan.areas[*area].frame;
        // Lying inside the area would also hold for a window in the wrong place of its pile, so
        // the frame is compared with the planned target exactly.
        EXPECT_EQ(frame(id), planned().at(id));
    }
    EXPECT_EQ(tracedSince(),
        std::vector<std::string> { "auto-organize: 2 areas on 1 displays, 3 windows moved, 0 left alone" });
    ASSERT_TRUE(organizer->lastRun());
    EXPECT_EQ(organizer->lastRun()->moved, 3);
    EXPECT_EQ(organizer->lastRun()->skipped, 0);
    EXPECT_EQ(organizer->lastRun()->at, desktop.now());
    EXPECT_TRUE(organizer->canUndo());

    // Learning held back until the check pass.
    EXPECT_TRUE(checkPassArmed());
    EXPECT_TRUE(holdsLearning());
    // The extra 0.1 s puts the clock clearly past the timer, so the result does not hang on how a
    // timer due at exactly this moment is treated.
    desktop.advance(Organizer::checkDelay + 0.1);
    EXPECT_FALSE(checkPassArmed());
    EXPECT_FALSE(holdsLearning());

    // The undo record reaches the state file, sorted by window id.
    desktop.advance(3);
    // A second store reads the file from disk, so this shows what a restarted program would find
    // and not what the running one holds in memory. The three seconds before it give the delayed
    // save time to happen.
    const auto stored = brantle::RestoreStore(statePath()).load().state.organizeUndo;
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->config, builtInKey);
    EXPECT_EQ(stored->at, organizer->lastRun()->at) << "this run's record";
    ASSERT_EQ(stored->entries.size(), 3u);
    EXPECT_TRUE(std::is_sorted(
        stored->entries.begin(), stored->entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));
    // The record names windows by the scanner's ids, and desk->before is keyed by the simulator's,
    // hence the translation. What is stored is the frame from before the run, not the target.
    for (const auto& entry : stored->entries)
        EXPECT_EQ(entry.frame, desk->before.at(*simWindow(entry.id)));
    // Many tests end with this probe. A run that finished its moves but left the organizer busy
    // would pass the checks above and fail here.
    EXPECT_TRUE(startsARun());
}

// Regression: the run listed the windows front to back again right after its
// scan had listed them (on X11 a round of reads of every window).
TEST_F(OrganizerRunTest, ARunListsTheWindowsFrontToBackOnceWithItsScan)
{
    startOrganizer();
    // Starting up may list the windows too. Letting that finish before the count is taken keeps
    // those listings out of the difference, which then belongs to the run alone.
    desktop.runUntilIdle();
    const int before = desktop.serverListings();
    organizer->requestOrganize(Organizer::Source::menu);
    desktop.runUntilIdle();
    ASSERT_TRUE(organizer->lastRun());
    EXPECT_EQ(desktop.serverListings() - before, 1);
}

TEST_F(OrganizerRunTest, APlanWhoseWindowsAlreadySitOnTheirTargetsTouchesNothingAndKeepsTheUndoRecord)
{
    startOrganizer();
    organizeAndSettle();
    // The saved record is kept as a value, so that after the second run the whole of it, time and
    // entries included, can be compared and not just its presence.
    const std::optional<brantle::OrganizeUndo> first = savedUndo();
    ASSERT_TRUE(first);
    desktop.advance(5);
    markTrace();
    // The journal starts after the first run has settled; otherwise the size writes of that run
    // would be counted against the second one.
    desktop.startAXJournal();

    organizer->requestOrganize(Organizer::Source::menu);
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(),
        std::vector<std::string> { "auto-organize: 2 areas on 1 displays, 0 windows moved, 0 left alone" });
    // With nothing moved there is nothing to check later, so no pass is armed and learning is not
    // held back either. A run that armed the pass anyway would block learning for no gain.
    EXPECT_FALSE(checkPassArmed());
    EXPECT_FALSE(holdsLearning());
    // Had the second run stored its own record, the frames in it would be the piles themselves,
    // and an undo would have left the windows where they are.
    EXPECT_EQ(savedUndo(), first);
    ASSERT_TRUE(organizer->lastRun());
    EXPECT_EQ(organizer->lastRun()->moved, 3) << "the line of the run the undo puts back";
    for (SimWindowId id : { desk->inbox, desk->sent, desk->todo })
        EXPECT_EQ(sizeWrites(*this, id), 0u);
    EXPECT_TRUE(startsARun());
}

TEST_F(OrganizerRunTest, ARunThatMovedNothingUsedToHideTheRunItsUndoPutsBack)
{
    // After a run that found every window in place the menu read "Organized
    // at 11:44: 0 moved" beside an undo that put back what the run of 11:31
    // had moved. While that undo can be made, the line stays that run's.
    startOrganizer();
    organizeAndSettle();
    const std::optional<Organizer::LastRun> moving = organizer->lastRun();
    ASSERT_TRUE(moving);
    ASSERT_EQ(moving->moved, 3);
    // Thirteen minutes is the gap between the two times in the example above, 11:31 and 11:44. It
    // makes the two runs differ in their time, so the comparison below can tell whose line is
    // shown.
    desktop.advance(13 * 60);

    organizeAndSettle();
    EXPECT_TRUE(organizer->canUndo());
    // The whole value is compared: a line that kept the count of 3 but took the time of the later
    // run would fail.
    EXPECT_EQ(organizer->lastRun(), moving);

    // With nothing left to undo, a run's line is its own.
    const std::map<SimWindowId, Rect> targets = planned();
    // The targets were copied just before this call because the undo clears the plan they come
    // from. The undo also uses up the record, which sets up the case of a run with nothing left to
    // undo.
    organizer->undo();
    desktop.runUntilIdle();
    desktop.advance(Organizer::checkDelay + 0.2);
    // The windows are placed on their targets by hand, so the next run finds every one in place
    // and moves 0 although no undo exists any more.
    for (SimWindowId id : { desk->inbox, desk->sent, desk->todo })
        desktop.moveWindow(id, targets.at(id));
    desktop.advance(5);
    ASSERT_FALSE(organizer->canUndo());
    organizeAndSettle();
    ASSERT_TRUE(organizer->lastRun());
    EXPECT_GT(organizer->lastRun()->at, moving->at);
    EXPECT_EQ(organizer->lastRun()->moved, 0);
}

TEST(OrganizerRun, WindowsThatStayWhereTheyWereUsedToCountAsMovedAndLeaveAnUndo)
{
    // Under a tiling window manager no window moved, yet the run said every
    // window had and offered to undo it.
    struct Row {
        const char* name;
        // Pointers to members let a row name its windows before any desk exists. Each row's own
        // desk resolves them later with desk.*window.
        std::vector<SimWindowId Desk::*> tiled; // windows whose window manager keeps them where they are
        std::vector<std::string> traced;
        std::int64_t moved;
        std::int64_t stayed;
    };
    // The three windows split into moved and stayed: 0 and 3, 2 and 1, 3 and 0. The extra trace
    // line about windows that stayed appears when nothing moved at all; with one of three tiled,
    // the row expects the ordinary line with 2 and no mention of the third.
    const Row rows[] = {
        { "every window tiled", { &Desk::inbox, &Desk::sent, &Desk::todo },
            { "auto-organize: 2 areas on 1 displays, 0 windows moved, 0 left alone",
                "auto-organize: nothing could be moved, 3 windows stayed where they were" },
            0, 3 },
        { "one window tiled", { &Desk::todo },
            { "auto-organize: 2 areas on 1 displays, 2 windows moved, 0 left alone" }, 2, 1 },
        { "no window tiled", {}, { "auto-organize: 2 areas on 1 displays, 3 windows moved, 0 left alone" }, 3, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const Desk desk(world);
        for (SimWindowId Desk::*window : row.tiled) {
            // The reference is needed: with a copy, the two settings below would change nothing in
            // the simulator and the windows would move as usual.
            platform::sim::WindowKnobs& knobs = world.desktop.windowKnobs(desk.*window);
            knobs.refusesPosition = true;
            knobs.refusesSize = true;
        }
        world.startOrganizer();
        world.markTrace();
        world.organizeAndSettle();

        EXPECT_EQ(world.tracedSince(), row.traced);
        ASSERT_TRUE(world.organizer->lastRun());
        EXPECT_EQ(world.organizer->lastRun()->moved, row.moved);
        EXPECT_EQ(world.organizer->lastRun()->stayed, row.stayed);
        // An undo is offered exactly when at least one window moved. The row with two moved and
        // one stayed shows that a partial run still earns its record.
        EXPECT_EQ(world.organizer->canUndo(), row.moved > 0);
        const std::optional<brantle::OrganizeUndo> saved = world.savedUndo();
        EXPECT_EQ(saved.has_value(), row.moved > 0);
        // In the row where every window is tiled there is no record to look into, so its time is
        // compared only when one was saved.
        if (saved) {
            EXPECT_EQ(saved->at, world.organizer->lastRun()->at) << "this run's record";
        }
        for (SimWindowId Desk::*window : row.tiled)
            EXPECT_EQ(world.frame(desk.*window), desk.before.at(desk.*window));
        EXPECT_TRUE(world.startsARun());
    }
}

TEST_F(OrganizerRunTest, ARunThatCouldMoveNothingLeavesTheEarlierUndoAsItWas)
{
    startOrganizer();
    organizeAndSettle();
    const std::optional<brantle::OrganizeUndo> first = savedUndo();
    ASSERT_TRUE(first);
    // The user moves every window away, and the windows are tiled from now on.
    for (SimWindowId id : { desk->inbox, desk->sent, desk->todo }) {
        // Without this shift the windows would still sit on their targets, and the second run
        // would have nothing to write and so nothing to be refused. The knobs are set after the
        // first run, which therefore could move the windows and leave a real record behind.
        desktop.moveWindow(id, frame(id).offsetBy(30, 30));
        desktop.windowKnobs(id).refusesPosition = true;
        desktop.windowKnobs(id).refusesSize = true;
    }
    desktop.advance(5);
    markTrace();

    organizeAndSettle();
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "auto-organize: 2 areas on 1 displays, 0 windows moved, 0 left alone",
            "auto-organize: nothing could be moved, 3 windows stayed where they were" }));
    // The refused run must neither replace the record nor drop it. The frames from before the
    // first run are still the ones the user would want back.
    EXPECT_EQ(savedUndo(), first);
    EXPECT_TRUE(organizer->canUndo());
}

TEST_F(OrganizerRunTest, AWindowOfTheTargetSizeGetsOnlyItsPositionWritten)
{
    startOrganizer();
    organizeAndSettle();
    const std::map<SimWindowId, Rect> targets = planned();
    // Inbox keeps its size exactly, Sent is half a point narrower.
    desktop.moveWindow(desk->inbox, targets.at(desk->inbox).offsetBy(40, 60));
    // Half a point is a small difference on purpose: it shows that the comparison of sizes does
    // not wave it through. Inbox, shifted by 40 and 60 with its size intact, is the counterpart.
    const Rect sent = targets.at(desk->sent);
    desktop.moveWindow(desk->sent, Rect(sent.minX() + 30, sent.minY() + 30, sent.width() - 0.5, sent.height()));
    desktop.advance(1);
    // Starting the journal here keeps out the writes of the first run, so the counts below belong
    // to the second.
    desktop.startAXJournal();

    organizeAndSettle();
    EXPECT_EQ(frame(desk->inbox), targets.at(desk->inbox));
    EXPECT_EQ(frame(desk->sent), targets.at(desk->sent));
    EXPECT_EQ(sizeWrites(*this, desk->inbox), 0u);
    // The number of size writes is left open, since the batch may write the size both before and
    // after the position. What matters is none for Inbox and some for Sent.
    EXPECT_GT(sizeWrites(*this, desk->sent), 0u);
}

TEST_F(OrganizerRunTest, TheCheckPassPutsBackAWindowItsApplicationMovedAway)
{
    startOrganizer();
    // The timeline counts from the run's move: the application moves the window at 0.3 s, the test
    // looks at 0.4 s, the check pass comes at 0.6 s, and the test looks again at 0.7 s. A later
    // jump than the pass would not be caught by it.
    desktop.windowKnobs(desk->sent).movesAgain = platform::sim::MovesAgain { 0.3, Rect(900, 500, 400, 300) };
    organizer->requestOrganize(Organizer::Source::menu);
    desktop.runUntilIdle();
    // The target is taken from the plan and not from the window's frame, since the frame is about
    // to change under the application's own move.
    const Rect target = planned().at(desk->sent);
    desktop.advance(0.4);
    ASSERT_EQ(frame(desk->sent), Rect(900, 500, 400, 300)) << "the application moved it away";
    EXPECT_TRUE(checkPassArmed());

    desktop.advance(0.3);
    EXPECT_EQ(frame(desk->sent), target);
    EXPECT_FALSE(checkPassArmed());
    EXPECT_TRUE(startsARun());
}

TEST(OrganizerRun, AWindowThatRefusedOrTookItsNearestSizeUsedToBeWrittenAgainAndAgain)
{
    // A window its window manager keeps where it is (tiled), and one that takes
    // only the sizes its application allows (a terminal's whole character
    // cells), were written again by the moves' re-check and again by the check
    // pass, each time waiting for an answer. Each is written once, in the
    // run's batch (size, position, size); the run ends all the same.
    struct Row {
        const char* name;
        std::function<void(platform::sim::WindowKnobs&)> knobs;
        // Position and size are refused separately. A window that refuses just its size still
        // reaches the corner of its pile, and the tiled one reaches neither.
        bool atTargetPosition;
    };
    const Row rows[] = {
        { "tiled: refuses position and size",
            [](platform::sim::WindowKnobs& k) {
                k.refusesPosition = true;
                k.refusesSize = true;
            },
            false },
        { "refuses its size", [](platform::sim::WindowKnobs& k) { k.refusesSize = true; }, true },
        { "takes a smaller size at most", [](platform::sim::WindowKnobs& k) { k.maxSize = base::Size(280, 190); },
            true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const Desk desk(world);
        row.knobs(world.desktop.windowKnobs(desk.todo));
        world.startOrganizer();
        world.desktop.startAXJournal();
        world.organizer->requestOrganize(Organizer::Source::menu);
        world.desktop.runUntilIdle();
        // Taken once the moves are done, as the plan exists only after the scan. The ten seconds
        // that follow leave room for the check pass and for any repeated writes that should not
        // come.
        const Rect target = world.planned().at(desk.todo);
        world.desktop.advance(10);

        // Exactly 3, so both directions are covered: a repeat by the check pass would give more,
        // and giving up after the first refused size would give fewer.
        EXPECT_EQ(frameWrites(world, desk.todo), 3u);
        EXPECT_EQ(world.frame(desk.todo).origin == target.origin, row.atTargetPosition);
        EXPECT_EQ(world.frame(desk.inbox), world.planned().at(desk.inbox));
        EXPECT_TRUE(world.startsARun());
    }
}

TEST(OrganizerRun, ASecondRunUsedToWriteAgainAWindowAtItsNearestSize)
{
    // A window that took the nearest size its application allows in its pile
    // counted as out of place: every later run wrote it again and said so.
    // Where it settled counts as in place as long as its target stays.
    struct Row {
        const char* name;
        base::Size maxSize;
    };
    // A size of 706 by 853 that falls 2 by 6 points short means a pile size of 708 by 859. The
    // second row misses by hundreds of points, so a tolerance of a few points could pass the first
    // row but not both.
    const Row rows[] = {
        { "2 x 6 points short of its pile size", base::Size(706, 853) },
        { "far smaller than its pile", base::Size(280, 190) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const Desk desk(world);
        world.desktop.windowKnobs(desk.todo).maxSize = row.maxSize;
        world.startOrganizer();
        world.organizeAndSettle();
        const Rect settled = world.frame(desk.todo);
        // These two lines make sure the case is the intended one: the window took another size
        // than planned, yet reached the planned corner. If it had fitted exactly, the rest would
        // prove nothing.
        ASSERT_NE(settled, world.planned().at(desk.todo));
        ASSERT_EQ(settled.origin, world.planned().at(desk.todo).origin);
        const std::optional<brantle::OrganizeUndo> first = world.savedUndo();
        world.desktop.advance(5);
        world.markTrace();
        world.desktop.startAXJournal();

        world.organizeAndSettle();
        EXPECT_EQ(world.tracedSince(),
            std::vector<std::string> { "auto-organize: 2 areas on 1 displays, 0 windows moved, 0 left alone" });
        // No write at all is asked for, not merely no movement. A write that the window answers
        // with the same nearest size would leave its frame unchanged and would still be seen here.
        EXPECT_EQ(frameWrites(world, desk.todo), 0u);
        EXPECT_EQ(world.frame(desk.todo), settled);
        EXPECT_EQ(world.savedUndo(), first);

        // Moved away, it goes back to its pile.
        world.desktop.moveWindow(desk.todo, settled.offsetBy(50, 50));
        // Remembering where the window settled must not make it immune to later runs. Shifted by
        // 50 and 50 it is out of place again, counts as the 1 moved, and ends at the same nearest
        // size.
        world.desktop.advance(2);
        world.markTrace();
        world.organizeAndSettle();
        EXPECT_EQ(world.tracedSince(),
            std::vector<std::string> { "auto-organize: 2 areas on 1 displays, 1 windows moved, 0 left alone" });
        EXPECT_EQ(world.frame(desk.todo), settled);
    }
}

TEST(OrganizerRun, WindowsWhoseWindowManagerAnswersLateCountAsMoved)
{
    // A window counted as moved only when a read right after its own write saw
    // it elsewhere. The moves go out together and each window is judged on
    // its frame when its answer came; one that answered after the batch
    // stopped waiting is judged on the check pass's scan, and the run's line,
    // its count and its undo record wait for that.
    struct Row {
        const char* name;
        // Seconds from a write until the window shows its new frame, in the order of the array of
        // windows below.
        std::vector<double> answersAfter; // inbox, sent, todo
    };
    // In the first row the answers come 0.1, 0.15 and 0.15 s apart, so the last arrives at 0.4 s
    // while the batch is still listening. An answer at 0.5 s is too late for the batch but still
    // ahead of the check pass at 0.6 s, whose scan can therefore see the window in its new place.
    const Row rows[] = {
        { "answers that keep coming", { 0.1, 0.25, 0.4 } },
        { "every answer after the batch stopped waiting", { 0.5, 0.5, 0.5 } },
        { "one late answer", { 0, 0, 0.5 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const Desk desk(world);
        const SimWindowId windows[] = { desk.inbox, desk.sent, desk.todo };
        for (std::size_t i = 0; i < 3; ++i)
            world.desktop.windowKnobs(windows[i]).answersAfter = row.answersAfter[i];
        world.startOrganizer();
        world.markTrace();
        world.organizeAndSettle();

        // One line in every row: a run that reported early and corrected itself later would leave
        // two, and one that judged too soon would say fewer than 3.
        EXPECT_EQ(world.tracedSince(),
            std::vector<std::string> { "auto-organize: 2 areas on 1 displays, 3 windows moved, 0 left alone" });
        ASSERT_TRUE(world.organizer->lastRun());
        EXPECT_EQ(world.organizer->lastRun()->moved, 3);
        EXPECT_EQ(world.organizer->lastRun()->stayed, 0);
        EXPECT_TRUE(world.organizer->canUndo());
        for (SimWindowId id : windows)
            EXPECT_EQ(world.frame(id), world.planned().at(id)) << world.desktop.window(id).title;
        EXPECT_TRUE(world.startsARun());
    }
}

TEST_F(OrganizerRunTest, WindowsOfAnApplicationThatStopsAnsweringAreSkippedAndTraced)
{
    startOrganizer();
    markTrace();
    // Holding the queue back opens a gap between the scan and the moves. With the usual mode both
    // would happen inside one call and the time-out could not be placed between them.
    desktop.scanQueue().setDrainMode(SimQueue::Drain::manual);
    organizer->organize();
    // This does the reading, but the moves wait for the loop to run. The time-out below therefore
    // comes after Mail's windows were read and planned, and before they are written.
    desktop.scanQueue().drain();
    // Mail times out elsewhere between the scan and the moves.
    backoff.timedOut(desk->mail);
    desktop.scanQueue().setDrainMode(SimQueue::Drain::withLoop);
    desktop.runUntilIdle();

    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "auto-organize: 2 areas on 1 displays, 1 windows moved, 0 left alone",
            "auto-organize: 2 windows skipped, app not answering" }));
    EXPECT_EQ(frame(desk->inbox), desk->before.at(desk->inbox));
    EXPECT_EQ(frame(desk->sent), desk->before.at(desk->sent));
    EXPECT_EQ(frame(desk->todo), planned().at(desk->todo));
    desktop.advance(1);
    EXPECT_FALSE(checkPassArmed());
    EXPECT_EQ(frame(desk->inbox), desk->before.at(desk->inbox)) << "the check pass passes backed-off windows over";
    desktop.advance(6); // the back-off is over
    EXPECT_TRUE(startsARun());
}

TEST(OrganizerRun, ARunIsDroppedWhenThingsChangeWhileTheWindowsAreRead)
{
    struct Row {
        const char* name;
        std::function<void(OrganizerWorld&)> change;
        // Undoes a condition that would keep any later run from starting, such as a held button or
        // a locked screen, so that the closing probe tests the organizer and not that condition.
        std::function<void(OrganizerWorld&)> over; // the change ends
    };
    // A changed set of displays does not stand in the way of a later run, so those rows have
    // nothing to take back.
    const auto lasts = [](OrganizerWorld&) {};
    const Row rows[] = {
        { "a display is attached",
            [](OrganizerWorld& w) {
                w.desktop.setDisplays({ builtIn(), dell() });
            },
            lasts },
        { "the primary display changes size",
            [](OrganizerWorld& w) {
                // The display keeps its id and name and changes only in size, so a check that
                // compared ids alone would miss it.
                w.desktop.setDisplays({ Display::make(1, Rect(0, 0, 1280, 800), "Built-in Display") });
            },
            lasts },
        { "a mouse button is held down", [](OrganizerWorld& w) { w.desktop.setPressedButtons(1); },
            [](OrganizerWorld& w) { w.desktop.setPressedButtons(0); } },
        { "the screen is locked", [](OrganizerWorld& w) { w.desktop.lock(); },
            [](OrganizerWorld& w) { w.desktop.unlock(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const Desk desk(world);
        world.startOrganizer();
        world.desktop.scanQueue().setDrainMode(SimQueue::Drain::manual);
        world.organizer->organize();
        // Proves that the scan is queued and not yet done. Without it, a change could come before
        // the run had started and the row would test something else.
        ASSERT_EQ(world.desktop.scanQueue().pendingCount(), 1u) << "the run reads the windows";
        row.change(world);
        // The loop runs while the scan is still held, so the program can take notice of the change
        // first. The queue is released two lines further on, and the run then finds its facts
        // outdated.
        world.desktop.runUntilIdle();
        world.markTrace();
        world.desktop.scanQueue().setDrainMode(SimQueue::Drain::withLoop);
        world.desktop.runUntilIdle();

        const std::vector<std::string> lines = world.tracedSince();
        // The line is looked for among the others instead of comparing the whole trace, because a
        // change of displays or a lock may bring lines of its own.
        EXPECT_TRUE(contains(lines, "auto-organize: dropped, things changed while the windows were read"));
        EXPECT_EQ(countStarting(lines, "auto-organize: 2 areas"), 0u);
        EXPECT_FALSE(world.organizer->plan());
        EXPECT_FALSE(world.organizer->lastRun());
        EXPECT_FALSE(world.organizer->canUndo());
        // A dropped run must leave no trace in the saved state either. A record written before the
        // moves would offer an undo for something that did not happen.
        EXPECT_FALSE(world.savedUndo());
        for (const auto& [id, frame] : desk.before)
            EXPECT_EQ(world.frame(id), frame);
        row.over(world);
        world.desktop.advance(10);
        EXPECT_TRUE(world.startsARun());
    }
}

TEST_F(OrganizerRunTest, WhileAMouseButtonIsHeldTheRunWaitsAndTriesAgain)
{
    startOrganizer();
    const std::size_t scans = scanCount();
    desktop.setPressedButtons(platform::Pointer::leftButton);
    organizer->organize();
    // Long enough for a waiting run to try more than once. The scan count and the frames below
    // show that such a try reads and moves nothing while the button is down.
    desktop.advance(1.2);
    EXPECT_EQ(scanCount(), scans) << "no scan while the button is held";
    for (const auto& [id, frame] : desk->before)
        EXPECT_EQ(this->frame(id), frame);
    markTrace();

    desktop.setPressedButtons(0);
    // Half a second after the release is enough for the next try, its scan and its moves. The
    // single trace line shows that the tries made during the wait did not add up to several runs.
    desktop.advance(0.5);
    EXPECT_EQ(frame(desk->todo), planned().at(desk->todo));
    EXPECT_EQ(countStarting(tracedSince(), "auto-organize: "), 1u) << "one run";
}

TEST_F(OrganizerRunTest, ASecondRequestDuringARunChangesNothing)
{
    startOrganizer();
    markTrace();
    const std::size_t scans = scanCount();
    // With the queue held, the first run stays in its reading phase for as long as the test needs
    // to send the other requests.
    desktop.scanQueue().setDrainMode(SimQueue::Drain::manual);
    organizer->requestOrganize(Organizer::Source::menu);
    ASSERT_EQ(desktop.scanQueue().pendingCount(), 1u) << "the run reads the windows";

    // While the first run's scan is in flight.
    organizer->requestOrganize(Organizer::Source::menu);
    organizer->organize();
    bool called = false;
    // The completion is called before undo returns, as the loop does not run between this line and
    // the check. Callers must be ready for that.
    organizer->undo([&] { called = true; });
    EXPECT_TRUE(called) << "an undo while busy only calls back";
    // Still the first run's scan and no other, so neither the request, the direct call nor the
    // undo has queued any reading.
    EXPECT_EQ(desktop.scanQueue().pendingCount(), 1u);

    desktop.scanQueue().setDrainMode(SimQueue::Drain::withLoop);
    desktop.runUntilIdle();
    desktop.advance(1);
    EXPECT_EQ(tracedSince(),
        std::vector<std::string> { "auto-organize: 2 areas on 1 displays, 3 windows moved, 0 left alone" })
        << "the first run, carried out";
    EXPECT_EQ(scanCount(), scans + 2) << "the windows read once for the run and once for its check pass";
    EXPECT_TRUE(startsARun());
}

TEST(OrganizerRun, RequestsDuringACheckPassUsedToBeDroppedWithoutALine)
{
    // An undo or organize pressed in the 0.6 s between a run's moves and its
    // check pass did nothing and said nothing: the windows stayed as the run
    // left them. Each waits for the pass to end, and the trace says so.
    enum class Before { organize, organizeAnsweredLate, undo };
    enum class Request { organize, undo };
    enum class Expect { organized, putBack };
    struct Row {
        const char* name;
        Before before;
        Request request;
        Expect expect;
        std::vector<std::string> traced;
    };
    // In the row with late answers the organize's own line stands between the two undo lines,
    // because its count is settled in the check pass for which the undo waits. An organize after
    // an organize finds everything in place and moves 0, while one after an undo has all 3 windows
    // to move again.
    const Row rows[] = {
        { "undo 0.3 s after an organize", Before::organize, Request::undo, Expect::putBack,
            { "auto-organize undo: waits for the check pass of the last run",
                "auto-organize undo: 3 windows put back" } },
        { "undo 0.3 s after an organize whose window manager answers after 0.5 s", Before::organizeAnsweredLate,
            Request::undo, Expect::putBack,
            { "auto-organize undo: waits for the check pass of the last run",
                "auto-organize: 2 areas on 1 displays, 3 windows moved, 0 left alone",
                "auto-organize undo: 3 windows put back" } },
        { "organize 0.3 s after an organize", Before::organize, Request::organize, Expect::organized,
            { "auto-organize: waits for the check pass of the last run",
                "auto-organize: 2 areas on 1 displays, 0 windows moved, 0 left alone" } },
        { "organize 0.3 s after an undo", Before::undo, Request::organize, Expect::organized,
            { "auto-organize: waits for the check pass of the last run",
                "auto-organize: 2 areas on 1 displays, 3 windows moved, 0 left alone" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const Desk desk(world);
        if (row.before == Before::organizeAnsweredLate) {
            for (SimWindowId id : { desk.inbox, desk.sent, desk.todo })
                world.desktop.windowKnobs(id).answersAfter = 0.5;
        }
        world.startOrganizer();
        world.organizer->requestOrganize(Organizer::Source::menu);
        world.desktop.runUntilIdle();
        // The organize's own check pass has to end first, or the undo would itself be a waiting
        // request. After that, the pass armed at the end of this block is the one belonging to the
        // undo.
        if (row.before == Before::undo) {
            world.desktop.advance(Organizer::checkDelay + 0.2);
            world.organizer->undo();
            world.desktop.runUntilIdle();
        }
        // Halfway through the 0.6 s, so the request below meets a pass that is armed and not yet
        // run.
        world.desktop.advance(0.3);
        ASSERT_TRUE(world.checkPassArmed()) << "within the check pass";
        if (row.before == Before::organizeAnsweredLate) {
            // Only the organize's answers are late: they are on their way.
            for (SimWindowId id : { desk.inbox, desk.sent, desk.todo })
                world.desktop.windowKnobs(id).answersAfter = 0;
        }
        world.markTrace();

        bool called = false;
        if (row.request == Request::undo)
            world.organizer->undo([&] { called = true; });
        else
            world.organizer->requestOrganize(Organizer::Source::menu);
        world.desktop.runUntilIdle();
        // The first step of 0.8 s ends the old check pass and lets the waiting request start; the
        // second covers the check pass of the request's own moves, after which an undo calls its
        // completion.
        world.desktop.advance(Organizer::checkDelay + 0.2);
        world.desktop.advance(Organizer::checkDelay + 0.2);

        EXPECT_EQ(world.tracedSince(), row.traced);
        EXPECT_EQ(called, row.request == Request::undo);
        for (SimWindowId id : { desk.inbox, desk.sent, desk.todo }) {
            SCOPED_TRACE(world.desktop.window(id).title);
            // Put-back windows are compared with a small tolerance, organized ones exactly with
            // their targets.
            if (row.expect == Expect::putBack) {
                EXPECT_TRUE(near(world.frame(id), desk.before.at(id))) << world.frame(id);
            } else {
                EXPECT_EQ(world.frame(id), world.planned().at(id));
            }
        }
        EXPECT_TRUE(world.startsARun());
    }
}

TEST(OrganizerRun, TheCommandOpensThePlannerOrOrganizes)
{
    enum class Expect { planner, organize };
    struct Row {
        const char* name;
        bool seen;
        bool home;
        bool pin;
        Expect expect;
    };
    // Either sign that the user has set something up, a home or a pin, is enough to skip the
    // planner, even when it was never seen. The flag alone does the same in the last row.
    const Row rows[] = {
        { "never seen, no homes or pins: the planner", false, false, false, Expect::planner },
        { "never seen but a home: organizes", false, true, false, Expect::organize },
        { "never seen but a legacy pin: organizes", false, false, true, Expect::organize },
        { "seen: organizes", true, false, false, Expect::organize },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrganizerWorld world;
        const Desk desk(world);
        // Set in every row, also when false, so that the outcome does not depend on what the world
        // starts with. The preferences are all in place before the organizer is started.
        world.prefs.setPlannerSeen(row.seen);
        if (row.home) {
            quorvel::AppHomes homes;
            homes.setHome("com.example.mail",
                quorvel::AppHome {
                    quorvel::HomeDisplay { std::nullopt, "Built-in Display", 1440, 900 }, std::nullopt });
            world.prefs.setHomes(homes);
        }
        if (row.pin) // for a display that is not attached, so it stays a pin
            world.prefs.setPins({ { "com.example.mail", brantle::OrganizePin { 4, std::nullopt } } });
        world.startOrganizer();
        world.markTrace();
        world.organizer->requestOrganize(Organizer::Source::menu);
        world.desktop.runUntilIdle();
        const std::vector<std::string> lines = world.tracedSince();
        if (row.expect == Expect::planner) {
            EXPECT_EQ(lines, std::vector<std::string> { "auto-organize: planner opened" });
            EXPECT_EQ(world.plannerShown, 1);
            EXPECT_TRUE(world.organizer->homesFacts()) << "the planner's facts are refreshed";
        } else {
            // Exactly one line with this prefix, and not the planner's: together the two counts
            // say that a run took place without tying the test to the number of areas or windows,
            // which differs with homes and pins.
            EXPECT_EQ(countStarting(lines, "auto-organize: "), 1u);
            EXPECT_EQ(countStarting(lines, "auto-organize: planner opened"), 0u);
            EXPECT_EQ(world.plannerShown, 0);
            EXPECT_TRUE(world.organizer->plan());
        }
    }
}

TEST_F(OrganizerRunTest, TheOrganizeHotKeyPressedTwiceWithinItsIntervalOpensThePlanner)
{
    startOrganizer();
    // The first press organizes at once and does not wait to see whether a second one follows, so
    // a double press gives a run and then the planner.
    organizer->requestOrganize(Organizer::Source::shortcut);
    desktop.runUntilIdle();
    EXPECT_TRUE(organizer->plan());
    EXPECT_EQ(plannerShown, 0);

    desktop.advance(0.59);
    organizer->requestOrganize(Organizer::Source::shortcut);
    // Checked without running the loop: the second press opens the planner directly, even though
    // the run of the first press may still have its check pass ahead.
    EXPECT_EQ(plannerShown, 1);

    // The menu never counts as a second press.
    desktop.advance(2);
    // After two seconds this press is a first one again. The menu request then follows with no
    // time in between, where a second press of the shortcut would have opened the planner, and the
    // count stays at 1.
    organizer->requestOrganize(Organizer::Source::shortcut);
    desktop.runUntilIdle();
    organizer->requestOrganize(Organizer::Source::menu);
    EXPECT_EQ(plannerShown, 1);
}

TEST(OrganizerRun, NothingHappensWhileOrganizingIsNotPossible)
{
    OrganizerWorld world;
    const Desk desk(world);
    world.desktop.setTrusted(false);
    world.startOrganizer();
    // Guards the premise. If organizing were possible, the requests below would have real effects
    // and the failures would point at the wrong place.
    ASSERT_FALSE(world.restorer->canOrganize());
    world.markTrace();
    const std::size_t scans = world.scanCount();

    // Every entry point is tried in turn, since each has to check for itself whether organizing is
    // possible.
    world.organizer->requestOrganize(Organizer::Source::menu);
    world.organizer->organize();
    world.organizer->openPlanner();
    world.organizer->cycle(Direction::forwards);
    world.organizer->bring(0);
    bool called = false;
    world.organizer->undo([&] { called = true; });
    world.desktop.advance(2);

    EXPECT_TRUE(called);
    // The prefix has no colon, so lines of an undo are ruled out along with those of a run.
    EXPECT_EQ(countStarting(world.tracedSince(), "auto-organize"), 0u);
    EXPECT_EQ(world.plannerShown, 0);
    EXPECT_EQ(world.scanCount(), scans) << "no run reads the windows";
    EXPECT_EQ(world.desktop.scanQueue().pendingCount(), 0u);
    for (const auto& [id, frame] : desk.before)
        EXPECT_EQ(world.frame(id), frame);
}

TEST_F(OrganizerRunTest, PublishedPropertiesAnnounceEachChange)
{
    startOrganizer();
    std::vector<Organizer::Property> heard;
    // The listener keeps a reference to the vector, which is declared first and so is destroyed
    // after the connection.
    const platform::Connection connection
        = organizer->changed.connect([&](Organizer::Property property) { heard.push_back(property); });
    organizeAndSettle();
    // Each property is announced once and the plan comes first, so a listener told of the last run
    // can already read the plan that belongs to it.
    EXPECT_EQ(heard, (std::vector<Organizer::Property> { Organizer::Property::plan, Organizer::Property::lastRun }));
    heard.clear();
    organizer->undo();
    desktop.runUntilIdle();
    // The undo clears the plan and announces that alone; the line of the last run is not announced
    // as changed.
    EXPECT_EQ(heard, std::vector<Organizer::Property> { Organizer::Property::plan });
    EXPECT_FALSE(organizer->plan());
}

} // namespace
} // namespace organizer_test
