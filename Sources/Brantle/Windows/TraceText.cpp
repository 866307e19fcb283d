/*
 * Builds the text of the program's trace lines without keeping state or writing anything itself;
 * WindowList, for one, calls these functions inside the callable it gives Trace::log, which adds
 * the time stamp and the line feed. Helpers in the unnamed namespace turn counts, window ids and
 * foreign texts into pieces, and the public functions join the pieces with fixed words. Texts from
 * outside pass through `escaped` once, since a second pass would double the backslashes written by
 * the first. Raw names of triggers, reasons and modes go in unescaped. The PrintTo functions at
 * the end stand apart and give the enums readable names in test messages.
 */
#include "Brantle/Windows/TraceText.h"

#include "QuorvelCore/DecimalText.h"

#include "Base/Numbers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace brantle::TraceText {

namespace {

// Narrower counts widen to 64 bits here, so an unsigned 32-bit key code or mask keeps its value
// and never turns negative.
std::string n(std::int64_t value)
{
    return std::to_string(value);
}
std::string id(base::WindowId window)
{
    return std::to_string(base::raw(window));
}
// A text from another program (or from the system): never more than one line.
std::string text(std::string_view value)
{
    return escaped(value);
}

// "restore 12 com.example.mail"
std::string window(std::string_view lead, base::WindowId windowId, std::string_view bundleID)
{
    // `lead` brings its own trailing blank and is not escaped, so pass fixed words only; the
    // bundle identifier is escaped.
    return std::string(lead) + id(windowId) + " " + text(bundleID);
}

// "(manual) on ABC@0,0,1440x900: 5 placed, 1 skipped"
std::string restoreSummary(RestoreTrigger trigger, std::string_view key, std::int64_t placed, std::int64_t skipped)
{
    // Shared by `restoreDone` and `restoreCorrected`, so that the two lines differ only in the
    // words before the trigger.
    return "(" + std::string(trigger.raw()) + ") on " + text(key) + ": " + n(placed) + " placed, " + n(skipped)
        + " skipped";
}

// Upper-case digits, padded with zeros to at least `width`: hex(0x1B, 2) gives "1B" and hex(0x85,
// 4) gives "0085". A larger value is not cut; eight digits, the most a 32-bit value needs, fit the
// buffer with the closing zero byte.
std::string hex(unsigned value, int width)
{
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
    return buffer;
}

} // namespace

// MARK: - Formatters

std::string escaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the `< 0x20` test
        // below without this cast.
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte == '\\')
            out += "\\\\"; // so that an escape in the line always stands for one character
        else if (byte == '\n')
            out += "\\n";
        else if (byte == '\r')
            out += "\\r";
        else if (byte == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            out += "\\x" + hex(byte, 2);
        else if (byte == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) >= 0x80
            && static_cast<unsigned char>(value[i + 1]) <= 0x9F) {
            // C1 controls (U+0080...U+009F), among them the next-line character.
            out += "\\u" + hex(static_cast<unsigned char>(value[i + 1]), 4);
            // Skips the second byte, which the escape already covers: after C2 it equals the code
            // point, so C2 85 is U+0085. C2 A0, the no-break space, lies above the range and is
            // copied.
            ++i;
        } else if (byte == 0xE2 && i + 2 < value.size() && static_cast<unsigned char>(value[i + 1]) == 0x80
            && (static_cast<unsigned char>(value[i + 2]) == 0xA8 || static_cast<unsigned char>(value[i + 2]) == 0xA9)) {
            // The line and paragraph separators.
            out += static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // The loop's own step then passes the last of the three bytes.
            i += 2;
        } else
            out += value[i];
    }
    return out;
}

std::string rect(const base::Rect& r)
{
    return "(" + quorvel::decimalText(r.origin.x) + ", " + quorvel::decimalText(r.origin.y) + ", "
        + quorvel::decimalText(r.size.width) + ", " + quorvel::decimalText(r.size.height) + ")";
}

std::string rect(const std::optional<base::Rect>& r)
{
    return r ? rect(*r) : "?";
}

// Inside the body the parameter hides the function's name. The comma goes before every entry but
// the first, so an empty vector gives "[]".
std::string names(const std::vector<std::string>& names)
{
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "\"" + text(names[i]) + "\"";
    }
    return out + "]";
}

