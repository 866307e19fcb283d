/*
 * Checks how a change of displays becomes new frames for the live windows, each with the source
 * that gave it. The tests fill a memory with remembering(), pass it to DisplayChange::plan with
 * the live windows and the displays before and after, and compare the placements. A frame
 * remembered for the new configuration comes first, then a place on a display that stayed, and
 * last a mapping by DisplayMapping. plan also changes the memory: it ties matched entries to
 * window ids, so a second call on the same memory can give another source.
 */
#include "VelmorCore/Displays/DisplayChange.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

using base::Date;
using base::Rect;
using base::WindowId;
using velmor::DisplayChange;
using velmor::DisplayMapping;
using velmor::DisplayMemory;
using velmor::WindowSignature;
using Display = DisplayMapping::Display;
using Placement = DisplayChange::Placement;
using Source = DisplayChange::Source;
using Placements = std::map<WindowId, Placement>;

namespace {

// A display gives its id, full frame, visible frame and preferred grid, here none. The monitor
// starts where the laptop ends, so x from 1440 on lies on the monitor.
const Display laptop { "L", { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 }, std::nullopt };
const Display monitor { "M", { 1440, 0, 1920, 1080 }, { 1440, 25, 1920, 1055 }, std::nullopt };
const std::vector<Display> docked { laptop, monitor };
const std::vector<Display> undocked { laptop };
const std::string laptopKey = "L@0,0,1440x900";
const Date now(800'000'000);

std::pair<const WindowId, DisplayMemory::Live> window(
    std::uint64_t id, const char* bundleID, const char* title, std::optional<Rect> frame)
{
    return { WindowId { id }, DisplayMemory::Live(WindowSignature(bundleID, title), frame) };
}

enum class Binding { kept, dropped };

// A memory that remembers these windows (signature and frame) under `key`; with
// the bindings dropped it is as read back from the state file.
DisplayMemory remembering(
    const DisplayMemory::LiveWindows& windows, Binding binding, const std::string& key = laptopKey)
{
    DisplayMemory memory;
    memory.record(windows, key, now);
    // Forgetting with an empty set unties the entries but leaves their signatures and frames, so
    // plan has to match them by title or arrangement again.
    if (binding == Binding::dropped)
        memory.forget({});
    return memory;
}

// Takes the expected frame from DisplayMapping::map itself, so these tests fix when plan falls
// back on mapping, not its arithmetic. Rect(1600, 100, 800, 600), 160 points into the monitor,
// goes from docked to undocked at x 160 * 1440 / 1920 = 120 with width 800 * 0.75 = 600.
Placement mapped(const Rect& current, const std::vector<Display>& from, const std::vector<Display>& to)
{
    const auto placement = DisplayMapping::map(current, from, to, 0);
    EXPECT_TRUE(placement);
    return placement.value_or(Placement {});
}

} // namespace

TEST(DisplayChange, NoLiveWindowsPlanNothing)
{
    DisplayMemory memory = remembering({ window(1, "com.a", "Inbox", Rect(0, 0, 800, 600)) }, Binding::dropped);
    EXPECT_TRUE(DisplayChange::plan({}, memory, laptopKey, docked, undocked, 0).empty());
}

