/*
 * Compares the lines built by the TraceText functions with the exact text expected, so a changed
 * word, number format or escape fails the row that shows it. Three tests fill a table of rows and
 * hand it to check, which compares finished strings; the functions themselves run while the table
 * is being built. The last test takes lines that ScanStats and ScanTotals compose and checks what
 * TraceText adds to them. The tests touch no file, clock or desktop, and the dates they print are
 * in UTC, so the time zone of the machine does not matter.
 */
#include "Brantle/Windows/TraceText.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace T = brantle::TraceText;
using base::WindowId;
using brantle::FreezeReason;
using brantle::RestoreMode;
using brantle::RestoreOutcome;
using brantle::RestoreTrigger;

namespace {

// One expected line. A function that throws while its row is built ends the test before a single
// row is compared, so such a failure carries no row name.
struct Row {
    const char* name;
    // Owns its characters, because the functions under test return temporary strings; the other
    // two fields point at literals, which live as long as the program.
    std::string text;
    const char* expected;
};

void check(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        // The comparison below is one line shared by the whole table, so without the name a
        // failure would not say which row it came from.
        SCOPED_TRACE(row.name);
        // The left side is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(row.text, row.expected);
    }
}

TEST(TraceText, Formatters)
{
    // Lies above 2 to the 53rd, about 9.007e15, yet a double still holds it exactly. It has to
    // come out in full digits with .0, while the tiny 1e-5 is written with an exponent as 1e-05.
    const double huge = 1e16;
    // A number is written in the shortest form that reads back as the same double: 0.1 stays 0.1,
    // two thirds needs sixteen digits. Whole numbers get .0, minus zero keeps its sign and
    // negative sizes are not turned round. A UTC date drops its fraction, so 109.9 shows second
    // 09, and -978,307,201 is one second before 1970. A missing rectangle and a date that is not a
    // number both become a question mark instead of failing.
    check({
        { "whole numbers keep a fraction", T::rect(base::Rect(0, 25, 1440, 875)), "(0.0, 25.0, 1440.0, 875.0)" },
        { "shortest exact form", T::rect(base::Rect(12.5, 40, 0.1, 600)), "(12.5, 40.0, 0.1, 600.0)" },
        { "negative and tiny", T::rect(base::Rect(-1920, -0.0, 1e-5, 2.0 / 3)),
            "(-1920.0, -0.0, 1e-05, 0.6666666666666666)" },
        { "large", T::rect(base::Rect(huge, 0, 1, 1)), "(10000000000000000.0, 0.0, 1.0, 1.0)" },
        { "not standardised", T::rect(base::Rect(10, 10, -5, -5)), "(10.0, 10.0, -5.0, -5.0)" },
        { "unknown rectangle", T::rect(std::optional<base::Rect>()), "?" },
        { "no names", T::names({}), "[]" },
        { "names", T::names({ "locked", "sleep" }), "[\"locked\", \"sleep\"]" },
        { "UTC date", T::utcDate(base::Date(794'063'109.9)), "2026-03-01 13:05:09 +0000" },
        { "UTC date before 1970", T::utcDate(base::Date(-978'307'201)), "1969-12-31 23:59:59 +0000" },
        { "a date that is no date", T::utcDate(base::Date(std::numeric_limits<double>::quiet_NaN())), "?" },
    });
}