std::string utcDate(base::Date date)
{
    using namespace std::chrono;
    // Adding the offset turns the reference-based seconds into Unix seconds, and floor rounds down
    // before 1970 as well: -0.5 becomes -1, which is written as "1969-12-31 23:59:59 +0000".
    const std::optional<std::int64_t> whole
        = base::toInteger<std::int64_t>(std::floor(date.secondsSinceReference + base::unixToReferenceOffset));
    // Ten thousand years either way is more than any snapshot can carry.
    constexpr std::int64_t span = 315'569'520'000;
    // Checked before the calendar arithmetic, whose year type holds only -32767 to 32767; the
    // limit keeps the year between about -8030 and 11970.
    if (!whole || *whole < -span || *whole > span)
        return "?";
    const sys_seconds instant { seconds { *whole } };
    // Rounding down to the day leaves a remainder of 0 to 86399 seconds, so the time fields are
    // never negative, even before 1970.
    const sys_days day = floor<days>(instant);
    const year_month_day ymd { day };
    const hh_mm_ss<seconds> time { instant - day };
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02lld:%02lld:%02lld +0000", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
        static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
        static_cast<long long>(time.seconds().count()));
    return buffer;
}

// MARK: - Restore controller

std::string start(std::int64_t displays, std::string_view key, std::int64_t configurations, RestoreMode mode)
{
    return "start: " + n(displays) + " displays (" + text(key) + "), " + n(configurations)
        + " configurations remembered, mode " + std::string(mode.raw());
}

std::string pausedMirelleRunning()
{
    return "paused: Mirelle is running";
}

std::string pausedNoAccess()
{
    return "paused: no Accessibility access";
}

std::string watching(std::int64_t windows, std::string_view key)
{
    return "watching " + n(windows) + " windows on " + text(key);
}

std::string freeze(FreezeReason reason)
{
    return "freeze: " + std::string(reason.raw());
}

// This line and `rolledBack` open with the reason itself, without "freeze:", so neither reads as a
// second freeze.
std::string pendingSnapshotDropped(FreezeReason reason)
{
    return std::string(reason.raw()) + ": pending snapshot dropped";
}

// The snapshot's time is in UTC, while the stamp Trace puts on the line is local: in a zone two
// hours ahead, a line stamped 15:05 may name a snapshot from 13:05.
std::string rolledBack(FreezeReason reason, base::Date snapshotTaken)
{
    return std::string(reason.raw()) + ": last few seconds of recording rolled back to the snapshot from "
        + utcDate(snapshotTaken);
}

std::string thaw(FreezeReason reason)
{
    return "thaw: " + std::string(reason.raw());
}

std::string displaysChanging(std::int64_t wave, std::int64_t attached, DisplaySet set)
{
    // Wave 2 with one display gives "displays changing: wave 2, 1 attached"; the note about
    // waiting follows only for a set that looks incomplete.
    std::string line = "displays changing: wave " + n(wave) + ", " + n(attached) + " attached";
    if (set == DisplaySet::looksIncomplete)
        line += ", looks incomplete, waiting longer";
    return line;
}

std::string displaysSettled(std::string_view previousKey, std::string_view newKey)
{
    return "displays settled: " + text(previousKey) + " -> " + text(newKey);
}

std::string layoutRenamed(std::string_view formerKey, std::string_view key)
{
    return "remembered layout renamed: " + text(formerKey) + " -> " + text(key);
}

std::string restoreWaits(RestoreTrigger trigger, std::optional<std::string_view> blockedBy)
{
    return "restore (" + std::string(trigger.raw()) + ") waits for " + (blockedBy ? text(*blockedBy) : "?");
}

std::string restoreNothingToDo(RestoreTrigger trigger, std::int64_t moves, RestoreMode mode)
{
    return "restore (" + std::string(trigger.raw()) + "): nothing to do (" + n(moves) + " to move, mode "
        + std::string(mode.raw()) + ")";
}

std::string restoreAsking(RestoreTrigger trigger, std::int64_t moves)
{
    return "restore (" + std::string(trigger.raw()) + "): asking for " + n(moves) + " windows";
}

std::string askAnswered(AskAnswer answer)
{
    return answer == AskAnswer::restore ? "ask answered: restore" : "ask answered: not now";
}

std::string shownAgain(base::WindowId id, std::string_view bundleID, ShownAgain result)
{
    return window("restore ", id, bundleID) + ": its displays are back, "
        + (result == ShownAgain::shown ? "shown again" : "app not answering");
}

std::string restoreMoved(base::WindowId id, std::string_view bundleID, const std::optional<base::Rect>& before,
    const base::Rect& target, RestoreOutcome outcome, const std::optional<base::Rect>& actual)
{
    std::string line = window("restore ", id, bundleID) + " " + rect(before) + " -> " + rect(target) + ": "
        + std::string(outcome.raw());
    // `actual` is looked at only for a refused move; for other outcomes the line ends with the
    // outcome's name.
    if (outcome != RestoreOutcome::refused)
        return line;
    // There is no default label, so a compiler that checks enum switches can point out a new
    // Refusal value left out here.
    switch (RestoreOutcome::refusal(actual, before)) {
    case RestoreOutcome::Refusal::unreadable:
        return line + ", not read back";
    case RestoreOutcome::Refusal::stayed:
        return line + ", did not move";
    case RestoreOutcome::Refusal::movedElsewhere:
        return line + ", moved to " + rect(actual);
    }
    return line;
}

