#include "BrantleCore/Restore/RestoreOutcome.h"
#include "BrantleCore/Restore/RestoreReport.h"

#include <gtest/gtest.h>

#include <cmath>

using base::Rect;
using brantle::RestoreOutcome;
using brantle::RestoreReport;
using brantle::RestoreTrigger;
using brantle::SkipReason;

TEST(RestoreOutcome, ClassifiesTheFrameReadBackWhenTheFrameBeforeIsUnknown)
{
    const Rect target(100, 100, 800, 600);
    struct Row {
        const char* name;
        std::optional<Rect> actual;
        RestoreOutcome::Case expected;
    };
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
        EXPECT_EQ(RestoreOutcome::check(target, row.actual, std::nullopt), row.expected);
    }
}

TEST(RestoreOutcome, AWindowThatMovedIsNeverRefused)
{
    // Regression: a window whose move landed but that ended more than 40 points
    // off (its window manager adjusted it, or a maximized window was read back
    // while its state changed) was called refused and reported as skipped.
    const Rect target(100, 100, 800, 600);
    const Rect before(1000, 500, 640, 480);
    struct Row {
        const char* name;
        std::optional<Rect> actual;
        RestoreOutcome::Case expected;
    };
    const Row rows[] = {
        { "did not move at all", before, RestoreOutcome::refused },
        { "moved 2 points, no more", Rect(1002, 498, 642, 478), RestoreOutcome::refused },
        { "not read back", std::nullopt, RestoreOutcome::refused },
        { "not finite", Rect(100, 100, 800, INFINITY), RestoreOutcome::refused },
        { "exactly there", target, RestoreOutcome::placed },
        { "at the position, 100 points narrower", Rect(100, 100, 700, 600), RestoreOutcome::nearestSize },
        { "kept 30 points right with the exact size", Rect(130, 100, 800, 600), RestoreOutcome::nearestSize },
        { "2.5 points right with the exact size", Rect(102.5, 100, 800, 600), RestoreOutcome::nearestSize },
        { "50 points lower and smaller", Rect(100, 150, 700, 500), RestoreOutcome::nearestSize },
        { "moved to another spot altogether", Rect(1900, 40, 800, 600), RestoreOutcome::nearestSize },
        { "only its size changed", Rect(1000, 500, 800, 600), RestoreOutcome::nearestSize },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RestoreOutcome::check(target, row.actual, before), row.expected);
    }
}

TEST(RestoreReport, NotesEverySkippedWindowInOrder)
{
    RestoreReport report { base::Date(10), RestoreTrigger::manual, 0, {} };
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
