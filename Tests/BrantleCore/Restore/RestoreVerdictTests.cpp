#include "BrantleCore/Restore/RestoreVerdict.h"

#include <gtest/gtest.h>

using base::Rect;
using base::WindowId;
using brantle::RestoreDecision;
using brantle::RestoreOutcome;
using brantle::RestoreVerdict;
using brantle::SkipReason;
using brantle::WindowFacts;
using Maximized = RestoreVerdict::Maximized;

namespace {

const Rect before { 100, 100, 800, 600 };
const Rect target { 1500, 50, 800, 600 };

WindowFacts facts(std::uint64_t id, std::optional<Rect> frame = before)
{
    return WindowFacts { .id = WindowId { id }, .bundleID = "com.app" + std::to_string(id), .frame = frame };
}

// One planned move of window 1 from `before` to `target`, scanned.
RestoreVerdict::Moves oneMove(std::optional<RestoreVerdict::Landing> landing, std::optional<Rect> from = before)
{
    RestoreVerdict::Moves moves;
    moves.decisions.emplace_back(facts(1, from), RestoreDecision::move(target));
    moves.targets.emplace(WindowId { 1 }, target);
    moves.scanned.insert(WindowId { 1 });
    if (landing)
        moves.landed.emplace(WindowId { 1 }, *landing);
    return moves;
}

} // namespace

