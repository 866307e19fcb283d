/*
 * Covers what a StageBook takes in from another device and what it hands out for saving.
 * mergeSynced puts the received stages first, in their order, pairs them with local ones by id or
 * by name, and then appends the local stages still in use; the ids of the others are returned as
 * dropped. replaceRules filters a received rule list against the stages the book knows. snapshot
 * joins live windows and pending entries into one saved list per stage without changing the book.
 */
#include "StageFixtures.h"

using namespace stagefixtures;
using velmor::StageIdentity;

namespace {

// The layout is absent unless a test gives one, and an absent layout is itself a value that the
// merge carries over.
StageIdentity identity(std::uint8_t n, const char* name, const char* symbol = "star",
    std::optional<std::string> layoutID = std::nullopt, StageColor color = StageColor::green)
{
    return StageIdentity { sid(n), name, color, symbol, std::move(layoutID) };
}

} // namespace

TEST(StageBookSync, MergeFollowsTheOtherDeviceAndKeepsStagesInUse)
{
    struct Row {
        const char* name;
        std::uint8_t active;
        std::vector<std::uint8_t> stages;
        std::vector<Uuid> dropped;
    };
    // Stages 2 and 3 are local, and 1 and 2 are received. Stage 3 holds nothing, so it is dropped
    // while 2 is active but kept, after the received ones, when it is active itself.
    const Row rows[] = {
        { "an unused local stage is dropped", 2, { 1, 2 }, { sid(3) } },
        { "the active local stage stays", 3, { 1, 2, 3 }, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StageBook book(record({ stage(2, "B"), stage(3, "C") }, sid(row.active)));
        const auto dropped = book.mergeSynced({ identity(1, "A"), identity(2, "B from afar") });
        EXPECT_EQ(dropped, row.dropped);
        std::vector<Uuid> expected;
        for (std::uint8_t n : row.stages)
            expected.push_back(sid(n));
        EXPECT_EQ(ids(book.stages()), expected);
        EXPECT_EQ(book.stage(sid(2))->name, "B from afar");
        EXPECT_EQ(book.stage(sid(2))->color, StageColor::green);
    }

    // Windows or pending entries keep a local stage too.
    StageBook withWindow(record({ stage(2, "B"), stage(3, "C"), stage(4, "D", { saved("d", "x") }) }, sid(2)));
    put(withWindow, { { 7, sig("a", "7"), sid(3) } });
    EXPECT_TRUE(withWindow.mergeSynced({ identity(1, "A") }).empty());
    // One local stage for each reason to stay: 2 is active, 3 has a window and 4 has a pending
    // entry. None of them was in the received list.
    EXPECT_EQ(ids(withWindow.stages()), (std::vector<Uuid> { sid(1), sid(2), sid(3), sid(4) }));

    StageBook untouched(record({ stage(2, "B") }));
    // Receiving an empty list drops nothing and leaves the local stage as it was.
    EXPECT_TRUE(untouched.mergeSynced({}).empty());
    EXPECT_EQ(untouched.stages().front().name, "B");
}

TEST(StageBookSync, AStageMatchedByNameTakesTheIdentitysIdWithEverythingItHolds)
{
    StageBook book(record(
        { stage(5, "Mail", { saved("com.m", "Draft") }), stage(6, "Other") }, sid(5), { AppRule { "com.m", sid(5) } }));
    put(book, { { 7, sig("com.m", "Inbox"), sid(5) } });

    // No local stage has id 1, so "MAIL" is paired with "Mail" by name, ignoring case. Everything
    // that referred to id 5 has to move along: the window, the pending entry, the rule and the
    // active stage. Anything left behind would point to a stage that no longer exists.
    const auto dropped = book.mergeSynced({ identity(1, "MAIL", "envelope"), identity(6, "Other") });
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(ids(book.stages()), (std::vector<Uuid> { sid(1), sid(6) }));
    EXPECT_EQ(book.stage(sid(1))->name, "MAIL");
    EXPECT_EQ(book.stageID(w(7)), sid(1));
    EXPECT_EQ(book.pending().at(sid(1)), (std::vector { saved("com.m", "Draft") }));
    EXPECT_FALSE(book.pending().contains(sid(5)));
    EXPECT_EQ(book.rules(), (std::vector<AppRule> { AppRule { "com.m", sid(1) } }));
    EXPECT_EQ(book.activeStageID(), sid(1));
}

TEST(StageBookSync, BlankIdentityTextsKeepTheLocalOnes)
{
    Stage local = stage(1, "Mail");
    local.symbol = "envelope";
    // With a local layout set, the rows without one show that an absent layout replaces it, unlike
    // a blank name or symbol.
    local.layoutID = "grid-2x1";
    struct Row {
        const char* name;
        StageIdentity identity;
        std::string expectedName, expectedSymbol;
    };
    // The two texts have different ideas of blank. Line breaks count as white space in a name but
    // not in a symbol, so "\n" is stored as a symbol. Trimming serves the blank test alone: " Post
    // " keeps its spaces.
    const Row rows[] = {
        { "empty name", identity(1, "", "leaf", "grid-3x1"), "Mail", "leaf" },
        { "name of white space and line breaks", identity(1, " \n ", "leaf"), "Mail", "leaf" },
        { "untrimmed name is stored as it is", identity(1, " Post ", "leaf"), " Post ", "leaf" },
        { "symbol of spaces and tabs", identity(1, "Mail", " \t "), "Mail", "envelope" },
        { "a symbol of line breaks counts", identity(1, "Mail", "\n"), "Mail", "\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own book because merging changes the stage in place.
        StageBook book(record({ local }));
        book.mergeSynced({ row.identity });
        EXPECT_EQ(book.stages().front().name, row.expectedName);
        EXPECT_EQ(book.stages().front().symbol, row.expectedSymbol);
        EXPECT_EQ(book.stages().front().layoutID, row.identity.layoutID); // absent clears
    }

    StageBook book(record({ stage(1, "Mail") }));
    // Stage 2 is new, so there is no local symbol to fall back on and the blank one becomes
    // "message". The second identity with the same id is ignored.
    book.mergeSynced({ identity(2, "Chat", " "), identity(2, "Second with the same id") });
    EXPECT_EQ(names(book.stages()), (std::vector<std::string> { "Chat", "Mail" })); // Mail is active
    EXPECT_EQ(book.stages().front().symbol, "message");
}

TEST(StageBookSync, ReceivedRulesKeepTheFirstPerApplicationForKnownStages)
{
    StageBook book(record({ stage(1, "A"), stage(2, "B") }));
    // The first rule for "com.a" wins over the second, and "com.b" is left out because the book
    // has no stage 9. The remaining rules keep their order.
    book.replaceRules({ AppRule { "com.a", sid(2) }, AppRule { "com.a", sid(1) }, AppRule { "com.b", sid(9) },
        AppRule { "com.c", sid(1) } });
    EXPECT_EQ(book.rules(), (std::vector<AppRule> { AppRule { "com.a", sid(2) }, AppRule { "com.c", sid(1) } }));
}

TEST(StageBookSync, SnapshotListsLiveWindowsThenPendingOnes)
{
    PersistedState loaded
        = record({ stage(1, "A", { saved("com.a", "Two"), saved("com.p", "Waiting") }), stage(2, "B") });
    // The snapshot below reports version 2, so the version is set when saving and not carried over
    // from the loaded state.
    loaded.version = 1;
    StageBook book(loaded);
    book.reconcile({}, {}); // later passes do not take "Two" by its title alone
    put(book, { { 1, sig("com.a", "One"), sid(1) }, { 2, sig("com.a", "Two"), sid(1) } });
    book.assign(w(3), sid(1)); // no known signature: left out
    book.frames()[w(2)] = Rect { 5, 5, 50, 50 };
    book.noteFocus(w(2));
    book.noteFocus(w(1));

    const PersistedState state = book.snapshot();
    EXPECT_EQ(state.version, 2);
    EXPECT_TRUE(state.displayMemory.configurations().empty());
    EXPECT_EQ(state.activeStageID, sid(1));
    // "Two" is both a live window and a pending entry but is saved once, with the live window's
    // frame. "Waiting" has no live window and follows after the live ones.
    EXPECT_EQ(state.stages[0].savedWindows,
        (std::vector {
            saved("com.a", "One"), saved("com.a", "Two", Rect { 5, 5, 50, 50 }), saved("com.p", "Waiting") }));
    EXPECT_TRUE(state.stages[1].savedWindows.empty());
    EXPECT_TRUE(book.stages()[0].savedWindows.empty()); // the book itself is unchanged
}

TEST(StageBookSync, SnapshotKeepsSixtyWindowsLiveOnesFirst)
{
    // Twenty pending entries and fifty live windows make seventy, ten over the limit. All live
    // windows fit at indexes 0 to 49, and the first ten pending entries fill 50 to 59, so "pending
    // 10" and later are cut.
    std::vector<SavedWindow> pending;
    for (int i = 0; i < 20; ++i)
        pending.push_back(saved("com.p", ("pending " + std::to_string(i)).c_str()));
    StageBook book(record({ stage(1, "A", pending) }));
    book.reconcile({}, {});
    std::vector<std::tuple<std::uint64_t, WindowSignature, Uuid>> live;
    for (std::uint64_t i = 1; i <= 50; ++i)
        live.emplace_back(i, sig("com.l", ("live " + std::to_string(i)).c_str()), sid(1));
    put(book, live);

    // This variable hides the helper function of the same name for the rest of the test.
    const auto saved = book.snapshot().stages[0].savedWindows;
    // Stops the test on a shorter list, since the checks below index up to 59.
    ASSERT_EQ(saved.size(), 60u);
    EXPECT_EQ(saved[49].signature, sig("com.l", "live 50"));
    EXPECT_EQ(saved[50].signature, sig("com.p", "pending 0"));
    EXPECT_EQ(saved[59].signature, sig("com.p", "pending 9"));
}
