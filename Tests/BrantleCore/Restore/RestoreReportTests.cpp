/*
 * Checks how the frame read back after a move is classified, and how the report of a restore
 * counts the results. RestoreOutcome::check compares the frame with the target and gives placed,
 * nearestSize or refused; refusal compares it with the frame before the move instead and tells why
 * a window may have failed. The report keeps a count of placed windows and an ordered list of
 * skipped ones, and a late landing moves one window from the list to the count.
 */
#include "BrantleCore/Restore/RestoreOutcome.h"
#include "BrantleCore/Restore/RestoreReport.h"

#include <gtest/gtest.h>

#include <cmath>

using base::Rect;
using brantle::RestoreOutcome;
using brantle::RestoreReport;
using brantle::RestoreTrigger;
using brantle::SkipReason;

TEST(RestoreOutcome, ClassifiesTheFrameReadBack)
{
    const Rect target(100, 100, 800, 600);
    struct Row {
        const char* name;
        std::optional<Rect> actual;
        RestoreOutcome::Case expected;
    };
    // Two tolerances apply. Position and size all within 2 points is placed, as in 102, 98, 802,
    // 598. When the size differs by more, the position may be up to 40 points off on each axis:
    // 140, 60 at 700 by 500 is nearestSize, 140.5 is refused. A window with the right size gets no
    // such allowance, so 130, 100 at 800 by 600 is refused. The last row has its origin at the far
    // corner; 900 - 800 and 700 - 600 give back 100, 100.
    const Row rows[] = {
        { "not read back", std::nullopt, RestoreOutcome::refused },
        { "not finite", Rect(100, 100, 800, INFINITY), RestoreOutcome::refused },
        { "exactly there", target, RestoreOutcome::placed },
        { "2 points off everywhere", Rect(102, 98, 802, 598), RestoreOutcome::placed },
        { "size 2.5 points off", Rect(100, 100, 800, 602.5), RestoreOutcome::nearestSize },
        { "at the position, 100 points narrower", Rect(100, 100, 700, 600), RestoreOutcome::nearestSize },
        { "30 points right and narrower", Rect(130, 100, 700, 600), RestoreOutcome::nearestSize },
        { "40 points off both ways and smaller", Rect(140, 60, 700, 500), RestoreOutcome::nearestSize },
        { "40.5 points right and smaller", Rect(140.5, 100, 700, 600), RestoreOutcome::refused },
        { "30 points right with the exact size", Rect(130, 100, 800, 600), RestoreOutcome::refused },
        { "2.5 points right with the exact size", Rect(102.5, 100, 800, 600), RestoreOutcome::refused },
        { "50 points lower and smaller", Rect(100, 150, 700, 500), RestoreOutcome::refused },
        { "50 points lower with the size", Rect(100, 150, 800, 600), RestoreOutcome::refused },
        { "negative size is standardised", Rect(900, 700, -800, -600), RestoreOutcome::placed },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RestoreOutcome::check(target, row.actual), row.expected);
    }
}

TEST(RestoreOutcome, AWindowThatLandsFarFromItsTargetIsRefusedWhereverItWasBefore)
{
    // Regression: judged against the frame before the write, any window that
    // moved at all counted as placed, even one 1,800 points from its target.
    const Rect target(100, 100, 800, 600);
    // Far from the target, 900 points across and 400 down, so being near one can never be taken
    // for being near the other.
    const Rect before(1000, 500, 640, 480);
    struct Row {
        const char* name;
        std::optional<Rect> actual;
        RestoreOutcome::Case expected;
        RestoreOutcome::Refusal refusal; // what the trace tells of a refused window
    };
    using O = RestoreOutcome;
    using R = RestoreOutcome::Refusal;
    // The two answers are independent: check never sees the earlier frame and refusal never sees
    // the target. That is why even placed rows list movedElsewhere, though the value only matters
    // for a refused window. Staying put has the same 2 point tolerance, so 1002, 498, 642, 478
    // still counts as stayed, while x 1002.5 counts as moved.
    const Row rows[] = {
        { "moved 1,800 points away", Rect(1900, 100, 800, 600), O::refused, R::movedElsewhere },
        { "moved 300 points away and smaller", Rect(400, 100, 700, 500), O::refused, R::movedElsewhere },
        { "clamped by 30 points and smaller", Rect(130, 70, 700, 500), O::nearestSize, R::movedElsewhere },
        { "clamped by 40 points and smaller", Rect(140, 60, 700, 500), O::nearestSize, R::movedElsewhere },
        { "clamped by 40.5 points and smaller", Rect(140.5, 100, 700, 500), O::refused, R::movedElsewhere },
        { "clamped by 30 points at the size", Rect(130, 100, 800, 600), O::refused, R::movedElsewhere },
        { "2 points off at the size", Rect(102, 98, 802, 598), O::placed, R::movedElsewhere },
        { "2.5 points off at the size", Rect(102.5, 100, 800, 600), O::refused, R::movedElsewhere },
        { "at the position, size 2.5 points off", Rect(100, 100, 800, 602.5), O::nearestSize, R::movedElsewhere },
        { "did not move", before, O::refused, R::stayed },
        { "moved 2 points, no more", Rect(1002, 498, 642, 478), O::refused, R::stayed },
        { "moved 2.5 points", Rect(1002.5, 500, 640, 480), O::refused, R::movedElsewhere },
        { "unreadable", std::nullopt, O::refused, R::unreadable },
        { "not finite", Rect(100, 100, 800, INFINITY), O::refused, R::unreadable },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RestoreOutcome::check(target, row.actual), row.expected);
        EXPECT_EQ(RestoreOutcome::refusal(row.actual, before), row.refusal);
    }
}

