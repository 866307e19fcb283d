// The restore run: the unplug and replug road, asking, runs, applying, the
// report and undo.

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

using RestoreRunTest = RestoredInboxTest;

using Knobs = std::function<void(platform::sim::WindowKnobs&)>;

// com.example.mail's Inbox, learned at (100, 100, 800, 600), is moved to
// (400, 100, 600, 500) while the session is locked and restored by hand:
// `before` turns its knobs before the learning's move, `after` between the
// restore's scan and its moves. The trace is marked before the request.
SimWindowId restoreInboxByHand(RestorerWorld& world, const Knobs& before, const Knobs& after)
{
    const SimWindowId window = world.window(world.app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
    world.startAndLearn();
    before(world.desktop.windowKnobs(window));
    world.moveWhileLocked({ { window, { 400, 100, 600, 500 } } });
    world.desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::manual);
    world.markTrace();
    world.restorer->request(RestoreTrigger::manual);
    EXPECT_TRUE(world.desktop.scanQueue().runNext()) << "the restore's scan";
    after(world.desktop.windowKnobs(window));
    world.desktop.runUntilIdle();
    return window;
}

TEST_F(RestoreRunTest, AManualRequestRestoresFromMemoryAndReports)
{
    const SimWindowId todo = window(app(502, "com.example.notes"), "Todo", { 900, 100, 400, 400 });
    inboxMovedWhileLocked();
    markTrace();
    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "restore " + id(inbox)
                + " com.example.mail (400.0, 100.0, 800.0, 600.0) -> (100.0, 100.0, 800.0, 600.0): placed",
            "restore (manual) on " + builtInKey + ": 1 placed, 0 skipped" }));
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
    ASSERT_TRUE(restorer->lastReport());
    EXPECT_EQ(restorer->lastReport()->placed, 1);
    EXPECT_EQ(restorer->lastReport()->trigger, RestoreTrigger::manual);
    EXPECT_TRUE(restorer->canUndo());
    EXPECT_FALSE(learnsMove(todo, { 950, 150, 400, 400 })) << "learning is held back while the restore settles";
    desktop.advance(10.1 - learnedWithin);
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "settle: done" });
    EXPECT_TRUE(learnsMove(todo, { 980, 150, 400, 400 }));
}

TEST_F(RestoreRunTest, AWindowLearnedMaximizedComesBackMaximized)
{
    // Regression: once something had taken the state off (the unplug tidy, a
    // restart), a maximized window came back at its frame but plain.
    const SimWindowId full = window(mail, "Full", { 0, 0, 1920, 1080 });
    desktop.setMaximized(full, true);
    startAndLearn();
    desktop.lock();
    desktop.runUntilIdle();
    desktop.setMaximized(full, false);
    desktop.moveWindow(full, { 200, 150, 900, 700 });
    desktop.moveWindow(inbox, { 400, 100, 800, 600 });
    desktop.unlock();
    desktop.runUntilIdle();

    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    EXPECT_EQ(frame(full), Rect(0, 0, 1920, 1080));
    EXPECT_TRUE(desktop.window(full).maximized);
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
    EXPECT_FALSE(desktop.window(inbox).maximized);
}

TEST_F(RestoreRunTest, AWindowItsWindowManagerPutsFarOffIsRefusedAndTriedAgainOnceMovedFromThere)
{
    // Regression: judged against the frame before the write, a window put 60
    // points below its target counted as placed, and the settle checks took
    // where it landed as settled: it stayed there. Refused, it stays there
    // until it moves: its window manager would put it there again.
    struct Row {
        const char* name;
        bool keepsShifting; // the window manager shifts the settle checks' writes too
        std::optional<Rect> meanwhile; // where its application moves it 1 s after the restore
        Rect frame;
        std::size_t putBack;
    };
    const Row rows[] = {
        { "left where it was put", true, std::nullopt, { 100, 160, 800, 600 }, 0 },
        { "moved from there, lands at the first try again", false, Rect(600, 300, 800, 600), { 100, 100, 800, 600 },
            1 },
        { "moved from there, lands where it was put again", true, Rect(600, 300, 800, 600), { 100, 160, 800, 600 }, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        const SimWindowId window = world.learnedInboxMovedTo({ 400, 100, 800, 600 });
        world.desktop.windowKnobs(window).shifted = { 0, 60 };
        world.markTrace();

        world.restorer->request(RestoreTrigger::manual);
        world.desktop.runUntilIdle();
        EXPECT_EQ(world.tracedSince(),
            (std::vector<std::string> { "restore 1 com.example.mail (400.0, 100.0, 800.0, 600.0) -> (100.0, 100.0, "
                                        "800.0, 600.0): refused, moved to (100.0, 160.0, 800.0, 600.0)",
                "restore (manual) on " + builtInKey + ": 0 placed, 1 skipped" }));
        EXPECT_EQ(world.restorer->lastReport()->skipped,
            (std::vector<brantle::RestoreReport::Skipped> { { "com.example.mail", SkipReason::refusedSize } }));
        if (!row.keepsShifting)
            world.desktop.windowKnobs(window).shifted = {};

        world.desktop.advance(1);
        if (row.meanwhile)
            world.desktop.moveWindow(window, *row.meanwhile);
        world.desktop.advance(9.1);
        EXPECT_EQ(world.frame(window), row.frame);
        const std::vector<std::string> lines = world.tracedSince();
        EXPECT_EQ(countStarting(lines,
                      "settle 1 com.example.mail moved again to (600.0, 300.0, 800.0, 600.0): back to (100.0, 100.0, "
                      "800.0, 600.0)"),
            row.putBack);
        EXPECT_EQ(countStarting(lines, "settle 1 com.example.mail moved again to "), row.putBack);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "settle: done");
    }
}

