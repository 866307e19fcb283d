// Display changes: waves, settling, the held mouse button, flapping monitors,
// and a pause in the middle of a change.

#include "RestorerFixture.h"

#include "Platform/Pointer.h"

namespace restorer_test {
namespace {

using brantle::RestoreTrigger;

// The built-in display under another name: the same display set and key, but
// a notification (a second wave while a change is in progress).
Display renamedBuiltIn(int n)
{
    // The tests' keys are built from an id and a frame and hold no name, so a new name leaves the
    // key equal to builtInKey while the list of displays still differs. A different n gives a
    // different name, so two calls in a row can count as two changes.
    Display display = builtIn();
    display.name = "Built-in Display " + std::to_string(n);
    return display;
}

// Reduces one configuration to title and frame, so that two memories compare equal whatever the
// order of their entries or their other fields. emplace keeps the first entry of a title and drops
// later ones, so windows compared this way need distinct titles.
std::map<std::string, Rect> framesByTitle(const velmor::DisplayMemory& memory, const std::string& key)
{
    std::map<std::string, Rect> frames;
    for (const velmor::DisplayMemory::Entry& entry : memory.entries(key))
        frames.emplace(entry.signature.title, entry.frame);
    return frames;
}

class RestorerDisplayTest : public RestorerTest {
protected:
    // Only fills the desktop. The controller is not made here, so a test can still choose between
    // start with siblings and startAndLearn.
    void SetUp() override
    {
        mail = app(501, "com.example.mail");
        inbox = window(mail, "Inbox", { 100, 100, 800, 600 });
    }

    // Learns the windows in the built-in configuration, then with the external
    // display attached (where `report` goes to the external display).
    void learnBothConfigurations()
    {
        startAndLearn();
        desktop.setDisplays({ builtIn(), dell() });
        // Far more than the 1.5 s a complete set needs to settle. Report is added only after that,
        // so it is learned under bothKey alone, while Inbox is known in both configurations.
        desktop.advance(15);
        report = window(mail, "Report", { 1600, 100, 900, 700 });
        desktop.advance(10);
        // A failed ASSERT leaves this helper but not the test that called it, which then runs on
        // with incomplete memories.
        ASSERT_TRUE(contains(traced(), "displays settled: " + builtInKey + " -> " + bothKey));
        ASSERT_EQ(savedMemory().configurations(), (std::vector<std::string> { builtInKey, bothKey }));
    }

    // Counts over the whole trace, not from the last markTrace, so a test that calls
    // learnBothConfigurations already starts with one such line.
    std::size_t settledLines()
    {
        const std::vector<std::string> lines = traced();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
            [](const std::string& line) { return line.starts_with("displays settled: "); }));
    }

    ProcessId mail {};
    SimWindowId inbox {};
    SimWindowId report {};
};

TEST_F(RestorerDisplayTest, AttachingADisplaySettlesAfterOneAndAHalfSecondsAndRequestsARestore)
{
    startAndLearn();
    markTrace();
    desktop.setDisplays({ builtIn(), dell() });
    desktop.runUntilIdle();
    // While the change is in progress, restoreFrom keeps the setup from before the first wave, and
    // organizing is refused. Both end when the displays settle.
    EXPECT_EQ(restorer->restoreFrom()->key(), builtInKey);
    EXPECT_FALSE(restorer->canOrganize());
    // The two advances bracket the deadline: nothing new at 1.49 s, settled at 1.51 s. tracedSince
    // consumes what it returns, so the second comparison sees just the lines of those last 0.02 s.
    desktop.advance(1.49);
    EXPECT_EQ(
        tracedSince(), (std::vector<std::string> { "freeze: displayChange", "displays changing: wave 1, 2 attached" }));
    desktop.advance(0.02);
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "displays settled: " + builtInKey + " -> " + bothKey,
            "restore (displayChange): nothing to do (0 to move, mode automatic)" }));
    EXPECT_EQ(restorer->setupName(), "Built-in Display + DELL U2720Q");
    EXPECT_FALSE(restorer->restoreFrom());
    EXPECT_TRUE(learnsMove(inbox, { 150, 150, 800, 600 }, bothKey)) << "learning goes on once the displays settled";
}

