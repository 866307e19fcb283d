/*
 * Checks how the raw results of a batch of moves become one verdict. The input holds the decisions
 * in order, the targets, the windows found in the scan, where each one landed, and which were
 * closed or unminimized. Judge turns this into outcomes, the placed count, the skip list, notes
 * for an undo, and the frames and states to guard while things settle. Refused moves are kept
 * aside so that landedLate can compare them with frames read later and pick out those that arrived
 * after all.
 */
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

// The application name is made from the id, so a skip entry in an expected list shows which window
// it came from.
WindowFacts facts(std::uint64_t id, std::optional<Rect> frame = before)
{
    return WindowFacts { .id = WindowId { id }, .bundleID = "com.app" + std::to_string(id), .frame = frame };
}

// One planned move of window 1 from `before` to `target`, scanned.
RestoreVerdict::Moves oneMove(std::optional<RestoreVerdict::Landing> landing, std::optional<Rect> from = before)
{
    // The four collections have to agree: a decision to move, its target, the id in the scan and,
    // when given, the landing. Without a landing the window stands for one that did not answer,
    // which differs from a landing whose frame is empty, meaning it answered but could not be
    // read.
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
    // One row describes everything judge should say about a single move. An empty outcome still
    // means the window is listed as judged, only without a result.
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
    // Its centre is 1960, 525, inside the target, which spans 1500 to 2300 and 50 to 650. Its
    // origin is 500 points to the left, so judged as an ordinary frame it is refused.
    const Rect maximizedFrame { 1000, 0, 1920, 1050 }; // its centre on the target
    const std::vector<RestoreVerdict::Skipped> refused { { "com.app1", SkipReason::refusedSize } };
    // A placed window needs no extra frame to guard, while one at its nearest size or refused is
    // also guarded where it ended up; if that frame is unreadable, the one from before the move is
    // used. A refused window that was just unminimized counts as placed and adds neither a skip
    // nor a taken frame. Maximized::kept lets the state decide and guards the state instead of a
    // frame; Maximized::asked means it did not hold, so the frame alone decides.
    const Row rows[] = {
        { "at its target", RestoreVerdict::Landing { target }, false, RestoreOutcome::placed, 1, {}, {}, {} },
        { "within the tolerance", RestoreVerdict::Landing { nearTarget }, false, RestoreOutcome::placed, 1, {}, {},
            {} },
        { "its nearest size at the target's position: settled at that size", RestoreVerdict::Landing { smaller }, false,
            RestoreOutcome::nearestSize, 1, {}, { { WindowId { 1 }, smaller } }, {} },
        { "its nearest size a little off: settled where it went", RestoreVerdict::Landing { shifted }, false,
            RestoreOutcome::nearestSize, 1, {}, { { WindowId { 1 }, shifted } }, {} },
        // A refused window is guarded where it stayed: its window manager would refuse it again.
        { "stayed where it was: refused", RestoreVerdict::Landing { stayed }, false, RestoreOutcome::refused, 0,
            refused, { { WindowId { 1 }, stayed } }, {} },
        { "60 points below its target: refused", RestoreVerdict::Landing { target.offsetBy(0, 60) }, false,
            RestoreOutcome::refused, 0, refused, { { WindowId { 1 }, target.offsetBy(0, 60) } }, {} },
        { "unreadable: refused, where it was before", RestoreVerdict::Landing { std::nullopt }, false,
            RestoreOutcome::refused, 0, refused, { { WindowId { 1 }, before } }, {} },
        { "refused, but just shown again: placed", RestoreVerdict::Landing { stayed }, true, RestoreOutcome::refused, 1,
            {}, {}, {} },
        { "maximized again and kept so", RestoreVerdict::Landing { maximizedFrame, Maximized::kept }, false,
            RestoreOutcome::nearestSize, 1, {}, {}, { WindowId { 1 } } },
        { "maximized again without the state: judged as any frame, refused, guarded where it stayed",
            RestoreVerdict::Landing { maximizedFrame, Maximized::asked }, false, RestoreOutcome::refused, 0, refused,
            { { WindowId { 1 }, maximizedFrame } }, {} },
        { "not answering: no outcome, nothing counted", std::nullopt, false, std::nullopt, 0, {}, {}, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestoreVerdict::Moves moves = oneMove(row.landing);
        if (row.unminimized)
            moves.unminimized.insert(WindowId { 1 });
        // Judged from the complete input, so the unminimized set has to be filled before this
        // call.
        const RestoreVerdict verdict = RestoreVerdict::judge(moves);
        // Stop if there is no entry, because front() on an empty vector is undefined.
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
        // A refused move is noted as well, since its write went through. Only the window that did
        // not answer leaves no note.
        EXPECT_EQ(verdict.undo.size(), row.landing ? 1u : 0u);
    }
}

TEST(RestoreVerdict, AWindowThatClosedDuringItsMoveIsNeitherPlacedNorSkippedNorUndoneNorGuarded)
{
    // No landing and an entry in closed. The closed set is what sets this apart from an
    // application that does not answer, whose window would still be judged without an outcome.
    RestoreVerdict::Moves moves = oneMove(std::nullopt);
    moves.closed.insert(WindowId { 1 });
    const RestoreVerdict verdict = RestoreVerdict::judge(moves);
    // The window is reported here with its application, its old frame and its target, and every
    // other result has to stay empty.
    EXPECT_EQ(verdict.closed, (std::vector<RestoreVerdict::Closed> { { WindowId { 1 }, "com.app1", before, target } }));
    EXPECT_TRUE(verdict.judged.empty());
    EXPECT_EQ(verdict.placed, 0);
    EXPECT_TRUE(verdict.skipped.empty());
    EXPECT_TRUE(verdict.undo.empty());
    EXPECT_TRUE(verdict.settleTargets.empty());
    EXPECT_TRUE(verdict.refused.empty());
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
    // A note holds the window, the frame to return to and the frame it is expected to leave. When
    // the landing cannot be read, the target takes the place of the latter. Without an earlier
    // frame there is nowhere to return to, so no note is made even though the window reached its
    // target.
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
    // Skips, moves and silent decisions are mixed on purpose. Windows 5 and 6 are in place or
    // undecided and must leave no trace in the skip list.
    moves.decisions = {
        { facts(1), RestoreDecision::skip(SkipReason::otherSpace) },
        { facts(2), RestoreDecision::move(target) },
        { facts(3), RestoreDecision::skip(SkipReason::otherSpace) },
        { facts(4), RestoreDecision::skip(SkipReason::excluded) },
        { facts(5), RestoreDecision::inPlace() },
        { facts(6), RestoreDecision::none() },
        { facts(7), RestoreDecision::move(target) },
    };
    // Window 1 gets a target different from the shared one, so the remembered frame must come from
    // this map.
    moves.targets = { { WindowId { 1 }, elsewhere }, { WindowId { 2 }, target }, { WindowId { 7 }, target } };
    // Window 7 has a decision and a target but is left out here, which must be enough to keep it
    // from being judged.
    moves.scanned = { WindowId { 1 }, WindowId { 2 }, WindowId { 3 }, WindowId { 4 }, WindowId { 5 }, WindowId { 6 } };
    // Window 2 stayed at its old frame, so its move is refused and becomes a skip.
    moves.landed.emplace(WindowId { 2 }, RestoreVerdict::Landing { before });

    const RestoreVerdict verdict = RestoreVerdict::judge(moves);
    // The refused move of window 2 sits between the planned skips of 1 and 3. Collecting planned
    // skips first and refusals afterwards would give the right entries in the wrong order.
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

TEST(RestoreVerdict, ARefusedMoveIsKeptToBeJudgedAgainWhenItLandsLate)
{
    struct Row {
        const char* name;
        RestoreVerdict::Landing landing;
        bool unminimized;
        std::map<WindowId, RestoreVerdict::Refused> refused;
    };
    // A refused entry carries what a later judgement needs: the application, the frame before, the
    // target and whether the restore had maximized the window. Losing the asked value would make a
    // window maximized late look like any other frame. A window just shown again is already
    // counted as placed, so it is not kept.
    const Row rows[] = {
        { "refused", RestoreVerdict::Landing { before }, false,
            { { WindowId { 1 }, { "com.app1", before, target, Maximized::no } } } },
        { "refused after the restore maximized it", RestoreVerdict::Landing { before, Maximized::asked }, false,
            { { WindowId { 1 }, { "com.app1", before, target, Maximized::asked } } } },
        { "refused, but just shown again: placed already", RestoreVerdict::Landing { before }, true, {} },
        { "placed", RestoreVerdict::Landing { target }, false, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RestoreVerdict::Moves moves = oneMove(row.landing);
        if (row.unminimized)
            moves.unminimized.insert(WindowId { 1 });
        EXPECT_EQ(RestoreVerdict::judge(moves).refused, row.refused);
    }
}

TEST(RestoreVerdict, ARefusedWindowReadAtItsTargetLaterLandedLate)
{
    // Regression: a window manager answering after the batch's wait had its
    // windows judged refused for good, though they landed a moment later.
    using Landed = RestoreVerdict::Landed;
    // Everything before live describes the refused move as it was kept; live and liveMaximized
    // describe what is read later.
    struct Row {
        const char* name;
        std::optional<Rect> before;
        Maximized maximized;
        std::optional<Rect> live; // none: not read this time
        bool liveMaximized;
        std::vector<Landed> landed;
    };
    const WindowId w { 1 };
    const Rect smaller { 1500, 50, 700, 500 };
    const Rect maximizedFrame { 1000, 0, 1920, 1050 }; // its centre on the target
    // The same tolerances apply as for the first judgement: 2 points off is placed, a smaller
    // window may be 40 points off on both axes, and 2.5 or 40.5 points remain refused. A landing
    // lists the window, application, frame, outcome, an undo note if the old frame is known, and a
    // frame to guard, which is filled only for a nearest size reached without maximizing. The
    // state counts only if the restore asked for it and the window has it now; either one alone
    // leaves the window refused.
    const Row rows[] = {
        { "at its target", before, Maximized::no, target, false,
            { Landed { w, "com.app1", target, RestoreOutcome::placed, { { w, before, target } }, std::nullopt } } },
        { "2 points off", before, Maximized::no, target.offsetBy(2, -2), false,
            { Landed { w, "com.app1", target.offsetBy(2, -2), RestoreOutcome::placed,
                { { w, before, target.offsetBy(2, -2) } }, std::nullopt } } },
        { "2.5 points off at the size: still refused", before, Maximized::no, target.offsetBy(2.5, 0), false, {} },
        { "its nearest size: settled there too", before, Maximized::no, smaller, false,
            { Landed { w, "com.app1", smaller, RestoreOutcome::nearestSize, { { w, before, smaller } }, smaller } } },
        { "its nearest size 40 points off", before, Maximized::no, smaller.offsetBy(40, 40), false,
            { Landed { w, "com.app1", smaller.offsetBy(40, 40), RestoreOutcome::nearestSize,
                { { w, before, smaller.offsetBy(40, 40) } }, smaller.offsetBy(40, 40) } } },
        { "its nearest size 40.5 points off: still refused", before, Maximized::no, smaller.offsetBy(40.5, 0), false,
            {} },
        { "still where it was", before, Maximized::no, before, false, {} },
        { "not read", before, Maximized::no, std::nullopt, false, {} },
        { "no frame before: nothing for an undo", std::nullopt, Maximized::no, target, false,
            { Landed { w, "com.app1", target, RestoreOutcome::placed, std::nullopt, std::nullopt } } },
        { "maximized on the target's monitor now", before, Maximized::asked, maximizedFrame, true,
            { Landed { w, "com.app1", maximizedFrame, RestoreOutcome::nearestSize, { { w, before, maximizedFrame } },
                std::nullopt } } },
        { "at the maximized frame without the state: still refused", before, Maximized::asked, maximizedFrame, false,
            {} },
        { "maximized by its window manager, though the restore did not ask", before, Maximized::no, maximizedFrame,
            true, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::map<WindowId, RestoreVerdict::Refused> refused { { w,
            { "com.app1", row.before, target, row.maximized } } };
        // Window 2 sits exactly on the target but has no refused entry, so reporting it would mean
        // the search starts from the live frames instead of the refused moves.
        std::map<WindowId, Rect> live { { WindowId { 2 }, target } }; // a window that was not refused
        if (row.live)
            live.emplace(w, *row.live);
        const std::set<WindowId> liveMaximized = row.liveMaximized ? std::set<WindowId> { w } : std::set<WindowId> {};
        // An empty result means still refused, and the same answer is given for a window that
        // could not be read this time.
        EXPECT_EQ(RestoreVerdict::landedLate(refused, live, liveMaximized), row.landed);
    }
}
