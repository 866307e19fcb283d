/*
 * Builds a stage book from a small in-memory record, drives it through its mutators, and compares
 * its getters and returned values with literal expectations. Windows enter through put, which
 * reconciles them into the book and then assigns them, so a test that needs windows calls it
 * before noteFocus or switchTo. Recorded focus then decides window order and which window a later
 * plan asks to focus. A Plan literal reads as windows to hide, windows to show, and the window to
 * focus, while a Change tells what a single assignment does on screen.
 */
#include "StageFixtures.h"

using namespace stagefixtures;
using Change = StageBook::VisibilityChange;
using Plan = StageBook::SwitchPlan;

TEST(StageBook, StartsFromTheRecord)
{
    const Uuid unknown = sid(99);
    // An empty stage list makes the book fall back to three built-in stages with the first one
    // active. The rule goes too, because its stage id 99 matches none of them.
    const StageBook fromNothing(record({}, unknown, { AppRule { "com.a", unknown } }));
    EXPECT_EQ(names(fromNothing.stages()), (std::vector<std::string> { "Focus", "Comms", "Browse" }));
    EXPECT_EQ(fromNothing.activeStage().name, "Focus");
    EXPECT_TRUE(fromNothing.rules().empty());

    // The recorded active id 99 is not in the list, so the first stage takes over. Rules are
    // filtered one by one: com.a points at stage 2 and stays, com.b points at 99 and is dropped.
    const StageBook lostActive(record({ stage(1, "Mail"), stage(2, "Code") }, unknown,
        { AppRule { "com.a", sid(2) }, AppRule { "com.b", unknown } }));
    EXPECT_EQ(lostActive.activeStageID(), sid(1));
    EXPECT_EQ(lostActive.rules(), (std::vector<AppRule> { AppRule { "com.a", sid(2) } }));

    const std::vector<SavedWindow> windows { saved("com.a", "One"), saved("com.a", "Two") };
    // Saved windows move out of the stage into pending, keyed by stage id. A stage without saved
    // windows gets no entry at all, so callers must check before using at().
    const StageBook withWindows(record({ stage(1, "Mail"), stage(2, "Code", windows) }));
    EXPECT_TRUE(withWindows.stages()[1].savedWindows.empty());
    EXPECT_EQ(withWindows.pending().at(sid(2)), windows);
    EXPECT_FALSE(withWindows.pending().contains(sid(1)));
}

