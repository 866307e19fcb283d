/*
 * Checks two comparisons of window frames. ChangeDetector groups window records by process and
 * tells from the old and new windows of one process whether nothing changed, some windows moved or
 * the set itself changed. WindowMatcher pairs accessibility frames with window-server numbers by
 * geometry alone and leaves out every pair that is not clear on both sides. Their tolerances
 * differ: half a point for a move, one point for a match.
 */
#include "BrantleCore/Scan/ChangeDetector.h"
#include "BrantleCore/Scan/WindowMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using base::ProcessId;
using base::Rect;
using base::WindowNumber;
using brantle::AppChange;
using brantle::CGWindowRecord;
using brantle::ChangeDetector;
using brantle::WindowMatcher;

namespace {

// The base frame that rows shift or resize by small amounts to land on either side of a tolerance.
const Rect inbox { 100, 100, 800, 600 };

CGWindowRecord record(std::uint32_t number, std::int32_t pid, Rect bounds, bool onScreen = true)
{
    return CGWindowRecord { WindowNumber { number }, ProcessId { pid }, bounds, onScreen };
}

// Later records replace earlier ones with the same number, so an expected value cannot hold
// duplicates.
ChangeDetector::AppWindows app(std::initializer_list<CGWindowRecord> records)
{
    ChangeDetector::AppWindows windows;
    for (const CGWindowRecord& r : records)
        windows.insert_or_assign(r.number, r);
    return windows;
}

AppChange moved(std::initializer_list<std::uint32_t> numbers)
{
    std::set<WindowNumber> set;
    for (auto n : numbers)
        set.insert(WindowNumber { n });
    return AppChange::moved(set);
}

} // namespace

TEST(ChangeDetector, GroupsRecordsByProcessAndKeepsTheLaterDuplicate)
{
    // Number 1 occurs three times. Within process 10 the later record wins, along with its shifted
    // bounds and its hidden state; under process 20 the same number is a separate entry, because
    // duplicates are judged per process.
    const auto apps = ChangeDetector::byApp({ record(1, 10, inbox), record(2, 20, inbox),
        record(1, 10, inbox.offsetBy(5, 0), false), record(1, 20, inbox) });
    // Both groups must exist before they are looked up below.
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps.at(ProcessId { 10 }), app({ record(1, 10, inbox.offsetBy(5, 0), false) }));
    EXPECT_EQ(apps.at(ProcessId { 20 }), app({ record(1, 20, inbox), record(2, 20, inbox) }));
}

// A change in the set of numbers or in whether a window is on screen is structural and outweighs
// any move. Only when neither applies are the frames compared, and the result then names just the
// windows that moved.
TEST(ChangeDetector, DiffTellsHowAnApplicationsWindowsChanged)
{
    const auto before = app({ record(5, 1, inbox), record(6, 1, { 0, 0, 300, 200 }) });
    struct Row {
        const char* name;
        // No value means no earlier picture and always gives a structural change. An empty map is
        // a known picture without windows, so going from empty to empty is no change, as the last
        // row shows.
        std::optional<ChangeDetector::AppWindows> old;
        ChangeDetector::AppWindows current;
        AppChange expected;
    };
    // The tolerance includes its limit: 100 to 100.5 is no move, 100 to 100.6 is. A frame of 900,
    // 700, -800, -600 standardises to x = 900 - 800 = 100 and y = 700 - 600 = 100 with size 800 by
    // 600, which is the inbox again. Comparisons with NaN are false, so such bounds count as moved
    // only if the check asks whether values are near, not whether they are far.
    const Row rows[] = {
        { "no previous picture", std::nullopt, before, AppChange::structure() },
        { "nothing moved", before, before, AppChange::none() },
        { "every value within 0.5", before,
            app({ record(5, 1, { 100.5, 99.5, 800.5, 599.5 }), record(6, 1, { 0, 0, 300, 200 }) }), AppChange::none() },
        { "moved by 0.6", before, app({ record(5, 1, inbox.offsetBy(0.6, 0)), record(6, 1, { 0, 0, 300, 200 }) }),
            moved({ 5 }) },
        { "resized beyond the tolerance", before, app({ record(5, 1, inbox), record(6, 1, { 0, 0, 300, 200.6 }) }),
            moved({ 6 }) },
        { "both moved", before, app({ record(5, 1, inbox.offsetBy(0, 40)), record(6, 1, { 9, 0, 300, 200 }) }),
            moved({ 5, 6 }) },
        { "negative sizes read standardised", before,
            app({ record(5, 1, { 900, 700, -800, -600 }), record(6, 1, { 300, 200, -300, -200 }) }),
            AppChange::none() },
        { "bounds not finite count as moved", before,
            app({ record(5, 1, { NAN, 100, 800, 600 }), record(6, 1, { 0, 0, 300, 200 }) }), moved({ 5 }) },
        { "a window came", before, app({ record(5, 1, inbox), record(6, 1, { 0, 0, 300, 200 }), record(7, 1, inbox) }),
            AppChange::structure() },
        { "a window went", before, app({ record(5, 1, inbox) }), AppChange::structure() },
        { "same count, another window", before, app({ record(5, 1, inbox), record(8, 1, { 0, 0, 300, 200 }) }),
            AppChange::structure() },
        { "one moved while another was hidden", before,
            app({ record(5, 1, inbox.offsetBy(50, 0)), record(6, 1, { 0, 0, 300, 200 }, false) }),
            AppChange::structure() },
        { "from nothing to nothing", ChangeDetector::AppWindows {}, {}, AppChange::none() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChangeDetector::diff(row.old, row.current), row.expected);
    }
}