// Checks the settling time as a function of the waves. A complete set waits 1.5 s after its last
// wave. A part of a known set waits 4 s after its last wave, but at most 10 s after the first, and
// still no less than 1.5 s after the last.
TEST(RestorerTopology, TheWavesAndTheDisplaySetDecideWhenItSettles)
{
    struct Row {
        const char* name;
        bool detach; // the first wave detaches the external display: a part of the known set
        std::vector<double> waves; // seconds after the first
        double settles; // seconds after the first wave
    };
    // For a partial set with waves up to 8 s, 8 + 4 = 12 is cut to 10, and 8 + 1.5 = 9.5 does not
    // push it later. With the last wave at 9 s the cut would again give 10, but 9 + 1.5 = 10.5 is
    // later and wins.
    const Row rows[] = {
        { "one wave, complete set", false, { 0 }, 1.5 },
        { "a second wave a second later", false, { 0, 1 }, 2.5 },
        { "a part of a known set waits four seconds", true, { 0 }, 4 },
        { "a part of a known set, another wave at 3 s", true, { 0, 3 }, 7 },
        { "incomplete waves keep coming: ten seconds after the first", true, { 0, 3, 6, 8 }, 10 },
        { "but never sooner than 1.5 s after the last wave", true, { 0, 3, 6, 9 }, 10.5 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A world for each row, because settled() counts from the start of the trace and the
        // learned display sets must not carry over.
        RestorerWorld world({ builtIn(), dell() });
        world.window(world.app(501, "com.example.mail"), "Inbox", { 100, 100, 800, 600 });
        world.startAndLearn();
        auto settled = [&] {
            const std::vector<std::string> lines = world.traced();
            return std::count_if(lines.begin(), lines.end(),
                [](const std::string& line) { return line.starts_with("displays settled: "); });
        };
        platform::sim::SimDesktop& desktop = world.desktop;
        const base::Date first = desktop.now();
        for (std::size_t i = 0; i < row.waves.size(); ++i) {
            // Waves are timed from the first one, not from each other: the step is the target time
            // less the present time, which is zero for the first wave.
            desktop.advance(first + row.waves[i] - desktop.now());
            // The world has learned the pair, so taking the external display away leaves a part of
            // a known set, while adding a third display does not. Later waves change just a name,
            // which keeps the set as it is but still counts as a wave.
            if (i == 0 && row.detach)
                desktop.setDisplays({ builtIn() });
            else if (i == 0)
                desktop.setDisplays({ builtIn(), dell(), Display::make(3, Rect(-1280, 0, 1280, 1024), "Side") });
            else
                desktop.changeDisplays(
                    [i](std::vector<Display>& displays) { displays.front().name = "Built-in " + std::to_string(i); });
            desktop.runUntilIdle();
        }
        // Looks 0.01 s before and 0.01 s after the expected moment, so settling too early fails as
        // well as settling too late.
        desktop.advance(first + row.settles - 0.01 - desktop.now());
        EXPECT_EQ(settled(), 0);
        desktop.advance(0.02);
        EXPECT_EQ(settled(), 1);
    }
}

TEST_F(RestorerDisplayTest, AHeldMouseButtonPostponesSettlingInHalfSecondSteps)
{
    startAndLearn();
    desktop.setDisplays({ builtIn(), dell() });
    desktop.runUntilIdle();
    // The button goes down after the wave and before the first try at 1.5 s. Each try that finds
    // it down puts settling off by another half second.
    desktop.setPressedButtons(platform::Pointer::leftButton);
    desktop.advance(2.9); // due at 1.5, then 2.0, 2.5
    EXPECT_EQ(settledLines(), 0u);
    desktop.setPressedButtons(0);
    // Now at 2.99 s. Releasing the button does not settle the displays by itself; the next try has
    // to come round.
    desktop.advance(0.09);
    EXPECT_EQ(settledLines(), 0u);
    desktop.advance(0.02); // the try at 3.0
    EXPECT_EQ(settledLines(), 1u);
}

// Outside a change, a notification that leaves the key alone updates the stored setup without a
// freeze, a wave or a restore.
TEST_F(RestorerDisplayTest, ASameKeyNotificationOnlyRefreshesTheSetup)
{
    startAndLearn();
    markTrace();
    desktop.setDisplays({ renamedBuiltIn(1) });
    // Longer than both the 1.5 s and the 4 s wait, so a change that had begun would have shown up
    // in the trace by now.
    desktop.advance(5);
    EXPECT_TRUE(tracedSince().empty());
    EXPECT_EQ(restorer->setup().displays.front().name, "Built-in Display 1");
    EXPECT_TRUE(learnsMove(inbox, { 150, 150, 800, 600 })) << "nothing freezes learning";
}

// The old and new keys are equal at the end, yet a restore is still requested, since windows may
// have been moved while the display was attached.
TEST_F(RestorerDisplayTest, GoingBackToTheOldKeyWhileChangingStillRequestsARestore)
{
    startAndLearn();
    markTrace();
    desktop.setDisplays({ builtIn(), dell() });
    desktop.advance(0.5);
    desktop.setDisplays({ builtIn() });
    // The second wave at 0.5 s moves the deadline to 0.5 + 1.5 = 2.0 s, and this ends at 2.5 s.
    // The pair was never learned here, so the built-in display alone does not wait the longer 4 s.
    desktop.advance(2);
    EXPECT_EQ(tracedSince(),
        (std::vector<std::string> { "freeze: displayChange", "displays changing: wave 1, 2 attached",
            "displays changing: wave 2, 1 attached", "displays settled: " + builtInKey + " -> " + builtInKey,
            "restore (displayChange): nothing to do (0 to move, mode automatic)" }));
}

TEST_F(RestorerDisplayTest, AFlappingMonitorEndsInOneRestoreWithBothMemoriesIntact)
{
    learnBothConfigurations();
    const velmor::DisplayMemory memoryBefore = savedMemory();
    markTrace();

    // A loose cable: ten waves within five seconds. Each time the monitor goes,
    // the desktop throws its window onto the built-in display.
    for (int wave = 0; wave < 10; ++wave) {
        // Odd waves attach, so the last one, wave 9 at 4.5 s, leaves the pair complete. No gap
        // between waves is longer than 0.5 s, so none of the earlier states can settle.
        const bool attached = wave % 2 == 1;
        desktop.setDisplays(attached ? std::vector<Display> { builtIn(), dell() } : std::vector<Display> { builtIn() });
        // Even with the monitor back, Report lands at (1700, 150) and not at its remembered (1600,
        // 100), so the final restore has something to move.
        desktop.moveWindow(report, attached ? Rect(1700, 150, 900, 700) : Rect(40, 40, 900, 700));
        desktop.advance(0.5);
    }
    desktop.advance(15);

    const std::vector<std::string> lines = tracedSince();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.starts_with("displays settled: "); }),
        1);
    EXPECT_TRUE(contains(lines, "displays settled: " + bothKey + " -> " + bothKey));
    // "restore (displayChange) on " starts the line of a restore that moves windows; one with
    // nothing to do has a colon in place of " on " and is not counted.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.starts_with("restore (displayChange) on "); }),
        1);
    EXPECT_EQ(frame(report), Rect(1600, 100, 900, 700));
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
    const velmor::DisplayMemory memoryAfter = savedMemory();
    // The frames Report was thrown to must not have been learned in either configuration while the
    // displays flapped.
    EXPECT_EQ(framesByTitle(memoryAfter, bothKey), framesByTitle(memoryBefore, bothKey));
    EXPECT_EQ(framesByTitle(memoryAfter, builtInKey), framesByTitle(memoryBefore, builtInKey));
    // Keeps the comparisons above from passing on empty maps: both Inbox and Report were
    // remembered.
    EXPECT_EQ(framesByTitle(memoryBefore, bothKey).size(), 2u);
}

