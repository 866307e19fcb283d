/*
 * Checks the undo record of an organize run: which frame a window gets back, how the record passes
 * through JSON, and how a newer record is merged onto an earlier one. A record holds entries of
 * window id, signature and old frame. plan pairs them with the live windows, by id within the same
 * run and by signature for an earlier one, and gives a target for each paired window that is out
 * of place. A merged record already carries ids of the present run, so it is planned as the same
 * run.
 */
#include "BrantleCore/Organize/OrganizeUndo.h"

#include "Base/Json.h"

#include <gtest/gtest.h>

using base::Rect;
using base::WindowId;
using brantle::OrganizeUndo;
using velmor::WindowSignature;

namespace {

// The records in these tests share this configuration key. plan takes no configuration, so the key
// matters only for storing a record and for carrying it through a merge.
const std::string laptop = "B@0,0,1440x900";

// Leaves the maximized state to its default, which the JSON test further down shows to count as
// not maximized.
OrganizeUndo::Entry entry(std::uint64_t id, const char* app, const char* title, Rect frame)
{
    return { WindowId { id }, WindowSignature(app, title), frame };
}

// An empty frame stands for a window that is listed but whose place is not known, which plan
// treats differently from a window that is missing.
OrganizeUndo::LiveWindow live(std::uint64_t id, const char* app, const char* title, std::optional<Rect> frame)
{
    return { WindowId { id }, WindowSignature(app, title), frame };
}

using Targets = std::map<WindowId, Rect>;
using Maximized = OrganizeUndo::Maximized;

// The frames of `plan`'s targets.
Targets frames(const std::map<WindowId, OrganizeUndo::Target>& plan)
{
    // Dropping the maximized state lets a test compare ids and frames alone. The map is sorted by
    // id, so the order in which live windows were listed does not show in the comparison.
    Targets out;
    for (const auto& [id, target] : plan)
        out.emplace(id, target.frame);
    return out;
}

} // namespace

TEST(OrganizeUndo, MakingSortsByIdDecodingKeepsTheStoredOrder)
{
    // The ids come in as 30, 10, 20, so the expected 10, 20, 30 cannot result from keeping or
    // reversing the input.
    const OrganizeUndo record(laptop, base::Date(100),
        { entry(30, "com.a", "c", { 0, 0, 1, 1 }), entry(10, "com.a", "a", { 0, 0, 1, 1 }),
            entry(20, "com.a", "b", { 0, 0, 1, 1 }) });
    // Asserted rather than expected, because the indexing that follows would run past the end of a
    // shorter list.
    ASSERT_EQ(record.entries.size(), 3u);
    EXPECT_EQ(record.entries[0].id, WindowId { 10 });
    EXPECT_EQ(record.entries[1].id, WindowId { 20 });
    EXPECT_EQ(record.entries[2].id, WindowId { 30 });

    auto stored = record.toJson();
    // This gives a stored order of 30, 20, 10, which making a record does not produce. Decoding
    // through the sorting path would turn it back to 10, 20, 30 and fail the checks.
    std::swap(stored["entries"][0], stored["entries"][2]);
    const auto decoded = OrganizeUndo::fromJson(stored);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->entries[0].id, WindowId { 30 });
    EXPECT_EQ(decoded->entries[2].id, WindowId { 10 });
}