// Mind the literals when adding rows. A hex escape swallows each hex digit after it, so the b
// after \x1B has to start a new literal. The text with a zero byte needs its length of 7 (a, 1B,
// b, 7F, c, 00, d), or it would end at the zero.
TEST(TraceText, ControlCharactersFromOtherProgramsAreEscaped)
{
    // Characters that could break or disturb a line are replaced by visible escapes. The next line
    // character is the bytes C2 85 and the two separators are E2 80 A8 and E2 80 A9; the dash E2
    // 80 94 shares their first two bytes and must pass unchanged, so the third byte decides.
    // Doubling the backslash keeps a typed backslash and n apart from a real line feed. A lone C2
    // at the end has no second byte to look at and is copied as it is.
    check({
        { "plain", T::escaped("com.example.mail"), "com.example.mail" },
        { "line breaks and tabs", T::escaped("a\nb\rc\td"), "a\\nb\\rc\\td" },
        { "other C0 and delete",
            T::escaped(std::string("a\x1B"
                                   "b\x7F"
                                   "c\0d",
                7)),
            "a\\x1Bb\\x7Fc\\x00d" },
        { "next line and separators",
            T::escaped("a\xC2\x85"
                       "b\xE2\x80\xA8"
                       "c\xE2\x80\xA9"),
            "a\\u0085b\\u2028c\\u2029" },
        { "other text is left alone", T::escaped("Caf\xC3\xA9 \xE2\x80\x94 n"), "Caf\xC3\xA9 \xE2\x80\x94 n" },
        // Regression: a class holding a backslash and an n read like an escaped line feed.
        { "a backslash is escaped too", T::escaped("a\\nb\\"), "a\\\\nb\\\\" },
        { "a broken sequence is left alone", T::escaped("a\xC2"), "a\xC2" },
    });
}