TEST_F(RestoreRunTest, ARestoreSendsEveryMoveBeforeItReadsAnyWindowBack)
{
    const ProcessId notes = app(502, "com.example.notes");
    const SimWindowId note = window(notes, "Note", { 900, 200, 400, 300 });
    startAndLearn();
    moveWhileLocked({ { inbox, { 400, 100, 800, 600 } }, { note, { 950, 250, 300, 200 } } });
    desktop.startAXJournal();
    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    desktop.stopAXJournal();

    // The moves go out as one batch: both windows' writes come before the
    // first read-back of either.
    const auto& calls = desktop.axJournal();
    const auto firstWrite = std::find_if(calls.begin(), calls.end(), [](const platform::sim::AXCall& call) {
        return call.kind == platform::sim::AXCall::Kind::set && call.name == platform::AXAttribute::position;
    });
    ASSERT_NE(firstWrite, calls.end());
    const auto firstReadBack = std::find_if(firstWrite, calls.end(), [](const platform::sim::AXCall& call) {
        return call.kind == platform::sim::AXCall::Kind::copy && call.name == platform::AXAttribute::position;
    });
    EXPECT_EQ(std::count_if(firstWrite, firstReadBack,
                  [](const platform::sim::AXCall& call) {
                      return call.kind == platform::sim::AXCall::Kind::set
                          && call.name == platform::AXAttribute::position;
                  }),
        2);
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
    EXPECT_EQ(frame(note), Rect(900, 200, 400, 300));
}

TEST(RestoreRunBatch, ALargeBatchIsJudgedWhenItsAnswersCome)
{
    // Regression: the batch waited for its window manager's answers against
    // one deadline for the whole batch, then read every window back: the
    // windows answered after it (a window manager takes a few milliseconds a
    // window) read where they were and were reported refused, though they
    // landed a moment later.
    RestorerWorld world;
    std::vector<std::pair<SimWindowId, Rect>> homes;
    for (int i = 0; i < 150; ++i) {
        const ProcessId pid = i % 30 == 0 ? world.app(600 + i / 30, "com.example.app" + std::to_string(i / 30))
                                          : ProcessId { 600 + i / 30 };
        const Rect home((i % 15) * 95.0, 25 + (i / 15) * 85.0, 90, 80);
        homes.emplace_back(world.window(pid, "Window " + std::to_string(i), home), home);
    }
    world.startAndLearn();
    std::vector<std::pair<SimWindowId, Rect>> moves;
    for (const auto& [id, home] : homes)
        moves.emplace_back(id, Rect(home.minX() + 40, home.minY() + 30, home.width(), home.height()));
    world.moveWhileLocked(moves);
    // The window manager answers one window every 2 ms, in the batch's order.
    for (std::size_t i = 0; i < homes.size(); ++i)
        world.desktop.windowKnobs(homes[i].first).answersAfter = 0.002 * static_cast<double>(i + 1);
    world.markTrace();

    world.restorer->request(RestoreTrigger::manual);
    world.desktop.runUntilIdle();
    const std::vector<std::string> lines = world.tracedSince();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "restore (manual) on " + builtInKey + ": 150 placed, 0 skipped");
    ASSERT_TRUE(world.restorer->lastReport());
    EXPECT_TRUE(world.restorer->lastReport()->skipped.empty());
    for (const auto& [id, home] : homes)
        EXPECT_EQ(world.frame(id), home) << id;
}