TEST(RestoreVerdict, JudgesEachMoveOnWhereItLanded)
{
    struct Row {
        const char* name;
        std::optional<RestoreVerdict::Landing> landing;
        bool unminimized;
        std::optional<RestoreOutcome> outcome;
        int placed;
        std::vector<RestoreVerdict::Skipped> skipped;
        std::map<WindowId, Rect> taken;
        std::set<WindowId> maximized;
    };
    const Rect nearTarget = target.offsetBy(1, 1);
    const Rect smaller { 1500, 50, 700, 500 };
    const Rect shifted { 1530, 50, 700, 500 }; // its nearest size, 30 points off
    const Rect stayed = before;
    const Rect maximizedFrame { 1000, 0, 1920, 1050 }; // its centre on the target
    const std::vector<RestoreVerdict::Skipped> refused { { "com.app1", SkipReason::refusedSize } };
    const Row rows[] = {
        { "at its target", RestoreVerdict::Landing { target }, false, RestoreOutcome::placed, 1, {}, {}, {} },
        { "within the tolerance", RestoreVerdict::Landing { nearTarget }, false, RestoreOutcome::placed, 1, {}, {},
            {} },
        { "its nearest size at the target's position: settled at that size", RestoreVerdict::Landing { smaller }, false,
            RestoreOutcome::nearestSize, 1, {}, { { WindowId { 1 }, smaller } }, {} },
        { "its nearest size a little off: settled where it went", RestoreVerdict::Landing { shifted }, false,
            RestoreOutcome::nearestSize, 1, {}, { { WindowId { 1 }, shifted } }, {} },
        { "stayed where it was: refused", RestoreVerdict::Landing { stayed }, false, RestoreOutcome::refused, 0,
            refused, {}, {} },
        { "unreadable: refused", RestoreVerdict::Landing { std::nullopt }, false, RestoreOutcome::refused, 0, refused,
            {}, {} },
        { "refused, but just shown again: placed", RestoreVerdict::Landing { stayed }, true, RestoreOutcome::refused, 1,
            {}, {}, {} },
        { "maximized again and kept so", RestoreVerdict::Landing { maximizedFrame, Maximized::kept }, false,
            RestoreOutcome::nearestSize, 1, {}, {}, { WindowId { 1 } } },
        { "maximized again without the state: judged as any frame, guarded as maximized",
            RestoreVerdict::Landing { maximizedFrame, Maximized::asked }, false, RestoreOutcome::refused, 0, refused,
            {}, { WindowId { 1 } } },
        { "not answering: no outcome, nothing counted", std::nullopt, false, std::nullopt, 0, {}, {}, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestoreVerdict::Moves moves = oneMove(row.landing);
        if (row.unminimized)
            moves.unminimized.insert(WindowId { 1 });
        const RestoreVerdict verdict = RestoreVerdict::judge(moves);
        ASSERT_EQ(verdict.judged.size(), 1u);
        EXPECT_EQ(verdict.judged.front().outcome, row.outcome);
        EXPECT_EQ(verdict.placed, row.placed);
        EXPECT_EQ(verdict.skipped, row.skipped);
        EXPECT_EQ(verdict.settleTaken, row.taken);
        EXPECT_EQ(verdict.settleMaximized, row.maximized);
        // Every window whose write went through is guarded at its target and noted for an undo.
        const std::map<WindowId, Rect> guarded
            = row.landing ? std::map<WindowId, Rect> { { WindowId { 1 }, target } } : std::map<WindowId, Rect> {};
        EXPECT_EQ(verdict.settleTargets, guarded);
        EXPECT_EQ(verdict.undo.size(), row.landing ? 1u : 0u);
    }
}

TEST(RestoreVerdict, AnUndoPutsBackFromWhereTheMoveLanded)
{
    struct Row {
        const char* name;
        std::optional<Rect> from;
        std::optional<Rect> actual;
        std::vector<RestoreVerdict::UndoNote> undo;
    };
    const Rect shifted { 1530, 50, 700, 500 };
    const Row rows[] = {
        { "read back: from there", before, shifted, { { WindowId { 1 }, before, shifted } } },
        { "unreadable: from its target", before, std::nullopt, { { WindowId { 1 }, before, target } } },
        { "no frame before: nothing to put back", std::nullopt, target, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RestoreVerdict::judge(oneMove(RestoreVerdict::Landing { row.actual }, row.from)).undo, row.undo);
    }
}

TEST(RestoreVerdict, SkipsAreReportedInDecisionOrderAndOtherDesktopsRemembered)
{
    RestoreVerdict::Moves moves;
    const Rect elsewhere { 20, 20, 400, 300 };
    moves.decisions = {
        { facts(1), RestoreDecision::skip(SkipReason::otherSpace) },
        { facts(2), RestoreDecision::move(target) },
        { facts(3), RestoreDecision::skip(SkipReason::otherSpace) },
        { facts(4), RestoreDecision::skip(SkipReason::excluded) },
        { facts(5), RestoreDecision::inPlace() },
        { facts(6), RestoreDecision::none() },
        { facts(7), RestoreDecision::move(target) },
    };
    moves.targets = { { WindowId { 1 }, elsewhere }, { WindowId { 2 }, target }, { WindowId { 7 }, target } };
    moves.scanned = { WindowId { 1 }, WindowId { 2 }, WindowId { 3 }, WindowId { 4 }, WindowId { 5 }, WindowId { 6 } };
    moves.landed.emplace(WindowId { 2 }, RestoreVerdict::Landing { before });

    const RestoreVerdict verdict = RestoreVerdict::judge(moves);
    const std::vector<RestoreVerdict::Skipped> skipped { { "com.app1", SkipReason::otherSpace },
        { "com.app2", SkipReason::refusedSize }, { "com.app3", SkipReason::otherSpace },
        { "com.app4", SkipReason::excluded } };
    EXPECT_EQ(verdict.skipped, skipped);
    // Window 3 has no target to go to when its desktop is shown.
    EXPECT_EQ(verdict.otherSpace, (std::map<WindowId, Rect> { { WindowId { 1 }, elsewhere } }));
    // Window 7 is gone from the scan: not judged at all.
    ASSERT_EQ(verdict.judged.size(), 1u);
    EXPECT_EQ(verdict.judged.front().id, WindowId { 2 });
    EXPECT_EQ(verdict.placed, 0);
}
