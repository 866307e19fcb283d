/*
 * Checks how DisplayMemory is filled, trimmed, queried and saved. Recording stores the frames of
 * live windows under a configuration key, binds each stored window to its entry, binds clear
 * counterparts under other keys, and finally prunes by age and number. Later recordings find an
 * entry again through its binding, so many tests record several times in a deliberate order.
 * Bindings live in memory only: equality ignores them and the JSON form omits them, so they are
 * checked separately from the entries. The last tests cover which saved configurations and entries
 * are accepted, dropped or refused on reading.
 */
#include "VelmorCore/DisplayMemoryFixtures.h"

#include "Base/Json.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fixtures;
using Entry = DisplayMemory::Entry;
using LiveWindows = DisplayMemory::LiveWindows;

namespace {

constexpr const char* mail = "com.mail";
constexpr double day = 86'400;
// That is less than the thirty days after which unbound entries are dropped, so an entry seen at 0
// outlives a recording made at this time.
const Date now(1'000'000); // entries seen at 0 are some eleven days old

// Comparing entries does not compare their windows, so a wrong binding would go unnoticed in an
// EXPECT_EQ on entries. This list keeps the entries' order, with no value for an unbound entry.
std::vector<std::optional<WindowId>> bindings(const std::vector<Entry>& entries)
{
    std::vector<std::optional<WindowId>> out;
    for (const Entry& e : entries)
        out.push_back(e.window);
    return out;
}

std::vector<std::string> keys(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

} // namespace

TEST(DisplayMemoryRecording, NewWindowsAreAppendedInIdOrderAndBound)
{
    DisplayMemory memory = stored({ { "Old", { entry(mail, "x", Rect(0, 0, 10, 10)) } } });
    // Window 9 is listed first on purpose: the entries must come out by id, 4 before 9, so that
    // the stored order does not depend on how the windows were listed.
    memory.record({ { id(9), live(mail, "Nine", Rect(9, 9, 9, 9)) }, { id(4), live(mail, "Four", Rect(4, 4, 4, 4)) } },
        "New", now);
    EXPECT_EQ(memory.entries("New"),
        (std::vector { entry(mail, "Four", Rect(4, 4, 4, 4), now.secondsSinceReference),
            entry(mail, "Nine", Rect(9, 9, 9, 9), now.secondsSinceReference) }));
    EXPECT_EQ(bindings(memory.entries("New")), (std::vector<std::optional<WindowId>> { id(4), id(9) }));
    EXPECT_EQ(memory.configurations(), keys({ "Old", "New" }));
}

TEST(DisplayMemoryRecording, TheEmptyKeyIsIgnored)
{
    DisplayMemory memory;
    memory.record({ { id(1), live(mail, "x", Rect(0, 0, 10, 10)) } }, "", now);
    EXPECT_EQ(memory, DisplayMemory());
}

TEST(DisplayMemoryRecording, KeysCompareAsUnicodeTexts)
{
    DisplayMemory memory;
    memory.record({ { id(1), live(mail, "x", Rect(0, 0, 10, 10)) } }, "Cafe\u0301", now);
    // Window 1 is already bound under the equivalent key, so its entry is updated in place.
    // Treating the two spellings as different keys would leave two configurations and the old
    // frame.
    memory.record({ { id(1), live(mail, "x", Rect(5, 5, 10, 10)) } }, "Caf\u00E9", now + 1);
    EXPECT_EQ(memory.configurations().size(), 1u);
    EXPECT_EQ(memory.entries("Cafe\u0301"),
        (std::vector { entry(mail, "x", Rect(5, 5, 10, 10), now.secondsSinceReference + 1) }));
}

TEST(DisplayMemoryRecording, RefreshesTiedAndExactlyEqualEntries)
{
    DisplayMemory memory = stored({ { "K",
        { entry(mail, "Inbox", Rect(0, 0, 10, 10), now.secondsSinceReference - day),
            entry(mail, "Draft", Rect(0, 0, 20, 20), now.secondsSinceReference - day) } } });
    // "Inbox" equals its entry exactly and refreshes it. "Draft 2" is merely similar to "Draft",
    // so it gets a new entry at the end, and the old one keeps its frame, its time and no binding.
    memory.record(
        { { id(1), live(mail, "Inbox", Rect(5, 5, 10, 10)) }, { id(2), live(mail, "Draft 2", Rect(7, 7, 20, 20)) } },
        "K", now);
    const double t = now.secondsSinceReference;
    EXPECT_EQ(memory.entries("K"),
        (std::vector { entry(mail, "Inbox", Rect(5, 5, 10, 10), t), entry(mail, "Draft", Rect(0, 0, 20, 20), t - day),
            entry(mail, "Draft 2", Rect(7, 7, 20, 20), t) }));
    EXPECT_EQ(bindings(memory.entries("K")), (std::vector<std::optional<WindowId>> { id(1), std::nullopt, id(2) }));

    // A tied entry takes the window's new title.
    memory.record({ { id(2), live(mail, "Draft 3", Rect(8, 8, 20, 20)) } }, "K", now + 1);
    EXPECT_EQ(memory.entries("K")[2], entry(mail, "Draft 3", Rect(8, 8, 20, 20), t + 1));

    // The entry of the old title goes once it is older than thirty days.
    memory.record({}, "K", now + 30 * day + 1);
    EXPECT_EQ(memory.entries("K").size(), 2u);
}

TEST(DisplayMemoryRecording, EqualSignaturesBindTheNearestFramesFirst)
{
    DisplayMemory memory
        = stored({ { "K", { entry(mail, "Doc", Rect(0, 0, 100, 100)), entry(mail, "Doc", Rect(500, 0, 100, 100)) } } });
    // Both windows are closest to the second entry at x 500: window 2 by 20 points, window 1 by
    // 50. The shorter distance is settled first, so window 1 goes to the first entry and moves its
    // frame from x 0 to 450.
    memory.record(
        { { id(1), live(mail, "Doc", Rect(450, 0, 100, 100)) }, { id(2), live(mail, "Doc", Rect(480, 0, 100, 100)) } },
        "K", now);
    EXPECT_EQ(bindings(memory.entries("K")), (std::vector<std::optional<WindowId>> { id(1), id(2) }));
    EXPECT_EQ(memory.entries("K")[0].frame, Rect(450, 0, 100, 100));
}

TEST(DisplayMemoryRecording, WindowsWithoutFramesAreNotRecorded)
{
    DisplayMemory memory = stored(
        { { "A", { entry(mail, "x", Rect(0, 0, 10, 10), 5) } }, { "B", { entry(mail, "y", Rect(0, 0, 10, 10), 5) } } });
    const LiveWindows frameless { { id(1), live(mail, "x", std::nullopt) } };
    // Nothing is stored, not even a new time, yet the known configuration still counts as used and
    // moves to the end of the order.
    memory.record(frameless, "A", now);
    EXPECT_EQ(memory.entries("A"), (std::vector { entry(mail, "x", Rect(0, 0, 10, 10), 5) }));
    EXPECT_EQ(memory.configurations(), keys({ "B", "A" }));

    // For a key not yet known there is nothing to keep, so no empty configuration is created.
    memory.record(frameless, "C", now);
    EXPECT_EQ(memory.configurations(), keys({ "B", "A" }));
}

TEST(DisplayMemoryRecording, FramesThatAreNotFiniteAreNotRecorded)
{
    // Regression: such a frame was stored, written as null and made the whole
    // state file fail to load.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    DisplayMemory memory;
    memory.record(
        { { id(1), live(mail, "nan", Rect(nan, 0, 10, 10)) }, { id(2), live(mail, "inf", Rect(0, 0, inf, 10)) },
            { id(3), live(mail, "fine", Rect(0, 0, 10, 10)) } },
        "K", now);
    EXPECT_EQ(
        memory.entries("K"), (std::vector { entry(mail, "fine", Rect(0, 0, 10, 10), now.secondsSinceReference) }));
    // JSON has no notation for infinity or for a value that is not a number, so the check goes
    // through the written text and back. Comparing in memory alone would not show whether the
    // saved form loads.
    const auto back = DisplayMemory::fromJson(*base::json::parse(base::json::write(memory.toJson())));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, memory);
}

