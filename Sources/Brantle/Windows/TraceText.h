#pragma once
// Every message the program writes to the trace log, one function per kind of
// line, so that every writer words it the same way; and the formatters they
// share: counts in plain decimal, rectangles as "(x, y, width, height)" with
// each number in the shortest form that reads back exactly and always with a
// fractional part, name lists as ["a", "b"], dates in UTC.
//
// Texts from other programs (bundle identifiers come from window classes that
// any client sets) are written with their control characters escaped, so one
// event stays one line: a line feed becomes "\n", a carriage return "\r", a
// tab "\t", any other control character "\x1B" or "\u0085" (its code in hex),
// and a backslash "\\" (so a text holding a backslash and an n does not read
// as a line feed).
// Pure functions.

#include "BrantleCore/Organize/QuitRule.h"
#include "BrantleCore/Restore/FreezeReason.h"
#include "BrantleCore/Restore/RestoreMode.h"
#include "BrantleCore/Restore/RestoreOutcome.h"
#include "BrantleCore/Restore/RestoreTrigger.h"
#include "BrantleCore/Restore/UnplugTidy.h"
#include "BrantleCore/Scan/BaselinePlan.h"
#include "BrantleCore/Scan/ScanStats.h"

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/Rect.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brantle::TraceText {

// MARK: - Formatters

// The text with backslashes and control characters (C0, DEL, C1, U+2028, U+2029) escaped.
std::string escaped(std::string_view text);
// "(0.0, 25.0, 1440.0, 875.0)": the stored origin and size, not standardised.
std::string rect(const base::Rect& rect);
// A rectangle, or "?" when it is not known.
std::string rect(const std::optional<base::Rect>& rect);
// ["locked", "sleep"], in the given order; [] for none.
std::string names(const std::vector<std::string>& names);
// "2026-03-01 13:05:09 +0000".
std::string utcDate(base::Date date);

// MARK: - Restore controller

std::string start(std::int64_t displays, std::string_view key, std::int64_t configurations, RestoreMode mode);
std::string pausedMirelleRunning();
std::string pausedNoAccess();
std::string watching(std::int64_t windows, std::string_view key);
std::string freeze(FreezeReason reason);
std::string pendingSnapshotDropped(FreezeReason reason);
std::string rolledBack(FreezeReason reason, base::Date snapshotTaken);
std::string thaw(FreezeReason reason);

enum class DisplaySet : std::uint8_t { complete, looksIncomplete };
std::string displaysChanging(std::int64_t wave, std::int64_t attached, DisplaySet set);
std::string displaysSettled(std::string_view previousKey, std::string_view newKey);
std::string layoutRenamed(std::string_view formerKey, std::string_view key);

// `blockedBy` is what the session gate waits for; none writes "?".
std::string restoreWaits(RestoreTrigger trigger, std::optional<std::string_view> blockedBy);
std::string restoreNothingToDo(RestoreTrigger trigger, std::int64_t moves, RestoreMode mode);
std::string restoreAsking(RestoreTrigger trigger, std::int64_t moves);

enum class AskAnswer : std::uint8_t { restore, notNow };
std::string askAnswered(AskAnswer answer);

enum class ShownAgain : std::uint8_t { shown, appNotAnswering };
std::string shownAgain(base::WindowId id, std::string_view bundleID, ShownAgain result);
// `before` is the frame before the move (none writes "?"), `actual` the one it
// took; a refused window's line tells whether it did not move, moved elsewhere
// (and where) or could not be read back.
std::string restoreMoved(base::WindowId id, std::string_view bundleID, const std::optional<base::Rect>& before,
    const base::Rect& target, RestoreOutcome outcome, const std::optional<base::Rect>& actual);
std::string restoreSkippedNotAnswering(base::WindowId id, std::string_view bundleID);
// A window that closed while its move was under way.
std::string restoreClosed(
    base::WindowId id, std::string_view bundleID, const std::optional<base::Rect>& before, const base::Rect& target);
// A window traced refused that a later read found at its target after all
// (its window manager answered late): `actual` is where it is, `outcome` placed or nearestSize.
std::string restoreLandedLate(
    base::WindowId id, std::string_view bundleID, const base::Rect& actual, RestoreOutcome outcome);
std::string restoreNotMinimized(base::WindowId id, std::string_view bundleID);
std::string unplugTidy(const UnplugTidyPlan& plan);
std::string restoreDone(RestoreTrigger trigger, std::string_view key, std::int64_t placed, std::int64_t skipped);
// The restore's summary again, once windows placed after it (late windows,
// late landings) amended its report.
std::string restoreCorrected(RestoreTrigger trigger, std::string_view key, std::int64_t placed, std::int64_t skipped);
std::string undo(std::int64_t putBack, std::int64_t movedByUser);
// Windows an undo could not put back because their application was not answering.
std::string undoKept(std::int64_t notAnswering);

std::string settleMovedAgain(
    base::WindowId id, std::string_view bundleID, const base::Rect& current, const base::Rect& target);
// A window moved again whose target lies on no display now: not put back.
std::string settleTargetGone(
    base::WindowId id, std::string_view bundleID, const base::Rect& current, const base::Rect& target);
std::string settleMovedByUser(base::WindowId id);
std::string settleDone();
std::string lateWindow(base::WindowId id, std::string_view bundleID, const base::Rect& placed);
std::string spaceShown(base::WindowId id, std::string_view bundleID, const base::Rect& placed);

std::string savedNow(std::int64_t windows, std::string_view key);
// Saving now recorded the windows but could not write the state file.
std::string saveNowFailed(std::int64_t windows, std::string_view key, std::string_view error);
// The reasons' names sorted by their text: "screenSaver" before "screensAsleep".
std::string saveNowRefused(const std::set<FreezeReason>& reasons);
template <class Reasons> std::string saveNowRefused(const Reasons& reasons)
{
    return saveNowRefused(std::set<FreezeReason>(reasons.begin(), reasons.end()));
}
std::string saveFailed(std::string_view error);
// The state file could not be used at start: copied aside (the copy's file
// name), or left as it is because it cannot be copied.
std::string stateFileSetAside(std::string_view problem, std::string_view copy);
std::string stateFileKept(std::string_view problem, std::string_view whyNotCopied);

// MARK: - Window list

std::string scan(const ScanStats& stats);
std::string scanSummary(const ScanTotals& totals);
std::string baseline(const BaselinePlan& plan);

// MARK: - Organize controller

std::string plannerOpened();
std::string organizeDropped();
// An organize asked for while the last run's check pass is under way: it runs once the pass ends.
std::string organizeWaitsForCheck();
// An undo asked for then: it is made once the pass ends.
std::string organizeUndoWaitsForCheck();
std::string organized(std::int64_t areas, std::int64_t displays, std::int64_t moved, std::int64_t leftAlone);
// A run whose windows all stayed where they were (their window manager keeps
// them in place, as a tiling one does).
std::string organizeNothingMoved(std::int64_t stayed);
std::string organizeSkippedNotAnswering(std::int64_t windows);
std::string organizeUndo(std::int64_t putBack);
// Windows an organize undo could not put back because their application was not answering.
std::string organizeUndoKept(std::int64_t notAnswering);

// MARK: - Hot keys, settings, quitting

// `keyText`: the combination as the desktop writes it ("Ctrl+Alt+Super+R").
std::string hotKeyTaken(std::string_view keyText, std::int32_t status);
// A shortcut read from the settings (`key` its settings key, `keyCode` and
// `mask` the numbers stored) that is not taken as it stands: its mask holds
// `ignored` bits that are no modifier, so it reads as `keyText`; or it would be
// `keyText` without Ctrl, Alt or Super, taking a key from every program, so it
// is not registered.
std::string storedShortcutBitsIgnored(
    std::string_view key, std::uint32_t keyCode, std::uint32_t mask, std::uint32_t ignored, std::string_view keyText);
std::string storedShortcutNotRegistered(
    std::string_view key, std::uint32_t keyCode, std::uint32_t mask, std::string_view keyText);
std::string launchAtLoginFailed(std::string_view error);
// The settings file could not be used (set aside, or left alone and not written).
std::string settingsFileUnusable(std::string_view problem);
// The record of twin monitors could not be kept in its file (left alone, set
// aside, not written).
std::string twinsFileProblem(std::string_view problem);
std::string quitAsked(QuitAnswer answer, QuitRule::Remember remember);

enum class QuitBy : std::uint8_t { user, systemOrSignal };
std::string quitKept(QuitBy by);
std::string quitPuttingBack();

// MARK: - Status menu

// The desktop has no system tray: the menu opens from the program's own window.
std::string noSystemTray();

void PrintTo(DisplaySet set, std::ostream* os);
void PrintTo(AskAnswer answer, std::ostream* os);
void PrintTo(ShownAgain result, std::ostream* os);
void PrintTo(QuitBy by, std::ostream* os);

} // namespace brantle::TraceText
