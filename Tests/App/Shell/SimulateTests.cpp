// The display-change simulation's report, as whole transcripts, over the
// simulated desktop with a state file written beforehand.

#include "Brantle/App/Launch/Simulate.h"

#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/Trace.h"
#include "Platform/Sim/SimDesktop.h"
#include "Support/TemporaryFolder.h"

// Qt's keywords (Prefs is a QObject) would clash with the headers above.
#include "Brantle/App/Settings/Prefs.h"

#include <gtest/gtest.h>

namespace {

using base::Rect;
using brantle::Simulate::Lines;
using SimDisplay = platform::sim::Display; // not Display: X11 has one, and Qt's headers name it
using velmor::DisplayMemory;
using velmor::WindowSignature;

const std::string brantleID = "org.brantle.Brantle";
// Both frames count y downwards from the main display's top-left corner, as the configuration keys
// and window frames in these tests do. twoDisplays() has to turn the side one over for
// setDisplays.
const Rect mainFrame(0, 0, 1920, 1080);
const Rect sideFrame(1920, 0, 2560, 1440);

// A test sets the displays, adds windows, remembers configurations and then calls report(), which
// saves the memory and runs the simulation over it. What is remembered after that call does not
// reach that run.
class SimulateTest : public ::testing::Test {
protected:
    SimulateTest()
    {
        // Access is granted from the start because without it the report ends after four lines;
        // the one test of that case takes it back.
        desktop.setTrusted(true);
        desktop.addApp({ .pid = base::ProcessId { 10 }, .bundleID = "com.example.mail", .name = "Mail" });
        desktop.addApp({ .pid = base::ProcessId { 11 }, .bundleID = "com.example.notes", .name = "Notes" });
    }

    void oneDisplay() { desktop.setDisplays({ SimDisplay::make(1, mainFrame, "Main") }); }
    // Measured from the bottom, the side display starts at 1080 - 1440 = -360 and its top is at
    // -360 + 1440 = 1080, which is also the main display's top. Counted from the top that is y 0,
    // as in sideFrame.
    void twoDisplays()
    {
        // The simulated desktop takes bottom-left frames: the side display's top is level with the main one's.
        desktop.setDisplays({ SimDisplay::make(1, mainFrame, "Main"),
            SimDisplay::make(2, Rect(1920, 1080 - 1440, 2560, 1440), "Side") });
    }
    // Builds the key from uuidFor(number), so a number has to be the one given to SimDisplay::make
    // for the configuration to count as the attached one. A number that is not attached, such as
    // 3, gives the configuration of displays that are not there now.
    static std::string key(std::vector<std::pair<int, Rect>> displays)
    {
        std::vector<DisplayMemory::Screen> screens;
        for (const auto& [number, frame] : displays)
            screens.push_back({ platform::sim::uuidFor(static_cast<std::uint32_t>(number)), frame });
        return DisplayMemory::key(screens);
    }
    // Remembers windows (bundle, title, frame) for a configuration, as an earlier run would have.
    void remember(
        const std::string& configuration, std::vector<std::tuple<std::string, std::string, Rect>> windows, double at)
    {
        DisplayMemory::LiveWindows live;
        // The ids only have to differ within one call: live is keyed by them, and emplace keeps
        // the first of two equal keys. Every call starts at 1000 again, so windows of two
        // remembered configurations share ids.
        std::uint64_t id = 1000;
        for (const auto& [bundle, title, frame] : windows)
            live.emplace(base::WindowId { id++ }, DisplayMemory::Live(WindowSignature(bundle, title), frame));
        // Adds to the fixture's memory only; the state file gets it when report() saves. A test
        // with two configurations gives them different dates, such as 100 and 200.
        memory.record(live, configuration, base::Date(at));
    }