TEST(RestoreRunLate, AWindowWhoseAnswerComesAfterTheBatchCountsAsPlacedOnceItLands)
{
    // Regression: a window manager that answered after the batch's wait
    // (mutter, on a loaded desktop) had its windows read where they were:
    // reported skipped as refused, though they landed a moment later, and an
    // undo took them for windows the user had moved.
    struct Row {
        const char* name;
        bool refusesSize; // the late answer leaves the size as it was
        bool draftsLands; // a second window of the application lands too
        std::string landed;
        int placed;
        std::vector<brantle::RestoreReport::Skipped> skipped;
        std::string undo;
    };
    const Row rows[] = {
        { "lands at its target", false, true, "landed late at (100.0, 100.0, 800.0, 600.0): placed", 2, {},
            "undo: 2 windows put back, 0 moved by you since (left alone)" },
        { "lands at its nearest size", true, true, "landed late at (100.0, 100.0, 600.0, 500.0): nearestSize", 2, {},
            "undo: 2 windows put back, 0 moved by you since (left alone)" },
        { "its application's other window keeps refusing", false, false,
            "landed late at (100.0, 100.0, 800.0, 600.0): placed", 1,
            { { "com.example.mail", SkipReason::refusedSize } },
            "undo: 2 windows put back, 0 moved by you since (left alone)" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        const ProcessId mail = world.app(501, "com.example.mail");
        const SimWindowId inbox = world.window(mail, "Inbox", { 100, 100, 800, 600 });
        const SimWindowId drafts = world.window(mail, "Drafts", { 950, 100, 400, 300 });
        world.startAndLearn();
        world.moveWhileLocked({ { inbox, { 400, 100, 600, 500 } }, { drafts, { 900, 500, 400, 300 } } });
        // Both answers come half a second after the batch went out, long after its wait.
        world.desktop.windowKnobs(inbox).answersAfter = 0.5;
        world.desktop.windowKnobs(inbox).refusesSize = row.refusesSize;
        world.desktop.windowKnobs(drafts).answersAfter = 0.5;
        if (!row.draftsLands)
            world.desktop.windowKnobs(drafts).refusesPosition = true;
        const std::string inboxId = std::to_string(world.scanId(inbox));
        const std::string draftsId = std::to_string(world.scanId(drafts));
        world.markTrace();

        world.restorer->request(RestoreTrigger::manual);
        world.desktop.runUntilIdle();
        const std::vector<std::string> judged = world.tracedSince();
        EXPECT_TRUE(contains(judged,
            "restore " + inboxId
                + " com.example.mail (400.0, 100.0, 600.0, 500.0) -> (100.0, 100.0, 800.0, 600.0): refused, did not "
                  "move"));
        EXPECT_TRUE(contains(judged,
            "restore " + draftsId
                + " com.example.mail (900.0, 500.0, 400.0, 300.0) -> (950.0, 100.0, 400.0, 300.0): refused, did not "
                  "move"));
        EXPECT_TRUE(contains(judged, "restore (manual) on " + builtInKey + ": 0 placed, 2 skipped"));
        ASSERT_TRUE(world.restorer->lastReport());
        EXPECT_EQ(world.restorer->lastReport()->placed, 0);

        world.desktop.advance(2.1); // the first settle check reads where they are
        const std::vector<std::string> lines = world.tracedSince();
        EXPECT_TRUE(contains(lines, "restore " + inboxId + " com.example.mail " + row.landed))
            << ::testing::PrintToString(lines);
        EXPECT_EQ(countStarting(lines, "restore " + draftsId + " com.example.mail landed late at "),
            row.draftsLands ? 1u : 0u);
        // The summary again, once for the check that read them both.
        EXPECT_EQ(countStarting(lines, "restore corrected "), 1u);
        EXPECT_TRUE(contains(lines,
            "restore corrected (manual) on " + builtInKey + ": " + std::to_string(row.placed) + " placed, "
                + std::to_string(row.skipped.size()) + " skipped"));
        ASSERT_TRUE(world.restorer->lastReport());
        EXPECT_EQ(world.restorer->lastReport()->placed, row.placed);
        EXPECT_EQ(world.restorer->lastReport()->skipped, row.skipped);

        world.desktop.advance(9);
        // A window that landed at its nearest size has settled there.
        EXPECT_EQ(countStarting(world.tracedSince(), "settle " + inboxId + " "), 0u);
        EXPECT_TRUE(world.restorer->canUndo());
        world.restorer->undoLastRestore();
        world.desktop.runUntilIdle();
        EXPECT_EQ(world.tracedSince(), std::vector<std::string> { row.undo });
        EXPECT_EQ(world.frame(inbox), Rect(400, 100, 600, 500));
    }
}

TEST(RestoreRunLate, ARefusedWindowASettleCheckPutsAtItsTargetCountsAsPlacedOnItsAnswer)
{
    // Refused, it is left where its window manager kept it until its
    // application moves it; the put-back then lands.
    RestorerWorld world;
    const SimWindowId window = world.learnedInboxMovedTo({ 400, 100, 800, 600 });
    world.desktop.windowKnobs(window).shifted = { 0, 60 };
    world.restorer->request(RestoreTrigger::manual);
    world.desktop.runUntilIdle();
    ASSERT_EQ(world.restorer->lastReport()->placed, 0);
    world.desktop.windowKnobs(window).shifted = {};
    world.markTrace();

    world.desktop.advance(1);
    world.desktop.moveWindow(window, { 600, 300, 800, 600 });
    world.desktop.advance(1.1);
    EXPECT_EQ(world.tracedSince(),
        (std::vector<std::string> { "settle 1 com.example.mail moved again to (600.0, 300.0, 800.0, 600.0): back to "
                                    "(100.0, 100.0, 800.0, 600.0)",
            "restore 1 com.example.mail landed late at (100.0, 100.0, 800.0, 600.0): placed",
            "restore corrected (manual) on " + builtInKey + ": 1 placed, 0 skipped" }));
    EXPECT_EQ(world.restorer->lastReport()->placed, 1);
    EXPECT_TRUE(world.restorer->lastReport()->skipped.empty());
    world.desktop.advance(9);
    world.restorer->undoLastRestore();
    world.desktop.runUntilIdle();
    EXPECT_EQ(world.frame(window), Rect(400, 100, 800, 600));
}

TEST_F(RestoreRunTest, AManualRequestWithNothingToMoveStillReports)
{
    const auto notes = app(502, "com.example.notes");
    window(notes, "Todo", { 900, 100, 400, 400 });
    startAndLearn();
    prefs.setExclusions(brantle::Exclusions({ "com.example.notes" }));
    markTrace();
    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    EXPECT_EQ(
        tracedSince(), std::vector<std::string> { "restore (manual) on " + builtInKey + ": 0 placed, 1 skipped" });
    EXPECT_EQ(restorer->lastReport()->skipped,
        (std::vector<brantle::RestoreReport::Skipped> { { "com.example.notes", SkipReason::excluded } }));
    EXPECT_FALSE(restorer->canUndo());
    EXPECT_TRUE(learnsMove(inbox, { 150, 150, 800, 600 })) << "nothing holds learning back";
    desktop.advance(10.1);
    EXPECT_EQ(countStarting(tracedSince(), "settle"), 0u) << "no settle checks watch a restore that moved nothing";
}

TEST(RestoreRunRoad, UnplugTidiesThenReplugPutsEveryWindowBackAndTheSettleWatchGuardsIt)
{
    RestorerWorld world({ builtIn(), dell() });
    platform::sim::SimDesktop& desktop = world.desktop;
    const ProcessId mail = world.app(501, "com.example.mail");
    const ProcessId notes = world.app(502, "com.example.notes");
    const std::map<SimWindowId, Rect> home {
        { world.window(mail, "Inbox", { 100, 100, 600, 400 }), { 100, 100, 600, 400 } },
        { world.window(mail, "Drafts", { 200, 150, 500, 400 }), { 200, 150, 500, 400 } },
        { world.window(notes, "Todo", { 1600, 100, 800, 600 }), { 1600, 100, 800, 600 } },
        { world.window(notes, "Ideas", { 2000, 300, 900, 500 }), { 2000, 300, 900, 500 } },
    };
    const SimWindowId todo = std::next(home.begin(), 2)->first;
    const SimWindowId ideas = std::next(home.begin(), 3)->first;
    world.startAndLearn();
    world.markTrace();

    // Unplug: the desktop throws the external display's windows onto the built-in one.
    desktop.setDisplays({ builtIn() });
    desktop.moveWindow(todo, { 40, 60, 800, 600 });
    desktop.moveWindow(ideas, { 80, 120, 900, 500 });
    desktop.advance(3.99);
    EXPECT_EQ(world.tracedSince(),
        (std::vector<std::string> {
            "freeze: displayChange", "displays changing: wave 1, 1 attached, looks incomplete, waiting longer" }));
    desktop.advance(0.02);
    const std::vector<std::string> unplugged = world.tracedSince();
    ASSERT_FALSE(unplugged.empty());
    EXPECT_EQ(unplugged.front(), "displays settled: " + bothKey + " -> " + builtInKey);
    EXPECT_EQ(countStarting(unplugged, "unplug tidy: 2 windows tidied into "), 1u);
    EXPECT_EQ(unplugged.back(), "restore (displayChange) on " + builtInKey + ": 2 placed, 0 skipped");
    const Rect visible(0, 25, 1440, 875);
    for (SimWindowId id : { todo, ideas })
        EXPECT_EQ(world.frame(id).intersection(visible), world.frame(id)) << id << " tidied onto the built-in display";

    desktop.advance(30); // settled, and the tidied places learned

    // Replug: every window goes back. The application moves Todo again a
    // second after the restore; the user drags Ideas.
    desktop.windowKnobs(todo).movesAgain = platform::sim::MovesAgain { 1, { 1650, 120, 800, 600 } };
    desktop.setDisplays({ builtIn(), dell() });
    desktop.advance(1.51);
    for (const auto& [id, frame] : home)
        EXPECT_EQ(world.frame(id), frame) << id;
    const std::vector<std::string> replugged = world.tracedSince();
    EXPECT_TRUE(contains(replugged, "displays settled: " + builtInKey + " -> " + bothKey));
    EXPECT_TRUE(contains(replugged, "restore (displayChange) on " + bothKey + ": 2 placed, 0 skipped"));

    desktop.advance(1);
    desktop.pressLeftMouse(base::Point { 2700, 150 }); // top-left (2700, 750): inside Ideas only
    desktop.runUntilIdle();
    desktop.moveWindow(ideas, { 1800, 200, 900, 500 });
    desktop.advance(1);
    const std::string todoId = std::to_string(world.scanId(todo));
    const std::string ideasId = std::to_string(world.scanId(ideas));
    EXPECT_EQ(world.tracedSince(),
        (std::vector<std::string> { "settle " + todoId
                + " com.example.notes moved again to (1650.0, 120.0, 800.0, 600.0): back to (1600.0, 100.0, 800.0, "
                  "600.0)",
            "settle " + ideasId + ": moved by you, left where it is" }));
    desktop.advance(8);
    EXPECT_EQ(world.tracedSince(), std::vector<std::string> { "settle: done" });
    EXPECT_EQ(world.frame(todo), Rect(1600, 100, 800, 600));
    EXPECT_EQ(world.frame(ideas), Rect(1800, 200, 900, 500));

    // Undo still takes Todo to where it was before this restore.
    world.restorer->undoLastRestore();
    desktop.runUntilIdle();
    EXPECT_EQ(world.tracedSince().back(), "undo: 1 windows put back, 1 moved by you since (left alone)");
}

TEST(RestoreRunRoad, TheMinimizeChoiceWaitsForTheDisplayToComeBack)
{
    RestorerWorld world({ builtIn(), dell() });
    platform::sim::SimDesktop& desktop = world.desktop;
    world.prefs.setGoneDisplay(brantle::GoneDisplayChoice::minimize);
    const ProcessId notes = world.app(502, "com.example.notes");
    const SimWindowId todo = world.window(notes, "Todo", { 1600, 100, 800, 600 });
    world.window(world.app(501, "com.example.mail"), "Inbox", { 100, 100, 600, 400 });
    world.startAndLearn();

    desktop.setDisplays({ builtIn() });
    desktop.moveWindow(todo, { 40, 60, 800, 600 });
    desktop.advance(20);
    EXPECT_TRUE(desktop.window(todo).minimized);
    ASSERT_TRUE(world.restorer->lastReport());
    EXPECT_EQ(world.restorer->lastReport()->skipped,
        (std::vector<brantle::RestoreReport::Skipped> { { "com.example.notes", SkipReason::waitingForDisplay } }));
    world.markTrace();

    desktop.setDisplays({ builtIn(), dell() });
    desktop.advance(1.6);
    const std::string todoId = std::to_string(world.scanId(todo));
    const std::vector<std::string> lines = world.tracedSince();
    EXPECT_TRUE(contains(lines, "restore " + todoId + " com.example.notes: its displays are back, shown again"));
    EXPECT_FALSE(desktop.window(todo).minimized);
    EXPECT_EQ(world.frame(todo), Rect(1600, 100, 800, 600));

    // Shown again, it waits for no display any more: minimized by the user, it stays so.
    desktop.advance(15);
    desktop.setMinimized(todo, true);
    desktop.runUntilIdle();
    world.markTrace();
    world.restorer->request(brantle::RestoreTrigger::manual);
    desktop.runUntilIdle();
    EXPECT_TRUE(desktop.window(todo).minimized);
    EXPECT_EQ(
        countStarting(world.tracedSince(), "restore " + todoId + " com.example.notes: its displays are back"), 0u);
}

TEST_F(RestoreRunTest, AskModeRestoresOnlyWhenTheUserSaysSo)
{
    struct Row {
        const char* name;
        std::optional<bool> answer; // none: the user never answers and the prompt says not now after 15 s
        Rect ends;
        std::vector<std::string> lines;
    };
    const Rect moved(400, 100, 800, 600);
    const Rect home(100, 100, 800, 600);
    const Row rows[] = {
        { "restore", true, home,
            { "restore (wake): asking for 1 windows", "ask answered: restore",
                "restore 1 com.example.mail (400.0, 100.0, 800.0, 600.0) -> (100.0, 100.0, 800.0, 600.0): placed",
                "restore (wake) on " + builtInKey + ": 1 placed, 0 skipped" } },
        { "not now", false, moved, { "restore (wake): asking for 1 windows", "ask answered: not now" } },
        { "never answered", std::nullopt, moved, { "restore (wake): asking for 1 windows", "ask answered: not now" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        const SimWindowId window = world.window(world.app(501, "com.example.mail"), "Inbox", home);
        world.prefs.setMode(RestoreMode::ask);
        std::vector<std::pair<int, std::string>> asked;
        world.make();
        world.prompt.answering = [&](int moves, const std::string& setup, brantle::RestorePrompt::Answer answer) {
            asked.emplace_back(moves, setup);
            // Answered on the main thread, later; the prompt itself gives up after 15 s.
            const double after = row.answer ? 1 : 15;
            world.desktop.loop().once(
                world.desktop.now() + after, 0, [answer, value = row.answer.value_or(false)] { answer(value); });
        };
        world.restorer->start();
        world.desktop.advance(10);
        world.desktop.sleep();
        world.desktop.runUntilIdle();
        world.desktop.moveWindow(window, moved);
        world.desktop.wake();
        world.desktop.runUntilIdle();
        world.markTrace();
        world.desktop.advance(2 + 15.5);

        EXPECT_EQ(asked, (std::vector<std::pair<int, std::string>> { { 1, "Built-in Display" } }));
        std::vector<std::string> lines = world.tracedSince();
        std::erase_if(lines, [](const std::string& line) { return line.starts_with("settle"); });
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(world.frame(window), row.ends);
        EXPECT_FALSE(world.restorer->restoreFrom());
    }
}

// Regression: with no prompt set, the mode "Ask" used to restore at once
// without asking. The controller is made with its prompt now; a question the
// user leaves open moves nothing, however long it stays open.
TEST_F(RestoreRunTest, AskModeMovesNothingUntilThePromptAnswers)
{
    prefs.setMode(RestoreMode::ask);
    startAndLearn();
    desktop.sleep();
    desktop.runUntilIdle();
    desktop.moveWindow(inbox, { 400, 100, 800, 600 });
    desktop.wake();
    desktop.runUntilIdle();
    markTrace();
    desktop.advance(60);
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(frame(inbox), Rect(400, 100, 800, 600));
    EXPECT_EQ(countStarting(tracedSince(), "restore (wake) on "), 0u);
}

TEST_F(RestoreRunTest, AskModeWithNothingToMoveNeverAsks)
{
    prefs.setMode(RestoreMode::ask);
    int asked = 0;
    make();
    prompt.answering = [&](int, const std::string&, brantle::RestorePrompt::Answer) { ++asked; };
    restorer->start();
    desktop.advance(10);
    markTrace();
    desktop.sleep();
    desktop.wake();
    desktop.advance(3);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(contains(tracedSince(), "restore (wake): nothing to do (0 to move, mode ask)"));
}

TEST_F(RestoreRunTest, ANewerRunDropsTheOlderRunsContinuation)
{
    inboxMovedWhileLocked();
    desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::manual);
    markTrace();
    restorer->request(RestoreTrigger::manual);
    restorer->request(RestoreTrigger::manual); // while the first run's scan is in flight
    for (int turn = 0; turn < 4; ++turn) {
        desktop.scanQueue().drain();
        desktop.runUntilIdle();
    }
    EXPECT_EQ(countStarting(tracedSince(), "restore (manual) on "), 1u);
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
}

TEST_F(RestoreRunTest, AHeldMouseButtonRetriesTheRunEveryHalfSecond)
{
    inboxMovedWhileLocked();
    desktop.setPressedButtons(platform::Pointer::leftButton);
    markTrace();
    restorer->request(RestoreTrigger::manual);
    desktop.advance(1.2);
    EXPECT_TRUE(tracedSince().empty());
    desktop.setPressedButtons(0);
    desktop.advance(0.29);
    EXPECT_TRUE(tracedSince().empty());
    desktop.advance(0.02); // the retry at 1.5 s
    EXPECT_EQ(countStarting(tracedSince(), "restore (manual) on "), 1u);
}

TEST_F(RestoreRunTest, AWindowThatDoesNotTakeItsFrameIsNearestSizeOrRefused)
{
    struct Row {
        const char* name;
        Knobs before; // set before the scan
        Knobs after; // set between the scan and the move
        std::string outcome;
        int placed;
        std::vector<brantle::RestoreReport::Skipped> skipped;
    };
    const auto none = [](platform::sim::WindowKnobs&) {};
    const Row rows[] = {
        { "takes it", none, none, "placed", 1, {} },
        { "refuses the size", [](platform::sim::WindowKnobs& k) { k.refusesSize = true; }, none, "nearestSize", 1, {} },
        { "stops answering before the move", none,
            [](platform::sim::WindowKnobs& k) { k.answer = platform::sim::Answer::failsQuickly; },
            "refused, not read back", 0, { { "com.example.mail", SkipReason::refusedSize } } },
        // Regression: judged against the frame before the write, a window its
        // window manager kept more than 40 points off counted as placed.
        { "its window manager keeps it 60 points lower", none,
            [](platform::sim::WindowKnobs& k) {
                k.shifted = { 0, 60 };
            },
            "refused, moved to (100.0, 160.0, 800.0, 600.0)", 0, { { "com.example.mail", SkipReason::refusedSize } } },
        { "its window manager keeps it 30 points lower at the size it had", none,
            [](platform::sim::WindowKnobs& k) {
                k.shifted = { 0, 30 };
                k.refusesSize = true;
            },
            "nearestSize", 1, {} },
        { "does not move at all", none,
            [](platform::sim::WindowKnobs& k) {
                k.refusesPosition = true;
                k.refusesSize = true;
            },
            "refused, did not move", 0, { { "com.example.mail", SkipReason::refusedSize } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        const SimWindowId window = restoreInboxByHand(world, row.before, row.after);

        const std::vector<std::string> lines = world.tracedSince();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0],
            "restore 1 com.example.mail (400.0, 100.0, 600.0, 500.0) -> (100.0, 100.0, 800.0, 600.0): " + row.outcome);
        EXPECT_EQ(world.restorer->lastReport()->placed, row.placed);
        EXPECT_EQ(world.restorer->lastReport()->skipped, row.skipped);
        world.desktop.windowKnobs(window).answer.reset();
        // Placed or not, the settle checks guard the target: a refused window
        // moved from where it stayed is tried again.
        world.desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::withLoop);
        world.desktop.advance(2 * brantle::AXWindow::recheckDelay); // the move's own re-check is over
        world.desktop.moveWindow(window, Rect(600, 300, 600, 500));
        world.markTrace();
        world.desktop.advance(2.1 - 2 * brantle::AXWindow::recheckDelay);
        const std::vector<std::string> guarded = world.tracedSince();
        EXPECT_TRUE(!guarded.empty()
            && guarded.front().starts_with("settle 1 com.example.mail moved again to (600.0, 300.0, 600.0, 500.0)")
            && guarded.front().ends_with(": back to (100.0, 100.0, 800.0, 600.0)"))
            << ::testing::PrintToString(guarded);
    }
}

TEST_F(RestoreRunTest, AWindowThatClosedWhileItsMoveWasUnderWayUsedToBeReportedRefusedAndKeptForTheUndo)
{
    // Regression: the batch's error for a window gone before it ended was
    // dropped, so the window was traced "refused, not read back", its
    // application listed as skipped, and the undo kept a note for it.
    struct Row {
        const char* name;
        Knobs knobs;
    };
    const Row rows[] = {
        { "as its write arrived", [](platform::sim::WindowKnobs& k) { k.goesWhenWritten = true; } },
        { "once its window manager moved it", [](platform::sim::WindowKnobs& k) { k.goesOnceMoved = true; } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        restoreInboxByHand(
            world, [](platform::sim::WindowKnobs&) {}, row.knobs);

        const std::vector<std::string> lines = world.tracedSince();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0],
            "restore 1 com.example.mail (400.0, 100.0, 600.0, 500.0) -> (100.0, 100.0, 800.0, 600.0): closed");
        ASSERT_TRUE(world.restorer->lastReport());
        EXPECT_EQ(world.restorer->lastReport()->placed, 0);
        EXPECT_EQ(world.restorer->lastReport()->skipped, std::vector<brantle::RestoreReport::Skipped> {});
        EXPECT_EQ(world.restorer->lastReport()->closed, 1);
        EXPECT_FALSE(world.restorer->canUndo()) << "nothing to put back";
    }
}