TEST(RestoreOutcome, WithoutTheFrameBeforeARefusedWindowMovedElsewhereOrCouldNotBeRead)
{
    struct Row {
        const char* name;
        std::optional<Rect> actual;
        RestoreOutcome::Refusal refusal;
    };
    // With no earlier frame nothing can show that the window stayed, so a readable frame gives
    // movedElsewhere.
    const Row rows[] = {
        { "read back", Rect(1900, 100, 800, 600), RestoreOutcome::Refusal::movedElsewhere },
        { "unreadable", std::nullopt, RestoreOutcome::Refusal::unreadable },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RestoreOutcome::refusal(row.actual, std::nullopt), row.refusal);
    }
}

TEST(RestoreOutcome, AWindowTheRestoreMaximizedIsJudgedByItsState)
{
    // Its window manager decides the maximized frame: maximized with the
    // frame's centre on the target, it went where it was sent.
    const Rect target(1920, 19, 2560, 1421);
    struct Row {
        const char* name;
        std::optional<Rect> actual;
        RestoreOutcome::Maximized maximized;
        RestoreOutcome::Case expected;
    };
    using O = RestoreOutcome;
    using M = RestoreOutcome::Maximized;
    // The second row is 48 points lower and 48 points shorter than the target, too far for the 40
    // point limit, and the fourth row shows it refused on the frame alone. With the maximized
    // state it is accepted because its centre, 3200, 753.5, lies inside the target. On the other
    // monitor the centre is at x 960, left of the target's edge at 1920, so the state does not
    // help.
    const Row rows[] = {
        { "maximized at the target", target, M::yes, O::placed },
        { "maximized under a taller panel", Rect(1920, 67, 2560, 1373), M::yes, O::nearestSize },
        { "maximized on the other monitor", Rect(0, 19, 1920, 1061), M::yes, O::refused },
        { "the same frame without the state", Rect(1920, 67, 2560, 1373), M::no, O::refused },
        { "maximized, unreadable", std::nullopt, M::yes, O::refused },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RestoreOutcome::check(target, row.actual, row.maximized), row.expected);
    }
}

TEST(RestoreReport, NotesEverySkippedWindowInOrder)
{
    RestoreReport report { base::Date(10), RestoreTrigger::manual, 0, {}, 0 };
    // The repeated Mail entry must stay: each entry stands for one window, not one application.
    report.noteSkipped("Mail", SkipReason::minimized);
    report.noteSkipped("Notes", SkipReason::refusedSize);
    report.noteSkipped("Mail", SkipReason::minimized);
    const std::vector<RestoreReport::Skipped> expected = {
        { "Mail", SkipReason::minimized },
        { "Notes", SkipReason::refusedSize },
        { "Mail", SkipReason::minimized },
    };
    EXPECT_EQ(report.skipped, expected);
}

TEST(RestoreReport, AWindowThatLandsLateCountsPlacedAndLeavesOneRefusedEntry)
{
    struct Row {
        const char* name;
        std::string app;
        int placed;
        std::vector<RestoreReport::Skipped> skipped;
    };
    // A late landing adds one to the count of 2 and removes the first refusedSize entry of that
    // application. For Mail the entry before Notes goes and the one after it stays. The minimized
    // entry comes even earlier but has another reason, so it is left alone. Calendar has nothing
    // to remove, yet its window still counts.
    const Row rows[] = {
        { "one of two refused windows of Mail", "Mail", 3,
            { { "Mail", SkipReason::minimized }, { "Notes", SkipReason::refusedSize },
                { "Mail", SkipReason::refusedSize } } },
        { "the only refused window of Notes: off the list", "Notes", 3,
            { { "Mail", SkipReason::minimized }, { "Mail", SkipReason::refusedSize },
                { "Mail", SkipReason::refusedSize } } },
        { "an application with no refused entry", "Calendar", 3,
            { { "Mail", SkipReason::minimized }, { "Mail", SkipReason::refusedSize },
                { "Notes", SkipReason::refusedSize }, { "Mail", SkipReason::refusedSize } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row because notePlacedLate changes both the count and the list.
        RestoreReport report { base::Date(10), RestoreTrigger::manual, 2, {}, 0 };
        report.noteSkipped("Mail", SkipReason::minimized);
        report.noteSkipped("Mail", SkipReason::refusedSize);
        report.noteSkipped("Notes", SkipReason::refusedSize);
        report.noteSkipped("Mail", SkipReason::refusedSize);
        report.notePlacedLate(row.app);
        EXPECT_EQ(report.placed, row.placed);
        EXPECT_EQ(report.skipped, row.skipped);
    }
}