// Regression: once a monitor was known to have a twin, its id carried its
// connector from then on, and what had been learned under its id from before
// matched nothing: its windows came back nowhere.
TEST_F(RestorerDisplayTest, ALayoutLearnedUnderAMonitorsFormerIdComesBackUnderItsNewOne)
{
    learnBothConfigurations();
    desktop.setDisplays({ builtIn() });
    desktop.moveWindow(report, Rect(40, 40, 900, 700));
    desktop.advance(15);

    Display twin = dell();
    // The old id has to be copied before the next line overwrites it, as it is the link from the
    // new key back to the learned one.
    twin.formerUuid = twin.uuid;
    twin.uuid = "5137A5E0-0000-4000-8000-0000000000F2";
    // Equal to bothKey but for the second id. Keys use top-left coordinates: the external
    // display's bottom edge at -180 plus its height of 1080 puts its top at 900, level with the
    // built-in display's top, hence 1440,0.
    const std::string twinKey
        = "5137A5E0-0000-4000-8000-000000000001@0,0,1440x900|5137A5E0-0000-4000-8000-0000000000F2@1440,0,1920x1080";
    markTrace();
    desktop.setDisplays({ builtIn(), twin });
    desktop.advance(15);

    EXPECT_EQ(frame(report), Rect(1600, 100, 900, 700));
    EXPECT_EQ(frame(inbox), Rect(100, 100, 800, 600));
    // The renamed configuration takes the place of the old one. A third entry here would mean that
    // the layout had been copied or learned anew.
    EXPECT_EQ(savedMemory().configurations(), (std::vector<std::string> { builtInKey, twinKey }));
    EXPECT_TRUE(contains(tracedSince(), "remembered layout renamed: " + bothKey + " -> " + twinKey));
}

