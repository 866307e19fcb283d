// After the restore: settle checks, late windows and windows on another
// virtual desktop.

#include "RestorerFixture.h"

#include "BrantleCore/Restore/RestoreMode.h"
#include "Platform/Pointer.h"

#include <algorithm>
#include <functional>

namespace restorer_test {
namespace {

using brantle::RestoreMode;
using brantle::RestoreTrigger;
using brantle::SkipReason;

using AfterRestoreTest = RestoredInboxTest;

// Mail's window "Full", learned maximized at `maximized`; then, while the
// session is locked, it loses the state and moves away.
SimWindowId maximizedWindowMovedAway(RestorerWorld& world, ProcessId mail, const Rect& maximized)
{
    const SimWindowId full = world.window(mail, "Full", maximized);
    world.desktop.setMaximized(full, true);
    world.startAndLearn();
    world.desktop.lock();
    world.desktop.runUntilIdle();
    world.desktop.setMaximized(full, false);
    world.desktop.moveWindow(full, { 200, 150, 900, 700 });
    world.desktop.unlock();
    world.desktop.runUntilIdle();
    return full;
}

TEST_F(AfterRestoreTest, TheSettleChecksKeepAWindowMaximizedWhereTheRestoreMaximizedIt)
{
    // Regression: a window maximized a step after its move was read back in
    // between; the settle check at 2 s "put back" that frame, took the
    // maximized state off and left the window 1 point off the monitor's corner.
    const Rect maximized(0, 25, 1440, 875);
    const Rect between(1, 45, 1438, 836);
    using platform::sim::MaximizesLate;
    struct Row {
        const char* name;
        std::optional<MaximizesLate> late;
        std::function<void(RestorerWorld&, SimWindowId)> meanwhile; // 1 s after the restore
        Rect frame;
    };
    const auto nothing = [](RestorerWorld&, SimWindowId) {};
    const Row rows[] = {
        { "maximized a step late, read back in between", MaximizesLate { 0.5, between, maximized }, nothing,
            maximized },
        { "maximized at a frame 5 points shorter than the remembered one",
            MaximizesLate { 0.5, maximized, { 0, 25, 1440, 870 } }, nothing, { 0, 25, 1440, 870 } },
        { "loses the state during the watch", std::nullopt,
            [](RestorerWorld& world, SimWindowId full) { world.desktop.setMaximized(full, false); }, maximized },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        const SimWindowId full = maximizedWindowMovedAway(world, world.app(501, "com.example.mail"), maximized);
        world.desktop.windowKnobs(full).maximizesLate = row.late;

        world.restorer->request(RestoreTrigger::manual);
        world.desktop.runUntilIdle();
        world.desktop.advance(1);
        row.meanwhile(world, full);
        world.desktop.advance(10);
        EXPECT_EQ(world.frame(full), row.frame);
        EXPECT_TRUE(world.desktop.window(full).maximized);
        EXPECT_TRUE(contains(world.traced(), "settle: done")) << "the settle checks ran to their end";
    }
}

TEST_F(AfterRestoreTest, AWindowWhoseWritesAnsweredTooSlowlyInTheRestoreIsPutBackMaximizedOnceItAnswers)
{
    // Regression: on a loaded machine the writes of a maximized window
    // answered too slowly during the restore: its maximize was not taken, or
    // its move timed out and struck its application in the back-off. The
    // settle checks then guarded only its plain frame, or nothing at all, and
    // it stayed unmaximized (or away) for good.
    const Rect maximized(0, 25, 1440, 875);
    struct Row {
        const char* name;
        // How its application answers while the restore writes.
        std::function<void(platform::sim::AppKnobs&)> slow;
        bool struck; // in the back-off when the restore is done
        double backAt; // seconds after the restore: the settle check that puts it back
    };
    const Row rows[] = {
        { "its maximize was not taken",
            [](platform::sim::AppKnobs& knobs) { knobs.unsupported = { platform::AXAttribute::maximized }; }, false,
            2 },
        // Struck 0.25 s into the restore, in the back-off until 5.25 s: the
        // checks at 2 and 5 s leave it alone.
        { "its move timed out", [](platform::sim::AppKnobs& knobs) { knobs.answer = platform::sim::Answer::hangs; },
            true, 10 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        const ProcessId mail = world.app(501, "com.example.mail");
        const SimWindowId full = maximizedWindowMovedAway(world, mail, maximized);

        // The restore's scan is answered in time; its writes are not.
        world.desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::manual);
        world.restorer->request(RestoreTrigger::manual);
        world.desktop.runUntilIdle();
        ASSERT_EQ(world.desktop.scanQueue().pendingCount(), 1u);
        ASSERT_TRUE(world.desktop.scanQueue().runNext());
        row.slow(world.desktop.appKnobs(mail));
        world.desktop.runUntilIdle();
        world.desktop.appKnobs(mail) = {};
        world.desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::withLoop);
        ASSERT_TRUE(world.restorer->lastReport());
        EXPECT_EQ(world.backoff.isSkipped(mail), row.struck);
        const base::Date start = world.restorer->lastReport()->at;

        world.desktop.advance(start + row.backAt - 0.05 - world.desktop.now());
        EXPECT_FALSE(world.desktop.window(full).maximized);
        world.desktop.advance(0.1);
        EXPECT_EQ(world.frame(full), maximized);
        EXPECT_TRUE(world.desktop.window(full).maximized);
        world.desktop.advance(10);
        EXPECT_TRUE(world.desktop.window(full).maximized);
        EXPECT_TRUE(contains(world.traced(), "settle: done")) << "the settle checks ran to their end";
    }
}

TEST_F(AfterRestoreTest, TheSettleChecksGuardTheTargetAndTheFrameAWindowTookInstead)
{
    // A window that kept its size, and that its window manager kept 30 points
    // lower at first: its nearest size. Regression: the frame read back became
    // the target, so a window that then reached the frame asked for was put
    // back to the one read in between.
    struct Row {
        const char* name;
        std::optional<Rect> meanwhile; // where the window goes 1 s after the restore
        Rect frame;
        bool putBack;
    };
    const Row rows[] = {
        { "stays where its window manager kept it", std::nullopt, { 100, 130, 700, 500 }, false },
        { "reaches its target after all", Rect(100, 100, 800, 600), { 100, 100, 800, 600 }, false },
        { "is moved again", Rect(600, 300, 800, 600), { 100, 100, 800, 600 }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        const SimWindowId window = world.learnedInboxMovedTo({ 400, 100, 700, 500 });
        world.desktop.windowKnobs(window).shifted = { 0, 30 };
        world.desktop.windowKnobs(window).refusesSize = true;
        world.restorer->request(RestoreTrigger::manual);
        world.desktop.runUntilIdle();
        ASSERT_EQ(world.restorer->lastReport()->placed, 1);
        world.desktop.advance(2 * brantle::AXWindow::recheckDelay); // the move's own re-check lands there too
        world.desktop.windowKnobs(window) = {};
        world.markTrace();

        world.desktop.advance(1 - 2 * brantle::AXWindow::recheckDelay);
        if (row.meanwhile)
            world.desktop.moveWindow(window, *row.meanwhile);
        world.desktop.advance(10);
        EXPECT_EQ(world.frame(window), row.frame);
        EXPECT_EQ(
            countStarting(world.tracedSince(), "settle 1 com.example.mail moved again to "), row.putBack ? 1u : 0u);
    }
}

TEST(AfterRestoreRefused, UnderTiledI3ARefusedRestoreWritesNothingAfterItsBatch)
{
    // Regression: a tiling window manager (i3) kept every window in its tile;
    // the settle checks at 2, 5 and 10 s wrote them all again, each batch
    // holding the program, and traced "moved again" for windows that had not
    // moved since they were refused.
    RestorerWorld world;
    platform::sim::SimDesktop& desktop = world.desktop;
    std::vector<std::pair<SimWindowId, Rect>> tiles;
    std::vector<std::pair<SimWindowId, Rect>> homes;
    for (int i = 0; i < 6; ++i) {
        const ProcessId pid = i % 3 == 0 ? world.app(501 + i / 3, "com.example.app" + std::to_string(i / 3))
                                         : ProcessId { 501 + i / 3 };
        const Rect home(200 + i * 100.0, 100 + i * 40.0, 600, 400);
        const SimWindowId id = world.window(pid, "Window " + std::to_string(i), home);
        homes.emplace_back(id, home);
        tiles.emplace_back(id, Rect(i % 3 * 480.0, i / 3 * 437.5 + 25, 480, 437.5));
    }
    world.startAndLearn();
    world.moveWhileLocked(tiles);
    for (const auto& [id, tile] : tiles) {
        desktop.windowKnobs(id).refusesPosition = true;
        desktop.windowKnobs(id).refusesSize = true;
    }
    world.restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    ASSERT_TRUE(world.restorer->lastReport());
    ASSERT_EQ(world.restorer->lastReport()->placed, 0);
    ASSERT_EQ(world.restorer->lastReport()->skipped.size(), tiles.size());
    world.markTrace();
    desktop.startAXJournal();

    desktop.advance(11);
    const std::vector<platform::sim::AXCall>& calls = desktop.axJournal();
    EXPECT_EQ(std::ranges::count(calls, platform::sim::AXCall::Kind::set, &platform::sim::AXCall::kind), 0)
        << ::testing::PrintToString(calls);
    const std::vector<std::string> lines = world.tracedSince();
    EXPECT_EQ(lines, std::vector<std::string> { "settle: done" });
    for (const auto& [id, tile] : tiles)
        EXPECT_EQ(world.frame(id), tile);
}

TEST_F(AfterRestoreTest, ALateWindowIsPlacedFromMemoryAndAnUnknownOneIsGivenUp)
{
    window(mail, "Drafts", { 300, 200, 600, 400 });
    startAndLearn();
    desktop.closeWindow(inbox);
    desktop.advance(6); // the memory keeps Inbox's place, unbound
    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    ASSERT_EQ(restorer->lastReport()->placed, 0);
    markTrace();

    const SimWindowId reopened = window(mail, "Inbox", { 500, 300, 800, 600 });
    const SimWindowId unknown = window(mail, "Unknown", { 600, 350, 400, 300 });
    desktop.advance(0.99);
    EXPECT_TRUE(tracedSince().empty());
    desktop.advance(0.02);
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> {
            "late window " + id(reopened) + " com.example.mail placed at (100.0, 100.0, 800.0, 600.0)",
            "restore corrected (manual) on " + builtInKey + ": 1 placed, 0 skipped" }));
    EXPECT_EQ(frame(reopened), Rect(100, 100, 800, 600));
    EXPECT_EQ(restorer->lastReport()->placed, 1);

