/*
 * Checks how live windows are paired with the entries stored under a configuration key. A match
 * first honours windows already bound to an entry, then pairs the rest by document and title, and
 * last, if asked, by their place in the overall arrangement. Each pair found is bound in the
 * memory, so a later match of the same window reports it as tied; the order of calls within a test
 * therefore matters. The static helpers for pairing and arrangement are tested on their own with
 * plain lists and return indices or numbers without binding anything.
 */
#include "VelmorCore/DisplayMemoryFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fixtures;
using Match = DisplayMemory::Match;
using Matched = DisplayMemory::Matched;
using Arrange = DisplayMemory::Arrange;
using MatchResult = std::map<WindowId, Matched>;

namespace {

constexpr const char* mail = "com.mail";
const std::string key = "K";

} // namespace

TEST(DisplayMemoryMatching, MatchKindsHaveRawTexts)
{
    for (const Match m : { Match::tied, Match::title, Match::arrangement })
        EXPECT_EQ(DisplayMemory::matchFromRaw(DisplayMemory::raw(m)), m);
    EXPECT_EQ(DisplayMemory::raw(Match::arrangement), "arrangement");
    // Raw texts are compared with case, and an unknown text gives no value instead of some default
    // kind.
    EXPECT_EQ(DisplayMemory::matchFromRaw("Tied"), std::nullopt);
    EXPECT_EQ(DisplayMemory::matchFromRaw(""), std::nullopt);
}

TEST(DisplayMemoryMatching, UnknownKeyFindsNothingAndCreatesNothing)
{
    DisplayMemory memory = stored({ { key, { entry(mail, "Inbox", Rect(0, 0, 10, 10)) } } });
    const DisplayMemory before = memory;
    const DisplayMemory::LiveWindows windows { { id(1), live(mail, "Inbox", Rect(0, 0, 10, 10)) } };
    EXPECT_TRUE(memory.match(windows, "Other", Arrange::on).empty());
    EXPECT_TRUE(memory.match(windows, "", Arrange::on).empty());
    // A lookup must not leave an empty configuration behind for a key it does not find, so both
    // the contents and the list of keys are compared.
    EXPECT_EQ(memory, before);
    EXPECT_EQ(memory.configurations(), std::vector<std::string> { key });
    EXPECT_TRUE(memory.entries("Other").empty());
}

TEST(DisplayMemoryMatching, KeysCompareAsUnicodeTexts)
{
    // The stored key has a single precomposed letter, the one looked up has an "e" followed by a
    // combining accent. Their bytes differ but the texts are canonically equivalent, so a plain
    // byte comparison would miss the entry.
    DisplayMemory memory = stored({ { "Caf\u00E9", { entry(mail, "Inbox", Rect(1, 2, 3, 4)) } } });
    const auto result = memory.match({ { id(1), live(mail, "Inbox", std::nullopt) } }, "Cafe\u0301", Arrange::off);
    EXPECT_EQ(result, (MatchResult { { id(1), { Rect(1, 2, 3, 4), Match::title } } }));
}

TEST(DisplayMemoryMatching, TiedEntryWinsOverABetterTitle)
{
    DisplayMemory memory = stored(
        { { key, { entry(mail, "Draft", Rect(0, 0, 100, 100)), entry(mail, "Inbox", Rect(500, 0, 100, 100)) } } });
    // This call also does the setup: it binds window 1 to the "Draft" entry, and the tied results
    // below depend on that.
    ASSERT_EQ(memory.match({ { id(1), live(mail, "Draft", Rect(0, 0, 100, 100)) } }, key, Arrange::off).at(id(1)).how,
        Match::title);
    // The window now shows the title of the other, still unbound entry.
    const auto result = memory.match({ { id(1), live(mail, "Inbox", Rect(500, 0, 100, 100)) } }, key, Arrange::on);
    EXPECT_EQ(result, (MatchResult { { id(1), { Rect(0, 0, 100, 100), Match::tied } } }));
    // Without a frame the window is still tied.
    EXPECT_EQ(memory.match({ { id(1), live(mail, "Inbox", std::nullopt) } }, key, Arrange::on),
        (MatchResult { { id(1), { Rect(0, 0, 100, 100), Match::tied } } }));
}

