/*
 * Passes lists of live windows to StageBook::reconcile and checks both the returned changes and
 * the state left in the book. A new window is compared with the pending entries of the stages; a
 * match gives it that entry's stage and frame and uses the entry up, and without one it goes to
 * the active stage. A window missing from the list travels the other way and becomes a pending
 * entry of the stage it was in. The first pass on a book accepts weaker matches than later ones,
 * so the tests that need later behaviour run an empty pass beforehand.
 */
#include "StageFixtures.h"

using namespace stagefixtures;
using Result = StageBook::ReconcileResult;

namespace {

const Rect savedFrame { 10, 20, 640, 480 };

// Stage A active, stage B holding the pending entries.
StageBook bookWithPendingInB(std::vector<SavedWindow> pending)
{
    return StageBook(record({ stage(1, "A"), stage(2, "B", std::move(pending)) }));
}

// A book whose first reconciliation is behind it.
StageBook settled(StageBook book)
{
    // With no windows in the book and none live, this pass has nothing to place or remember, so
    // the pending entries come through it untouched.
    book.reconcile({}, {});
    return book;
}

} // namespace

TEST(StageBookReconcile, PendingEntriesBringWindowsBackToTheirStage)
{
    struct Row {
        const char* name;
        bool firstPass;
        WindowSignature live;
        std::set<std::string> launched;
        std::optional<Uuid> stage; // where window 7 lands
        bool entryTaken;
    };
    // On the first pass the same application is enough. Later a title match counts only if the
    // application is in the launched set. The last row matches "report  (3)" with "Report", so
    // case, extra spaces and the trailing number do not matter.
    const Row rows[] = {
        { "first pass, same title", true, sig("com.a", "Report"), {}, sid(2), true },
        { "first pass, same application only", true, sig("com.a", "Other"), {}, sid(2), true },
        { "first pass, other application", true, sig("com.b", "Report"), {}, sid(1), false },
        { "later pass, same application only", false, sig("com.a", "Other"), {}, sid(1), false },
        { "later pass, title match is not enough", false, sig("com.a", "Report"), {}, sid(1), false },
        { "later pass, title match for a recently launched application", false, sig("com.a", "Report"), { "com.a" },
            sid(2), true },
        { "later pass, normalised title for a recently launched application", false, sig("com.a", "report  (3)"),
            { "com.a" }, sid(2), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StageBook book = bookWithPendingInB({ saved("com.a", "Report", savedFrame) });
        if (!row.firstPass)
            book = settled(book);
        const Result result = book.reconcile({ { w(7), row.live } }, row.launched);

        EXPECT_EQ(result.assigned, (std::map<WindowId, Uuid> { { w(7), *row.stage } }));
        // Stage 1 is active, so a window has to be hidden exactly when it lands in stage 2.
        EXPECT_EQ(result.hide, *row.stage == sid(2) ? std::vector { w(7) } : std::vector<WindowId> {});
        EXPECT_TRUE(result.removed.empty());
        EXPECT_EQ(book.signatures().at(w(7)), row.live);
        EXPECT_EQ(book.pending().at(sid(2)).empty(), row.entryTaken);
        // The frame comes from the pending entry, so a window that took none has no frame in the
        // book.
        EXPECT_EQ(book.frames().contains(w(7)), row.entryTaken);
        if (row.entryTaken) {
            EXPECT_EQ(book.frames().at(w(7)), savedFrame);
        }
    }
}

TEST(StageBookReconcile, ADocumentMatchOutranksATitleMatch)
{
    StageBook book(record({ stage(1, "A", { SavedWindow(sig("com.a", "Report"), Rect { 1, 1, 1, 1 }) }),
        stage(2, "B", { SavedWindow(sig("com.a", "Draft", "/d/report.txt"), Rect { 2, 2, 2, 2 }) }) }));
    // This makes the next call a later pass with no launched application. The document match is
    // still accepted there, unlike the plain title match in the rows of the test above.
    book = settled(book);
    book.reconcile({ { w(7), sig("com.a", "Report", "/d/report.txt") } }, {});
    EXPECT_EQ(book.stageID(w(7)), sid(2)); // 100 (same document) beats 60 (same title)
}

TEST(StageBookReconcile, EqualScoresGoToTheEarlierStageAndTheNewerEntry)
{
    StageBook book(record({ stage(1, "A"), stage(2, "B", { saved("com.a", "Report", Rect { 2, 2, 2, 2 }) }),
                              stage(3, "C", { saved("com.a", "Report", Rect { 3, 3, 3, 3 }) }) },
        sid(1)));
    // Both entries match equally well, so the order of the stages decides and B wins. One window
    // uses up one entry, which leaves the one in C for another window.
    book.reconcile({ { w(7), sig("com.a", "Report") } }, {});
    EXPECT_EQ(book.stageID(w(7)), sid(2));
    EXPECT_EQ(book.pending().at(sid(3)).size(), 1u);
}

TEST(StageBookReconcile, ARuleDecidesTheStageButStillUsesUpTheEntry)
{
    StageBook book(record({ stage(1, "A"), stage(2, "B"), stage(3, "C", { saved("com.a", "Report", savedFrame) }) },
        sid(1), { AppRule { "com.a", sid(2) } }));
    // The rule picks stage B although the entry lies in C. The entry still supplies the frame and
    // is removed; left in place, it could be claimed by another window of the same application.
    const Result result = book.reconcile({ { w(7), sig("com.a", "Report") } }, {});
    EXPECT_EQ(result.assigned, (std::map<WindowId, Uuid> { { w(7), sid(2) } }));
    EXPECT_EQ(result.hide, std::vector { w(7) });
    EXPECT_TRUE(book.pending().at(sid(3)).empty());
    EXPECT_EQ(book.frames().at(w(7)), savedFrame);
}

TEST(StageBookReconcile, GoneWindowsAreRememberedInTheirStage)
{
    StageBook book(record({ stage(1, "A"), stage(2, "B") }));
    put(book,
        { { 3, sig("com.a", "Inbox"), sid(2) }, { 4, sig("com.b", "Doc"), sid(1) },
            { 5, sig("com.c", "Kept"), sid(1) } });
    // Window 3 alone gets a frame, so its remembered entry carries one and that of window 4 does
    // not.
    book.frames()[w(3)] = savedFrame;
    book.noteFocus(w(3));
    book.noteFocus(w(4));

    // Windows 3 and 4 are missing from the live list and therefore count as gone. Each is
    // remembered under its own stage, active or not, with the signature the book last knew.
    const Result result = book.reconcile({ { w(5), sig("com.c", "Kept, retitled") } }, {});
    EXPECT_EQ(result.removed, (std::vector { w(3), w(4) }));
    EXPECT_TRUE(result.assigned.empty());
    EXPECT_EQ(book.pending().at(sid(2)), (std::vector { saved("com.a", "Inbox", savedFrame) }));
    EXPECT_EQ(book.pending().at(sid(1)), (std::vector { saved("com.b", "Doc") }));
    for (WindowId gone : { w(3), w(4) }) {
        EXPECT_FALSE(book.assignment().contains(gone));
        EXPECT_FALSE(book.signatures().contains(gone));
        EXPECT_FALSE(book.frames().contains(gone));
    }
    // Both windows in the focus order are gone, and an id left there would point to a window the
    // book no longer holds.
    EXPECT_TRUE(book.focusOrder().empty());
    // A window that stays keeps its stage; only its signature is refreshed.
    EXPECT_EQ(book.stageID(w(5)), sid(1));
    EXPECT_EQ(book.signatures().at(w(5)), sig("com.c", "Kept, retitled"));
}

TEST(StageBookReconcile, PendingListsKeepTheNewestSixtyWithoutRepeats)
{
    StageBook book(record({ stage(1, "A") }));
    put(book, { { 1, sig("com.a", "Same"), sid(1) } });
    book.reconcile({}, {});
    put(book, { { 2, sig("com.b", "Other"), sid(1) } });
    // The same signature going away again replaces its entry at the front.
    put(book, { { 3, sig("com.a", "Same"), sid(1) } });
    book.frames()[w(3)] = savedFrame;
    // Window 2 is listed so that it stays, and window 3 alone goes away. Its signature equals that
    // of window 1, so the stage ends up with one entry, now with the newer frame.
    book.reconcile({ { w(2), sig("com.b", "Other") } }, {});
    EXPECT_EQ(book.pending().at(sid(1)), (std::vector { saved("com.a", "Same", savedFrame) }));

    std::vector<SavedWindow> sixty;
    // The list starts at its limit of sixty. The window that goes away is put at the front, which
    // pushes "old 59" off the end and leaves "old 58" last.
    for (int i = 0; i < 60; ++i)
        sixty.push_back(saved("com.z", ("old " + std::to_string(i)).c_str()));
    StageBook full(record({ stage(1, "A", sixty) }));
    put(full, { { 9, sig("com.y", "Newest"), sid(1) } });
    full.reconcile({}, {});
    const auto& list = full.pending().at(sid(1));
    // ASSERT rather than EXPECT, because front and back must not be called on an empty list.
    ASSERT_EQ(list.size(), 60u);
    EXPECT_EQ(list.front(), saved("com.y", "Newest"));
    EXPECT_EQ(list.back(), saved("com.z", "old 58"));
}

TEST(StageBookReconcile, AnEmptyPassRemovesEverythingAndAFreshBookPlacesEverything)
{
    // Stage 2 is active here, so unmatched windows land in it and nothing needs hiding.
    StageBook book(record({ stage(1, "A"), stage(2, "B") }, sid(2)));
    const Result placed = book.reconcile({ { w(2), sig("a", "2") }, { w(1), sig("b", "1") } }, {});
    EXPECT_EQ(placed.assigned, (std::map<WindowId, Uuid> { { w(1), sid(2) }, { w(2), sid(2) } }));
    EXPECT_TRUE(placed.hide.empty());

    // An empty list is taken at its word: every window counts as gone. The removed ids come back
    // in ascending order, although the windows were passed in as 2, then 1.
    const Result emptied = book.reconcile({}, {});
    EXPECT_EQ(emptied.removed, (std::vector { w(1), w(2) }));
    EXPECT_TRUE(book.assignment().empty());
}