// Recording under one key also ties windows to unbound entries under the other keys, so they are
// recognised when that configuration returns. This happens only if exactly one window and one
// entry fit each other, by document path if the window has one and otherwise by normalised title.
TEST(DisplayMemoryRecording, BindsElsewhereOnlyWhereUnambiguous)
{
    struct Row {
        const char* name;
        std::vector<Entry> elsewhere;
        LiveWindows windows;
        std::vector<std::optional<WindowId>> bindings;
    };
    const Rect r(0, 0, 10, 10);
    // "Inbox (3)" and "Inbox (9)" both normalise to "Inbox" and bind, even for a window without a
    // frame. "(3)" and "(4)" normalise to nothing, and an empty title would fit unrelated windows,
    // so it does not count as a match.
    const Row rows[] = {
        { "one window and one entry of a document", { entry(mail, "a", r, 0, "/a") },
            { { id(1), live(mail, "b", r, "/a") } }, { id(1) } },
        { "two windows of the document", { entry(mail, "a", r, 0, "/a") },
            { { id(1), live(mail, "b", r, "/a") }, { id(2), live(mail, "c", r, "/a") } }, { std::nullopt } },
        { "two entries of the document", { entry(mail, "a", r, 0, "/a"), entry(mail, "b", r, 0, "/a") },
            { { id(1), live(mail, "b", r, "/a") } }, { std::nullopt, std::nullopt } },
        { "normalised title, window without frame", { entry(mail, "Inbox (3)", r) },
            { { id(1), live(mail, "Inbox (9)", std::nullopt) }, { id(2), live("com.other", "x", r) } }, { id(1) } },
        { "another application", { entry("com.other", "Inbox", r) }, { { id(1), live(mail, "Inbox", r) } },
            { std::nullopt } },
        { "an empty normalised title never binds", { entry(mail, "(3)", r) }, { { id(1), live(mail, "(4)", r) } },
            { std::nullopt } },
        { "a document does not bind by title", { entry(mail, "Inbox", r) }, { { id(1), live(mail, "Inbox", r, "/a") } },
            { std::nullopt } },
        { "canonically equal document paths", { entry(mail, "a", r, 0, "/Caf\u00E9") },
            { { id(1), live(mail, "b", r, "/Cafe\u0301") } }, { id(1) } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplayMemory memory = stored({ { "Elsewhere", row.elsewhere } });
        memory.record(row.windows, "Here", now);
        EXPECT_EQ(bindings(memory.entries("Elsewhere")), row.bindings);
        EXPECT_EQ(memory.entries("Elsewhere"), row.elsewhere); // frames and times untouched
        // "Here" is created in each row because at least one of the row's windows has a frame. In
        // the row with the frameless "Inbox (9)" the window of the other application provides it.
        EXPECT_EQ(memory.configurations(), keys({ "Elsewhere", "Here" }));
    }
}

TEST(DisplayMemoryRecording, BindsElsewhereOnlyWindowsFreeThere)
{
    const Rect r(0, 0, 10, 10);
    DisplayMemory memory = stored({ { "Elsewhere", { entry(mail, "Inbox", r), entry(mail, "Inbox", r, 0, "/a") } } });
    // This ties window 1 to the entry with the document. Below, the same window appears without a
    // document and with the same title as window 2. If it still counted as a candidate, the title
    // would fit two windows and nothing would be bound.
    memory.record({ { id(1), live(mail, "Inbox", r, "/a") } }, "Elsewhere", now);
    ASSERT_EQ(bindings(memory.entries("Elsewhere")), (std::vector<std::optional<WindowId>> { std::nullopt, id(1) }));
    // Window 1 is bound in "Elsewhere" already; window 2 is free and alone with its title.
    memory.bindElsewhere({ { id(1), live(mail, "Inbox", r) }, { id(2), live(mail, "Inbox", r) } }, "Here");
    EXPECT_EQ(bindings(memory.entries("Elsewhere")), (std::vector<std::optional<WindowId>> { id(2), id(1) }));
}

TEST(DisplayMemoryPruning, DropsOldUnboundEntriesOnly)
{
    const double t = now.secondsSinceReference;
    DisplayMemory memory = stored({ { "K",
        { entry(mail, "exactly thirty days", Rect(0, 0, 10, 10), t - 30 * day),
            entry(mail, "a second older", Rect(0, 0, 10, 10), t - 30 * day - 1),
            entry(mail, "bound and ancient", Rect(0, 0, 10, 10), t - 100 * day) } } });
    // Binding elsewhere, then pruning, are the last steps of a recording.
    memory.record({ { id(1), live(mail, "bound and ancient", std::nullopt) } }, "Other", now);
    const auto& kept = memory.entries("K");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].signature.title, "exactly thirty days");
    EXPECT_EQ(kept[1].signature.title, "bound and ancient");
}