TEST_F(RestoreRunTest, AnApplicationInBackOffIsSkippedWithItsLine)
{
    inboxMovedWhileLocked();
    desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::manual);
    markTrace();
    restorer->request(RestoreTrigger::manual);
    ASSERT_TRUE(desktop.scanQueue().runNext());
    backoff.timedOut(mail);
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "restore " + id(inbox) + " com.example.mail: app not answering, skipped",
            "restore (manual) on " + builtInKey + ": 0 placed, 0 skipped" }));
    EXPECT_EQ(frame(inbox), Rect(400, 100, 800, 600));
    EXPECT_FALSE(restorer->canUndo());
}

TEST_F(RestoreRunTest, UndoPutsBackAllButTheWindowTheUserMovedSince)
{
    const SimWindowId drafts = window(mail, "Drafts", { 300, 200, 600, 400 });
    const SimWindowId sent = window(mail, "Sent", { 500, 250, 600, 400 });
    startAndLearn();
    moveWhileLocked(
        { { inbox, { 400, 100, 800, 600 } }, { drafts, { 20, 40, 600, 400 } }, { sent, { 700, 300, 600, 400 } } });
    restorer->request(RestoreTrigger::manual);
    desktop.advance(11);
    ASSERT_TRUE(restorer->canUndo());
    desktop.moveWindow(drafts, { 900, 450, 500, 400 });
    desktop.runUntilIdle();
    markTrace();

    restorer->undoLastRestore();
    desktop.runUntilIdle();
    EXPECT_EQ(
        tracedSince(), std::vector<std::string> { "undo: 2 windows put back, 1 moved by you since (left alone)" });
    EXPECT_EQ(frame(inbox), Rect(400, 100, 800, 600));
    EXPECT_EQ(frame(sent), Rect(700, 300, 600, 400));
    EXPECT_EQ(frame(drafts), Rect(900, 450, 500, 400));
    EXPECT_FALSE(restorer->canUndo());
    EXPECT_FALSE(restorer->lastReport());

    // The undo ends the follow-up: a window that shows up now stays where it opens.
    desktop.closeWindow(sent);
    desktop.advance(6); // the memory keeps Sent's place, unbound
    markTrace();
    const SimWindowId reopened = window(mail, "Sent", { 200, 500, 600, 400 });
    desktop.advance(1.5);
    EXPECT_EQ(frame(reopened), Rect(200, 500, 600, 400));
    EXPECT_EQ(countStarting(tracedSince(), "late window "), 0u);
}