    // The target is the key of the configuration to change to; an empty or unreadable one leaves
    // the choice to the simulation. The state is saved anew on each call, so a test may call this
    // twice and add windows in between. The checks inside are EXPECT ones because googletest's
    // ASSERT macros need a function that returns void.
    Lines report(const std::string& target = "")
    {
        brantle::RestoreStore store(folder.path() / "state.json");
        brantle::RestoreState state;
        state.memory = memory;
        EXPECT_TRUE(store.save(state).ok());
        const platform::Platform& p = services;
        // Read after the save and before the run, so that a difference found afterwards comes from
        // the run and not from the setup.
        const std::string saved = TemporaryFolder::read(folder.path() / "state.json");
        const std::vector<base::Rect> before = frames();
        // The run works on the simulated services and the store just written. The pair at the end
        // holds the names the program's own windows go by, the desktop id and the window class; a
        // window whose application has either one stays out of the report.
        Lines lines = brantle::Simulate::run(target,
            { p.clock, p.loop, p.scanQueue, p.trust, p.workspace, p.screens, p.windowServer, ax, backoff, trace, prefs,
                store,
                [](const brantle::ScannedWindows& scan) {
                    // Turns the scan into the organizer's windows, numbered 0, 1, 2 in the order
                    // the scan is walked. A window that was scanned but is not listed is passed on
                    // as being on another space.
                    std::vector<brantle::OrganizeWindow> windows;
                    std::int64_t order = 0;
                    for (const auto& [id, w] : scan)
                        windows.push_back({ { .id = id,
                                                .bundleID = w.signature.bundleID,
                                                .frame = w.frame,
                                                .minimized = w.minimized,
                                                .fullScreen = w.fullScreen,
                                                .otherSpace = !w.listed },
                            order++ });
                    return windows;
                },
                { brantleID, "Brantle" } });
        // A dry run: nothing moved, nothing written.
        EXPECT_EQ(TemporaryFolder::read(folder.path() / "state.json"), saved);
        EXPECT_EQ(frames(), before);
        return lines;
    }

    // Gives the present frames of the windows added through add(), in the order of adding, so two
    // results taken around a run can be compared window by window.
    std::vector<base::Rect> frames()
    {
        std::vector<base::Rect> all;
        for (const auto id : windows)
            all.push_back(desktop.window(id).frame);
        return all;
    }
    // Keeps the new window's id, which frames() needs to look the window up again.
    void add(int pid, platform::sim::NewWindow window)
    {
        windows.push_back(desktop.addWindow(base::ProcessId { pid }, std::move(window)));
    }

    // The order of these members matters, since C++ builds them as declared: trace needs the
    // desktop and the folder, prefs needs trace, services comes from the desktop and ax from
    // services. They are destroyed in reverse, so the desktop outlives what was built on it.
    platform::sim::SimDesktop desktop;
    std::vector<platform::sim::SimWindowId> windows;
    TemporaryFolder folder;
    brantle::Trace trace { desktop.defaults(), desktop.clock(), folder.path() / "trace.log" };
    brantle::Prefs prefs { desktop.defaults(), desktop.loginItems(), trace, brantle::Prefs::Run::normal, {} };
    platform::Platform services = desktop.platform();
    brantle::AX ax { services.accessibility, services.clock };
    brantle::Backoff backoff { desktop.clock() };
    DisplayMemory memory;
};

void expectLines(const Lines& actual, const Lines& expected)
{
    EXPECT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i)
        EXPECT_EQ(i < actual.size() ? actual[i] : "<none>", i < expected.size() ? expected[i] : "<none>")
            << "line " << i;
}

TEST_F(SimulateTest, WithoutAccessTheReportStopsEarly)
{
    oneDisplay();
    // Missing access cuts the report short but is not a failure of the run, so the last line is
    // still SIMULATE OK.
    desktop.setTrusted(false);
    expectLines(report(),
        { "accessibility_trusted=false", "mirelle_running=false", "cannot read windows without Accessibility",
            "SIMULATE OK" });
}

const std::string mail = "com.example.mail";
const std::string notes = "com.example.notes";