// A tie needs exactly one candidate in both directions. With two candidates no tie is made, not
// even to the closer or first one, since a wrong tie would attribute one window's frame to
// another.
TEST(WindowMatcher, TiesOnlyUnambiguousFrames)
{
    using Frames = std::unordered_map<std::string, Rect>;
    using Server = std::map<WindowNumber, Rect>;
    using Ties = std::unordered_map<std::string, WindowNumber>;
    // Far from the inbox, so the two can never be mistaken for each other and each row's ambiguity
    // is the one it sets up.
    const Rect palette { 1000, 50, 200, 400 };
    struct Row {
        const char* name;
        Frames accessibility;
        Server server;
        Ties expected;
    };
    // The limit of one point is inclusive: 101 against 100 ties, 101.01 does not. With server
    // frames at x = 100 and 100.5 the inbox is near both and stays untied although one fits
    // exactly. In the last row the accessibility frames at 100 and 101.6 are not near each other,
    // but both are 0.8 from the server frame at 100.8, so the clash shows only when ties are
    // counted per server window.
    const Row rows[] = {
        { "each frame near exactly one window-server frame",
            { { "inbox", inbox }, { "palette", palette.offsetBy(1, -1) } },
            { { WindowNumber { 40 }, palette }, { WindowNumber { 41 }, inbox } },
            { { "inbox", WindowNumber { 41 } }, { "palette", WindowNumber { 40 } } } },
        { "one point off in every value still ties", { { "inbox", inbox } },
            { { WindowNumber { 41 }, { 101, 99, 801, 599 } } }, { { "inbox", WindowNumber { 41 } } } },
        { "more than one point off does not", { { "inbox", inbox } },
            { { WindowNumber { 41 }, inbox.offsetBy(1.01, 0) } }, {} },
        { "near two window-server frames 0.5 apart", { { "inbox", inbox } },
            { { WindowNumber { 41 }, inbox }, { WindowNumber { 42 }, inbox.offsetBy(0.5, 0) } }, {} },
        { "two accessibility frames 0.8 apart share one window-server frame",
            { { "inbox", inbox }, { "copy", inbox.offsetBy(0.8, 0) } }, { { WindowNumber { 41 }, inbox } }, {} },
        { "an ambiguous pair does not spoil the others",
            { { "inbox", inbox }, { "copy", inbox }, { "palette", palette } },
            { { WindowNumber { 40 }, palette }, { WindowNumber { 41 }, inbox } },
            { { "palette", WindowNumber { 40 } } } },
        { "no window-server frame near", { { "inbox", inbox } }, { { WindowNumber { 40 }, palette } }, {} },
        // 1.6 apart, each within a point of the server frame between them.
        { "two accessibility frames once tied to one window-server frame",
            { { "inbox", inbox }, { "copy", inbox.offsetBy(1.6, 0) } },
            { { WindowNumber { 41 }, inbox.offsetBy(0.8, 0) } }, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowMatcher::match(row.accessibility, row.server), row.expected);
    }
}