std::string restoreSkippedNotAnswering(base::WindowId id, std::string_view bundleID)
{
    return window("restore ", id, bundleID) + ": app not answering, skipped";
}

std::string restoreClosed(
    base::WindowId id, std::string_view bundleID, const std::optional<base::Rect>& before, const base::Rect& target)
{
    return window("restore ", id, bundleID) + " " + rect(before) + " -> " + rect(target) + ": closed";
}

std::string restoreLandedLate(
    base::WindowId id, std::string_view bundleID, const base::Rect& actual, RestoreOutcome outcome)
{
    return window("restore ", id, bundleID) + " landed late at " + rect(actual) + ": " + std::string(outcome.raw());
}

std::string restoreNotMinimized(base::WindowId id, std::string_view bundleID)
{
    return window("restore ", id, bundleID) + ": app not answering, not minimized";
}

std::string unplugTidy(const UnplugTidyPlan& plan)
{
    return text(plan.traceLine());
}

std::string restoreDone(RestoreTrigger trigger, std::string_view key, std::int64_t placed, std::int64_t skipped)
{
    return "restore " + restoreSummary(trigger, key, placed, skipped);
}

std::string restoreCorrected(RestoreTrigger trigger, std::string_view key, std::int64_t placed, std::int64_t skipped)
{
    // Not "restore (": readers count those lines as restores.
    return "restore corrected " + restoreSummary(trigger, key, placed, skipped);
}

std::string undo(std::int64_t putBack, std::int64_t movedByUser)
{
    return "undo: " + n(putBack) + " windows put back, " + n(movedByUser) + " moved by you since (left alone)";
}

std::string undoKept(std::int64_t notAnswering)
{
    return "undo: " + n(notAnswering) + " windows of apps not answering kept for the next undo";
}

std::string settleMovedAgain(
    base::WindowId id, std::string_view bundleID, const base::Rect& current, const base::Rect& target)
{
    return window("settle ", id, bundleID) + " moved again to " + rect(current) + ": back to " + rect(target);
}

std::string settleTargetGone(
    base::WindowId id, std::string_view bundleID, const base::Rect& current, const base::Rect& target)
{
    return window("settle ", id, bundleID) + " moved again to " + rect(current) + ": its target " + rect(target)
        + " is on no display, left for the display change";
}

// The parameter is not called `id` as elsewhere, because that name would hide the helper `id()`
// called here; the other functions reach the helper through `window`.
std::string settleMovedByUser(base::WindowId windowId)
{
    return "settle " + id(windowId) + ": moved by you, left where it is";
}

std::string settleDone()
{
    return "settle: done";
}

std::string lateWindow(base::WindowId id, std::string_view bundleID, const base::Rect& placed)
{
    return window("late window ", id, bundleID) + " placed at " + rect(placed);
}

std::string spaceShown(base::WindowId id, std::string_view bundleID, const base::Rect& placed)
{
    return window("space shown: ", id, bundleID) + " placed at " + rect(placed);
}

std::string savedNow(std::int64_t windows, std::string_view key)
{
    return "saved layout now: " + n(windows) + " windows for " + text(key);
}

std::string saveNowFailed(std::int64_t windows, std::string_view key, std::string_view error)
{
    return "save now failed: " + n(windows) + " windows for " + text(key) + " not written (" + text(error) + ")";
}

// A std::set argument picks this overload over the template in the header, which copies other
// containers into a set, so dropping duplicates, and then calls this one.
std::string saveNowRefused(const std::set<FreezeReason>& reasons)
{
    std::vector<std::string> sorted = freezeReasonNames(reasons);
    // Makes the line independent of the order freezeReasonNames gives. The comparison is by byte,
    // so upper case comes first: "screenSaver" precedes "screensAsleep" because S is 0x53 and s is
    // 0x73.
    std::sort(sorted.begin(), sorted.end());
    return "save now refused: " + names(sorted);
}

std::string saveFailed(std::string_view error)
{
    return "save failed: " + text(error);
}

// MARK: - Window list

std::string scan(const ScanStats& stats)
{
    return text(stats.line());
}

// The ten minutes are fixed words here, while the real period is the summary timer that
// WindowList::start sets; change both together.
std::string scanSummary(const ScanTotals& totals)
{
    return "last 10 min " + text(totals.line());
}

std::string baseline(const BaselinePlan& plan)
{
    return text(plan.line());
}

// MARK: - Organize controller

std::string plannerOpened()
{
    return "auto-organize: planner opened";
}

std::string organizeDropped()
{
    return "auto-organize: dropped, things changed while the windows were read";
}

std::string organizeWaitsForCheck()
{
    return "auto-organize: waits for the check pass of the last run";
}