// The main display stays: its window keeps its place there, as the restore
// would keep it; the side display's window is tidied.
TEST_F(SimulateTest, TwoDisplaysAndNothingElseRemembered)
{
    // The mail window tells the two plans apart: a restore now moves it from (100, 100) to the
    // remembered (120, 140), while the unplug plan keeps it at (100, 100), where it already is on
    // the display that stays.
    twoDisplays();
    add(10, { .title = "Inbox", .frame = Rect(100, 100, 800, 600) });
    add(11, { .title = "Notes", .frame = Rect(2100, 200, 900, 700) });
    remember(key({ { 1, mainFrame }, { 2, sideFrame } }),
        { { mail, "Inbox", Rect(120, 140, 800, 600) }, { notes, "Notes", Rect(2200, 300, 900, 700) } }, 100);
    // The tidied area follows from the 1920x1080 display: two columns of 948 with 8 points at the
    // left, between them and at the right make 3 * 8 + 2 * 948 = 1920. The lower quarter starts at
    // 557 and is 515 high, so it ends at 1072, 8 above the bottom edge. Only the attached
    // configuration is remembered, which leaves the display change without a destination.
    expectLines(report(),
        {
            "accessibility_trusted=true",
            "mirelle_running=false",
            "setup: Main + Side "
            "(5137A5E0-0000-4000-8000-000000000001@0,0,1920x1080|5137A5E0-0000-4000-8000-000000000002@1920,0,2560x1440)"
            ", 2 windows remembered, 1 configurations",
            "restore now: 2 to move",
            "  1 com.example.mail (100.0, 100.0, 800.0, 600.0) -> move to (120.0, 140.0, 800.0, 600.0)",
            "  2 com.example.notes (2100.0, 200.0, 900.0, 700.0) -> move to (2200.0, 300.0, 900.0, 700.0)",
            "unplug tidy (dry run): unplugging all but Main (5137A5E0-0000-4000-8000-000000000001@0,0,1920x1080), 0 "
            "windows remembered there",
            "  setting: tidy (plan below is for tidy)",
            "  unplug tidy: 1 windows tidied into 1 areas, 1 kept remembered spots",
            "  area quarter:first,second on display 0 (8.0, 557.0, 948.0, 515.0): com.example.notes, 1 windows",
            "  1 com.example.mail -> (100.0, 100.0, 800.0, 600.0) remembered (tied)",
            "  2 com.example.notes -> (8.0, 557.0, 948.0, 515.0) tidied",
            "display change: no other configuration remembered yet (plug a display in or out once)",
            "SIMULATE OK",
        });
}

// Regression: the dry run beside the copy that runs listed that copy's
// window (its window without a tray) and planned to tidy it, which the copy
// never does: only the dry run's own process was left out.
TEST_F(SimulateTest, BrantlesOwnWindowsAreLeftOutWhicheverCopyTheyAreOf)
{
    twoDisplays();
    add(10, { .title = "Inbox", .frame = Rect(100, 100, 800, 600) });
    remember(key({ { 1, mainFrame }, { 2, sideFrame } }), { { mail, "Inbox", Rect(120, 140, 800, 600) } }, 100);
    // Taken before the copies appear, as the measure for the second report. Both calls save the
    // same memory, so the added windows are the only difference between the runs.
    const Lines without = report();
    // Copies other than the dry run's process: one known by its desktop id,
    // one by its window class, each with its window on the side display.
    desktop.addApp({ .pid = base::ProcessId { 40 }, .bundleID = brantleID, .name = "Brantle" });
    // An x of 2300 is past the main display's width of 1920, so unplugging the side display would
    // make this a window to tidy if it were not left out.
    add(40, { .title = "Brantle", .frame = Rect(2300, 900, 180, 60) });
    desktop.addApp({ .pid = base::ProcessId { 41 }, .bundleID = "Brantle", .name = "Brantle" });
    add(41, { .title = "Brantle", .frame = Rect(2500, 900, 180, 60) });
    const Lines with = report();
    expectLines(with, without);
    // The desktop id ends in the same word as the window class and the title, so one search finds
    // a leak of any of the three.
    for (const std::string& line : with)
        EXPECT_EQ(line.find("Brantle"), std::string::npos) << line;
}

TEST_F(SimulateTest, OneDisplayOnlyItsOwnConfigurationRemembered)
{
    oneDisplay();
    add(10, { .title = "Inbox", .frame = Rect(100, 100, 800, 600) });
    // The remembered frame equals the present one, so the window is reported as in place and not
    // as a move. As this is the only configuration known, there is neither a larger setup to come
    // from nor another one to change to.
    remember(key({ { 1, mainFrame } }), { { mail, "Inbox", Rect(100, 100, 800, 600) } }, 100);
    expectLines(report(),
        {
            "accessibility_trusted=true",
            "mirelle_running=false",
            "setup: Main (5137A5E0-0000-4000-8000-000000000001@0,0,1920x1080), 1 windows remembered, 1 configurations",
            "restore now: 0 to move",
            "  1 com.example.mail (100.0, 100.0, 800.0, 600.0) -> in place",
            "unplug tidy (dry run): one display attached and no remembered setup with more; nothing to plan",
            "display change: no other configuration remembered yet (plug a display in or out once)",
            "SIMULATE OK",
        });
}

