// Session events, the session gate, pauses and resuming.

#include "RestorerFixture.h"

#include "Platform/Pointer.h"

#include <functional>

namespace restorer_test {
namespace {

using brantle::Restorer;
using brantle::RestoreTrigger;
using platform::sim::SimDesktop;

class RestorerEventTest : public RestorerTest {
protected:
    // Mail and Inbox exist before a controller does, so each test can first set access, siblings
    // or a listener and then start it.
    void SetUp() override
    {
        mail = app(501, "com.example.mail");
        inbox = window(mail, "Inbox", { 100, 100, 800, 600 });
    }

    ProcessId mail {};
    SimWindowId inbox {};
};

// Checks which reason a held request names, above all when two hold at once: a switched-away
// session is named before the lock, and sleeping screens are named before the lock too.
TEST(RestorerSessionGate, ARequestWaitsForWhatTheGateWaitsFor)
{
    struct Row {
        const char* name;
        // Pointers to the desktop's member functions, called in the order given, so that a row can
        // stack several states.
        std::vector<void (SimDesktop::*)()> events;
        std::string waitsFor;
    };
    const Row rows[] = {
        { "locked", { &SimDesktop::lock }, "unlock" },
        { "locked with the session switched away", { &SimDesktop::lock, &SimDesktop::resignSession }, "your session" },
        { "asleep", { &SimDesktop::sleep }, "wake" },
        { "screens asleep and locked", { &SimDesktop::lock, &SimDesktop::screensSleep }, "wake" },
        { "screen saver", { &SimDesktop::startScreenSaver }, "the screen saver to end" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        world.startAndLearn();
        for (auto event : row.events)
            (world.desktop.*event)();
        world.desktop.runUntilIdle();
        // Drops the lines the events themselves wrote, so that the comparison below sees the
        // request alone.
        world.markTrace();
        world.restorer->request(RestoreTrigger::manual);
        world.desktop.runUntilIdle();
        EXPECT_EQ(world.tracedSince(), std::vector<std::string> { "restore (manual) waits for " + row.waitsFor });
        EXPECT_EQ(world.restorer->waitingFor(), row.waitsFor);
    }
}

// Follows one display change request through a lock, a sleep and a wake. The reason it waits
// changes from unlock to wake and back to unlock, and the request itself must survive all of that.
TEST_F(RestorerEventTest, UnlockReleasesTheWaitingRestoreASecondLater)
{
    startAndLearn();
    desktop.lock();
    desktop.runUntilIdle();
    restorer->request(RestoreTrigger::displayChange);
    desktop.sleep();
    desktop.runUntilIdle();
    EXPECT_EQ(restorer->waitingFor(), "wake");
    markTrace();

    desktop.wake();
    desktop.runUntilIdle();
    EXPECT_EQ(restorer->waitingFor(), "unlock") << "still locked after the wake";
    // Time for the check after the wake to make its own request while the session is still locked;
    // the trace compared below holds its line.
    desktop.advance(3);
    desktop.unlock();
    desktop.runUntilIdle();
    EXPECT_EQ(restorer->waitingFor(), std::nullopt);
    // The unlock clears the waiting reason at once, but the restore comes a second later: nothing
    // at 0.99 s, done at 1.01 s. It runs as displayChange, so the later wake request did not
    // replace it.
    desktop.advance(0.99);
    EXPECT_EQ(
        tracedSince(), (std::vector<std::string> { "thaw: sleep", "restore (wake) waits for unlock", "thaw: locked" }))
        << "the wake check's request gives way to the waiting display change";
    desktop.advance(0.02);
    EXPECT_EQ(tracedSince(),
        std::vector<std::string> { "restore (displayChange): nothing to do (0 to move, mode automatic)" });
}

// A request held by the lock takes the unlock as its trigger when it finally runs, if it was a
// wake. A held displayChange keeps its name, as the test above shows.
TEST_F(RestorerEventTest, AWaitingWakeRunsAsUnlock)
{
    startAndLearn();
    desktop.lock();
    desktop.runUntilIdle();
    restorer->request(RestoreTrigger::wake);
    desktop.unlock();
    desktop.advance(1.1);
    EXPECT_TRUE(contains(traced(), "restore (unlock): nothing to do (0 to move, mode automatic)"));
}

TEST_F(RestorerEventTest, TwoWakesMakeTwoChecksButOneRestore)
{
    startAndLearn();
    desktop.sleep();
    desktop.runUntilIdle();
    // Moved during sleep, when learning is frozen, so the place at (100, 100) stays remembered and
    // the restore has one window to put back.
    desktop.moveWindow(inbox, { 400, 100, 800, 600 });
    desktop.wake();
    desktop.advance(1);
    desktop.wake();
    desktop.runUntilIdle();
    markTrace();
    desktop.advance(3);

    const std::vector<std::string> lines = tracedSince();
    // Counts restores that moved something. A check that finds all windows in place writes
    // "restore (wake): nothing to do" and does not match this prefix.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.starts_with("restore (wake) on "); }),
        1);
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
}

// Both reasons are set up before the start, so the very first trace line has to choose between
// them.
TEST_F(RestorerEventTest, ASiblingIsNamedFirstWhenBothPauseReasonsHold)
{
    desktop.addApp({ ProcessId { 600 }, mirelle, "Mirelle" });
    desktop.setTrusted(false);
    start({ mirelle });
    EXPECT_EQ(traced().front(), "paused: Mirelle is running");
    EXPECT_TRUE(paused());
    EXPECT_FALSE(restorer->canOrganize());
}

TEST_F(RestorerEventTest, MissingAccessPausesUntilItIsGrantedThenRebinds)
{
    desktop.setTrusted(false);
    int stateChanges = 0;
    // Making and starting are separate here so that the counter is connected before start()
    // pauses; with start() alone the first change would go unheard.
    make();
    const platform::Connection counting = restorer->pauseUpdated.connect([&] { ++stateChanges; });
    restorer->start();
    // The polls at 2 s and 4 s find access still missing and must neither write another line nor
    // count as a change.
    desktop.advance(5);
    EXPECT_EQ(traced(),
        (std::vector<std::string> { "paused: no Accessibility access",
            "start: 1 displays (" + builtInKey + "), 0 configurations remembered, mode automatic" }));
    EXPECT_EQ(stateChanges, 1);
    EXPECT_EQ(desktop.observerCount(mail), 0u);

    desktop.setTrusted(true);
    // Access came back at 5 s. The next poll is due at 6 s, so 5.99 s is still paused and 6.01 s
    // is not.
    desktop.advance(0.99);
    EXPECT_TRUE(paused());
    desktop.advance(0.02); // the 2 s poll at 6 s
    EXPECT_FALSE(paused());
    EXPECT_EQ(tracedSince().back(), "watching 1 windows on " + builtInKey);
    EXPECT_EQ(stateChanges, 2);
    // Resuming watches the application again, exactly once, and the poll for access stops, as
    // there is nothing left for it to wait for.
    EXPECT_EQ(desktop.observerCount(mail), 1u);
    EXPECT_FALSE(armedEvery(brantle::Restorer::trustEvery));
}

TEST_F(RestorerEventTest, TheSweepNoticesAccessTakenAwayWhileRunning)
{
    startAndLearn();
    markTrace();
    desktop.setTrusted(false);
    // Learning took the first 10 s, so this is 59.9 s after the start, just short of the sweep;
    // the next advance reaches 60.1 s.
    desktop.advance(49.9);
    EXPECT_FALSE(paused()) << "noticed at the sweep";
    desktop.advance(0.2); // the sweep at 60 s
    EXPECT_TRUE(paused());
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "paused: no Accessibility access" });

