/*
 * Checks what a scan does with one application: skip it, read it in full, re-read only some frames
 * or reuse the last result. The planner gets the detected change, the time of the last full read
 * and which windows are tied to accessibility windows, and picks the cheapest action that still
 * notices the change.
 */
#include "BrantleCore/Scan/ScanPlanner.h"

#include <gtest/gtest.h>

using base::Date;
using base::WindowNumber;
using brantle::AppAction;
using brantle::AppChange;
using brantle::ScanPlanner;

namespace {

// A fixed time, so the ages in the rows are exact and do not depend on when the test runs.
const Date now(10'000);

std::set<WindowNumber> numbers(std::initializer_list<std::uint32_t> raw)
{
    std::set<WindowNumber> set;
    for (auto n : raw)
        set.insert(WindowNumber { n });
    return set;
}

// Read in full 10 s ago, every accessibility window tied.
ScanPlanner::App app(AppChange change)
{
    return ScanPlanner::App { .change = change, .lastFull = now - 10 };
}

} // namespace

// Back-off comes first and outweighs even a forced scan. Then a forced, dirty, never read or
// outdated application is read in full, and only after that does the kind of change matter.
TEST(ScanPlanner, DecidesWhatTheScanDoesWithAnApplication)
{
    const AppChange moved56 = AppChange::moved(numbers({ 5, 6 }));
    struct Row {
        const char* name;
        ScanPlanner::App app;
        AppAction expected;
    };
    // A full read lasts less than 60 s: at 59.9 it is reused, at 60 repeated. For moves of 5 and 6
    // with only 5 tied, window 6 might belong to an untied accessibility window, which calls for a
    // full read; if all of those are tied, 6 has no counterpart and re-reading 5 is enough. With
    // 4, 5 and 6 tied, 4 is left out because it did not move.
    const Row rows[] = {
        { "backed off even when dirty and forced",
            { .change = AppChange::structure(), .forced = true, .dirty = true, .lastFull = {}, .backedOff = true },
            AppAction::skip() },
        { "forced", { .change = AppChange::none(), .forced = true, .lastFull = now - 1 }, AppAction::full() },
        { "dirty", { .change = AppChange::none(), .dirty = true, .lastFull = now - 1 }, AppAction::full() },
        { "never read in full", { .change = AppChange::none(), .lastFull = std::nullopt }, AppAction::full() },
        { "read in full 59.9 s ago, nothing changed", { .change = AppChange::none(), .lastFull = now - 59.9 },
            AppAction::reuse() },
        { "read in full 60 s ago", { .change = AppChange::none(), .lastFull = now - 60 }, AppAction::full() },
        { "nothing changed", app(AppChange::none()), AppAction::reuse() },
        { "windows came or went", app(AppChange::structure()), AppAction::full() },
        { "a moved window has no accessibility window",
            { .change = moved56, .lastFull = now - 10, .tied = numbers({ 5 }), .allTied = false }, AppAction::full() },
        { "every accessibility window is tied: re-read the tied ones",
            { .change = moved56, .lastFull = now - 10, .tied = numbers({ 5 }), .allTied = true },
            AppAction::frames(numbers({ 5 })) },
        { "every moved window is tied, though not every accessibility window",
            { .change = moved56, .lastFull = now - 10, .tied = numbers({ 4, 5, 6 }), .allTied = false },
            AppAction::frames(numbers({ 5, 6 })) },
        { "no moved window is tied", { .change = moved56, .lastFull = now - 10, .tied = numbers({ 7 }) },
            AppAction::reuse() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScanPlanner::action(row.app, now), row.expected);
    }
}

// These texts appear in failed comparisons, and sets of numbers print in ascending order within
// braces.
TEST(ScanPlanner, DecisionsPrintByName)
{
    EXPECT_EQ(testing::PrintToString(AppAction::frames(numbers({ 5, 6 }))), "frames {5, 6}");
    EXPECT_EQ(testing::PrintToString(AppAction::Kind::skip), "skip");
    EXPECT_EQ(testing::PrintToString(AppChange::moved(numbers({ 7 }))), "moved {7}");
    EXPECT_EQ(testing::PrintToString(AppChange::Kind::structure), "structure");
}