// Coming here from the main and the side display: the main display's window
// goes back to its place of then, the side display's window is tidied.
TEST_F(SimulateTest, OneDisplayComingHereFromTwoAndTheWayBack)
{
    oneDisplay();
    add(10, { .title = "Inbox", .frame = Rect(100, 100, 800, 600) });
    add(11, { .title = "Notes", .frame = Rect(900, 300, 900, 700) });
    // Neither configuration remembered here is the attached one, so the restore has no memory for
    // either window. The one with two displays becomes the setup an unplug comes from: mail goes
    // to (120, 140), its place on the main display then, and not to its present (100, 100).
    remember(key({ { 1, mainFrame }, { 2, sideFrame } }),
        { { mail, "Inbox", Rect(120, 140, 800, 600) }, { notes, "Notes", Rect(2200, 300, 900, 700) } }, 100);
    remember(key({ { 3, Rect(0, 0, 1440, 900) } }), { { mail, "Inbox", Rect(0, 25, 700, 500) } }, 200);
    // The target is no key, so a remembered configuration is taken, here that of display 3. It
    // knows mail only, and notes is scaled: 900 * 1440 / 1920 = 675 for both x and width. The
    // vertical values work out with usable areas from 25 to 1080 and from 33 to 900: 33 + (300 -
    // 25) * 867 / 1055 gives 259, and 700 * 867 / 1055 gives 575.
    expectLines(report("not a key"),
        {
            "accessibility_trusted=true",
            "mirelle_running=false",
            "setup: Main (5137A5E0-0000-4000-8000-000000000001@0,0,1920x1080), 0 windows remembered, 2 configurations",
            "restore now: 0 to move",
            "  1 com.example.mail (100.0, 100.0, 800.0, 600.0) -> skipped (no memory)",
            "  2 com.example.notes (900.0, 300.0, 900.0, 700.0) -> skipped (no memory)",
            "unplug tidy (dry run): coming here from "
            "5137A5E0-0000-4000-8000-000000000001@0,0,1920x1080|5137A5E0-0000-4000-8000-000000000002@1920,0,2560x1440",
            "  setting: tidy (plan below is for tidy)",
            "  unplug tidy: 1 windows tidied into 1 areas, 1 kept remembered spots",
            "  area half:second on display 0 (964.0, 33.0, 948.0, 1039.0): com.example.notes, 1 windows",
            "  1 com.example.mail -> (120.0, 140.0, 800.0, 600.0) remembered (tied)",
            "  2 com.example.notes -> (964.0, 33.0, 948.0, 1039.0) tidied",
            "display change to 5137A5E0-0000-4000-8000-000000000003@0,0,1440x900: 2 to move",
            "  1 com.example.mail -> move to (0.0, 25.0, 700.0, 500.0) (tied)",
            "  2 com.example.notes -> move to (675.0, 259.0, 675.0, 575.0) (proportional)",
            "and back: 2 of 2 windows exactly home",
            "SIMULATE OK",
        });
    // Now the target is a readable key, and both windows have a remembered place under it, so both
    // are tied and nothing is scaled. The lines before the display change are the same as in the
    // first report, since the target does not affect them.
    expectLines(report(key({ { 1, mainFrame }, { 2, sideFrame } })),
        {
            "accessibility_trusted=true",
            "mirelle_running=false",
            "setup: Main (5137A5E0-0000-4000-8000-000000000001@0,0,1920x1080), 0 windows remembered, 2 configurations",
            "restore now: 0 to move",
            "  1 com.example.mail (100.0, 100.0, 800.0, 600.0) -> skipped (no memory)",
            "  2 com.example.notes (900.0, 300.0, 900.0, 700.0) -> skipped (no memory)",
            "unplug tidy (dry run): coming here from "
            "5137A5E0-0000-4000-8000-000000000001@0,0,1920x1080|5137A5E0-0000-4000-8000-000000000002@1920,0,2560x1440",
            "  setting: tidy (plan below is for tidy)",
            "  unplug tidy: 1 windows tidied into 1 areas, 1 kept remembered spots",
            "  area half:second on display 0 (964.0, 33.0, 948.0, 1039.0): com.example.notes, 1 windows",
            "  1 com.example.mail -> (120.0, 140.0, 800.0, 600.0) remembered (tied)",
            "  2 com.example.notes -> (964.0, 33.0, 948.0, 1039.0) tidied",
            "display change to "
            "5137A5E0-0000-4000-8000-000000000001@0,0,1920x1080|5137A5E0-0000-4000-8000-000000000002@1920,0,2560x1440: "
            "2 to move",
            "  1 com.example.mail -> move to (120.0, 140.0, 800.0, 600.0) (tied)",
            "  2 com.example.notes -> move to (2200.0, 300.0, 900.0, 700.0) (tied)",
            "and back: 2 of 2 windows exactly home",
            "SIMULATE OK",
        });
}

