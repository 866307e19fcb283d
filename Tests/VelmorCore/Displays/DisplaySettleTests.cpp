/*
 * Drives a watch that keeps windows at their target frames for a while after they were placed. A
 * watch opens with begin, collects presses between checks, and is then handed the live frames;
 * each check answers which windows to put back, which to release because the user grabbed them,
 * and which to maximize again. Time is passed in as plain dates, so nothing here waits. The order
 * of calls matters: presses have to be reported before the check they should affect, and what was
 * noted about a window lasts until a release, a landing, a new begin or the end changes it.
 */
#include "VelmorCore/Displays/DisplaySettle.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

#include <vector>

using base::Date;
using base::Point;
using base::Rect;
using base::WindowId;
using velmor::DisplaySettle;
using Pass = DisplaySettle::Pass;

namespace {

constexpr WindowId w1 { 1 };
constexpr WindowId w2 { 2 };
constexpr WindowId w3 { 3 };
const Date t0(1000);
// The three targets do not overlap, so a press point lies in at most one of them and a row can
// tell which window it was meant for.
const Rect target1(0, 0, 800, 600);
const Rect target2(900, 0, 400, 300);
const Rect target3(100, 700, 400, 300);

// Opens a watch at t0 with no known windows, no taken frames and no maximized targets, so the
// windows given are plain targets judged by their frames alone.
DisplaySettle watching(DisplaySettle::Frames targets)
{
    DisplaySettle settle;
    settle.begin(std::move(targets), {}, t0);
    return settle;
}

} // namespace

// The tolerance is inclusive and applies to each measure by itself: being 2 points off in all four
// at once is still unmoved, while 2.5 in a single one is a move. Rectangles are compared by the
// area they cover, so origin 900, 700 with size -800, -600 equals the base. Comparisons with NaN
// are false, so a bare "difference greater than 2" test would miss the NaN width.
TEST(DisplaySettle, MovedNeedsMoreThanTwoPointsInOneMeasure)
{
    const Rect base(100, 100, 800, 600);
    struct Row {
        const char* name;
        Rect other;
        bool moved;
    };
    const Row rows[] = {
        { "identical", base, false },
        { "2 points off in every measure", { 102, 98, 802, 598 }, false },
        { "2.5 points in x", { 102.5, 100, 800, 600 }, true },
        { "2.5 points in y", { 100, 97.5, 800, 600 }, true },
        { "2.5 points in width", { 100, 100, 802.5, 600 }, true },
        { "2.5 points in height", { 100, 100, 800, 597.5 }, true },
        { "same rectangle written with a negative size", { 900, 700, -800, -600 }, false },
        { "a width that is not a number used to count as unmoved",
            { 100, 100, std::numeric_limits<double>::quiet_NaN(), 600 }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplaySettle::moved(row.other, base), row.moved);
        // Asked both ways round, because the negative size or the NaN may be on either side and
        // the answer must not depend on the order.
        EXPECT_EQ(DisplaySettle::moved(base, row.other), row.moved);
    }
}

TEST(DisplaySettle, ChecksComeAtTwoFiveAndTenSecondsFromTheStart)
{
    DisplaySettle settle;
    EXPECT_FALSE(settle.isActive());
    EXPECT_EQ(settle.nextCheck(), std::nullopt);

    settle.begin({ { w1, target1 } }, { w1, w2 }, t0);
    EXPECT_TRUE(settle.isActive());
    EXPECT_EQ(settle.nextCheck(), t0 + 2);
    // A counting check uses up its place in the schedule even when no window is live.
    EXPECT_FALSE(settle.check({}, Pass::counting).last);
    EXPECT_EQ(settle.nextCheck(), t0 + 5);
    // An extra pass looks at the windows without moving the schedule on, so the next check stays
    // at five seconds.
    EXPECT_FALSE(settle.check({}, Pass::extra).last);
    EXPECT_EQ(settle.nextCheck(), t0 + 5);
    EXPECT_FALSE(settle.check({}, Pass::counting).last);
    EXPECT_EQ(settle.nextCheck(), t0 + 10);
    // The third counting pass reports itself as the last and closes the watch, which also clears
    // the targets and the known windows.
    EXPECT_TRUE(settle.check({}, Pass::counting).last);
    EXPECT_FALSE(settle.isActive());
    EXPECT_EQ(settle.nextCheck(), std::nullopt);
    EXPECT_TRUE(settle.targets().empty());
    EXPECT_TRUE(settle.known().empty());
}