    desktop.setTrusted(true);
    // Once paused, the controller no longer depends on the sweep: the 2 s poll takes over, and 2.1
    // s is enough to reach it.
    desktop.advance(2.1);
    EXPECT_FALSE(paused());
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "watching 1 windows on " + builtInKey });
}

TEST_F(RestorerEventTest, AWindowManagerThatGoesAwayPausesAtOnceAndOneThatStartsReadsEveryWindowAfresh)
{
    startAndLearn();
    markTrace();
    // Unlike setTrusted, which waits to be noticed by a poll or a sweep, changeAccess also
    // notifies the controller. The loop is not run before the next check, so the pause has to
    // happen within this call.
    desktop.changeAccess(false);
    EXPECT_TRUE(paused()) << "noticed at once, not at the sweep";
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "paused: no Accessibility access" });
    EXPECT_EQ(desktop.observerCount(mail), 0u);

    // No restore is attempted while no window manager runs.
    restorer->request(RestoreTrigger::manual);
    desktop.setDisplays({ builtIn(), dell() });
    desktop.advance(10);
    // Ten seconds would be enough for the displays to settle and for the manual restore to run;
    // neither leaves a line.
    EXPECT_EQ(tracedSince(), std::vector<std::string> {});

    desktop.changeAccess(true);
    desktop.runUntilIdle();
    EXPECT_FALSE(paused());
    // The display set that changed during the pause is taken up on resuming. There is no restore
    // line, so the manual request was dropped and not kept for later.
    EXPECT_EQ(tracedSince(), std::vector<std::string> { "watching 1 windows on " + bothKey });
    EXPECT_EQ(desktop.observerCount(mail), 1u);
}