TEST_F(SimulateTest, EverySkipReason)
{
    oneDisplay();
    // The exclusion wins over a remembered place: notes has one at (1000, 300), away from its
    // present (900, 300).
    prefs.setExclusions(brantle::Exclusions({ notes }));
    desktop.addApp({ .pid = base::ProcessId { 12 }, .bundleID = "com.example.video", .name = "Video" });
    desktop.addApp({ .pid = base::ProcessId { 13 }, .bundleID = "com.example.new", .name = "New" });
    desktop.addWindow(
        base::ProcessId { 10 }, { .title = "Inbox", .frame = Rect(100, 100, 800, 600), .minimized = true });
    add(11, { .title = "Notes", .frame = Rect(900, 300, 900, 700) });
    add(12, { .title = "Film", .frame = Rect(0, 0, 1920, 1080), .fullScreen = true });
    add(13, { .title = "Fresh", .frame = Rect(300, 300, 600, 400) });
    // Mail, notes and video get remembered frames that differ from their present ones, so the 0 to
    // move comes from the skip reasons and not from windows already in place. The fourth window
    // has no record, which is a reason of its own.
    remember(key({ { 1, mainFrame } }),
        { { mail, "Inbox", Rect(120, 140, 800, 600) }, { notes, "Notes", Rect(1000, 300, 900, 700) },
            { "com.example.video", "Film", Rect(10, 10, 800, 600) } },
        100);
    remember(key({ { 3, Rect(0, 0, 1440, 900) } }), { { mail, "Inbox", Rect(0, 25, 700, 500) } }, 50);
    // In the display change a skipped window still says how its place was found: mail is tied
    // through the record for display 3, the others are proportional. For the one that moves, x is
    // 300 * 1440 / 1920 = 225. Its size would scale to 450 by 329, but the plan has 480 by 360.
    expectLines(report(),
        {
            "accessibility_trusted=true",
            "mirelle_running=false",
            "setup: Main (5137A5E0-0000-4000-8000-000000000001@0,0,1920x1080), 3 windows remembered, 2 configurations",
            "restore now: 0 to move",
            "  1 com.example.mail (100.0, 100.0, 800.0, 600.0) -> skipped (minimized)",
            "  2 com.example.notes (900.0, 300.0, 900.0, 700.0) -> skipped (excluded)",
            "  3 com.example.video (0.0, 0.0, 1920.0, 1080.0) -> skipped (full screen)",
            "  4 com.example.new (300.0, 300.0, 600.0, 400.0) -> skipped (no memory)",
            "unplug tidy (dry run): one display attached and no remembered setup with more; nothing to plan",
            "display change to 5137A5E0-0000-4000-8000-000000000003@0,0,1440x900: 1 to move",
            "  1 com.example.mail -> skipped (minimized) (tied)",
            "  2 com.example.notes -> skipped (excluded) (proportional)",
            "  3 com.example.video -> skipped (full screen) (proportional)",
            "  4 com.example.new -> move to (225.0, 259.0, 480.0, 360.0) (proportional)",
            "and back: 4 of 4 windows exactly home",
            "SIMULATE OK",
        });
}