    desktop.advance(12);
    const std::size_t scans = scanCount();
    desktop.advance(4);
    EXPECT_EQ(scanCount(), scans) << "given up: no late pass tries it again";
    EXPECT_EQ(frame(unknown), Rect(600, 350, 400, 300));
}

TEST_F(AfterRestoreTest, ALateWindowRememberedMaximizedIsMaximizedAgainAndOneMaximizedAlreadyIsLeftAlone)
{
    // Regression: a late window came back at its maximized frame but plain, and
    // one its window manager had maximized already was un-maximized when the
    // maximized frame was a few points off the remembered one.
    const Rect maximized(0, 25, 1440, 875);
    struct Row {
        const char* name;
        Rect opens;
        bool opensMaximized;
        Rect frame;
        bool placed;
    };
    const Row rows[] = {
        { "opens plain elsewhere", { 500, 300, 800, 600 }, false, maximized, true },
        { "opens plain at its maximized frame", maximized, false, maximized, true },
        { "opens maximized 5 points shorter", { 0, 25, 1440, 870 }, true, { 0, 25, 1440, 870 }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        const ProcessId mail = world.app(501, "com.example.mail");
        const SimWindowId full = world.window(mail, "Full", maximized);
        world.window(mail, "Drafts", { 300, 200, 600, 400 });
        world.desktop.setMaximized(full, true);
        world.startAndLearn();
        world.desktop.closeWindow(full);
        world.desktop.advance(6); // the memory keeps its place, unbound
        world.restorer->request(RestoreTrigger::manual);
        world.desktop.runUntilIdle();

        const SimWindowId reopened
            = world.desktop.addWindow(mail, { .title = "Full", .frame = row.opens, .maximized = row.opensMaximized });
        world.desktop.advance(1.01);
        EXPECT_EQ(world.frame(reopened), row.frame);
        EXPECT_TRUE(world.desktop.window(reopened).maximized);
        EXPECT_EQ(world.restorer->lastReport()->placed, row.placed ? 1 : 0);
    }
}

TEST_F(AfterRestoreTest, AWindowOnAnotherDesktopIsPlacedWhenItsDesktopIsShown)
{
    window(mail, "Drafts", { 300, 200, 600, 400 });
    startAndLearn();
    desktop.lock();
    desktop.runUntilIdle();
    desktop.moveWindow(inbox, { 500, 300, 800, 600 });
    desktop.setWindowDesktop(inbox, 2);
    desktop.unlock();
    desktop.runUntilIdle();
    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    EXPECT_EQ(restorer->lastReport()->skipped,
        (std::vector<brantle::RestoreReport::Skipped> { { "com.example.mail", SkipReason::otherSpace } }));
    EXPECT_EQ(frame(inbox), Rect(500, 300, 800, 600));
    markTrace();

    desktop.setCurrentDesktop(2);
    desktop.advance(0.59);
    EXPECT_TRUE(tracedSince().empty());
    desktop.advance(0.02);
    EXPECT_EQ(tracedSince(),
        std::vector<std::string> {
            "space shown: " + id(inbox) + " com.example.mail placed at (100.0, 100.0, 800.0, 600.0)" });
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
    EXPECT_EQ(restorer->lastReport()->placed, 0) << "windows placed on a desktop change do not count";

    desktop.setCurrentDesktop(1);
    desktop.advance(1);
    desktop.setCurrentDesktop(2);
    desktop.advance(1);
    EXPECT_TRUE(tracedSince().empty());
}

// A settle watch still running when the displays changed to another
// configuration used to survive a restore that ended without applying; a
// later notification of the same displays then put back windows the user had
// moved since.
TEST_F(AfterRestoreTest, ADisplayChangeToAnotherKeyEndsTheSettleWatch)
{
    inboxMovedWhileLocked();
    const base::Date requested = desktop.now();
    restorer->request(RestoreTrigger::manual);
    desktop.advance(1);
    ASSERT_TRUE(settleCheckArmed(requested));

    desktop.setDisplays({ builtIn(), dell() });
    desktop.runUntilIdle();
    EXPECT_FALSE(settleCheckArmed(requested));
    desktop.advance(2);
    ASSERT_TRUE(contains(traced(), "restore (displayChange): nothing to do (0 to move, mode automatic)"));
    EXPECT_TRUE(learnsMove(inbox, { 600, 200, 800, 600 }, bothKey)) << "the restore no longer holds learning back";
    markTrace();
    desktop.changeDisplays([](std::vector<Display>& displays) { displays.front().visibleFrame.size.height -= 30; });
    desktop.advance(5);
    EXPECT_EQ(frame(inbox), Rect(600, 200, 800, 600));
    for (const std::string& line : tracedSince())
        EXPECT_FALSE(line.starts_with("settle ")) << "the watch ended with the display change: " << line;
}

// The organizer holds learning while it moves windows: the last restore's
// settle checks end, a window moved meanwhile is not learned, and once the
// moves are released it is.
TEST_F(AfterRestoreTest, WindowsTheOrganizerMovesEndTheSettleWatchAndAreLearnedOnceReleased)
{
    inboxMovedWhileLocked();
    const base::Date requested = desktop.now();
    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    ASSERT_TRUE(settleCheckArmed(requested));
    brantle::RestoreCoordination& coordination = *restorer;

    coordination.holdLearning();
    EXPECT_FALSE(settleCheckArmed(requested)) << "the settle watch ends";
    desktop.moveWindow(inbox, { 600, 200, 800, 600 });
    desktop.advance(12);
    EXPECT_EQ(frame(inbox), Rect(600, 200, 800, 600)) << "not put back";
    EXPECT_EQ(remembered(inbox), Rect(100, 100, 800, 600)) << "not learned while held";

    coordination.releaseLearning();
    desktop.advance(6);
    EXPECT_EQ(remembered(inbox), Rect(600, 200, 800, 600)) << "learned once released";
}

// Regression: the organizer's hold and a restore's shared one slot. A restore
// that ran while the organizer's moves were being checked took the slot over,
// and the organizer's release then gave back the restore's hold: snapshots
// learned while that restore's settle checks still ran.
TEST_F(AfterRestoreTest, ARestoreDuringTheOrganizersMovesKeepsLearningHeldUntilItsOwnSettleChecksEnd)
{
    const SimWindowId todo = window(mail, "Todo", { 1000, 100, 400, 300 });
    inboxMovedWhileLocked();
    brantle::RestoreCoordination& coordination = *restorer;
    coordination.holdLearning();
    const base::Date requested = desktop.now();
    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    ASSERT_EQ(frame(inbox), Rect(100, 100, 800, 600));
    ASSERT_TRUE(settleCheckArmed(requested));

    coordination.releaseLearning();
    desktop.moveWindow(todo, { 900, 400, 400, 300 });
    desktop.advance(6);
    EXPECT_EQ(remembered(todo), Rect(1000, 100, 400, 300)) << "not learned while the settle checks run";

    desktop.advance(12);
    EXPECT_TRUE(contains(traced(), "settle: done"));
    EXPECT_EQ(remembered(todo), Rect(900, 400, 400, 300)) << "learned once they ended";
}

TEST(AfterRestoreGone, ASettleCheckLeavesAWindowWhoseTargetIsOnAMonitorThatHasGone)
{
    // Regression: right after a restore, a monitor went before the program had
    // noticed; the window manager moved its windows, and the settle check took
    // that for moving again and wrote them back onto the monitor that had gone.
    RestorerWorld world({ builtIn(), dell() });
    platform::sim::SimDesktop& desktop = world.desktop;
    const ProcessId mail = world.app(501, "com.example.mail");
    const ProcessId notes = world.app(502, "com.example.notes");
    const SimWindowId inbox = world.window(mail, "Inbox", { 100, 100, 800, 600 });
    const SimWindowId todo = world.window(notes, "Todo", { 1600, 100, 800, 600 });
    world.startAndLearn();
    world.moveWhileLocked({ { inbox, { 400, 100, 800, 600 } }, { todo, { 2000, 300, 800, 600 } } });
    world.restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    ASSERT_EQ(world.frame(todo), Rect(1600, 100, 800, 600));
    const std::string inboxId = std::to_string(world.scanId(inbox));
    const std::string todoId = std::to_string(world.scanId(todo));

    // The external monitor goes: the window manager moves Todo onto the
    // built-in one, and the application moves Inbox. The check at 2 s scans
    // them there before the program hears of the monitor.
    desktop.advance(1.9);
    world.markTrace();
    desktop.moveWindow(todo, { 40, 60, 800, 600 });
    desktop.moveWindow(inbox, { 420, 100, 800, 600 });
    desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::manual);
    desktop.advance(0.15);
    // The scans asked for before the check's own run first.
    while (world.list->gate.queued) {
        ASSERT_TRUE(desktop.scanQueue().runNext());
        desktop.runUntilIdle();
    }
    ASSERT_TRUE(desktop.scanQueue().runNext());
    desktop.setDisplays({ builtIn() });
    desktop.runUntilIdle();

    const std::vector<std::string> lines = world.tracedSince();
    EXPECT_TRUE(contains(lines,
        "settle " + todoId
            + " com.example.notes moved again to (40.0, 60.0, 800.0, 600.0): its target (1600.0, 100.0, 800.0, "
              "600.0) is on no display, left for the display change"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(contains(lines,
        "settle " + inboxId
            + " com.example.mail moved again to (420.0, 100.0, 800.0, 600.0): back to (100.0, 100.0, 800.0, 600.0)"));
    EXPECT_EQ(world.frame(todo), Rect(40, 60, 800, 600));
    EXPECT_EQ(world.frame(inbox), Rect(100, 100, 800, 600));
}

TEST(AfterRestoreGone, ATargetOnNoDisplayIsTracedOnceAWatch)
{
    // Regression: each settle check that found the window of a target on a
    // monitor that had gone traced "is on no display" again.
    RestorerWorld world({ builtIn(), dell() });
    platform::sim::SimDesktop& desktop = world.desktop;
    const SimWindowId todo = world.window(world.app(502, "com.example.notes"), "Todo", { 1600, 100, 800, 600 });
    world.startAndLearn();
    world.moveWhileLocked({ { todo, { 2000, 300, 800, 600 } } });
    world.restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    ASSERT_EQ(world.frame(todo), Rect(1600, 100, 800, 600));
    const base::Date start = world.restorer->lastReport()->at;

    // Another scan is under way when the check at 2 s asks for one, and an
    // extra check (a dock took room on the built-in display) asks too: one
    // scan serves both. The external monitor goes before that scan runs, and
    // its window manager moves Todo onto the built-in one.
    desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::manual);
    desktop.advance(start + 1.9 - desktop.now());
    world.list->refresh(brantle::WindowList::Force::yes, {}, nullptr);
    desktop.changeDisplays([](std::vector<Display>& displays) { displays.front().visibleFrame.size.height -= 30; });
    desktop.advance(0.2);
    ASSERT_TRUE(world.list->gate.queued) << "both checks wait for the scan after the one under way";
    ASSERT_TRUE(desktop.scanQueue().runNext());
    desktop.runUntilIdle();
    ASSERT_EQ(desktop.scanQueue().pendingCount(), 1u);
    world.markTrace();
    desktop.moveWindow(todo, { 40, 60, 800, 600 });
    ASSERT_TRUE(desktop.scanQueue().runNext());
    desktop.setDisplays({ builtIn() });
    desktop.runUntilIdle();

    const std::vector<std::string> lines = world.tracedSince();
    EXPECT_EQ(
        countStarting(lines, "settle " + std::to_string(world.scanId(todo)) + " com.example.notes moved again "), 1u)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(world.frame(todo), Rect(40, 60, 800, 600));
}

TEST(AfterRestoreBatch, TheSettleChecksPutWindowsBackInOneBatch)
{
    // Regression: each window went back on its own, every write awaiting its
    // answer on the main thread (a quarter of a second each under a slow
    // window manager), so six windows held the program for seconds.
    RestorerWorld world;
    platform::sim::SimDesktop& desktop = world.desktop;
    const ProcessId mail = world.app(501, "com.example.mail");
    std::vector<std::pair<SimWindowId, Rect>> homes;
    for (int i = 0; i < 6; ++i) {
        const Rect home(20 + i * 200.0, 100 + i * 50.0, 400, 300);
        homes.emplace_back(world.window(mail, "Window " + std::to_string(i), home), home);
    }
    world.startAndLearn();
    std::vector<std::pair<SimWindowId, Rect>> away;
    for (const auto& [id, home] : homes)
        away.emplace_back(id, Rect(home.minX() + 5, home.minY() + 300, 400, 300));
    world.moveWhileLocked(away);
    world.restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    for (const auto& [id, home] : homes)
        ASSERT_EQ(world.frame(id), home);

    // Before the last check the application moves every window again, and
    // from now on each of its answers takes 0.2 s.
    desktop.advance(9);
    for (const auto& [id, home] : homes)
        desktop.moveWindow(id, Rect(home.minX() + 30, home.minY(), 420, 320));
    desktop.runUntilIdle();
    world.markTrace();
    desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::manual);
    desktop.advance(1.05);
    ASSERT_TRUE(desktop.scanQueue().runNext());
    desktop.appKnobs(mail).latency = 0.2;
    const base::Date before = desktop.now();
    desktop.runUntilIdle();
    const double took = desktop.now() - before;
    for (const auto& [id, home] : homes)
        EXPECT_EQ(world.frame(id), home);
    const std::vector<std::string> lines = world.tracedSince();
    EXPECT_EQ(countStarting(lines, "settle "), 6u) << ::testing::PrintToString(lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "settle: done");
    // One window written on its own waits for four answers (its application's
    // enhanced interface, then size, position and size): 4.8 s for six. The
    // batch waits once for each application and once for its writes: less
    // than two windows one after another.
    EXPECT_LT(took, 2 * 4 * 0.2);
}

TEST_F(AfterRestoreTest, ASameKeyNotificationRestartsARunningSettleWatch)
{
    inboxMovedWhileLocked();
    const base::Date requested = desktop.now();
    restorer->request(RestoreTrigger::manual);
    desktop.advance(1.5);
    desktop.moveWindow(inbox, { 420, 100, 800, 600 }); // the application, not the user
    const base::Date restarted = desktop.now();
    desktop.changeDisplays([](std::vector<Display>& displays) { displays.front().visibleFrame.size.height -= 30; });
    desktop.runUntilIdle();
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600)) << "an extra check put it back at once";
    EXPECT_TRUE(settleCheckArmed(restarted) && !settleCheckArmed(requested))
        << "the first check is 2 s after the restart";
    desktop.advance(1.99);
    EXPECT_TRUE(settleCheckArmed(restarted)) << "the checks count again from the restart";
}

} // namespace
} // namespace restorer_test