// Loss and return follow each other without the loop running in between. The pause is still
// carried out, so the windows are read again and not assumed to be the same.
TEST_F(RestorerEventTest, AWindowManagerReplacedByAnotherIsReadAfresh)
{
    startAndLearn();
    markTrace();
    desktop.changeAccess(false);
    desktop.changeAccess(true);
    desktop.runUntilIdle();
    EXPECT_FALSE(paused());
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "paused: no Accessibility access", "watching 1 windows on " + builtInKey }));
}

TEST_F(RestorerEventTest, TheSiblingPausesAtItsLaunchAndResumesWhenItsLastCopyQuits)
{
    start({ mirelle });
    desktop.advance(10);
    markTrace();
    desktop.launch({ ProcessId { 600 }, mirelle, "Mirelle" });
    // Two processes share one bundle identifier, so the pause has to last until neither runs, not
    // just until the first one quits.
    desktop.launch({ ProcessId { 601 }, mirelle, "Mirelle" });
    desktop.runUntilIdle();
    EXPECT_TRUE(restorer->mirelleRunning());
    EXPECT_EQ(desktop.observerCount(mail), 0u);

    desktop.quit(ProcessId { 600 });
    desktop.runUntilIdle();
    EXPECT_TRUE(paused()) << "a second copy still runs";

    // Nothing follows while paused.
    restorer->request(RestoreTrigger::manual);
    desktop.setDisplays({ builtIn(), dell() });
    desktop.advance(5);

    desktop.quit(ProcessId { 601 });
    desktop.advance(1);
    EXPECT_FALSE(paused());
    // The pause line comes three times, which fits the two launches and the first quit, after
    // which a copy was still running. Neither the request nor the display change adds a line, and
    // the new displays are in use on resuming.
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "paused: Mirelle is running", "paused: Mirelle is running",
            "paused: Mirelle is running", "watching 1 windows on " + bothKey }));
    EXPECT_EQ(restorer->setupName(), "Built-in Display + DELL U2720Q");
}

TEST_F(RestorerEventTest, AnApplicationQuittingDuringAPauseIsUnwatched)
{
    const auto notes = app(502, "com.example.notes");
    window(notes, "Todo", { 500, 100, 400, 400 });
    startAndLearn();
    // Makes sure that the application was watched to begin with; otherwise the zero at the end
    // would prove nothing.
    ASSERT_EQ(desktop.observerCount(notes), 1u);
    desktop.setTrusted(false);
    // The learning took 10 s, so this passes the sweep at 60 s, which notices the missing access
    // and pauses.
    desktop.advance(60);
    ASSERT_TRUE(paused());
    desktop.quit(notes);
    desktop.runUntilIdle();
    EXPECT_EQ(desktop.observerCount(notes), 0u);
}