TEST(StageBook, AddedStagesGetUniqueNamesAndFreshLooks)
{
    struct Row {
        const char* name;
        std::vector<const char*> existing;
        const char* added;
        const char* expected;
    };
    // The suffix starts at 2 and counts up until the name is free: with "Work" and "Work 2" taken,
    // the next is "Work 3". Names are compared exactly and stored untrimmed here, unlike in
    // rename, so "work" and "Work " both count as free.
    const Row rows[] = {
        { "free name", { "Mail" }, "Work", "Work" },
        { "taken once", { "Work" }, "Work", "Work 2" },
        { "taken twice", { "Work", "Work 2" }, "Work", "Work 3" },
        { "names are case-sensitive", { "Work" }, "work", "work" },
        { "no trimming", { "Work" }, "Work ", "Work " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Stage> stages;
        // Ids run from 1, so the first existing stage is sid(1) and record makes it active. The
        // last check in this loop relies on that to show that adding a stage does not switch to
        // it.
        for (const char* name : row.existing)
            stages.push_back(stage(static_cast<std::uint8_t>(stages.size() + 1), name));
        StageBook book(record(stages));
        const Uuid added = book.addStage(row.added);
        EXPECT_EQ(book.stages().back().id, added);
        EXPECT_EQ(book.stages().back().name, row.expected);
        EXPECT_EQ(book.activeStageID(), sid(1));
    }

    StageBook book(record({ stage(0, "Zzz"), stage(1, "Yyy") })); // blue "briefcase", purple "briefcase"
    // Blue and purple are used once each, so the earliest unused colour is pink. "Xxx" suggests no
    // symbol of its own, so the first curated one not in use is taken, which skips briefcase. The
    // reference is read before the next addStage, which may move the stages it points into.
    const Stage& added = *book.stage(book.addStage("Xxx"));
    EXPECT_EQ(added.color, StageColor::pink);
    EXPECT_EQ(added.symbol, "hammer");
    EXPECT_EQ(book.stage(book.addStage("Inbox"))->symbol, "envelope");
}

TEST(StageBook, EditsTrimAndRefuseEmptyTexts)
{
    StageBook book(record({ stage(1, "Mail"), stage(2, "Code") }));
    book.rename(sid(2), "Mail");
    EXPECT_EQ(book.stage(sid(2))->name, "Mail"); // duplicates are accepted
    // Text that trims to nothing is refused, so the earlier name survives. Trimming covers
    // newlines and tabs as well as spaces.
    book.rename(sid(2), " \n\t ");
    EXPECT_EQ(book.stage(sid(2))->name, "Mail");
    book.rename(sid(2), "\n Code \n");
    EXPECT_EQ(book.stage(sid(2))->name, "Code");

    book.setSymbol("  leaf\n", sid(1));
    EXPECT_EQ(book.stage(sid(1))->symbol, "leaf");
    book.setSymbol(" ", sid(1));
    EXPECT_EQ(book.stage(sid(1))->symbol, "leaf");

    book.setWallpaper(" /w/sea.png\n", sid(1));
    EXPECT_EQ(book.stage(sid(1))->wallpaper, "/w/sea.png");
    // Blank text means something else for a wallpaper than for a name or symbol: it clears the
    // value instead of being refused.
    book.setWallpaper("  ", sid(1));
    EXPECT_EQ(book.stage(sid(1))->wallpaper, std::nullopt);

    // A layout id is stored exactly as given, with its spaces, so a caller must pass the precise
    // id.
    book.setLayout(" grid ", sid(1));
    EXPECT_EQ(book.stage(sid(1))->layoutID, " grid ");
    book.setColor(StageColor::teal, sid(1));
    EXPECT_EQ(book.stage(sid(1))->color, StageColor::teal);

    // This is a copy, not a reference, so the comparison below really sets the state before
    // against the state after. Edits that name an unknown stage must leave the list untouched.
    const std::vector<Stage> before = book.stages();
    book.rename(sid(9), "X");
    book.setColor(StageColor::red, sid(9));
    book.moveStage(sid(9), 0);
    EXPECT_EQ(book.stages(), before);
}

TEST(StageBook, MovesStagesToAClampedIndex)
{
    struct Row {
        const char* name;
        std::uint8_t moving;
        // Signed, so that a row can ask for a position before the front.
        long to;
        std::vector<std::uint8_t> order;
    };
    // The index counts positions after the stage has been taken out. Moving 1 to index 1 in 1, 2,
    // 3 leaves 2, 3 and inserts between them, giving 2, 1, 3. Out-of-range values clamp: -5
    // becomes 0 and 7 becomes the end.
    const Row rows[] = {
        { "far before the front", 3, -5, { 3, 1, 2 } },
        { "past the end", 1, 7, { 2, 3, 1 } },
        { "to the middle", 1, 1, { 2, 1, 3 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StageBook book(record({ stage(1, "A"), stage(2, "B"), stage(3, "C") }));
        book.moveStage(sid(row.moving), row.to);
        std::vector<Uuid> expected;
        for (std::uint8_t n : row.order)
            expected.push_back(sid(n));
        EXPECT_EQ(ids(book.stages()), expected);
        // The active stage is tracked by id, so reordering does not change which one it is.
        EXPECT_EQ(book.activeStageID(), sid(1));
    }
}

TEST(StageBook, SwitchingHidesTheOldStageAndFocusesTheNewOnesLatest)
{
    StageBook book(record({ stage(1, "A"), stage(2, "B"), stage(3, "C") }));
    put(book,
        { { 5, sig("com.a", "a5"), sid(1) }, { 6, sig("com.a", "a6"), sid(1) }, { 9, sig("com.b", "b9"), sid(2) },
            { 7, sig("com.b", "b7"), sid(2) } });
    // Window 6 is focused first and 5 last, so 5 leads the hide list in the plan below, although
    // it is also the lower id.
    book.noteFocus(w(6));
    book.noteFocus(w(5));

    // Switching to the stage that is already active, or to one that does not exist, yields no
    // plan, and the switch from stage 1 below still works as if neither call had been made.
    EXPECT_EQ(book.switchTo(sid(1)), std::nullopt);
    EXPECT_EQ(book.switchTo(sid(42)), std::nullopt);
    EXPECT_EQ(book.switchTo(sid(2)), (Plan { { w(5), w(6) }, { w(7), w(9) }, w(7) })); // never focused: lowest id
    EXPECT_EQ(book.activeStageID(), sid(2));
    EXPECT_TRUE(book.isOnScreen(w(9)));
    EXPECT_FALSE(book.isOnScreen(w(5)));
    // An empty stage can still be switched to: the plan hides the old windows, shows nothing and
    // names no window to focus.
    EXPECT_EQ(book.switchTo(sid(3)), (Plan { { w(7), w(9) }, {}, std::nullopt }));
}

TEST(StageBook, WindowsAreListedMostRecentlyFocusedFirst)
{
    StageBook book(record({ stage(1, "A") }));
    put(book,
        { { 3, sig("a", "3"), sid(1) }, { 1, sig("a", "1"), sid(1) }, { 2, sig("a", "2"), sid(1) },
            { 4, sig("a", "4"), sid(1) } });
    // Focusing window 2 again moves its entry to the end instead of adding a second one. The
    // history 2, 4, 2 therefore becomes 4, 2, oldest first.
    book.noteFocus(w(2));
    book.noteFocus(w(4));
    book.noteFocus(w(2));
    book.noteFocus(w(8)); // not assigned: ignored
    EXPECT_EQ(book.focusOrder(), (std::vector<WindowId> { w(4), w(2) }));
    // The listing reverses the focus order and then appends windows that were never focused by
    // ascending id: 2, 4, then 1, 3.
    EXPECT_EQ(book.windows(sid(1)), (std::vector<WindowId> { w(2), w(4), w(1), w(3) }));
}

TEST(StageBook, AssigningReportsWhatMustChangeOnScreen)
{
    struct Row {
        const char* name;
        std::optional<std::uint8_t> from; // the window's stage before
        std::uint8_t to;
        Change expected;
    };
    // The result compares visibility before and after. Leaving the active stage hides, entering it
    // shows, and a move that does not touch it changes nothing. An unknown target is refused, so
    // the window keeps its stage.
    const Row rows[] = {
        { "unassigned to the active stage", std::nullopt, 1, Change::show },
        { "unassigned to another stage", std::nullopt, 2, Change::none },
        { "on screen to another stage", 1, 2, Change::hide },
        { "hidden to the active stage", 2, 1, Change::show },
        { "between hidden stages", 2, 3, Change::none },
        { "to an unknown stage", 1, 9, Change::none },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StageBook book(record({ stage(1, "A"), stage(2, "B"), stage(3, "C") }));
        // Rows without a from skip put, so the book meets window 7 for the first time in assign.
        if (row.from)
            put(book, { { 7, sig("a", "7"), sid(*row.from) } });
        EXPECT_EQ(book.assign(w(7), sid(row.to)), row.expected);
        // The from value is dereferenced just for target 9, so a row with that target has to set
        // it.
        EXPECT_EQ(book.stageID(w(7)), row.to == 9 ? std::optional(sid(*row.from)) : std::optional(sid(row.to)));
    }
}

TEST(StageBook, RemovingAStageHandsItsWindowsToTheActiveStage)
{
    // Each call returns a new book by value, so the removals below start from the same state and
    // cannot affect one another.
    const auto setUp = [] {
        StageBook book(record(
            { stage(1, "A", { saved("a", "pending A") }), stage(2, "B", { saved("b", "pending B") }), stage(3, "C") },
            sid(1), { AppRule { "com.b", sid(2) }, AppRule { "com.a", sid(1) } }));
        // This book does have pending entries, for bundles a and b. The windows use bundle x, so
        // the reconciliation inside put claims none of them and the pending lists can be checked
        // after a removal.
        put(book,
            { { 1, sig("x", "1"), sid(1) }, { 2, sig("x", "2"), sid(2) }, { 3, sig("x", "3"), sid(2) },
                { 4, sig("x", "4"), sid(3) } });
        book.noteFocus(w(3));
        book.noteFocus(w(2));
        return book;
    };

    StageBook inactive = setUp();
    // Stage 2 was hidden, so its windows 2 and 3 must now be shown in the active stage. That stage
    // does not change, so no window is named for focus. The removed stage's rule disappears, while
    // its pending windows are appended after those of stage 1.
    EXPECT_EQ(inactive.removeStage(sid(2)), (Plan { {}, { w(2), w(3) }, std::nullopt }));
    EXPECT_EQ(ids(inactive.stages()), (std::vector<Uuid> { sid(1), sid(3) }));
    EXPECT_EQ(inactive.stageID(w(2)), sid(1));
    EXPECT_EQ(inactive.stageID(w(3)), sid(1));
    EXPECT_EQ(inactive.rules(), (std::vector<AppRule> { AppRule { "com.a", sid(1) } }));
    EXPECT_EQ(
        inactive.pending().at(sid(1)), (std::vector<SavedWindow> { saved("a", "pending A"), saved("b", "pending B") }));
    EXPECT_FALSE(inactive.pending().contains(sid(2)));

    StageBook activeFirst = setUp();
    // Removing the active stage makes the one after it active. Window 1 moves along and was
    // already visible, so the show list holds just 2 and 3, and focus goes to 2, the latest
    // focused.
    EXPECT_EQ(activeFirst.removeStage(sid(1)), (Plan { {}, { w(2), w(3) }, w(2) }));
    EXPECT_EQ(activeFirst.activeStageID(), sid(2));
    EXPECT_EQ(activeFirst.stageID(w(1)), sid(2)); // stays on screen

    StageBook activeLast = setUp();
    activeLast.switchTo(sid(3));
    EXPECT_EQ(activeLast.removeStage(sid(3)), (Plan { {}, { w(2), w(3) }, w(2) })); // the stage before it

    StageBook single(record({ stage(1, "A") }));
    // The last remaining stage cannot be removed, so a book is never left empty by this call. An
    // unknown id is refused in the same way.
    EXPECT_EQ(single.removeStage(sid(1)), std::nullopt);
    EXPECT_EQ(setUp().removeStage(sid(9)), std::nullopt);
}

TEST(StageBook, NeighboursWrapBothWays)
{
    const StageBook book(record({ stage(1, "A"), stage(2, "B"), stage(3, "C") }, sid(2)));
    struct Row {
        const char* name;
        Uuid of;
        long step;
        Uuid expected;
    };
    // The index is taken modulo the stage count and must stay non-negative. From index 0, a step
    // of 4 over three stages lands on 1, and -7 lands on 2, where a plain C++ remainder would give
    // -1. An unknown stage yields sid(2), the active one here.
    const Row rows[] = {
        { "after the last", sid(3), 1, sid(1) },
        { "before the first", sid(1), -1, sid(3) },
        { "more than a round", sid(1), 4, sid(2) },
        { "many rounds back", sid(1), -7, sid(3) },
        { "unknown stage", sid(9), 1, sid(2) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(book.neighbor(row.of, row.step), row.expected);
    }
}

TEST(StageBook, RulesAreOnePerApplication)
{
    StageBook book(record({ stage(1, "A"), stage(2, "B") }));
    book.setRule("com.a", sid(1));
    book.setRule("com.b", sid(1));
    // Setting a rule for a known application replaces the old one and puts it at the end, which is
    // why com.b comes first below.
    book.setRule("com.a", sid(2));
    EXPECT_EQ(book.rules(), (std::vector<AppRule> { AppRule { "com.b", sid(1) }, AppRule { "com.a", sid(2) } }));
    EXPECT_EQ(book.rule("com.a")->stageID, sid(2));
    // A rule for a stage that does not exist removes the application's current rule instead of
    // keeping it. Passing no stage does the same, and rule() then returns null.
    book.setRule("com.a", sid(9));
    EXPECT_EQ(book.rule("com.a"), nullptr);
    book.setRule("com.b", std::nullopt);
    EXPECT_TRUE(book.rules().empty());
}