TEST(TraceText, EveryMessageOfTheTable)
{
    const WindowId w { 12 };
    // The two rectangles differ in position, so a line that swaps where a window was and where it
    // goes cannot match.
    const base::Rect from(0, 25, 800, 600);
    const base::Rect to(12.5, 40, 800, 600);
    const std::string key = "ABC@0,0,1440x900";
    // The last argument of restoreMoved is the frame read back, and it matters just for a refused
    // move: equal to the old frame gives "did not move", another frame gives "moved to" with its
    // numbers, none gives "not read back". With nearestSize the 700 wide frame is left out,
    // whereas restoreLandedLate prints the frame it is given. In the settle lines the first
    // rectangle is where the window went and the second its target. Reasons in a refused save are
    // sorted by text, whatever the container: screenSaver precedes screensAsleep because a capital
    // S sorts before a small one.
    check({
        { "start", T::start(2, key, 3, RestoreMode::automatic),
            "start: 2 displays (ABC@0,0,1440x900), 3 configurations remembered, mode automatic" },
        { "paused by the sibling", T::pausedMirelleRunning(), "paused: Mirelle is running" },
        { "paused without access", T::pausedNoAccess(), "paused: no Accessibility access" },
        { "watching", T::watching(14, key), "watching 14 windows on ABC@0,0,1440x900" },
        { "freeze", T::freeze(FreezeReason::screensAsleep), "freeze: screensAsleep" },
        { "pending dropped", T::pendingSnapshotDropped(FreezeReason::sleep), "sleep: pending snapshot dropped" },
        { "rolled back", T::rolledBack(FreezeReason::displayChange, base::Date(794'063'109)),
            "displayChange: last few seconds of recording rolled back to the snapshot from 2026-03-01 13:05:09 +0000" },
        { "thaw", T::thaw(FreezeReason::locked), "thaw: locked" },
        { "displays changing", T::displaysChanging(2, 1, T::DisplaySet::complete),
            "displays changing: wave 2, 1 attached" },
        { "displays changing, incomplete", T::displaysChanging(1, 1, T::DisplaySet::looksIncomplete),
            "displays changing: wave 1, 1 attached, looks incomplete, waiting longer" },
        { "displays settled", T::displaysSettled("A", "B"), "displays settled: A -> B" },
        { "restore waits", T::restoreWaits(RestoreTrigger::wake, "unlock"), "restore (wake) waits for unlock" },
        { "restore waits for nothing named", T::restoreWaits(RestoreTrigger::manual, std::nullopt),
            "restore (manual) waits for ?" },
        { "nothing to do", T::restoreNothingToDo(RestoreTrigger::displayChange, 0, RestoreMode::ask),
            "restore (displayChange): nothing to do (0 to move, mode ask)" },
        { "asking", T::restoreAsking(RestoreTrigger::unlock, 4), "restore (unlock): asking for 4 windows" },
        { "answered restore", T::askAnswered(T::AskAnswer::restore), "ask answered: restore" },
        { "answered not now", T::askAnswered(T::AskAnswer::notNow), "ask answered: not now" },
        { "shown again", T::shownAgain(w, "com.a", T::ShownAgain::shown),
            "restore 12 com.a: its displays are back, shown again" },
        { "not shown again", T::shownAgain(w, "com.a", T::ShownAgain::appNotAnswering),
            "restore 12 com.a: its displays are back, app not answering" },
        { "moved", T::restoreMoved(w, "com.a", from, to, RestoreOutcome::nearestSize, base::Rect(12.5, 40, 700, 600)),
            "restore 12 com.a (0.0, 25.0, 800.0, 600.0) -> (12.5, 40.0, 800.0, 600.0): nearestSize" },
        { "moved from an unknown frame", T::restoreMoved(w, "com.a", std::nullopt, to, RestoreOutcome::placed, to),
            "restore 12 com.a ? -> (12.5, 40.0, 800.0, 600.0): placed" },
        { "refused, did not move", T::restoreMoved(w, "com.a", from, to, RestoreOutcome::refused, from),
            "restore 12 com.a (0.0, 25.0, 800.0, 600.0) -> (12.5, 40.0, 800.0, 600.0): refused, did not move" },
        { "refused, moved elsewhere",
            T::restoreMoved(w, "com.a", from, to, RestoreOutcome::refused, base::Rect(1812.5, 40, 800, 600)),
            "restore 12 com.a (0.0, 25.0, 800.0, 600.0) -> (12.5, 40.0, 800.0, 600.0): refused, moved to (1812.5, "
            "40.0, 800.0, 600.0)" },
        { "refused, not read back", T::restoreMoved(w, "com.a", from, to, RestoreOutcome::refused, std::nullopt),
            "restore 12 com.a (0.0, 25.0, 800.0, 600.0) -> (12.5, 40.0, 800.0, 600.0): refused, not read back" },
        { "skipped", T::restoreSkippedNotAnswering(w, "com.a"), "restore 12 com.a: app not answering, skipped" },
        { "closed while it moved", T::restoreClosed(w, "com.a", from, to),
            "restore 12 com.a (0.0, 25.0, 800.0, 600.0) -> (12.5, 40.0, 800.0, 600.0): closed" },
        { "landed late", T::restoreLandedLate(w, "com.a", to, RestoreOutcome::placed),
            "restore 12 com.a landed late at (12.5, 40.0, 800.0, 600.0): placed" },
        { "landed late at its nearest size",
            T::restoreLandedLate(w, "com.a", base::Rect(12.5, 40, 700, 600), RestoreOutcome::nearestSize),
            "restore 12 com.a landed late at (12.5, 40.0, 700.0, 600.0): nearestSize" },
        { "not minimized", T::restoreNotMinimized(w, "com.a"), "restore 12 com.a: app not answering, not minimized" },
        { "restore done", T::restoreDone(RestoreTrigger::wake, key, 5, 1),
            "restore (wake) on ABC@0,0,1440x900: 5 placed, 1 skipped" },
        { "restore summary corrected", T::restoreCorrected(RestoreTrigger::manual, key, 46, 0),
            "restore corrected (manual) on ABC@0,0,1440x900: 46 placed, 0 skipped" },
        { "undo", T::undo(3, 1), "undo: 3 windows put back, 1 moved by you since (left alone)" },
        { "settle moved again", T::settleMovedAgain(w, "com.a", from, to),
            "settle 12 com.a moved again to (0.0, 25.0, 800.0, 600.0): back to (12.5, 40.0, 800.0, 600.0)" },
        { "settle target gone", T::settleTargetGone(w, "com.a", from, to),
            "settle 12 com.a moved again to (0.0, 25.0, 800.0, 600.0): its target (12.5, 40.0, 800.0, 600.0) is on "
            "no display, left for the display change" },
        { "settle moved by the user", T::settleMovedByUser(w), "settle 12: moved by you, left where it is" },
        { "settle done", T::settleDone(), "settle: done" },
        { "late window", T::lateWindow(w, "com.a", to), "late window 12 com.a placed at (12.5, 40.0, 800.0, 600.0)" },
        { "space shown", T::spaceShown(w, "com.a", to), "space shown: 12 com.a placed at (12.5, 40.0, 800.0, 600.0)" },
        { "saved now", T::savedNow(6, key), "saved layout now: 6 windows for ABC@0,0,1440x900" },
        { "save now failed", T::saveNowFailed(6, key, "disk full"),
            "save now failed: 6 windows for ABC@0,0,1440x900 not written (disk full)" },
        { "save refused, sorted by text",
            T::saveNowRefused(std::set<FreezeReason> { FreezeReason::sleep, FreezeReason::locked }),
            "save now refused: [\"locked\", \"sleep\"]" },
        { "capital letters sort first",
            T::saveNowRefused(std::vector<FreezeReason> { FreezeReason::screensAsleep, FreezeReason::screenSaver }),
            "save now refused: [\"screenSaver\", \"screensAsleep\"]" },
        { "save failed", T::saveFailed("disk full"), "save failed: disk full" },
        { "state file set aside", T::stateFileSetAside("not valid JSON", "state.unreadable.2.json"),
            "state file cannot be used (not valid JSON): copied aside as state.unreadable.2.json, starting with no "
            "remembered windows" },
        { "state file kept", T::stateFileKept("/d/state.json is a folder", "it is not a regular file"),
            "state file cannot be used (/d/state.json is a folder) and cannot be copied aside (it is not a regular "
            "file): it is left as it is and nothing is saved until it can be copied or is gone" },
        { "planner opened", T::plannerOpened(), "auto-organize: planner opened" },
        { "organize dropped", T::organizeDropped(),
            "auto-organize: dropped, things changed while the windows were read" },
        { "organize waits for a check pass", T::organizeWaitsForCheck(),
            "auto-organize: waits for the check pass of the last run" },
        { "undo waits for a check pass", T::organizeUndoWaitsForCheck(),
            "auto-organize undo: waits for the check pass of the last run" },
        { "organized", T::organized(4, 2, 7, 1),
            "auto-organize: 4 areas on 2 displays, 7 windows moved, 1 left alone" },
        { "organize skipped", T::organizeSkippedNotAnswering(2),
            "auto-organize: 2 windows skipped, app not answering" },
        { "organize undo", T::organizeUndo(7), "auto-organize undo: 7 windows put back" },
        { "organize undo kept", T::organizeUndoKept(2),
            "auto-organize undo: 2 windows of apps not answering kept for the next undo" },
        { "hot key taken", T::hotKeyTaken("Ctrl+R", 10), "hotkey Ctrl+R is taken by another app (10)" },
        { "launch at login", T::launchAtLoginFailed("no autostart folder"),
            "launch at login change failed: no autostart folder" },
        { "quit asked, keep", T::quitAsked(brantle::QuitAnswer::keepArrangement, brantle::QuitRule::Remember::no),
            "quit: asked, keep" },
        { "quit asked, put back, remembered",
            T::quitAsked(brantle::QuitAnswer::putThemBack, brantle::QuitRule::Remember::yes),
            "quit: asked, put back, remembered" },
        { "kept by the user", T::quitKept(T::QuitBy::user), "quit: arrangement kept (user quit)" },
        { "kept by the system", T::quitKept(T::QuitBy::systemOrSignal), "quit: arrangement kept (system or signal)" },
        { "putting back", T::quitPuttingBack(), "quit: putting windows back first" },
        { "no system tray", T::noSystemTray(),
            "status menu: no system tray found, the menu opens from the Brantle window" },
    });
}

TEST(TraceText, LinesBuiltByTheCoresAreEscapedToo)
{
    brantle::ScanStats stats;
    stats.windows = 3;
    stats.apps = 2;
    stats.timedOut = 1;
    // The app name holds a raw line feed, as another program could supply it.
    stats.slowApps = { "com.slow\napp" };
    // The line from ScanStats is escaped as a whole, and once. Escaping the name earlier as well
    // would double the backslash, and the search for a single one below would fail.
    EXPECT_EQ(T::scan(stats), T::escaped(stats.line()));
    // This check alone would also pass if the name were cut off at the line feed; the next one
    // makes sure that the rest of it is still there.
    EXPECT_EQ(T::scan(stats).find('\n'), std::string::npos);
    EXPECT_NE(T::scan(stats).find("com.slow\\napp"), std::string::npos);
    brantle::ScanTotals totals;
    // With untouched totals the line is the fixed prefix followed by what ScanTotals itself
    // writes, so the wording of the totals is not repeated here.
    EXPECT_EQ(T::scanSummary(totals), "last 10 min " + totals.line());
}

} // namespace