std::string organizeUndoWaitsForCheck()
{
    return "auto-organize undo: waits for the check pass of the last run";
}

std::string organized(std::int64_t areas, std::int64_t displays, std::int64_t moved, std::int64_t leftAlone)
{
    return "auto-organize: " + n(areas) + " areas on " + n(displays) + " displays, " + n(moved) + " windows moved, "
        + n(leftAlone) + " left alone";
}

std::string organizeNothingMoved(std::int64_t stayed)
{
    return "auto-organize: nothing could be moved, " + n(stayed) + " windows stayed where they were";
}

std::string organizeSkippedNotAnswering(std::int64_t windows)
{
    return "auto-organize: " + n(windows) + " windows skipped, app not answering";
}

std::string organizeUndo(std::int64_t putBack)
{
    return "auto-organize undo: " + n(putBack) + " windows put back";
}

std::string organizeUndoKept(std::int64_t notAnswering)
{
    return "auto-organize undo: " + n(notAnswering) + " windows of apps not answering kept for the next undo";
}

// MARK: - Hot keys, settings, quitting

std::string hotKeyTaken(std::string_view keyText, std::int32_t status)
{
    return "hotkey " + text(keyText) + " is taken by another app (" + std::to_string(status) + ")";
}

namespace {

// "shortcut saveKey stored as [1, 0]"
std::string storedShortcut(std::string_view key, std::uint32_t keyCode, std::uint32_t mask)
{
    // The settings key is written as given, unescaped, so callers should pass one of the program's
    // own key names.
    return "shortcut " + std::string(key) + " stored as [" + n(keyCode) + ", " + n(mask) + "]";
}

} // namespace

std::string storedShortcutBitsIgnored(
    std::string_view key, std::uint32_t keyCode, std::uint32_t mask, std::uint32_t ignored, std::string_view keyText)
{
    // Width 1 adds no padding. The ignored bits are in hex while the mask is in decimal: key code
    // 1 and mask 16, with that bit ignored, give "[1, 16] holds bits that are no modifier (0x10)".
    return storedShortcut(key, keyCode, mask) + " holds bits that are no modifier (0x" + hex(ignored, 1) + "): read as "
        + text(keyText);
}

std::string storedShortcutNotRegistered(
    std::string_view key, std::uint32_t keyCode, std::uint32_t mask, std::string_view keyText)
{
    return storedShortcut(key, keyCode, mask) + " is " + text(keyText) + " without Ctrl, Alt or Super: not registered";
}

std::string launchAtLoginFailed(std::string_view error)
{
    return "launch at login change failed: " + text(error);
}

// The problem text is the whole line, with no words in front, so it must say by itself which file
// it means; the same holds for `twinsFileProblem`.
std::string settingsFileUnusable(std::string_view problem)
{
    return text(problem);
}

std::string twinsFileProblem(std::string_view problem)
{
    return text(problem);
}

std::string stateFileSetAside(std::string_view problem, std::string_view copy)
{
    return "state file cannot be used (" + text(problem) + "): copied aside as " + text(copy)
        + ", starting with no remembered windows";
}

std::string stateFileKept(std::string_view problem, std::string_view whyNotCopied)
{
    return "state file cannot be used (" + text(problem) + ") and cannot be copied aside (" + text(whyNotCopied)
        + "): it is left as it is and nothing is saved until it can be copied or is gone";
}

std::string quitAsked(QuitAnswer answer, QuitRule::Remember remember)
{
    // Putting the windows back and remembering the answer gives "quit: asked, put back,
    // remembered"; every answer but keepArrangement is written as "put back".
    std::string line = "quit: asked, ";
    line += answer == QuitAnswer::keepArrangement ? "keep" : "put back";
    if (remember == QuitRule::Remember::yes)
        line += ", remembered";
    return line;
}

std::string quitKept(QuitBy by)
{
    return by == QuitBy::user ? "quit: arrangement kept (user quit)" : "quit: arrangement kept (system or signal)";
}

std::string quitPuttingBack()
{
    return "quit: putting windows back first";
}

std::string noSystemTray()
{
    return "status menu: no system tray found, the menu opens from the Brantle window";
}

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of their enums. `os` must not be null.
void PrintTo(DisplaySet set, std::ostream* os)
{
    *os << (set == DisplaySet::complete ? "complete" : "looksIncomplete");
}

void PrintTo(AskAnswer answer, std::ostream* os)
{
    *os << (answer == AskAnswer::restore ? "restore" : "notNow");
}

void PrintTo(ShownAgain result, std::ostream* os)
{
    *os << (result == ShownAgain::shown ? "shown" : "appNotAnswering");
}

void PrintTo(QuitBy by, std::ostream* os)
{
    *os << (by == QuitBy::user ? "user" : "systemOrSignal");
}

} // namespace brantle::TraceText