TEST(DisplayChange, RememberedFrameIsKeptOnlyWithMoreThanFortyPointsOnADisplay)
{
    // The window sits on the monitor that is going; the memory of the laptop-only
    // configuration remembers it elsewhere.
    const Rect current(1600, 100, 800, 600);
    struct Row {
        const char* name;
        Rect remembered;
        bool kept;
    };
    // The limit is tried on both axes at 40 points and one past it: at x 1400 the window shows
    // 1440 - 1400 = 40 and is turned down, at 1399 it shows 41 and is kept. At y -559 it ends at
    // -559 + 600 = 41, enough on the full frame although only 16 points lie below the menu bar's
    // edge at 25.
    const Row rows[] = {
        { "wholly on the laptop", { 100, 100, 800, 600 }, true },
        { "40 points wide on the laptop", { 1400, 100, 800, 600 }, false },
        { "41 points wide on the laptop", { 1399, 100, 800, 600 }, true },
        { "40 points high on the laptop", { 100, 860, 800, 600 }, false },
        { "41 points high on the laptop", { 100, 859, 800, 600 }, true },
        { "the full frame counts, not the visible one", { 100, -559, 800, 600 }, true },
        { "40 points high on the full frame", { 100, -560, 800, 600 }, false },
        { "only on the monitor that is gone", { 2000, 100, 800, 600 }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fresh memory, since plan ties the entry and the next row would find it
        // tied instead of by title.
        DisplayMemory memory = remembering({ window(1, "com.a", "Inbox", row.remembered) }, Binding::dropped);
        const DisplayMemory::LiveWindows live { window(1, "com.a", "Inbox", current) };
        // A frame turned down does not leave the window where it is: the window's monitor goes, so
        // it is mapped onto the laptop.
        const Placements expected { { WindowId { 1 },
            row.kept ? Placement { row.remembered, Source::title } : mapped(current, docked, undocked) } };
        EXPECT_EQ(DisplayChange::plan(live, memory, laptopKey, docked, undocked, 0), expected);
        // Kept or not, the matched entry is now bound to the window.
        EXPECT_EQ(memory.frame(WindowId { 1 }, laptopKey), row.remembered);
    }
}

TEST(DisplayChange, SourceNamesHowTheFrameWasMatched)
{
    const Rect remembered(100, 100, 800, 600);
    const Rect current(1600, 100, 800, 600);
    struct Row {
        const char* name;
        const char* rememberedTitle;
        Binding binding;
        Source expected;
    };
    // The remembered frame lies wholly on the laptop, so the rows differ only in how it is found.
    // In the last one the titles differ and no binding is left, which leaves the shared bundle id
    // to match on.
    const Row rows[] = {
        { "still bound to the window", "Inbox", Binding::kept, Source::tied },
        { "same title", "Inbox", Binding::dropped, Source::title },
        { "only the application's arrangement", "Drafts", Binding::dropped, Source::arrangement },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplayMemory memory = remembering({ window(1, "com.a", row.rememberedTitle, remembered) }, row.binding);
        const DisplayMemory::LiveWindows live { window(1, "com.a", "Inbox", current) };
        const Placements expected { { WindowId { 1 }, Placement { remembered, row.expected } } };
        EXPECT_EQ(DisplayChange::plan(live, memory, laptopKey, docked, undocked, 0), expected);
    }
}

TEST(DisplayChange, ASecondPlanFindsTheWindowsTied)
{
    const Rect remembered(100, 100, 800, 600);
    DisplayMemory memory = remembering({ window(1, "com.a", "Inbox", remembered) }, Binding::dropped);
    const DisplayMemory::LiveWindows live { window(1, "com.a", "Inbox", Rect(1600, 100, 800, 600)) };
    // This call has to come first: it matches by title and ties the entry to window 1, which the
    // second call then finds by its id.
    EXPECT_EQ(
        DisplayChange::plan(live, memory, laptopKey, docked, undocked, 0).at(WindowId { 1 }).source, Source::title);
    EXPECT_EQ(
        DisplayChange::plan(live, memory, laptopKey, docked, undocked, 0).at(WindowId { 1 }).source, Source::tied);
}

TEST(DisplayChange, UnrememberedWindowsAreMappedOnlyFromChangedDisplays)
{
    const Rect onMonitor(1600, 100, 800, 600);
    DisplayMemory memory = remembering({ window(9, "com.other", "Elsewhere", Rect(0, 0, 500, 500)) }, Binding::dropped);
    const DisplayMemory::LiveWindows live {
        window(1, "com.a", "On the laptop", Rect(100, 100, 800, 600)),
        window(2, "com.b", "On the monitor", onMonitor),
        window(3, "com.c", "Frame unknown", std::nullopt),
    };
    // Window 1 is left out because the laptop is the same before and after, window 3 because it
    // has no frame to map from.
    const Placements expected { { WindowId { 2 }, mapped(onMonitor, docked, undocked) } };
    EXPECT_EQ(DisplayChange::plan(live, memory, laptopKey, docked, undocked, 0), expected);
}

TEST(DisplayChange, AWindowWithoutAFrameKeepsOnlyARememberedPlace)
{
    const Rect remembered(100, 100, 800, 600);
    DisplayMemory memory = remembering({ window(1, "com.a", "Inbox", remembered) }, Binding::dropped);
    const DisplayMemory::LiveWindows live {
        window(1, "com.a", "Inbox", std::nullopt),
        window(2, "com.b", "Unknown", std::nullopt),
    };
    const Placements expected { { WindowId { 1 }, Placement { remembered, Source::title } } };
    EXPECT_EQ(DisplayChange::plan(live, memory, laptopKey, docked, undocked, 0), expected);
}

TEST(DisplayChange, NoCurrentDisplaysPlanNothingButStillBind)
{
    const Rect remembered(100, 100, 800, 600);
    DisplayMemory memory = remembering({ window(1, "com.a", "Inbox", remembered) }, Binding::dropped);
    const DisplayMemory::LiveWindows live { window(1, "com.a", "Inbox", Rect(1600, 100, 800, 600)) };
    EXPECT_TRUE(DisplayChange::plan(live, memory, laptopKey, docked, {}, 0).empty());
    // The lookup is by window id, so it succeeds only if plan tied the entry even though it placed
    // nothing.
    EXPECT_EQ(memory.frame(WindowId { 1 }, laptopKey), remembered);
}

TEST(DisplayChange, UnknownConfigurationMapsEveryWindow)
{
    DisplayMemory memory;
    const Rect onMonitor(1600, 100, 800, 600);
    const DisplayMemory::LiveWindows live { window(4, "com.a", "Inbox", onMonitor) };
    const Placements expected { { WindowId { 4 }, mapped(onMonitor, docked, undocked) } };
    EXPECT_EQ(DisplayChange::plan(live, memory, "nowhere", docked, undocked, 0), expected);
    // Planning for an unknown key must not leave a configuration behind under it.
    EXPECT_TRUE(memory.configurations().empty());
}

// When the display at the left of the desktop went, X11 moved the root origin
// and the window manager kept the windows' root coordinates: the windows of the
// displays that stayed used to be left displaced, since their display kept its
// id and frame.
TEST(DisplayChange, AWindowRememberedOnADisplayThatStaysKeepsItsPlaceThere)
{
    const Display left { "S", { -1920, 0, 1920, 1080 }, { -1920, 0, 1920, 1080 }, std::nullopt };
    const Display primary { "P", { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, std::nullopt };
    const Display right { "R", { 1920, 0, 2560, 1440 }, { 1920, 0, 2560, 1440 }, std::nullopt };
    // The same display moved to the origin. Its visible frame changes too, yet the test expects it
    // to count as only moved: the size of the full frame decides.
    const Display rightAlone { "R", { 0, 0, 2560, 1440 }, { 0, 25, 2560, 1415 }, std::nullopt };
    const Display rightSmaller { "R", { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, std::nullopt };
    // Without an id a display is recognised only when unchanged, so a shift of 100 points makes it
    // another display.
    const Display noId { std::nullopt, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, std::nullopt };
    const Display noIdMoved { std::nullopt, { 100, 0, 1920, 1080 }, { 100, 0, 1920, 1080 }, std::nullopt };
    struct Row {
        const char* name;
        std::vector<Display> from;
        std::vector<Display> to;
        Rect remembered; // where the configuration of before remembers it (the live frame)
        bool rememberedBefore; // false: the live frame is only the current frame
        std::optional<Placement> expected;
    };
    // On a display that moved, a window keeps its offset: 2000 - 1920 = 80 on the old frame
    // becomes 0 + 80 on the new one. The source is tied although the memory is empty, since the
    // place comes from the live frame and the set of windows remembered before.
    const Row rows[] = {
        { "the display at the left goes: the primary's window goes back to its place", { left, primary }, { primary },
            Rect(80, 100, 800, 600), true, Placement { Rect(80, 100, 800, 600), Source::tied } },
        { "a display that only moved carries its window along", { primary, right }, { rightAlone },
            Rect(2000, 100, 800, 600), true, Placement { Rect(80, 100, 800, 600), Source::tied } },
        { "two displays go at once", { left, primary, right }, { primary }, Rect(300, 200, 640, 480), true,
            Placement { Rect(300, 200, 640, 480), Source::tied } },
        { "a display that changed size maps the window as before", { primary, right }, { rightSmaller },
            Rect(2000, 100, 800, 600), true, mapped(Rect(2000, 100, 800, 600), { primary, right }, { rightSmaller }) },
        { "the window's own display went: mapped as before", { left, primary }, { primary }, Rect(-1800, 100, 800, 600),
            true, mapped(Rect(-1800, 100, 800, 600), { left, primary }, { primary }) },
        { "a display without an id stays only as itself", { noId }, { noIdMoved }, Rect(80, 100, 800, 600), true,
            mapped(Rect(80, 100, 800, 600), { noId }, { noIdMoved }) },
        { "a display without an id that stayed", { noId, right }, { noId }, Rect(80, 100, 800, 600), true,
            Placement { Rect(80, 100, 800, 600), Source::tied } },
        { "a window not remembered before stays where it is", { left, primary }, { primary }, Rect(80, 100, 800, 600),
            false, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplayMemory memory;
        const DisplayMemory::LiveWindows live { window(1, "com.a", "Inbox", row.remembered) };
        const std::set<WindowId> before
            = row.rememberedBefore ? std::set<WindowId> { WindowId { 1 } } : std::set<WindowId> {};
        Placements expected;
        if (row.expected)
            expected.emplace(WindowId { 1 }, *row.expected);
        EXPECT_EQ(DisplayChange::plan(live, memory, "new", row.from, row.to, 0, before), expected);
    }
}

TEST(DisplayChange, TheNewConfigurationsMemoryComesBeforeAPlaceOnADisplayThatStayed)
{
    const Display left { "S", { -1920, 0, 1920, 1080 }, { -1920, 0, 1920, 1080 }, std::nullopt };
    const Display primary { "P", { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, std::nullopt };
    const std::string primaryKey = "P@0,0,1920x1080";
    // Both rules apply to window 1: P stays and the window was remembered before, which alone
    // would give its live frame as tied. The entry under the new key has to win, and with its
    // binding dropped it is found by title.
    DisplayMemory memory
        = remembering({ window(1, "com.a", "Inbox", Rect(500, 500, 800, 500)) }, Binding::dropped, primaryKey);
    const DisplayMemory::LiveWindows live { window(1, "com.a", "Inbox", Rect(80, 100, 800, 600)) };
    const Placements expected { { WindowId { 1 }, Placement { Rect(500, 500, 800, 500), Source::title } } };
    const std::vector<Display> before { left, primary };
    const std::vector<Display> after { primary };
    EXPECT_EQ(DisplayChange::plan(live, memory, primaryKey, before, after, 0, { WindowId { 1 } }), expected);
}