TEST(SimulateDisplays, AConfigurationKeyGivesItsDisplaysTheOneAtTheOriginFirst)
{
    // A key holds id@x,y,WxH parts joined by a bar, and a question mark stands for a display
    // without an id. B is second in the key but lies at the origin, so it has to come out first.
    const auto displays = brantle::Simulate::displays("?@-1920,0,1920x1080|B@0,0,2560x1440");
    ASSERT_TRUE(displays.has_value());
    ASSERT_EQ(displays->size(), 2u);
    EXPECT_EQ((*displays)[0].id, "B");
    // The usable area leaves out the top 33 points, so a height of 1440 becomes 1407 and one of
    // 1080 becomes 1047, while x and width stay whole.
    EXPECT_EQ((*displays)[0].visible, Rect(0, 33, 2560, 1407));
    EXPECT_EQ((*displays)[1].id, std::nullopt);
    EXPECT_EQ((*displays)[1].frame, Rect(-1920, 0, 1920, 1080));
    EXPECT_EQ((*displays)[1].visible, Rect(-1920, 33, 1920, 1047));
    // Text that cannot be read as a key gives no value at all, which a caller can tell from a list
    // of displays; the empty text counts as unreadable too.
    EXPECT_FALSE(brantle::Simulate::displays("not a key").has_value());
    EXPECT_FALSE(brantle::Simulate::displays("").has_value());
}

} // namespace

// Regression: the dry run turned the remaining display's size into whole
// points with an unchecked cast, which a size beyond any integer overflowed.
TEST_F(SimulateTest, ADisplayTooLargeForWholePointsStillGivesATidyPlan)
{
    // 1e19 is above 2^63 - 1, about 9.22e18, the largest signed 64-bit integer. Both displays are
    // 1080 high and start at 0, so their frames read the same from the bottom as from the top.
    desktop.setDisplays({ SimDisplay::make(1, Rect(0, 0, 1e19, 1080), "Huge"),
        SimDisplay::make(2, Rect(-1920, 0, 1920, 1080), "Side") });
    // An x of -1800 puts the window on the side display, so it is the one to tidy. Nothing is
    // remembered in this test, hence the 0 kept spots in the expected line.
    add(11, { .title = "Notes", .frame = Rect(-1800, 200, 900, 700) });
    const Lines lines = report();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "  unplug tidy: 1 windows tidied into 1 areas, 0 kept remembered spots"),
        lines.end());
    EXPECT_EQ(lines.back(), "SIMULATE OK");
}

// Regression: an area without applications read "N windows", without the
// ", " that follows the applications' names on every other line.
TEST(SimulateAreaLine, TheApplicationsThenTheWindowCountThenWhatTheAreaIs)
{
    using brantle::AreaSide;
    using brantle::AreaSlot;
    struct Row {
        const char* name;
        brantle::OrganizeArea area;
        std::string line;
    };
    // Two ids for one application in the first row show that the count in the line is of windows
    // and not of applications.
    const std::vector<base::WindowId> two { base::WindowId { 1 }, base::WindowId { 2 } };
    // An area is filled by position: display index, slot, frame, applications, two flags and
    // window ids. Without applications the list of names is empty but its separator stays, which
    // gives ": , 0 windows".
    const Row rows[] = {
        { "one application",
            { 0, AreaSlot::half(AreaSide::first), Rect(8, 33, 948, 1039), { mail }, false, false, two },
            "  area half:first on display 0 (8.0, 33.0, 948.0, 1039.0): com.example.mail, 2 windows" },
        { "two applications",
            { 1, AreaSlot::quarter(AreaSide::second, AreaSide::first), Rect(964, 33, 948, 515), { mail, notes }, false,
                false, two },
            "  area quarter:second,first on display 1 (964.0, 33.0, 948.0, 515.0): com.example.mail, "
            "com.example.notes, 2 windows" },
        { "no applications", { 0, AreaSlot::half(AreaSide::second), Rect(964, 33, 948, 1039), {}, false, false, {} },
            "  area half:second on display 0 (964.0, 33.0, 948.0, 1039.0): , 0 windows" },
        { "shared and a home at once",
            { 0, AreaSlot::half(AreaSide::first), Rect(8, 33, 948, 1039), { notes }, true, true, two },
            "  area half:first on display 0 (8.0, 33.0, 948.0, 1039.0): com.example.notes, 2 windows (shared) "
            "(home)" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(brantle::Simulate::areaLine(row.area), row.line);
    }
}