TEST(DisplayMemoryPruning, KeepsAtMost150EntriesPreferringBoundAndRecent)
{
    struct Row {
        const char* name;
        std::size_t boundCount;
        const char* dropped;
    };
    const Row rows[] = {
        { "all unbound: the oldest goes", 0, "w0" },
        { "150 bound: the unbound one goes however recent", 150, "w150" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Entry> list;
        LiveWindows windows;
        // This makes 151 entries, one more than is kept, with "w0" the oldest and "w150" the
        // newest. They are all at most 1000 seconds old, so the age limit plays no part and only
        // the number decides.
        for (std::size_t i = 0; i <= 150; ++i) {
            const std::string title = "w" + std::to_string(i);
            list.push_back(entry(
                mail, title.c_str(), Rect(0, 0, 10, 10), now.secondsSinceReference - 1000 + static_cast<double>(i)));
            if (i < row.boundCount)
                windows.emplace(id(i + 1), live(mail, title.c_str(), std::nullopt));
        }
        DisplayMemory memory = stored({ { "K", list } });
        // Called for its bindings alone. In the second row it ties windows 1 to 150 to "w0" to
        // "w149", which leaves "w150" as the single unbound entry.
        memory.match(windows, "K", DisplayMemory::Arrange::off);
        memory.prune(now);
        const auto& kept = memory.entries("K");
        ASSERT_EQ(kept.size(), 150u);
        for (const Entry& e : kept)
            EXPECT_NE(e.signature.title, row.dropped);
    }
}

TEST(DisplayMemoryPruning, EqualTimesDropInListOrder)
{
    std::vector<Entry> list;
    for (int i = 0; i <= 150; ++i)
        list.push_back(entry(mail, ("w" + std::to_string(i)).c_str(), Rect(0, 0, 10, 10), now.secondsSinceReference));
    DisplayMemory memory = stored({ { "K", list } });
    // With equal times and no bindings, the place in the list decides. The first entry, "w0", is
    // dropped, and the others keep their order.
    memory.prune(now);
    EXPECT_EQ(memory.entries("K").front().signature.title, "w1");
}

TEST(DisplayMemoryPruning, ANinthConfigurationDropsTheLeastRecent)
{
    DisplayMemory memory;
    // The recordings share the same time, so it is the order of recording, not the time seen, that
    // makes "K1" the least recent. Eight configurations are kept.
    for (int i = 1; i <= 9; ++i)
        memory.record({ { id(1), live(mail, "x", Rect(0, 0, 10, 10)) } }, "K" + std::to_string(i), now);
    EXPECT_EQ(memory.configurations(), keys({ "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9" }));
    EXPECT_TRUE(memory.entries("K1").empty());
    // Recording a known key again only moves it to the end.
    memory.record({ { id(1), live(mail, "x", Rect(0, 0, 10, 10)) } }, "K2", now);
    EXPECT_EQ(memory.configurations(), keys({ "K3", "K4", "K5", "K6", "K7", "K8", "K9", "K2" }));
}

TEST(DisplayMemoryQueries, ForgetUnbindsGoneWindowsOnly)
{
    DisplayMemory memory;
    memory.record(
        { { id(1), live(mail, "a", Rect(0, 0, 10, 10)) }, { id(2), live(mail, "b", Rect(5, 5, 10, 10)) } }, "K", now);
    EXPECT_EQ(memory.frames("K"),
        (std::map<WindowId, Rect> { { id(1), Rect(0, 0, 10, 10) }, { id(2), Rect(5, 5, 10, 10) } }));
    const DisplayMemory before = memory;
    // The argument names the windows that still exist, not those to forget. Window 1 is missing
    // from it and loses its binding, while id 3, which was not recorded, changes nothing. The
    // entry of window 1 itself stays, ready to be matched to a later window.
    memory.forget({ id(2), id(3) });
    EXPECT_EQ(memory, before); // equality ignores bindings
    EXPECT_EQ(memory.frames("K"), (std::map<WindowId, Rect> { { id(2), Rect(5, 5, 10, 10) } }));
    EXPECT_EQ(memory.frame(id(2), "K"), Rect(5, 5, 10, 10));
    EXPECT_EQ(memory.frame(id(1), "K"), std::nullopt);
    EXPECT_EQ(memory.frame(id(2), "Unknown"), std::nullopt);
    EXPECT_TRUE(memory.frames("Unknown").empty());
}

TEST(DisplayMemoryRenaming, AConfigurationUnderFormerIdsIsTakenOnlyWhereTheNewKeyHasNone)
{
    struct Row {
        const char* name;
        std::vector<const char*> recorded; // each with window 1, "a" at its own x
        const char* former;
        const char* key;
        bool adopted;
        std::vector<const char*> configurations;
        double xUnderKey; // -1: nothing under the key
    };
    // Adopting renames the former configuration without moving it, so "New" takes the first place
    // that "Old" had. The result tells whether anything was renamed. It is false when the target
    // already has a configuration, when the former key has none, when both keys are equal and when
    // the new key is empty; in these cases the list stays unchanged.
    const Row rows[] = {
        { "the former key's windows move to the new key, in its place", { "Old", "Other" }, "Old", "New", true,
            { "New", "Other" }, 0 },
        { "a key that has its own configuration keeps it", { "Old", "New" }, "Old", "New", false, { "Old", "New" }, 1 },
        { "nothing under the former key", { "Other" }, "Old", "New", false, { "Other" }, -1 },
        { "the same key", { "Old" }, "Old", "Old", false, { "Old" }, 0 },
        { "an empty key", { "Old" }, "Old", "", false, { "Old" }, -1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplayMemory memory;
        double x = 0;
        // x counts up with each recorded key, 0 for the first and 1 for the second, so the frame
        // found under the key later shows which configuration it came from.
        for (const char* key : row.recorded)
            memory.record({ { id(1), live(mail, "a", Rect(x++, 0, 10, 10)) } }, key, now);
        EXPECT_EQ(memory.adopt(row.former, row.key), row.adopted);
        EXPECT_EQ(
            memory.configurations(), std::vector<std::string>(row.configurations.begin(), row.configurations.end()));
        const std::vector<DisplayMemory::Entry>& under = memory.entries(row.key);
        if (row.xUnderKey < 0) {
            EXPECT_TRUE(under.empty());
        } else {
            ASSERT_EQ(under.size(), 1u);
            EXPECT_EQ(under.front().frame.minX(), row.xUnderKey);
        }
    }
}

TEST(DisplayMemoryQueries, PlacementPrefersTheRememberedFrame)
{
    const std::vector visible { Rect(0, 0, 1440, 900) };
    const Rect offScreen(3000, 0, 800, 600);
    const Rect onScreen(10, 10, 800, 600);
    // A remembered frame that is on screen is returned as it is. One that is off every visible
    // area keeps its size and is centred: (1440 - 800) / 2 = 320 and (900 - 600) / 2 = 150. The
    // second frame is used only when nothing is remembered, so in the next line it is ignored
    // although it would fit.
    EXPECT_EQ(DisplayMemory::placement(onScreen, Rect(100, 100, 100, 100), visible), onScreen);
    EXPECT_EQ(DisplayMemory::placement(offScreen, onScreen, visible), Rect(320, 150, 800, 600));
    EXPECT_EQ(DisplayMemory::placement(std::nullopt, offScreen, visible), Rect(320, 150, 800, 600));
    EXPECT_EQ(DisplayMemory::placement(std::nullopt, std::nullopt, visible), std::nullopt);
}

TEST(DisplayMemoryJson, WritesConfigurationsOldestFirstWithoutBindings)
{
    DisplayMemory memory;
    memory.record({ { id(1), live(mail, "a", Rect(0, 0, 10, 10), "/a") } }, "K1", Date(5));
    memory.record({ { id(2), live(mail, "b", Rect(1, 2, 3, 4)) } }, "K2", Date(6));
    const auto written = memory.toJson();
    // The whole text is compared because it is the saved format. A frame is written as origin and
    // size, numbers keep a decimal part, and a window without a document has no "documentPath" at
    // all.
    EXPECT_EQ(base::json::write(written), R"({
  "configurations": [
    {
      "key": "K1",
      "windows": [
        {
          "frame": [
            [
              0.0,
              0.0
            ],
            [
              10.0,
              10.0
            ]
          ],
          "seen": 5.0,
          "signature": {
            "bundleID": "com.mail",
            "documentPath": "/a",
            "title": "a"
          }
        }
      ]
    },
    {
      "key": "K2",
      "windows": [
        {
          "frame": [
            [
              1.0,
              2.0
            ],
            [
              3.0,
              4.0
            ]
          ],
          "seen": 6.0,
          "signature": {
            "bundleID": "com.mail",
            "title": "b"
          }
        }
      ]
    }
  ]
}
)");
    const auto back = DisplayMemory::fromJson(written);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, memory);
    // Without bindings a loaded memory reports no frames by window, though its entries are there.
    // Windows have to be matched or recorded again first.
    EXPECT_TRUE(back->frames("K1").empty());
}

