/*
 * Checks how window moves are judged after they were requested. `judge` compares each window's
 * frame before the move, its target and where it landed, and sorts the ids into `skipped`, `moved`
 * and `stayed`, with `arrived` for those that took their target. Later steps build on that result:
 * `lateMovers` and `answeredLate` correct it from a newer scan, `checkedAgain` and `check` decide
 * on a second write, and `settled` records accepted frames for `inPlace` to use on the next run.
 * The same small tolerance of 2 points recurs throughout.
 */
#include "BrantleCore/Organize/OrganizeMoves.h"

#include <gtest/gtest.h>

using base::Rect;
using base::WindowId;
using brantle::OrganizeMoves;
using brantle::OrganizeUndo;

namespace {

using Landing = OrganizeMoves::Landing;
using Check = OrganizeMoves::Check;

// Far from both targets in position and size, so a window that stayed cannot be mistaken for one
// that arrived.
const Rect before(100, 100, 500, 400);
const OrganizeUndo::Target plain { Rect(8, 33, 712, 859), OrganizeUndo::Maximized::no };
const OrganizeUndo::Target maximized { Rect(0, 25, 1440, 875), OrganizeUndo::Maximized::yes };

// Folds the result sets into one value, so that a table row can name its outcome.
enum class Judged { skipped, moved, stayed };

// `stayed` is the fallback here, so an id that is in none of the sets also reads as stayed. The
// late-answer test therefore looks at `judged.stayed` itself.
Judged judgedAs(const OrganizeMoves& judged, WindowId id)
{
    if (judged.skipped.contains(id))
        return Judged::skipped;
    return judged.moved.contains(id) ? Judged::moved : Judged::stayed;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Judged`. Without it a failed comparison would not print the names.
void PrintTo(Judged judged, std::ostream* os)
{
    *os << (judged == Judged::skipped ? "skipped" : judged == Judged::moved ? "moved" : "stayed");
}

} // namespace

TEST(OrganizeMoves, EachWindowIsJudgedOnTheFrameItHadWhenItsWindowManagerAnswered)
{
    struct Row {
        const char* name;
        OrganizeUndo::Target target;
        // There are two levels of absence. No landing means the window was never written and is
        // skipped; a landing without a frame means the window manager answered but the frame could
        // not be read, which counts as stayed.
        std::optional<Landing> landing;
        Judged judged;
        bool arrived;
    };
    // With the target's size taken, a window may be 2 points off and still have arrived; 3 is too
    // far. With another size the position may differ by up to 40 points, as an application may
    // allow only certain sizes. Whether a window moved is measured from `before`, again with 2
    // points of tolerance. A maximized target asks for the maximized state, and then accepts a
    // slightly different frame such as (-1, 24, 1442, 880); the exact frame without the state has
    // not arrived.
    const Row rows[] = {
        { "not written: its application does not answer", plain, std::nullopt, Judged::skipped, false },
        { "at its target", plain, Landing { plain.frame }, Judged::moved, true },
        { "2 points off its target", plain, Landing { plain.frame.offsetBy(2, -2) }, Judged::moved, true },
        { "3 points off its target, its size taken", plain, Landing { plain.frame.offsetBy(3, 0) }, Judged::moved,
            false },
        { "at its target's position with the size its application allows", plain, Landing { Rect(8, 33, 707, 858) },
            Judged::moved, true },
        { "40 points off with another size", plain, Landing { Rect(48, 73, 700, 850) }, Judged::moved, true },
        { "41 points off with another size", plain, Landing { Rect(49, 33, 700, 850) }, Judged::moved, false },
        { "put elsewhere by its window manager", plain, Landing { Rect(600, 300, 712, 859) }, Judged::moved, false },
        { "kept where it was (tiled)", plain, Landing { before }, Judged::stayed, false },
        { "2 points from where it was", plain, Landing { before.offsetBy(2, 0) }, Judged::stayed, false },
        { "3 points from where it was", plain, Landing { before.offsetBy(3, 0) }, Judged::moved, false },
        { "unreadable once answered", plain, Landing { std::nullopt }, Judged::stayed, false },
        { "maximized again where its target is", maximized, Landing { Rect(0, 25, 1440, 875), true }, Judged::moved,
            true },
        { "maximized again in a frame of its window manager's own", maximized,
            Landing { Rect(-1, 24, 1442, 880), true }, Judged::moved, true },
        { "at its target but not maximized", maximized, Landing { maximized.frame, false }, Judged::moved, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WindowId id { 7 };
        const OrganizeMoves judged = OrganizeMoves::judge({ { id, { before, row.target, row.landing } } });
        EXPECT_EQ(judgedAs(judged, id), row.judged);
        EXPECT_EQ(judged.arrived.contains(id), row.arrived);
        // Skipped windows get another try because nothing was written to them yet, and arrived
        // ones because they may drift away afterwards. One that moved elsewhere or stayed is left
        // alone, so the program does not fight its window manager.
        EXPECT_EQ(judged.checkedAgain(id), row.arrived || row.judged == Judged::skipped)
            << "a window that refused its target is never written again";
    }
}

TEST(OrganizeMoves, AWindowThatStayedAndIsElsewhereOnALaterScanAnsweredLate)
{
    const WindowId tiled { 1 };
    const WindowId late { 2 };
    const WindowId gone { 3 };
    const WindowId nudged { 4 };
    // All four begin as stayed with identical moves, so just the later scan can tell them apart.
    const std::map<WindowId, OrganizeMoves::Move> moves {
        { tiled, { before, plain, Landing { before } } },
        { late, { before, plain, Landing { before } } },
        { gone, { before, plain, Landing { before } } },
        { nudged, { before, plain, Landing { before } } },
    };
    OrganizeMoves judged = OrganizeMoves::judge(moves);
    ASSERT_EQ(judged.stayed.size(), 4u);

    // `gone` is absent from the scan, which is no evidence of a move, and `nudged` is 2 points off
    // each way, which is within tolerance. That leaves `late` as the only late mover.
    const std::map<WindowId, Rect> now { { tiled, before }, { late, plain.frame }, { nudged, before.offsetBy(2, 2) } };
    const std::set<WindowId> lateMovers = judged.lateMovers(moves, now);
    EXPECT_EQ(lateMovers, std::set<WindowId> { late });
    // Moves the ids from `stayed` to `moved` but does not mark them as arrived, which is why
    // `checkedAgain` remains false for them.
    judged.answeredLate(lateMovers);
    EXPECT_EQ(judged.moved, std::set<WindowId> { late });
    EXPECT_EQ(judged.stayed, (std::set<WindowId> { tiled, gone, nudged }));
    EXPECT_FALSE(judged.checkedAgain(late)) << "its answer came too late to tell whether it took its target";
}

TEST(OrganizeMoves, TheCheckPassLeavesAWindowAtItsNearestSizeAndMaximizesOneThatLostItsState)
{
    struct Row {
        const char* name;
        OrganizeUndo::Target target;
        std::optional<Rect> frame;
        bool maximizedNow;
        Check check;
    };
    // The position rules are those used for judging a landing: 3 points off at the right size is
    // written again, while (8, 33, 707, 858) passes as the nearest size. An unreadable frame is
    // written to be sure. For a maximized target, `maximize` is enough if just the state was lost;
    // if the window is elsewhere too, the full write is needed.
    const Row rows[] = {
        { "at its target", plain, plain.frame, false, Check::there },
        { "at its nearest size (whole character cells)", plain, Rect(8, 33, 707, 858), false, Check::there },
        { "moved away by its application", plain, Rect(900, 500, 400, 300), false, Check::write },
        { "3 points off with its size", plain, plain.frame.offsetBy(0, 3), false, Check::write },
        { "unreadable", plain, std::nullopt, false, Check::write },
        { "maximized where its target is", maximized, Rect(-1, 24, 1442, 880), true, Check::there },
        { "lost its maximized state where its target is", maximized, maximized.frame, false, Check::maximize },
        { "lost its maximized state and moved away", maximized, Rect(900, 500, 400, 300), false, Check::write },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OrganizeMoves::check(row.target, row.frame, row.maximizedNow), row.check);
    }
}

TEST(OrganizeMoves, AWindowWhereItSettledAtItsNearestSizeIsInPlace)
{
    // A window that took the nearest size its application allows in its pile
    // counted as out of place on the next run: it was written again and, with
    // its window manager nudging it, counted as moved.
    const Rect target = plain.frame;
    // 710 by 853 instead of 712 by 859. The height differs by 6, more than the 2 points of
    // tolerance, so without a record this frame would not pass for the target.
    const Rect nearest(target.minX(), target.minY(), target.width() - 2, target.height() - 6);
    const std::map<WindowId, OrganizeMoves::Move> moves {
        { WindowId { 1 }, { before, plain, Landing { target } } },
        { WindowId { 2 }, { before, plain, Landing { nearest } } },
        { WindowId { 3 }, { before, plain, Landing { before } } },
        { WindowId { 4 }, { before, plain, std::nullopt } },
    };
    // Window 1 is at its target and needs no record, window 3 stayed and window 4 was never
    // written. Window 2 alone is stored, as its target together with the frame it really took.
    const OrganizeMoves::SettledWindows settled = OrganizeMoves::judge(moves).settled(moves);
    EXPECT_EQ(settled, (OrganizeMoves::SettledWindows { { WindowId { 2 }, { target, nearest } } }))
        << "only a window that arrived elsewhere than its target";

    const OrganizeMoves::Settled last { target, nearest };
    struct Row {
        const char* name;
        Rect target;
        Rect frame;
        const OrganizeMoves::Settled* last;
        bool inPlace;
    };
    // A frame is in place within 2 points of its target, or within 2 points of the recorded frame
    // if the record was made for this target. The last row moves the target by 3 points: the
    // record no longer applies, and the window has to be written again although it has not moved.
    const Row rows[] = {
        { "at its target", target, target.offsetBy(2, -2), nullptr, true },
        { "2.5 points off its target, never settled", target, target.offsetBy(2.5, 0), nullptr, false },
        { "at its nearest size, never settled", target, nearest, nullptr, false },
        { "where it settled for this target", target, nearest.offsetBy(0, 2), &last, true },
        { "2.5 points off where it settled", target, nearest.offsetBy(0, 2.5), &last, false },
        { "where it settled, but for another target", target.offsetBy(0, 3), nearest, &last, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OrganizeMoves::inPlace(row.target, row.frame, row.last), row.inPlace);
    }
}