TEST_F(RestoreRunTest, UndoCountsOnlyWindowsThatMovedAndKeepsTheUndoForAnAppNotAnswering)
{
    // The undo used to trace a skipped window as put back and drop the undo
    // with it: the window stayed where the restore put it for good.
    const ProcessId notes = app(502, "com.example.notes");
    const SimWindowId todo = window(notes, "Todo", { 300, 200, 600, 400 });
    startAndLearn();
    moveWhileLocked({ { inbox, { 400, 100, 800, 600 } }, { todo, { 20, 40, 600, 400 } } });
    restorer->request(RestoreTrigger::manual);
    desktop.advance(11);
    ASSERT_EQ(frame(inbox), Rect(100, 100, 800, 600));
    ASSERT_EQ(frame(todo), Rect(300, 200, 600, 400));
    markTrace();

    backoff.timedOut(mail);
    restorer->undoLastRestore();
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "undo: 1 windows put back, 0 moved by you since (left alone)",
            "undo: 1 windows of apps not answering kept for the next undo" }));
    EXPECT_EQ(frame(todo), Rect(20, 40, 600, 400));
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
    EXPECT_TRUE(restorer->canUndo());

    desktop.advance(6); // the back-off is over
    markTrace();
    restorer->undoLastRestore();
    desktop.runUntilIdle();
    EXPECT_EQ(
        tracedSince(), std::vector<std::string> { "undo: 1 windows put back, 0 moved by you since (left alone)" });
    EXPECT_EQ(frame(inbox), Rect(400, 100, 800, 600));
    EXPECT_FALSE(restorer->canUndo());
}

} // namespace
} // namespace restorer_test