TEST(DisplayMemoryMatching, PairsByScoreThenDistanceThenIdThenIndex)
{
    struct Row {
        const char* name;
        std::vector<DisplayMemory::Entry> entries;
        DisplayMemory::LiveWindows windows;
        std::map<WindowId, std::size_t> pairs;
    };
    const Rect left(0, 0, 100, 100);
    const Rect right(500, 0, 100, 100);
    // In the first row window 7 is 20 points from the right entry and window 3 is 100 away, so
    // window 7 takes it and window 3 is left with the other one, 400 away. Going through the
    // windows by id would have given window 3 the right entry. In the score row "Inbox (3)" lies
    // exactly under the window, but the equal title "Inbox (5)" wins from 500 points away.
    const Row rows[] = {
        { "nearest pair first, whatever the ids", { entry(mail, "Doc", left), entry(mail, "Doc", right) },
            { { id(3), live(mail, "Doc", Rect(400, 0, 100, 100)) },
                { id(7), live(mail, "Doc", Rect(520, 0, 100, 100)) } },
            { { id(3), 0 }, { id(7), 1 } } },
        { "equal distances: the smaller id takes the earlier entry",
            { entry(mail, "Doc", left), entry(mail, "Doc", right) },
            { { id(9), live(mail, "Doc", std::nullopt) }, { id(4), live(mail, "Doc", std::nullopt) } },
            { { id(4), 0 }, { id(9), 1 } } },
        { "a higher score beats a nearer frame", { entry(mail, "Inbox (3)", left), entry(mail, "Inbox (5)", right) },
            { { id(1), live(mail, "Inbox (5)", left) } }, { { id(1), 1 } } },
        { "the same document beats the same title", { entry(mail, "Doc", left), entry(mail, "Other", right, 0, "/d") },
            { { id(1), live(mail, "Doc", left, "/d") } }, { { id(1), 1 } } },
        { "another document never pairs", { entry(mail, "Doc", left, 0, "/a") },
            { { id(1), live(mail, "Doc", left, "/b") } }, {} },
        { "another application never pairs", { entry("com.other", "Doc", left) },
            { { id(1), live(mail, "Doc", left) } }, {} },
        { "no pairing by application alone", { entry(mail, "Inbox", left) }, { { id(1), live(mail, "Sent", left) } },
            {} },
        { "a frame that is not a number sorts last", { entry(mail, "Doc", left) },
            { { id(1), live(mail, "Doc", Rect(std::numeric_limits<double>::quiet_NaN(), 0, 100, 100)) },
                { id(2), live(mail, "Doc", Rect(900, 0, 100, 100)) } },
            { { id(2), 0 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMemory::pairs(row.windows, row.entries, DisplayMemory::Pairing::scored), row.pairs);
    }
}

// Of the three windows, the first differs from its entry only in the number and the second only by
// lacking the document path. Scored pairing tolerates a different number, exact pairing does not,
// so window 3 alone is paired.
TEST(DisplayMemoryMatching, ExactPairingNeedsEqualSignatures)
{
    const std::vector entries { entry(mail, "Inbox (3)", Rect(0, 0, 10, 10)),
        entry(mail, "Doc", Rect(0, 0, 10, 10), 0, "/d") };
    const DisplayMemory::LiveWindows windows { { id(1), live(mail, "Inbox (4)", Rect(0, 0, 10, 10)) },
        { id(2), live(mail, "Doc", Rect(0, 0, 10, 10)) }, { id(3), live(mail, "Doc", Rect(0, 0, 10, 10), "/d") } };
    EXPECT_EQ(DisplayMemory::pairs(windows, entries, DisplayMemory::Pairing::exactOnly),
        (std::map<WindowId, std::size_t> { { id(3), 1 } }));
}

TEST(DisplayMemoryMatching, BindsWhatItMatchesAndMatchesAgainAsTied)
{
    // Window 5 takes "Inbox" by title. That leaves one window for two entries, so arrangement
    // considers just the newer one, "Drafts" seen at 2, and passes over "Old" seen at 1.
    DisplayMemory memory = stored({ { key,
        { entry(mail, "Inbox", Rect(0, 0, 400, 300), 1), entry(mail, "Drafts", Rect(400, 0, 400, 300), 2),
            entry(mail, "Old", Rect(0, 300, 400, 300), 1) } } });
    const DisplayMemory::LiveWindows windows { { id(5), live(mail, "Inbox", Rect(10, 10, 400, 300)) },
        { id(6), live(mail, "Compose", Rect(0, 0, 800, 600)) } };

    const auto first = memory.match(windows, key, Arrange::on);
    EXPECT_EQ(first,
        (MatchResult { { id(5), { Rect(0, 0, 400, 300), Match::title } },
            { id(6), { Rect(400, 0, 400, 300), Match::arrangement } } }));
    EXPECT_EQ(memory.frames(key),
        (std::map<WindowId, Rect> { { id(5), Rect(0, 0, 400, 300) }, { id(6), Rect(400, 0, 400, 300) } }));

    // The same pairs are now found through their bindings. restore gives the frames without the
    // kind of match, and the stored frames stay as they were although the windows are elsewhere.
    const auto second = memory.restore(windows, key, Arrange::on);
    EXPECT_EQ(
        second, (std::map<WindowId, Rect> { { id(5), Rect(0, 0, 400, 300) }, { id(6), Rect(400, 0, 400, 300) } }));
    EXPECT_EQ(memory.match(windows, key, Arrange::on),
        (MatchResult {
            { id(5), { Rect(0, 0, 400, 300), Match::tied } }, { id(6), { Rect(400, 0, 400, 300), Match::tied } } }));
}

TEST(DisplayMemoryMatching, ArrangementOffLeavesTheRestUnbound)
{
    DisplayMemory memory = stored({ { key, { entry(mail, "Inbox", Rect(0, 0, 10, 10)) } } });
    EXPECT_TRUE(memory.match({ { id(1), live(mail, "Sent", Rect(0, 0, 10, 10)) } }, key, Arrange::off).empty());
    // frames lists bound entries, so an empty result shows that the failed match left no binding
    // behind.
    EXPECT_TRUE(memory.frames(key).empty());
}

TEST(DisplayMemoryMatching, ArrangementSkipsWindowsWithoutFramesAndOtherDocuments)
{
    DisplayMemory memory = stored({ { key, { entry(mail, "Doc", Rect(0, 0, 10, 10), 0, "/a") } } });
    // Window 1 has a frame but belongs to another document, and window 2 has no frame to arrange.
    // Either reason alone keeps a window out, and the entry stays free for the match that follows.
    const DisplayMemory::LiveWindows windows { { id(1), live(mail, "Doc", Rect(0, 0, 10, 10), "/b") },
        { id(2), live(mail, "Other", std::nullopt) } };
    EXPECT_TRUE(memory.match(windows, key, Arrange::on).empty());
    // Without a frame a window still pairs by title, at distance 0.
    EXPECT_EQ(memory.match({ { id(2), live(mail, "Doc", std::nullopt, "/a") } }, key, Arrange::on),
        (MatchResult { { id(2), { Rect(0, 0, 10, 10), Match::title } } }));
}

TEST(DisplayMemoryMatching, ArrangementTakesOnlyTheNewestEntries)
{
    // The older entry sits exactly where the window is; only the newer one is a candidate.
    DisplayMemory memory = stored(
        { { key, { entry(mail, "A", Rect(0, 0, 500, 500), 10), entry(mail, "B", Rect(900, 900, 100, 100), 20) } } });
    EXPECT_EQ(memory.match({ { id(1), live(mail, "C", Rect(0, 0, 500, 500)) } }, key, Arrange::on),
        (MatchResult { { id(1), { Rect(900, 900, 100, 100), Match::arrangement } } }));
}

TEST(DisplayMemoryMatching, ArrangementPairsSideBySideWindows)
{
    // The frames differ in size, but only relative place and share of the area count. On both
    // sides the left frame has position 0, the right one position 1, and each covers half of the
    // total, so the pairs fit exactly.
    const std::vector entries { entry(mail, "Right", Rect(900, 0, 700, 800)),
        entry(mail, "Left", Rect(0, 0, 700, 800)) };
    const DisplayMemory::LiveWindows windows { { id(1), live(mail, "x", Rect(800, 0, 800, 900)) },
        { id(2), live(mail, "y", Rect(0, 0, 800, 900)) } };
    EXPECT_EQ(DisplayMemory::arrangementPairs(windows, entries),
        (std::map<WindowId, std::size_t> { { id(1), 0 }, { id(2), 1 } }));
}

TEST(DisplayMemoryMatching, ArrangementReadsColumnsThenRows)
{
    struct Row {
        const char* name;
        std::vector<Rect> frames;
        std::vector<DisplayMemory::Arranged> expected;
    };
    // The position is the rank divided by the number of frames less one, and the share is the
    // frame's area over the total. Ranks go by 40-point column, then by y: x 39 and x 0 share a
    // column, x 40 starts the next, and x -1 falls in the one before 0. Areas of 300 and 100 give
    // shares of 0.75 and 0.25. A single frame gets 0.5, and a total area of 0 gives shares of 0,
    // since dividing would yield no number.
    const Row rows[] = {
        { "none", {}, {} },
        { "one frame sits in the middle", { Rect(0, 0, 10, 10) }, { { 0.5, 1 } } },
        { "three equal frames", { Rect(0, 0, 10, 10), Rect(100, 0, 10, 10), Rect(200, 0, 10, 10) },
            { { 0, 1.0 / 3 }, { 0.5, 1.0 / 3 }, { 1, 1.0 / 3 } } },
        { "lower in the same 40-point column comes later", { Rect(39, 500, 10, 30), Rect(0, 0, 10, 10) },
            { { 1, 0.75 }, { 0, 0.25 } } },
        { "the next column comes after a lower frame", { Rect(40, 0, 10, 10), Rect(0, 500, 10, 10) },
            { { 1, 0.5 }, { 0, 0.5 } } },
        { "negative x floors to the left column", { Rect(0, 0, 10, 10), Rect(-1, 100, 10, 10) },
            { { 1, 0.5 }, { 0, 0.5 } } },
        { "no area gives no share", { Rect(0, 0, 0, 10), Rect(50, 0, 10, 0) }, { { 0, 0 }, { 1, 0 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayMemory::arrangement(row.frames), row.expected);
    }
}

TEST(DisplayMemoryMatching, ArrangementSurvivesFramesNoScreenHas)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The columns of these x values fit no integer type, and converting them to one would be
    // undefined behaviour. Only the place of -inf is fixed here: it comes first.
    const auto arranged
        = DisplayMemory::arrangement({ Rect(nan, 0, 10, 10), Rect(-inf, 0, 10, 10), Rect(1e300, 0, inf, 10) });
    ASSERT_EQ(arranged.size(), 3u);
    EXPECT_EQ(arranged[1].position, 0);
}