TEST(OrganizeUndo, JsonRoundTripAndStrictDecoding)
{
    // The id is the largest 64-bit unsigned value, which neither a signed integer nor a double can
    // hold exactly. The date has a fraction that binary floating point does hold exactly, so plain
    // equality can be asked for after the round trip.
    const OrganizeUndo record(laptop, base::Date(789.25),
        { { WindowId { 18446744073709551615ull }, WindowSignature("com.a", "Doc", "/tmp/a.txt"), { 1, 2, 3, 4 } } });
    const auto decoded = OrganizeUndo::fromJson(record.toJson());
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, record);

    struct Row {
        const char* name;
        void (*spoil)(base::json::Value&);
    };
    // Each row breaks one thing in a record that otherwise decodes, so the refusal must come from
    // that one change. The negative id is the subtle one: converted silently to an unsigned 64-bit
    // number, -1 would become 18446744073709551615, the very id used above.
    const Row rows[] = {
        { "entry without a frame", [](base::json::Value& v) { v["entries"][0].erase("frame"); } },
        { "date as a string", [](base::json::Value& v) { v["at"] = "yesterday"; } },
        { "no config", [](base::json::Value& v) { v.erase("config"); } },
        { "negative id", [](base::json::Value& v) { v["entries"][0]["id"] = -1; } },
        { "signature without a title", [](base::json::Value& v) { v["entries"][0]["signature"].erase("title"); } },
        { "entries not a list", [](base::json::Value& v) { v["entries"] = base::json::Value::object(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Encoded anew for each row, so that the damage of one row does not carry over into the
        // next.
        auto stored = record.toJson();
        row.spoil(stored);
        EXPECT_FALSE(OrganizeUndo::fromJson(stored).ok());
    }
}

TEST(OrganizeUndo, PlanPutsWindowsBackByIdInTheSameRunAndBySignatureOtherwise)
{
    const Rect before { 100, 100, 800, 600 };
    // Far from the old frame in every value, so an empty plan below means that no window was
    // matched, not that it was already in place.
    const Rect organized { 0, 0, 720, 900 };
    const OrganizeUndo record(laptop, base::Date(0), { entry(7, "com.a", "Inbox", before) });
    // The title changed since the run: only the id still finds it.
    const std::vector<OrganizeUndo::LiveWindow> windows { live(7, "com.a", "Drafts", organized) };
    EXPECT_EQ(frames(record.plan(windows, OrganizeUndo::Run::same)), (Targets { { WindowId { 7 }, before } }));
    // The stored title Inbox is not Drafts, and a shared application is not enough to pair them,
    // so the entry goes without a window.
    EXPECT_EQ(frames(record.plan(windows, OrganizeUndo::Run::earlier)), Targets {});

    // After a restart the id is another window's: the signature decides.
    const std::vector<OrganizeUndo::LiveWindow> relaunched { live(7, "com.b", "Other", organized),
        live(42, "com.a", "Inbox", organized) };
    // The target is listed under the live id 42, not under the stored id 7. Window 7 belongs to
    // another application now and must stay where it is.
    EXPECT_EQ(frames(record.plan(relaunched, OrganizeUndo::Run::earlier)), (Targets { { WindowId { 42 }, before } }));

    // A window claimed by its id, even one without a known frame, is taken by no
    // other entry's signature.
    const Rect other { 300, 300, 400, 400 };
    // Both entries carry the same signature, but only window 7 is live. Entry 7 claims it by id
    // and entry 8 gets nothing; if the signature of entry 8 could take it too, window 7 might be
    // sent to 300,300 instead of 100,100.
    const OrganizeUndo twins(
        laptop, base::Date(0), { entry(7, "com.a", "Inbox", before), entry(8, "com.a", "Inbox", other) });
    EXPECT_EQ(frames(twins.plan({ live(7, "com.a", "Inbox", std::nullopt) }, OrganizeUndo::Run::same)),
        (Targets { { WindowId { 7 }, before } }));
}

TEST(OrganizeUndo, PlanTieBreaks)
{
    // The present frame differs from both old ones, so every pairing made below shows up as a
    // target.
    const Rect first { 0, 0, 500, 500 }, second { 500, 0, 500, 500 }, now { 10, 10, 100, 100 };
    // Two entries score alike against window 5: the earlier entry (lower id) takes it,
    // the other one takes the best free window.
    const OrganizeUndo record(
        laptop, base::Date(0), { entry(2, "com.a", "Inbox (3)", second), entry(1, "com.a", "Inbox (4)", first) });
    // The entries were given as 2, 1, but making the record sorts them. Entry 1 therefore chooses
    // first and sends window 5 to its own frame, and entry 2 is left without a window.
    EXPECT_EQ(frames(record.plan({ live(5, "com.a", "Inbox (9)", now) }, OrganizeUndo::Run::earlier)),
        (Targets { { WindowId { 5 }, first } }));
    // The live windows are listed as 6, 5, so the list order cannot be what gives window 5 to
    // entry 1. Entry 2 loses that window and falls back to 6 rather than going without.
    EXPECT_EQ(frames(record.plan(
                  { live(6, "com.a", "Inbox", now), live(5, "com.a", "Inbox (9)", now) }, OrganizeUndo::Run::earlier)),
        (Targets { { WindowId { 5 }, first }, { WindowId { 6 }, second } }));

    // One entry, two live windows scoring alike: the lower live id wins.
    const OrganizeUndo single(laptop, base::Date(0), { entry(1, "com.a", "Notes", first) });
    // Window 9 is listed first, so taking the first of two equal matches would fail here.
    EXPECT_EQ(frames(single.plan(
                  { live(9, "com.a", "Notes", now), live(4, "com.a", "Notes", now) }, OrganizeUndo::Run::earlier)),
        (Targets { { WindowId { 4 }, first } }));
    // A better score beats a lower id.
    EXPECT_EQ(frames(single.plan(
                  { live(3, "com.a", "notes", now), live(8, "com.a", "Notes", now) }, OrganizeUndo::Run::earlier)),
        (Targets { { WindowId { 8 }, first } }));
    // Only the same application counts, never an app-only match.
    EXPECT_EQ(frames(single.plan({ live(3, "com.a", "Other", now) }, OrganizeUndo::Run::earlier)), Targets {});
}

TEST(OrganizeUndo, PlanLeavesWindowsThatAreAlreadyInPlace)
{
    const Rect before { 100, 100, 800, 600 };
    struct Row {
        const char* name;
        // None is a window whose frame is unknown. It cannot be shown to be in place, so it gets a
        // target.
        std::optional<Rect> live;
        bool moves;
    };
    // The rows close in on the tolerance from both sides. Against 100, 100, 800, 600 a difference
    // of 2 in all four values is still in place, while a width of 802.5 alone makes the window
    // move. The values are judged one by one, so three that fit do not make up for one that does
    // not.
    const Row rows[] = {
        { "exactly in place", before, false },
        { "2 points off in every value", Rect { 102, 98, 802, 598 }, false },
        { "2.5 points off in one value", Rect { 100, 100, 802.5, 600 }, true },
        { "far away", Rect { 900, 100, 800, 600 }, true },
        { "no known frame", std::nullopt, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const OrganizeUndo record(laptop, base::Date(0), { entry(1, "com.a", "Doc", before) });
        // Paired by id, so the pairing succeeds in every row and the live frame alone decides
        // whether there is a target.
        const auto targets = record.plan({ live(1, "com.a", "Doc", row.live) }, OrganizeUndo::Run::same);
        EXPECT_EQ(targets.contains(WindowId { 1 }), row.moves);
    }
    const OrganizeUndo record(laptop, base::Date(0), { entry(1, "com.a", "Doc", before) });
    // A record whose windows are all gone gives an empty plan, not an error.
    EXPECT_TRUE(record.plan({}, OrganizeUndo::Run::same).empty());
}

TEST(OrganizeUndo, AMaximizedWindowIsStoredAsSoAndRecordsWrittenBeforeStillLoad)
{
    // One entry leaves the state out and the other sets it, so both stored forms can be looked at
    // in one record.
    const OrganizeUndo record(laptop, base::Date(5),
        { { WindowId { 1 }, WindowSignature("com.a", "Plain"), { 0, 25, 700, 500 } },
            { WindowId { 2 }, WindowSignature("com.a", "Full"), { 0, 25, 1440, 875 }, Maximized::yes } });
    const base::json::Value stored = record.toJson();
    // The key is written only for a maximized window. A plain entry keeps the form it had before
    // the state existed.
    EXPECT_FALSE(stored["entries"][0].contains("maximized")) << "a plain window is stored as before";
    EXPECT_EQ(stored["entries"][1]["maximized"], base::json::Value(true));
    const auto decoded = OrganizeUndo::fromJson(stored);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, record);

    struct Row {
        const char* name;
        void (*change)(base::json::Value&);
        std::optional<Maximized> loaded; // none: the record cannot be decoded
    };
    // A missing key, false and null all load as not maximized. A value of another type makes the
    // whole record fail instead of being read as true or false: even 1, which a lenient reader
    // would take for true, is refused.
    const Row rows[] = {
        { "written before the state was kept", [](base::json::Value& v) { v["entries"][1].erase("maximized"); },
            Maximized::no },
        { "false", [](base::json::Value& v) { v["entries"][1]["maximized"] = false; }, Maximized::no },
        { "null", [](base::json::Value& v) { v["entries"][1]["maximized"] = nullptr; }, Maximized::no },
        { "a string", [](base::json::Value& v) { v["entries"][1]["maximized"] = "yes"; }, std::nullopt },
        { "a number", [](base::json::Value& v) { v["entries"][1]["maximized"] = 1; }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The change goes into a copy, because the stored value is the starting point of every
        // row.
        base::json::Value changed = stored;
        row.change(changed);
        const auto loaded = OrganizeUndo::fromJson(changed);
        // Asserted, because the entry below may be read only from a record that decoded. Once both
        // sides agree, an expected state implies that there is one.
        ASSERT_EQ(loaded.ok(), row.loaded.has_value());
        if (row.loaded) {
            EXPECT_EQ(loaded->entries[1].maximized, *row.loaded);
        }
    }
}

TEST(OrganizeUndo, PlanPutsAMaximizedWindowBackMaximized)
{
    const Rect full { 0, 25, 1440, 875 };
    const Rect organized { 0, 25, 720, 875 };
    // Both entries have the same old frame, so any difference between the two windows in the plan
    // comes from the stored state.
    const OrganizeUndo record(laptop, base::Date(0),
        { { WindowId { 1 }, WindowSignature("com.a", "Full"), full, Maximized::yes },
            { WindowId { 2 }, WindowSignature("com.a", "Plain"), full } });
    struct Row {
        const char* name;
        Rect full; // where the maximized window is
        Maximized fullNow;
        Maximized plainNow; // the plain window sits at its old frame
        // Whole targets rather than frames, since the maximized state is part of what is compared
        // here.
        std::map<WindowId, OrganizeUndo::Target> expected;
    };
    // The state is compared only for an entry stored as maximized. In the third row window 1 has
    // exactly its old frame and still gets a target, because it is no longer maximized. In the
    // last row window 2 is maximized at its old frame, but its entry is plain, so the matching
    // frame is enough to leave it alone.
    const Row rows[] = {
        { "moved away: back to its frame, maximized", organized, Maximized::no, Maximized::no,
            { { WindowId { 1 }, { full, Maximized::yes } } } },
        { "at its frame and maximized: left alone", full, Maximized::yes, Maximized::no, {} },
        { "at its frame but no longer maximized: maximized again", full, Maximized::no, Maximized::no,
            { { WindowId { 1 }, { full, Maximized::yes } } } },
        { "a plain window maximized since is left alone", full, Maximized::yes, Maximized::yes, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The two titles differ, so matching by id and matching by signature lead to the same
        // pairs.
        const std::vector<OrganizeUndo::LiveWindow> windows {
            { WindowId { 1 }, WindowSignature("com.a", "Full"), row.full, row.fullNow },
            { WindowId { 2 }, WindowSignature("com.a", "Plain"), full, row.plainNow },
        };
        EXPECT_EQ(record.plan(windows, OrganizeUndo::Run::same), row.expected);
        // Found by signature after a restart, the same.
        EXPECT_EQ(record.plan(windows, OrganizeUndo::Run::earlier), row.expected);
    }
}

TEST(OrganizeUndo, ASecondRunUsedToReplaceTheUndoOfTheFirst)
{
    // A run that moved one window replaced the record of the run before it,
    // so the undo put back that one window and left the rest in their piles.
    // The newer record keeps every window the earlier one holds at its place
    // from before the earlier run, and adds the windows it lacks.
    const Rect inboxBefore { 100, 100, 500, 400 }, sentBefore { 700, 300, 600, 500 };
    // The frames stand for different moments: the old places precede the earlier run, moved is
    // what the newer run found for Inbox and Sent, and organized is where the windows are now. An
    // expected entry holding moved would mean that the merge had lost an old place.
    const Rect organized { 0, 25, 720, 875 }, moved { 300, 300, 720, 875 }, drafts { 200, 200, 400, 300 };
    struct Row {
        const char* name;
        OrganizeUndo earlier;
        // Tells the merge whether the ids in the earlier record still name the same windows.
        OrganizeUndo::Run earlierRun;
        std::vector<OrganizeUndo::LiveWindow> live;
        std::vector<OrganizeUndo::Entry> expected;
    };
    const OrganizeUndo earlier(
        laptop, base::Date(10), { entry(1, "com.a", "Inbox", inboxBefore), entry(2, "com.a", "Sent", sentBefore) });
    // In the third row the earlier record holds Inbox under id 1, which is Drafts now. Inbox is
    // found by signature as window 7, so its old place goes under id 7, and id 1 gets the place of
    // Drafts. An entry without a live window is kept in the same run, where its id still holds,
    // but dropped after an earlier run, where the id may name another window.
    const Row rows[] = {
        { "same run: the earlier places win, a new window is added", earlier, OrganizeUndo::Run::same,
            { live(1, "com.a", "Inbox", organized), live(2, "com.a", "Sent", organized),
                live(3, "com.a", "Drafts", organized) },
            { entry(1, "com.a", "Inbox", inboxBefore), entry(2, "com.a", "Sent", sentBefore),
                entry(3, "com.a", "Drafts", drafts) } },
        { "same run: a window not listed now keeps its entry", earlier, OrganizeUndo::Run::same,
            { live(1, "com.a", "Inbox", organized) },
            { entry(1, "com.a", "Inbox", inboxBefore), entry(2, "com.a", "Sent", sentBefore) } },
        { "earlier run: entries take the live ids their signatures find", earlier, OrganizeUndo::Run::earlier,
            { live(1, "com.a", "Drafts", organized), live(7, "com.a", "Inbox", organized),
                live(8, "com.a", "Sent", organized) },
            { entry(1, "com.a", "Drafts", drafts), entry(7, "com.a", "Inbox", inboxBefore),
                entry(8, "com.a", "Sent", sentBefore) } },
        { "earlier run: an entry that finds no window is dropped, its old id names Drafts now", earlier,
            OrganizeUndo::Run::earlier, { live(1, "com.a", "Drafts", organized), live(7, "com.a", "Inbox", organized) },
            { entry(1, "com.a", "Drafts", drafts), entry(7, "com.a", "Inbox", inboxBefore) } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The newer run found every live window where the rows put them, Drafts
        // at its own place, and moved them.
        std::vector<OrganizeUndo::Entry> found;
        for (const OrganizeUndo::LiveWindow& window : row.live) {
            // The earlier record lacks Drafts, so the frame found by the newer run has to survive
            // the merge. The other windows get a frame that the merge has to replace.
            const bool isDrafts = window.signature == WindowSignature("com.a", "Drafts");
            found.push_back({ window.id, window.signature, isDrafts ? drafts : moved });
        }
        // Dated 20 where the earlier record has 10, so the check of the merged date tells which of
        // the two it was taken from.
        const OrganizeUndo newer(laptop, base::Date(20), found);

        const OrganizeUndo merged = newer.mergedOnto(row.earlier, row.live, row.earlierRun);
        EXPECT_EQ(merged.config, laptop);
        EXPECT_EQ(merged.at, base::Date(20));
        // Passing the expected entries through the constructor sorts them by id, so the merged
        // entries are held to that order too.
        EXPECT_EQ(merged.entries, OrganizeUndo(laptop, base::Date(20), row.expected).entries);
        // Undone in this run, it puts back the places from before the earlier run.
        const auto targets = frames(merged.plan(row.live, OrganizeUndo::Run::same));
        for (const OrganizeUndo::Entry& expected : row.expected) {
            const auto target = targets.find(expected.id);
            // An entry can be kept without having a target. In the second row Sent is not among
            // the live windows, so plan gives nothing for id 2 and there is no frame to compare.
            if (target != targets.end()) {
                EXPECT_EQ(target->second, expected.frame) << base::raw(expected.id);
            }
        }
    }
}
