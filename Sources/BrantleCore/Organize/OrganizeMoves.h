#pragma once
// What the moves of an organize run (or of its undo) came to, judged as a
// restore judges its batch: each window on the frame it had when its window
// manager answered (read again after a maximize, where its target asks for
// one), with the restore's nearest-size rule (RestoreOutcome). A window that
// stayed where it was is judged once more on a later scan, for its answer may
// have come after the batch stopped waiting; a window its window manager
// refused is never written again. The controller writes and reads; this only
// judges what it read. Pure. Frames are top-left coordinates relative to the
// primary display, y down.

#include "BrantleCore/Organize/OrganizeUndo.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>

namespace brantle {

struct OrganizeMoves {
    // Where a written window was once its window manager answered.
    struct Landing {
        std::optional<base::Rect> frame; // none: it could not be read
        bool maximized = false; // maximized again (asked only where its target says so)

        friend bool operator==(const Landing&, const Landing&) = default;
    };
    // One window's move: where it was, where it goes, and where it landed; no
    // landing when its write did not go out (its application is not answering).
    struct Move {
        std::optional<base::Rect> before;
        OrganizeUndo::Target target;
        std::optional<Landing> landing;
    };

    // What the check pass does with a window it looks at again.
    enum class Check : std::uint8_t {
        there, // at its target, or at the nearest size its application allows there
        maximize, // where its target is, but no longer maximized: maximized again, not moved
        write, // elsewhere: written again
    };

    // A window that took the nearest size its application allows at its
    // target rather than the target itself: the target it was sent to and
    // the frame it took there.
    struct Settled {
        base::Rect target;
        base::Rect frame;

        friend bool operator==(const Settled&, const Settled&) = default;
    };
    using SettledWindows = std::map<base::WindowId, Settled>;

    // Not written: its application is not answering.
    std::set<base::WindowId> skipped;
    // Elsewhere than before once answered.
    std::set<base::WindowId> moved;
    // Written and still where it was: refused, or answered after the batch stopped waiting.
    std::set<base::WindowId> stayed;
    // At its target or its nearest size there, and maximized where the target asks it.
    std::set<base::WindowId> arrived;

    static OrganizeMoves judge(const std::map<base::WindowId, Move>& moves);

    // Of the windows that stayed: those a later scan finds elsewhere than
    // before (their window manager answered late). They count as moved from
    // now on; a window missing from `now` stays where it was.
    std::set<base::WindowId> lateMovers(
        const std::map<base::WindowId, Move>& moves, const std::map<base::WindowId, base::Rect>& now) const;
    // Takes the late movers in: moved, and no longer stayed.
    void answeredLate(const std::set<base::WindowId>& late);

    // Whether the check pass looks at this window again: one that arrived, or
    // one that was not written (its application may answer now). A window
    // that stayed or went elsewhere refused its target and is left alone.
    bool checkedAgain(base::WindowId id) const { return arrived.contains(id) || skipped.contains(id); }
    // What the check pass does with a window seen at `frame` (maximized or not).
    static Check check(const OrganizeUndo::Target& target, const std::optional<base::Rect>& frame, bool maximized);

    // Of the windows that arrived, those at another frame than their target:
    // sent there again, they would take that frame again.
    SettledWindows settled(const std::map<base::WindowId, Move>& moves) const;
    // Whether a window at `frame` is in place for `target`, so a run leaves it
    // alone: at the target, or still where it settled (`last`) when last sent
    // to that same target.
    static bool inPlace(const base::Rect& target, const base::Rect& frame, const Settled* last);

    friend bool operator==(const OrganizeMoves&, const OrganizeMoves&) = default;
};

void PrintTo(OrganizeMoves::Check check, std::ostream* os);

} // namespace brantle
