/*
 * Checks the record that lets the last restore be undone. Begin starts an empty record with a
 * time, note adds each moved window with its frame before and after, and plan compares those with
 * the current frames to find the windows that may go back. Planning changes nothing; the record
 * shrinks through keepOnly or clear, and once it is empty there is nothing to undo.
 */
#include "BrantleCore/Restore/RestoreUndo.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

using base::Date;
using base::Rect;
using base::WindowId;
using brantle::RestoreUndo;

namespace {

const Rect before(0, 0, 800, 600);
const Rect placed(500, 300, 800, 600);

WindowId w(std::uint64_t id)
{
    return WindowId { id };
}

} // namespace

TEST(RestoreUndo, ANotedWindowKeepsItsFirstFrame)
{
    RestoreUndo undo;
    undo.begin(Date(5));
    const Rect a(0, 0, 10, 10), b(1, 1, 10, 10), c(2, 2, 10, 10), d(3, 3, 10, 10);
    undo.note(w(7), a, b);
    undo.note(w(7), c, d);
    // Of the two notes the earliest start and the latest end survive: a from the first, d from the
    // second. An undo then returns to the original place and still recognizes where the window was
    // last put.
    EXPECT_EQ(undo.moves.at(w(7)), (RestoreUndo::Move { a, d }));
    EXPECT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.at, Date(5));

    undo.begin(Date(9));
    EXPECT_FALSE(undo.canUndo()) << "only the last restore can be undone";
    EXPECT_EQ(undo.at, Date(9));
}

TEST(RestoreUndo, PlanPutsBackOnlyWindowsTheUserLeftAlone)
{
    RestoreUndo undo;
    undo.begin(Date(0));
    for (std::uint64_t id : { 1, 2, 3, 4 })
        undo.note(w(id), before, placed);

    // Window 1 is 2 points off on both axes and still counts as untouched; 2 and 4 are 3 points
    // off on one axis and count as moved by the user. Window 3 was recorded but is gone, and 9 was
    // never recorded, so neither appears in the plan.
    const std::map<WindowId, Rect> current = {
        { w(4), placed.offsetBy(0, 3) },
        { w(1), placed.offsetBy(2, -2) },
        { w(2), placed.offsetBy(3, 0) },
        { w(9), placed },
    };
    // First the frames to put back, then the windows left where they are, in id order.
    const RestoreUndo::Plan expected {
        { { w(1), before } },
        { w(2), w(4) },
    };
    EXPECT_EQ(undo.plan(current), expected);
    EXPECT_EQ(undo.moves.size(), 4u) << "planning leaves the record alone";

    undo.clear();
    EXPECT_EQ(undo, RestoreUndo());
    EXPECT_FALSE(undo.canUndo());
}

TEST(RestoreUndo, KeepingOnlyTheWindowsAnUndoCouldNotPutBack)
{
    struct Row {
        const char* name;
        std::set<WindowId> kept;
        std::vector<WindowId> left;
    };
    const Row rows[] = {
        { "all put back: nothing left to undo", {}, {} },
        { "one app not answering: its window stays to be undone", { w(2) }, { w(2) } },
        { "an id the record never held changes nothing more", { w(2), w(9) }, { w(2) } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestoreUndo undo;
        undo.begin(Date(5));
        undo.note(w(1), before, placed);
        undo.note(w(2), before, placed);
        undo.keepOnly(row.kept);
        std::vector<WindowId> left;
        for (const auto& [id, move] : undo.moves)
            left.push_back(id);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(undo.canUndo(), !row.left.empty());
        // The time goes together with the last move, so an emptied record does not keep the date
        // of a restore that can no longer be undone.
        EXPECT_EQ(undo.at, row.left.empty() ? std::nullopt : std::optional(Date(5)));
    }
}
