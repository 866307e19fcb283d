#include "VelmorCore/Displays/DisplayChange.h"

#include <gtest/gtest.h>

#include <optional>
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
    if (binding == Binding::dropped)
        memory.forget({});
    return memory;
}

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
        DisplayMemory memory = remembering({ window(1, "com.a", "Inbox", row.remembered) }, Binding::dropped);
        const DisplayMemory::LiveWindows live { window(1, "com.a", "Inbox", current) };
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
    EXPECT_EQ(memory.frame(WindowId { 1 }, laptopKey), remembered);
}

TEST(DisplayChange, UnknownConfigurationMapsEveryWindow)
{
    DisplayMemory memory;
    const Rect onMonitor(1600, 100, 800, 600);
    const DisplayMemory::LiveWindows live { window(4, "com.a", "Inbox", onMonitor) };
    const Placements expected { { WindowId { 4 }, mapped(onMonitor, docked, undocked) } };
    EXPECT_EQ(DisplayChange::plan(live, memory, "nowhere", docked, undocked, 0), expected);
    EXPECT_TRUE(memory.configurations().empty());
}