// Each way of leaving the session must end the watch that follows a restore, and coming back must
// not revive it.
TEST(RestorerSettleWatch, FreezingForTheSessionEndsIt)
{
    struct Row {
        const char* name;
        std::function<void(SimDesktop&)> event;
        std::function<void(SimDesktop&)> back; // the session comes back
    };
    const Row rows[] = {
        { "screen saver", [](SimDesktop& d) { d.startScreenSaver(); }, [](SimDesktop& d) { d.stopScreenSaver(); } },
        { "lock", [](SimDesktop& d) { d.lock(); }, [](SimDesktop& d) { d.unlock(); } },
        { "session switched away", [](SimDesktop& d) { d.resignSession(); },
            [](SimDesktop& d) { d.activateSession(); } },
        { "screens asleep", [](SimDesktop& d) { d.screensSleep(); }, [](SimDesktop& d) { d.screensWake(); } },
        { "sleep", [](SimDesktop& d) { d.sleep(); }, [](SimDesktop& d) { d.wake(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestorerWorld world;
        const auto inbox = world.window(world.app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
        world.startAndLearn();
        world.desktop.lock();
        world.desktop.runUntilIdle();
        // Moved while locked so that the new place is not learned. The manual restore then has a
        // window to move back, which is what arms the settle checks.
        world.desktop.moveWindow(inbox, { 400, 100, 800, 600 });
        world.desktop.unlock();
        world.desktop.runUntilIdle();
        // Taken before the request, because settleCheckArmed looks for a one-time timer within
        // 0.05 s of this time plus 2 s.
        const base::Date requested = world.desktop.now();
        world.restorer->request(RestoreTrigger::manual);
        world.desktop.runUntilIdle();
        ASSERT_TRUE(world.settleCheckArmed(requested));
        row.event(world.desktop);
        world.desktop.runUntilIdle();
        EXPECT_FALSE(world.settleCheckArmed(requested));

        // Back in the session, the application moves the window and the
        // displays' visible frames change: no settle check follows.
        row.back(world.desktop);
        world.desktop.runUntilIdle();
        world.markTrace();
        world.desktop.moveWindow(inbox, { 420, 100, 800, 600 });
        // Takes 30 points off the visible frame and leaves the display's own frame alone, so the
        // configuration key stays the same.
        world.desktop.changeDisplays(
            [](std::vector<Display>& displays) { displays.front().visibleFrame.size.height -= 30; });
        world.desktop.runUntilIdle();
        EXPECT_EQ(countStarting(world.tracedSince(), "settle "), 0u) << "the watch ended";
        // The application's move stands: with the watch over, nothing pulls Inbox back to its
        // learned place at x 100.
        EXPECT_EQ(world.frame(inbox), Rect(420, 100, 800, 600));
        // Within the watch's 10 s: only a hold the watch kept would stop this.
        EXPECT_TRUE(world.learnsMove(inbox, { 440, 100, 800, 600 })) << "the watch's hold on learning ended with it";
    }
}

TEST_F(RestorerEventTest, TheMouseMonitorRecordsPressesInTopLeftCoordinates)
{
    startAndLearn();
    desktop.lock();
    desktop.runUntilIdle();
    desktop.moveWindow(inbox, { 400, 100, 800, 600 });
    desktop.unlock();
    desktop.runUntilIdle();
    const base::Date requested = desktop.now();
    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    ASSERT_TRUE(settleCheckArmed(requested));
    // The y axis is flipped against the 900 high display: 900 - 750 = 150. Taken unflipped, y 750
    // would fall below Inbox, which spans 100 to 700, and the press would not count as a drag of
    // it.
    desktop.pressLeftMouse(base::Point { 150, 750 }); // bottom-left: (150, 150) top-left
    desktop.runUntilIdle();
    // Pressed inside Inbox (100, 100, 800, 600) in top-left coordinates: the
    // user drags it, and the settle check leaves it where it is.
    desktop.moveWindow(inbox, { 500, 100, 800, 600 });
    markTrace();
    // Reaches the first settle check, due 2 s after the restore, but not the ones at 5 s and 10 s,
    // so exactly one line is expected.
    desktop.advance(2.1);
    EXPECT_EQ(tracedSince(),
        std::vector<std::string> { "settle " + std::to_string(scanId(inbox)) + ": moved by you, left where it is" });
    EXPECT_EQ(frame(inbox), Rect(500, 100, 800, 600));
}

} // namespace
} // namespace restorer_test
