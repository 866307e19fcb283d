// The restore controller's start-up, named timers, weak callbacks and state file.

#include "Brantle/App/Restore/NamedTimers.h"
#include "RestorerFixture.h"

#include "Platform/Sim/SimLoop.h"

#include <functional>
#include <set>

namespace restorer_test {
namespace {

using brantle::NamedTimers;
using brantle::Restorer;

// The start is asked for twice. The trace is compared whole, so a second start or watching line
// would fail the test.
TEST_F(RestorerTest, StartTracesTheSetupAndWatchesOnce)
{
    window(app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
    start();
    restorer->start();
    desktop.runUntilIdle();

    EXPECT_EQ(traced(),
        (std::vector<std::string> {
            "start: 1 displays (" + builtInKey + "), 0 configurations remembered, mode automatic",
            "watching 1 windows on " + builtInKey }));
    EXPECT_EQ(restorer->setupName(), "Built-in Display");
    EXPECT_EQ(restorer->watching(), 1);
    EXPECT_TRUE(armedEvery(brantle::Restorer::sweepEvery));
}

// The first controller learns one configuration and is then destroyed, so the second one's count
// of 1 has to come from what outlived it.
TEST_F(RestorerTest, StartCountsTheRememberedConfigurationsAndTheMode)
{
    window(app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
    startAndLearn();
    restorer.reset();
    prefs.setMode(brantle::RestoreMode::ask);
    // The mark is set between the two controllers, so that the front line read below is the second
    // one's start line.
    markTrace();

    start();
    EXPECT_EQ(tracedSince().front(), "start: 1 displays (" + builtInKey + "), 1 configurations remembered, mode ask");
}

// The session is locked before the start, so the controller has to read the lock as it finds it
// and is told of no change. It freezes all the same, but without the line a later freeze would
// trace.
TEST_F(RestorerTest, LockedAtLaunchStartsFrozenWithoutAFreezeLine)
{
    desktop.setSession({ .screenIsLocked = true, .onConsole = true });
    start();
    desktop.runUntilIdle();

    markTrace();
    restorer->saveNow();
    desktop.runUntilIdle();
    EXPECT_EQ(tracedSince(), std::vector<std::string> { R"(save now refused: ["locked"])" }) << "learning is frozen";
    for (const std::string& line : traced())
        EXPECT_FALSE(line.starts_with("freeze: ")) << line;
    EXPECT_FALSE(restorer->canOrganize());
    // A manual request made while locked is held back rather than dropped, and waitingFor names
    // what it waits for.
    restorer->request(brantle::RestoreTrigger::manual);
    desktop.runUntilIdle();
    EXPECT_EQ(restorer->waitingFor(), "unlock") << "the session gate starts locked";
}

// Either fact alone means locked: the screen flag being true or the console flag being false. An
// unset flag counts for nothing, so a session with nothing known reads as not locked, while being
// off the console outweighs a screen reported as unlocked.
TEST(RestorerScreenLock, LockedWhenTheSessionSaysSoOrIsNotOnTheConsole)
{
    struct Row {
        const char* name;
        platform::SessionInfo session;
        bool locked;
    };
    const Row rows[] = {
        { "nothing known", {}, false },
        { "screen locked", { .screenIsLocked = true, .onConsole = true }, true },
        { "not locked but off the console", { .screenIsLocked = false, .onConsole = false }, true },
        { "not locked, on the console", { .screenIsLocked = false, .onConsole = true }, false },
        { "only off the console", { .screenIsLocked = std::nullopt, .onConsole = false }, true },
        { "only unlocked", { .screenIsLocked = false, .onConsole = std::nullopt }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Restorer::screenIsLocked(row.session), row.locked);
    }
}

// Arming a name stops the timer already under it, unless Earlier::keep is passed: then the old one
// runs on beside the new one under the same name.
TEST(RestorerNamedTimers, ArmingANameReplacesItsTimerUnlessTheEarlierIsKept)
{
    platform::sim::SimClock clock;
    platform::sim::SimLoop loop(clock);
    NamedTimers timers;
    int fired = 0;
    auto count = [&] { ++fired; };

    timers.arm("save", loop.once(clock.now() + 2, 1, count));
    timers.arm("save", loop.once(clock.now() + 2, 1, count));
    EXPECT_EQ(loop.armedTimerCount(), 1u);

    timers.arm("wake", loop.once(clock.now() + 2, 0.3, count), NamedTimers::Earlier::keep);
    timers.arm("wake", loop.once(clock.now() + 3, 0.3, count), NamedTimers::Earlier::keep);
    // One save timer and two wake timers. Without keep the second wake would have replaced the
    // first, and the count would be 2.
    EXPECT_EQ(loop.armedTimerCount(), 3u);

    timers.stop("save");
    EXPECT_FALSE(timers.isArmed("save"));
    // Five seconds go past both wake dates, at 2 and 3, and past the date the stopped save had.
    loop.advance(5);
    EXPECT_EQ(fired, 2) << "both wake timers fire, the stopped save does not";
    // A name stops being armed once its timers have fired, without a call to stop.
    EXPECT_FALSE(timers.isArmed("wake"));
}

TEST_F(RestorerTest, RearmingSaveLeavesOnePendingSave)
{
    start();
    desktop.runUntilIdle();
    // Counted once the start has settled, because the controller arms timers of its own, such as
    // the sweep. Only the difference belongs to the save.
    const std::size_t before = desktop.loop().armedTimerCount();
    learning().scheduleSave();
    desktop.advance(1);
    learning().scheduleSave();
    EXPECT_EQ(desktop.loop().armedTimerCount(), before + 1);
}

// Leaves timers and a scan pending, destroys the controller, then lets everything come due. Each
// late callback has to find the controller gone and do nothing.
TEST_F(RestorerTest, NothingHappensOnceTheControllerIsGone)
{
    const auto inbox = window(app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
    startAndLearn();

    // Armed: two wake checks (the second kept beside the first), a snapshot
    // and a save; in flight: the forced scan of a restore.
    desktop.sleep();
    desktop.runUntilIdle();
    desktop.moveWindow(inbox, { 300, 300, 800, 600 });
    desktop.wake();
    desktop.runUntilIdle();
    desktop.wake();
    desktop.runUntilIdle();
    learning().scheduleSave();
    // With manual draining the scan stays in the queue, so the controller can be destroyed while
    // its result is still due.
    desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::manual);
    restorer->request(brantle::RestoreTrigger::manual);
    ASSERT_GT(desktop.scanQueue().pendingCount(), 0u);
    // With the file gone a late save would show, since it would have to create the file again.
    std::filesystem::remove(statePath());
    markTrace();

    restorer.reset();
    desktop.scanQueue().drain();
    desktop.lock();
    desktop.moveWindow(inbox, { 400, 400, 800, 600 });
    desktop.setDisplays({ builtIn(), dell() });
    desktop.pressLeftMouse(base::Point { 500, 500 });
    // Two minutes let timers left behind come due. The queue is drained once more afterwards, for
    // any scan such a timer might have asked for.
    desktop.advance(120);
    desktop.scanQueue().drain();
    desktop.advance(10);

    EXPECT_TRUE(tracedSince().empty());
    // The window stays where the last move put it: the restore requested earlier did not carry on.
    EXPECT_EQ(frame(inbox), Rect(400, 400, 800, 600));
    EXPECT_FALSE(std::filesystem::exists(statePath()));
}

TEST_F(RestorerTest, AFailedSaveIsTracedAndTriedAgain)
{
    window(app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
    // The state folder cannot be made: a file stands where it belongs.
    TemporaryFolder::write(folder.path() / "blocked", "");
    brantle::Restorer::Services services
        = brantle::Restorer::Services::over(desktop.platform(), ax, backoff, trace, prefs);
    restorer = Restorer::create(
        services, loadState(brantle::RestoreStore(folder.path() / "blocked" / "state.json")), prompt);
    restorer->start();
    desktop.advance(10);

    const std::vector<std::string> lines = traced();
    const auto failed = std::count_if(
        lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("save failed: "); });
    EXPECT_EQ(failed, 1);

    // With the file out of the way the folder can be made, so the next scheduled save creates both
    // the folder and the state file. One failure must not end the saving.
    std::filesystem::remove(folder.path() / "blocked");
    learning().scheduleSave();
    desktop.advance(2);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "blocked" / "state.json"));
}

// Regression: a state file that could not be used was set aside without a
// word; the trace said only "0 configurations remembered".
TEST_F(RestorerTest, AStateFileThatCannotBeUsedIsSaidOnceWithWhereItWent)
{
    window(app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        // Compared as the beginning of the first line only, which lets the folder row leave the
        // reason open.
        std::string said;
        // Whether a save can replace what stands at the path: bad text can be overwritten, a
        // folder cannot.
        bool saves;
    };
    const Row rows[] = {
        { "garbage", [](const std::filesystem::path& at) { TemporaryFolder::write(at, "garbage"); },
            "state file cannot be used (not valid JSON): copied aside as state.unreadable.json, starting with no "
            "remembered windows",
            true },
        { "empty", [](const std::filesystem::path& at) { TemporaryFolder::write(at, ""); },
            "state file cannot be used (not valid JSON): copied aside as state.unreadable.json, starting with no "
            "remembered windows",
            true },
        { "a folder", [](const std::filesystem::path& at) { std::filesystem::create_directories(at / "inside"); },
            "state file cannot be used (", false },
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has a numbered folder of its own, so that a copy set aside by one row cannot
        // meet the next.
        const std::filesystem::path at = folder.path() / std::to_string(++number) / "state.json";
        std::filesystem::create_directories(at.parent_path());
        row.make(at);
        markTrace();
        restorer = Restorer::create(Restorer::Services::over(desktop.platform(), ax, backoff, trace, prefs),
            loadState(brantle::RestoreStore(at)), prompt);
        restorer->start();
        desktop.advance(10);
        // Asks for a further save after those the start brings about, to show whether a repeated
        // failure is told again.
        learning().scheduleSave();
        desktop.advance(3);

        const std::vector<std::string> lines = tracedSince();
        ASSERT_FALSE(lines.empty());
        // The message has to come first, ahead of the controller's start line.
        EXPECT_TRUE(lines[0].starts_with(row.said)) << lines[0];
        const auto failed = std::count_if(
            lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("save failed: "); });
        if (row.saves) {
            EXPECT_EQ(failed, 0);
            EXPECT_EQ(brantle::RestoreStore(at).load().outcome, brantle::RestoreStore::Outcome::loaded);
        } else {
            EXPECT_NE(lines[0].find("it is left as it is"), std::string::npos) << lines[0];
            // Every save is refused the same way: said once.
            EXPECT_EQ(failed, 1);
            EXPECT_TRUE(std::filesystem::is_directory(at / "inside"));
        }
        // The assignment above builds the new controller before it destroys the old one. Letting
        // go here keeps two of them from sharing the desktop.
        restorer.reset();
    }
}

} // namespace
} // namespace restorer_test