TEST_F(RestorerDisplayTest, DisplayChangesDuringAPauseAreNeitherTracedNorRestored)
{
    start({ mirelle });
    desktop.advance(10);
    desktop.launch({ ProcessId { 600 }, mirelle, "Mirelle" });
    desktop.runUntilIdle();
    // Set after the launch, so the line about the pause itself is not counted.
    markTrace();
    desktop.setDisplays({ builtIn(), dell() });
    desktop.advance(5);
    EXPECT_TRUE(tracedSince().empty());
}

// A pause that came during a display change used to leave the displayChange
// freeze and the old setup behind: learning stayed off and a later restore
// planned from the displays of before the pause.
TEST_F(RestorerDisplayTest, APauseDuringADisplayChangeLeavesNoFreezeOrOldSetupBehind)
{
    start({ mirelle });
    desktop.advance(10);
    desktop.setDisplays({ builtIn(), dell() });
    // Inside the 1.5 s wait, so the sibling's launch finds the displayChange freeze and the old
    // setup still held.
    desktop.advance(0.5);
    desktop.launch({ ProcessId { 600 }, mirelle, "Mirelle" });
    desktop.advance(3); // the topology settles while paused: its request is ignored
    desktop.quit(ProcessId { 600 });
    desktop.advance(1);
    ASSERT_FALSE(paused());

    EXPECT_FALSE(restorer->restoreFrom());
    EXPECT_EQ(restorer->setupName(), "Built-in Display + DELL U2720Q");

    // Inbox is moved by hand and given time to be learned. Its new frame has to appear under
    // bothKey, which needs both the freeze gone and the new display set in use.
    desktop.moveWindow(inbox, { 300, 100, 800, 600 });
    desktop.advance(6);
    EXPECT_EQ(remembered(inbox, bothKey), Rect(300, 100, 800, 600)) << "learning works again";

    markTrace();
    restorer->request(RestoreTrigger::manual);
    desktop.runUntilIdle();
    // Going line by line lets a failure print the line that caused it.
    for (const std::string& line : tracedSince())
        EXPECT_FALSE(line.starts_with("unplug tidy: ")) << "planned from the displays before the pause: " << line;
}

TEST_F(RestorerDisplayTest, AResumeInTheMiddleOfAChangeEndsIt)
{
    start({ mirelle });
    desktop.advance(10);
    desktop.setDisplays({ builtIn(), dell() });
    desktop.advance(0.2);
    desktop.launch({ ProcessId { 600 }, mirelle, "Mirelle" });
    desktop.advance(0.2);
    desktop.quit(ProcessId { 600 });
    // Just 0.6 s after the wave, so the 1.5 s wait had not run out when the pause ended. It is the
    // resume that ends the change, not the settling.
    desktop.advance(0.2);
    ASSERT_FALSE(paused());
    EXPECT_TRUE(restorer->canOrganize()) << "no display change in progress";
    // Runs well past the time the displays would have settled. No such line may follow, since the
    // resume has already taken up the new displays.
    desktop.advance(5);
    EXPECT_EQ(settledLines(), 0u);
    EXPECT_TRUE(restorer->canOrganize());
}

} // namespace
} // namespace restorer_test