// Restart sets the pass count to zero and keeps the targets. After two passes the next check would
// be at t0 + 10; restarting at t0 + 7 makes it 7 + 2 = 9 instead. Restarting an idle watch does
// not start one.
TEST(DisplaySettle, RestartCountsTheChecksAgainFromTheNewStart)
{
    DisplaySettle settle = watching({ { w1, target1 } });
    settle.check({}, Pass::counting);
    settle.check({}, Pass::counting);
    settle.restart(t0 + 7);
    EXPECT_EQ(settle.nextCheck(), t0 + 9);
    EXPECT_EQ(settle.passes(), 0);
    EXPECT_EQ(settle.targets().size(), 1u);

    DisplaySettle idle;
    idle.restart(t0);
    EXPECT_FALSE(idle.isActive());
}

// A window off its target is put back unless a press fell inside its current frame or its target;
// then it is released and no longer watched. Both areas count because a press may have come before
// or after the window moved.
TEST(DisplaySettle, DriftedWindowsGoBackAndGrabbedOnesAreReleased)
{
    struct Row {
        const char* name;
        std::vector<Point> presses;
        DisplaySettle::Frames live;
        DisplaySettle::Check expected;
    };
    const Rect drifted1(40, 40, 800, 600);
    // The expected values read in the order putBack, released, checked, last, maximize. The
    // drifted frame spans 40 to 840 across and the target 0 to 800, so a press at x 820 hits only
    // the frame and one at 10, 10 only the target. At x 840 it hits neither, since the max edge is
    // excluded. The checked count covers targets found among the live frames, which is why window
    // 99 leaves it at 0.
    const Row rows[] = {
        { "within the tolerance", {}, { { w1, { 2, 2, 802, 602 } } }, { {}, {}, 1, false, {} } },
        { "drifted", {}, { { w1, drifted1 } }, { { { w1, target1 } }, {}, 1, false, {} } },
        { "press inside the current frame", { { 820, 50 } }, { { w1, drifted1 } }, { {}, { w1 }, 1, false, {} } },
        { "press inside the target", { { 10, 10 } }, { { w1, drifted1 } }, { {}, { w1 }, 1, false, {} } },
        { "press on the frame's max edge is outside", { { 840, 300 } }, { { w1, drifted1 } },
            { { { w1, target1 } }, {}, 1, false, {} } },
        { "press on an unmoved window releases nothing", { { 10, 10 } }, { { w1, target1 } },
            { {}, {}, 1, false, {} } },
        { "missing from the live frames: not counted", {}, { { w2, target2 } }, { {}, {}, 1, false, {} } },
        { "live windows that are not targets are ignored", {}, { { WindowId { 99 }, drifted1 } },
            { {}, {}, 0, false, {} } },
        { "two grabbed at once, in ascending id", { { 950, 50 }, { 450, 50 } },
            { { w3, { 450, 0, 400, 300 } }, { w2, { 950, 50, 400, 300 } } }, { {}, { w2, w3 }, 2, false, {} } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fresh watch, because a check uses up the presses and a release changes
        // the targets.
        DisplaySettle settle = watching({ { w1, target1 }, { w2, target2 }, { w3, target3 } });
        for (Point p : row.presses)
            settle.pressed(p);
        EXPECT_EQ(settle.check(row.live, Pass::counting), row.expected);
        for (WindowId id : row.expected.released) {
            EXPECT_TRUE(settle.released().contains(id));
            EXPECT_FALSE(settle.targets().contains(id));
        }
    }
}

// Absence from the live frames is neither drift nor a release: the window is not counted, stays a
// target and is put back once it shows up away from its place.
TEST(DisplaySettle, AWindowMissingFromOneCheckIsCheckedAtTheNext)
{
    DisplaySettle settle = watching({ { w1, target1 } });
    EXPECT_EQ(settle.check({}, Pass::counting), (DisplaySettle::Check { {}, {}, 0, false, {} }));
    EXPECT_TRUE(settle.targets().contains(w1));
    const auto next = settle.check({ { w1, Rect(300, 300, 800, 600) } }, Pass::counting);
    EXPECT_EQ(next.putBack, (DisplaySettle::Frames { { w1, target1 } }));
    EXPECT_EQ(next.checked, 1);
}

// A release outlives both the next check and a restart. The later check counts 0 because the
// window is no longer a target at all, not because it was found in place.
TEST(DisplaySettle, ReleasedWindowsStayReleasedAcrossChecksAndRestarts)
{
    DisplaySettle settle = watching({ { w1, target1 } });
    const Rect drifted(300, 300, 800, 600);
    settle.pressed(Point { 310, 310 });
    EXPECT_EQ(settle.check({ { w1, drifted } }, Pass::counting).released, std::vector { w1 });
    settle.restart(t0 + 3);
    const auto later = settle.check({ { w1, drifted } }, Pass::counting);
    EXPECT_TRUE(later.putBack.empty());
    EXPECT_EQ(later.checked, 0);
    // Adding frames never brings a released window back.
    settle.add({ { w1, target1 }, { w2, target2 } });
    EXPECT_FALSE(settle.targets().contains(w1));
    EXPECT_TRUE(settle.targets().contains(w2));
}

// The press at 310, 310 lies inside the drifted frame and would release the window if it were
// still held. The extra pass drops it, even with no live window to match it against, so the next
// check puts the window back.
TEST(DisplaySettle, PressesCountForOneCheckOnly)
{
    DisplaySettle settle = watching({ { w1, target1 } });
    const Rect drifted(300, 300, 800, 600);
    settle.pressed(Point { 310, 310 });
    settle.check({}, Pass::extra);
    EXPECT_TRUE(settle.presses().empty());
    const auto next = settle.check({ { w1, drifted } }, Pass::counting);
    EXPECT_EQ(next.putBack, (DisplaySettle::Frames { { w1, target1 } }));
    EXPECT_TRUE(next.released.empty());
}

TEST(DisplaySettle, IdleWatchIgnoresPressesAndReleases)
{
    DisplaySettle settle;
    settle.pressed(Point { 1, 1 });
    settle.release(w1);
    EXPECT_TRUE(settle.presses().empty());
    EXPECT_TRUE(settle.released().empty());
    // Unlike presses and releases, added frames are stored even when no watch has begun.
    settle.add({ { w1, target1 } });
    EXPECT_EQ(settle.targets().size(), 1u);
}

// Nothing carries over from the earlier watch: its release, press and known window are gone, and
// the schedule runs from the new start, 20 + 2 = 22.
TEST(DisplaySettle, BeginReplacesTheEarlierWatch)
{
    DisplaySettle settle = watching({ { w1, target1 } });
    settle.pressed(Point { 10, 10 });
    settle.release(w1);
    settle.noteKnown(std::vector { w3 });
    settle.begin({ { w2, target2 } }, { w2 }, t0 + 20);
    EXPECT_EQ(settle.targets(), (DisplaySettle::Frames { { w2, target2 } }));
    EXPECT_TRUE(settle.released().empty());
    EXPECT_TRUE(settle.presses().empty());
    EXPECT_EQ(settle.known(), (std::set { w2 }));
    EXPECT_EQ(settle.nextCheck(), t0 + 22);
}

// The fifth argument of begin names the targets that are meant to be maximized. Those are judged
// by state and monitor instead of by exact frame: a height 6 points off would be drift for a plain
// target but is fine here, while sitting exactly on the target without being maximized is not.
// Such a window appears in both putBack and maximize, since it needs its frame and its state back.
// A grab still wins over both.
TEST(DisplaySettle, AMaximizedWindowSitsWhereItsWindowManagerMaximizesItOnTheTargetsMonitor)
{
    // Regression: a window maximized a step after its move was read back in
    // between; that frame became the target, and the check un-maximized the
    // window to put it back there.
    const Rect monitor(0, 25, 1440, 875);
    const Rect other(1440, 0, 1920, 1080);
    struct Row {
        const char* name;
        Rect live;
        bool maximized;
        std::vector<Point> presses;
        DisplaySettle::Check expected;
    };
    const Row rows[] = {
        { "maximized at its target", monitor, true, {}, { {}, {}, 1, false, {} } },
        { "maximized at a frame 1 point off and 6 taller", { 1, 26, 1440, 881 }, true, {}, { {}, {}, 1, false, {} } },
        { "maximized on another monitor", other, true, {}, { { { w1, monitor } }, {}, 1, false, { w1 } } },
        { "no longer maximized, at its target", monitor, false, {}, { { { w1, monitor } }, {}, 1, false, { w1 } } },
        { "no longer maximized, elsewhere", { 200, 150, 900, 700 }, false, {},
            { { { w1, monitor } }, {}, 1, false, { w1 } } },
        { "no longer maximized, grabbed", { 200, 150, 900, 700 }, false, { { 300, 300 } },
            { {}, { w1 }, 1, false, {} } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplaySettle settle;
        settle.begin({ { w1, monitor } }, {}, t0, {}, { w1 });
        for (Point p : row.presses)
            settle.pressed(p);
        // The third argument of check is the set of windows that are maximized right now, as
        // opposed to those that should be.
        const std::set<WindowId> maximized = row.maximized ? std::set { w1 } : std::set<WindowId> {};
        EXPECT_EQ(settle.check({ { w1, row.live } }, Pass::counting, maximized), row.expected);
    }
}

// Being maximized neither excuses nor condemns a plain target. At its target it is left alone; at
// 1440 points wide instead of 800 it is put back, with maximize left empty because that state was
// never wanted.
TEST(DisplaySettle, APlainWindowThatIsMaximizedNowIsJudgedByItsFrame)
{
    DisplaySettle settle = watching({ { w1, target1 } });
    EXPECT_EQ(
        settle.check({ { w1, target1 } }, Pass::counting, { w1 }), (DisplaySettle::Check { {}, {}, 1, false, {} }));
    EXPECT_EQ(settle.check({ { w1, { 1, 26, 1440, 875 } } }, Pass::counting, { w1 }),
        (DisplaySettle::Check { { { w1, target1 } }, {}, 1, false, {} }));
}

// The fourth argument of begin holds frames that windows settled for instead of their targets. The
// one here is 6 points wider and 3 lower in height than the target, so without it the window would
// count as drifted at each check. It only widens what counts as settled: a window that moves again
// goes to the target, not to the taken frame.
TEST(DisplaySettle, AWindowAtTheFrameItTookHasNotDriftedAndOneThatDidGoesBackToItsTarget)
{
    const Rect took(0, 0, 806, 597); // the application's size steps
    struct Row {
        const char* name;
        Rect live;
        DisplaySettle::Frames putBack;
    };
    const Row rows[] = {
        { "at the frame it took", took, {} },
        { "at its target after all", target1, {} },
        { "moved again", { 300, 300, 806, 597 }, { { w1, target1 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplaySettle settle;
        settle.begin({ { w1, target1 } }, {}, t0, { { w1, took } });
        EXPECT_EQ(settle.check({ { w1, row.live } }, Pass::counting).putBack, row.putBack);
    }
}

// Adding a frame for a window that was a maximized target turns it into a plain one, and releasing
// a window drops its taken frame along with its target.
TEST(DisplaySettle, AddedFramesArePlainTargetsAndReleasesForgetWhatTheWindowTook)
{
    DisplaySettle settle;
    settle.begin({ { w1, target1 }, { w2, target2 } }, {}, t0, { { w2, Rect(900, 0, 410, 300) } }, { w1 });
    settle.add({ { w1, target1 } });
    EXPECT_TRUE(settle.maximized().empty());
    settle.release(w2);
    EXPECT_TRUE(settle.taken().empty());
    settle.end();
    EXPECT_TRUE(settle.targets().empty());
}

TEST(DisplaySettle, AFrameAWindowTookLaterCountsAsSettledForAPlainTargetOnly)
{
    const Rect took(0, 0, 806, 597);
    DisplaySettle settle;
    settle.begin({ { w1, target1 }, { w2, target2 } }, {}, t0, {}, { w2 });
    settle.took(w1, took);
    settle.took(w2, Rect(900, 0, 410, 300)); // maximized: judged by its state
    settle.took(w3, target3); // not watched
    EXPECT_EQ(settle.taken(), (DisplaySettle::Frames { { w1, took } }));
    EXPECT_TRUE(settle.check({ { w1, took } }, Pass::counting).putBack.empty());
}

// A target counts as on a display only if more than 40 points of it show there in both directions:
// x 1399.5 leaves 40.5 of 1440 and stays, x 1400 leaves exactly 40 and is gone. Window 2 is on the
// display in each row, which shows that only the affected window is taken out.
TEST(DisplaySettle, APutBackWhoseTargetIsOnNoDisplayIsLeftForTheDisplayChange)
{
    // Regression: right after a restore, a monitor went before the program
    // noticed; its windows, moved by the window manager, were written back
    // onto the monitor that had gone.
    const std::vector<Rect> displays { { 0, 0, 1440, 900 } };
    struct Row {
        const char* name;
        Rect target;
        bool gone;
    };
    const Row rows[] = {
        { "on the display", { 100, 100, 800, 600 }, false },
        { "on a monitor to its right that has gone", { 1600, 100, 800, 600 }, true },
        { "40.5 points on the display's right edge", { 1399.5, 100, 800, 600 }, false },
        { "40 points on it", { 1400, 100, 800, 600 }, true },
        { "40.5 points on its bottom edge", { 100, 859.5, 800, 600 }, false },
        { "40 points on it, down", { 100, 860, 800, 600 }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplaySettle settle;
        settle.begin({ { w1, row.target }, { w2, target2 } }, {}, t0, {}, { w1 });
        DisplaySettle::Check check
            = settle.check({ { w1, Rect(10, 10, 300, 200) }, { w2, Rect(20, 20, 400, 300) } }, Pass::counting);
        // Edits the check in place: the gone targets leave putBack and maximize together and are
        // returned, so no window is maximized without having been placed.
        const DisplaySettle::Frames gone = DisplaySettle::takeGoneTargets(check, displays);
        const DisplaySettle::Frames expectedGone
            = row.gone ? DisplaySettle::Frames { { w1, row.target } } : DisplaySettle::Frames {};
        EXPECT_EQ(gone, expectedGone);
        DisplaySettle::Frames putBack { { w2, target2 } };
        if (!row.gone)
            putBack.emplace(w1, row.target);
        EXPECT_EQ(check.putBack, putBack);
        EXPECT_EQ(check.maximize, row.gone ? std::vector<WindowId> {} : std::vector<WindowId> { w1 });
    }
}

// The watch remembers which windows it has already reported, per window and not per call: passing
// both after the first was told returns only the second. Begin clears that memory.
TEST(DisplaySettle, AWindowLeftForTheDisplayChangeIsToldOnceAWatch)
{
    // Regression: every check that found a target on no display said so again.
    const DisplaySettle::Frames gone1 { { w1, target1 } };
    const DisplaySettle::Frames gone12 { { w1, target1 }, { w2, target2 } };
    DisplaySettle settle = watching({ { w1, target1 }, { w2, target2 } });
    EXPECT_EQ(settle.newlyGone(gone1), gone1);
    EXPECT_EQ(settle.newlyGone(gone1), DisplaySettle::Frames {}) << "told already";
    EXPECT_EQ(settle.newlyGone(gone12), (DisplaySettle::Frames { { w2, target2 } }));
    settle.begin({ { w1, target1 } }, {}, t0);
    EXPECT_EQ(settle.newlyGone(gone1), gone1) << "a new watch tells again";
}

// Noting where a window stayed records that frame as taken and drops its maximized target, so
// afterwards it is judged by frame. Landing undoes this: it clears the taken frame or replaces it
// with the one given, and Maximize::yes makes the window a maximized target again. The last row
// shows the effect, as being exactly at the target is then not enough.
TEST(DisplaySettle, AWindowThatStayedIsSettledThereUntilItLands)
{
    // A window its window manager refused stays refused: where it stayed
    // counts as settled, until it reaches its target after all.
    const Rect stayed(300, 200, 800, 600);
    const Rect took(0, 0, 700, 500);
    struct Row {
        const char* name;
        std::function<void(DisplaySettle&)> then;
        Rect live;
        bool liveMaximized;
        bool putBack;
    };
    const Row rows[] = {
        { "still where it stayed", [](DisplaySettle&) {}, stayed, false, false },
        { "moved from there", [](DisplaySettle&) {}, stayed.offsetBy(2.5, 0), false, true },
        { "landed, then back where it stayed",
            [](DisplaySettle& s) { s.landed(w1, std::nullopt, DisplaySettle::Maximize::no); }, stayed, false, true },
        { "landed at its nearest size, still there",
            [&](DisplaySettle& s) { s.landed(w1, took, DisplaySettle::Maximize::no); }, took, false, false },
        { "landed maximized, maximized on the target's monitor",
            [](DisplaySettle& s) { s.landed(w1, std::nullopt, DisplaySettle::Maximize::yes); }, Rect(0, 0, 1440, 900),
            true, false },
        { "landed maximized, lost the state at its target",
            [](DisplaySettle& s) { s.landed(w1, std::nullopt, DisplaySettle::Maximize::yes); }, target1, false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplaySettle settle;
        settle.begin({ { w1, target1 } }, {}, t0, {}, { w1 });
        settle.stayed(w1, stayed);
        settle.stayed(w2, stayed); // not watched
        EXPECT_EQ(settle.taken(), (DisplaySettle::Frames { { w1, stayed } }));
        EXPECT_TRUE(settle.maximized().empty()) << "refused, it is a plain target";
        // Runs the row's landing, if it has one, between the refusal and the check, so the check
        // sees the updated state.
        row.then(settle);
        const std::set<WindowId> liveMaximized = row.liveMaximized ? std::set<WindowId> { w1 } : std::set<WindowId> {};
        const DisplaySettle::Check check = settle.check({ { w1, row.live } }, Pass::counting, liveMaximized);
        EXPECT_EQ(check.putBack.contains(w1), row.putBack);
    }
}