TEST(DisplayMemoryJson, AMaximizedWindowIsRememberedMaximizedAcrossASave)
{
    // Regression: maximized windows came back plain after a restart, since the
    // memory held frames only.
    DisplayMemory memory;
    memory.record({ { id(1),
                        DisplayMemory::Live(WindowSignature(mail, "full", std::nullopt), Rect(1920, 0, 2560, 1440),
                            DisplayMemory::Maximized::yes) },
                      { id(2), live(mail, "plain", Rect(10, 10, 400, 300)) } },
        "K", Date(5));
    EXPECT_TRUE(memory.maximized(id(1), "K"));
    EXPECT_FALSE(memory.maximized(id(2), "K"));
    const auto written = memory.toJson();
    const auto& windows = written["configurations"][0]["windows"];
    EXPECT_EQ(windows[0]["maximized"], base::json::Value(true));
    // Since the field is written only for maximized windows, reading has to take its absence as
    // not maximized, which the reloaded entries below confirm.
    EXPECT_FALSE(windows[1].contains("maximized")); // files stay as they were for plain windows
    const auto back = DisplayMemory::fromJson(written);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, memory);
    EXPECT_EQ(back->entries("K")[0].maximized, DisplayMemory::Maximized::yes);
    EXPECT_EQ(back->entries("K")[1].maximized, DisplayMemory::Maximized::no);

    // Seen plain later: no longer maximized.
    memory.record({ { id(1), live(mail, "full", Rect(1920, 0, 1000, 800)) } }, "K", Date(6));
    EXPECT_FALSE(memory.maximized(id(1), "K"));
}

TEST(DisplayMemoryJson, ReadingDropsEntriesOffTheKeysScreens)
{
    struct Row {
        const char* name;
        const char* key;
        Rect frame;
        bool kept;
    };
    // The frame must overlap one of the key's screens by more than 40 points. On a screen 1000
    // wide, x 960 leaves exactly 40 and the entry is dropped, while x 959 and y 759 leave 41 by 41
    // and it is kept. A configuration that loses its last entry disappears as well. Keys that
    // describe no screens are not filtered, which is why the short keys in the other tests can
    // hold frames anywhere.
    const Row rows[] = {
        { "overlap 20 wide", "?@0,0,1000x800", Rect(980, 0, 300, 300), false },
        { "overlap 40 wide is not enough", "?@0,0,1000x800", Rect(960, 0, 300, 300), false },
        { "overlap 41 by 41", "?@0,0,1000x800", Rect(959, 759, 300, 300), true },
        { "overlap 100 by 100", "?@0,0,1000x800", Rect(900, 700, 300, 300), true },
        { "on the second screen", "?@0,0,1000x800|B@1000,0,500x500", Rect(1100, 100, 300, 300), true },
        { "off every screen", "?@0,0,1000x800", Rect(2000, 0, 300, 300), false },
        { "a key that does not read back keeps everything", "not a key", Rect(5000, 5000, 1, 1), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DisplayMemory memory = stored({ { row.key, { entry(mail, "a", row.frame) } } });
        EXPECT_EQ(memory.entries(row.key).size(), row.kept ? 1u : 0u);
        EXPECT_EQ(memory.configurations().size(), row.kept ? 1u : 0u);
    }
}

TEST(DisplayMemoryJson, ReadingKeepsTheLastEightAndTheLastOfARepeatedKey)
{
    std::vector<std::pair<std::string, std::vector<Entry>>> configurations;
    for (int i = 1; i <= 10; ++i)
        configurations.push_back({ "K" + std::to_string(i), { entry(mail, "x", Rect(0, 0, 10, 10), i) } });
    configurations.push_back({ "K2", { entry(mail, "again", Rect(0, 0, 10, 10)) } });
    configurations.push_back({ "", { entry(mail, "no key", Rect(0, 0, 10, 10)) } });
    configurations.push_back({ "K5", {} }); // empty: skipped, the earlier K5 stays
    const DisplayMemory memory = stored(configurations);
    // The repeated "K2" replaces the earlier one and takes the later place, which leaves ten
    // usable keys. The last eight are kept, so "K1" and "K3" go. The configurations with an empty
    // key or no entries neither count towards the eight nor replace anything.
    EXPECT_EQ(memory.configurations(), keys({ "K4", "K5", "K6", "K7", "K8", "K9", "K10", "K2" }));
    EXPECT_EQ(memory.entries("K2"), (std::vector { entry(mail, "again", Rect(0, 0, 10, 10)) }));
    EXPECT_EQ(memory.entries("K5").size(), 1u);
}

TEST(DisplayMemoryJson, ReadingIsAllOrNothing)
{
    struct Row {
        const char* name;
        const char* text;
        bool ok;
    };
    const char* entryText = R"({"signature": {"bundleID": "a", "title": "t"}, "frame": [[0, 0], [10, 10]], "seen": 1})";
    // The rows below hold plain pointers, so this string needs a name and has to live as long as
    // the table.
    const std::string good = std::string(R"({"configurations": [{"key": "K", "windows": [)") + entryText + "]}]}";
    // Missing and null "configurations" both read as an empty memory, but a wrong type or a
    // missing field anywhere refuses the whole text. That includes the last row: a configuration
    // with an empty key would be skipped, yet its windows are still checked.
    const Row rows[] = {
        { "well formed", good.c_str(), true },
        { "no configurations", "{}", true },
        { "null configurations", R"({"configurations": null})", true },
        { "unknown keys", R"({"configurations": [], "other": 1})", true },
        { "not an object", "[]", false },
        { "configurations not a list", R"({"configurations": {}})", false },
        { "key missing", R"({"configurations": [{"windows": []}]})", false },
        { "key not a string", R"({"configurations": [{"key": 1, "windows": []}]})", false },
        { "windows missing", R"({"configurations": [{"key": "K"}]})", false },
        { "seen missing",
            R"({"configurations": [{"key": "K", "windows": [{"signature": {"bundleID": "a", "title": "t"}, "frame": [[0, 0], [1, 1]]}]}]})",
            false },
        { "frame malformed",
            R"({"configurations": [{"key": "K", "windows": [{"signature": {"bundleID": "a", "title": "t"}, "frame": [0, 0, 1, 1], "seen": 1}]}]})",
            false },
        { "signature malformed",
            R"({"configurations": [{"key": "K", "windows": [{"signature": {"title": "t"}, "frame": [[0, 0], [1, 1]], "seen": 1}]}]})",
            false },
        { "a bad entry in a skipped configuration", R"({"configurations": [{"key": "", "windows": [{"seen": 1}]}]})",
            false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = base::json::parse(row.text);
        // Each text is valid JSON, so a refusal in the next line comes from fromJson and not from
        // the parser.
        ASSERT_TRUE(value.ok());
        EXPECT_EQ(DisplayMemory::fromJson(*value).ok(), row.ok);
    }
}
