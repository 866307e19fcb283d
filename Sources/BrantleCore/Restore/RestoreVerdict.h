#pragma once
// What a restore's moves came to, judged once the window manager answered:
// which windows count as placed, which as skipped (and why) and which closed
// while their moves were under way (neither placed nor skipped), what an undo
// needs to put them back, which frames the settle checks guard afterwards and
// which windows wait for their virtual desktop to be shown; and which refused
// windows landed at their target later after all. The controller writes the
// frames and reads them back; this only judges what it read. Pure.
// Frames are screen points, top-left origin.

#include "BrantleCore/Restore/RestoreOutcome.h"
#include "BrantleCore/Restore/RestorePlanner.h"
#include "BrantleCore/Restore/SkipReason.h"
#include "BrantleCore/Scan/WindowFacts.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brantle {

struct RestoreVerdict {
    // Whether the restore maximized a window again after its move: not, asked
    // (the window manager took the request) or asked and kept (its window
    // manager shows it maximized now).
    enum class Maximized : std::uint8_t { no, asked, kept };

    // Where a planned move landed; a window of the plan's scan whose move has
    // no landing had its write not go through (its application is not answering).
    struct Landing {
        // The frame read back once the move (and a maximize) were in force;
        // none when it could not be read.
        std::optional<base::Rect> actual;
        Maximized maximized = Maximized::no;

        friend bool operator==(const Landing&, const Landing&) = default;
    };

    // What the plan and the window manager's answers give to judge.
    struct Moves {
        std::vector<std::pair<WindowFacts, RestoreDecision>> decisions; // in plan order
        std::map<base::WindowId, base::Rect> targets; // every planned target, moves or not
        std::set<base::WindowId> scanned; // the windows of the plan's scan
        std::map<base::WindowId, Landing> landed;
        std::set<base::WindowId> unminimized; // shown again for a display that came back
        std::set<base::WindowId> closed; // gone before the batch of moves ended
    };

    // One planned move, judged: with no outcome, its application did not answer.
    struct Judged {
        base::WindowId id;
        std::string bundleID;
        std::optional<base::Rect> before;
        base::Rect target;
        std::optional<RestoreOutcome> outcome;
        std::optional<base::Rect> actual;

        friend bool operator==(const Judged&, const Judged&) = default;
    };
    // A planned move whose window closed while it was under way: nothing to
    // judge, undo or guard.
    struct Closed {
        base::WindowId id;
        std::string bundleID;
        std::optional<base::Rect> before;
        base::Rect target;

        friend bool operator==(const Closed&, const Closed&) = default;
    };
    // Where a moved window was, and where it is for an undo.
    struct UndoNote {
        base::WindowId id;
        base::Rect from;
        base::Rect to;

        friend bool operator==(const UndoNote&, const UndoNote&) = default;
    };
    // A skipped window for the report, by its bundle identifier.
    struct Skipped {
        std::string bundleID;
        SkipReason reason;

        friend bool operator==(const Skipped&, const Skipped&) = default;
    };

    // The moves in decision order, to trace.
    std::vector<Judged> judged;
    std::vector<Closed> closed; // in decision order
    int placed = 0;
    // In decision order: skips as planned, and moves whose size was refused.
    std::vector<Skipped> skipped;
    std::vector<UndoNote> undo;
    // What the settle checks guard: the asked-for frame of every window that
    // moved; the frame a window took instead, counted as settled, when it got
    // its nearest size elsewhere and was not maximized, or where a refused
    // window stayed (read back, else its frame before); the windows maximized
    // again, refused ones not.
    std::map<base::WindowId, base::Rect> settleTargets;
    std::map<base::WindowId, base::Rect> settleTaken;
    std::set<base::WindowId> settleMaximized;
    // The targets of windows skipped because they sit on another virtual desktop.
    std::map<base::WindowId, base::Rect> otherSpace;

    // A move judged refused (and counted skipped) whose write went through: a
    // window manager that answers after the batch's wait still puts it there.
    struct Refused {
        std::string bundleID;
        std::optional<base::Rect> before;
        base::Rect target;
        Maximized maximized = Maximized::no;

        friend bool operator==(const Refused&, const Refused&) = default;
    };
    std::map<base::WindowId, Refused> refused;

    // A refused move that a later read found at its target after all, judged
    // by the rule the moves were: it counts as placed, and an undo puts it back.
    struct Landed {
        base::WindowId id;
        std::string bundleID;
        base::Rect actual;
        RestoreOutcome outcome; // placed or nearestSize
        std::optional<UndoNote> undo; // none without a frame from before the restore
        // The frame the settle checks count as settled besides the target, as
        // for a move that took its nearest size at once.
        std::optional<base::Rect> taken;

        friend bool operator==(const Landed&, const Landed&) = default;
    };

    static RestoreVerdict judge(const Moves& moves);
    // Of the `refused` moves, in id order, those whose windows `live` (frames
    // read now) finds at their target; `liveMaximized`: the windows their
    // window manager shows maximized now. A window missing from `live` is not judged.
    static std::vector<Landed> landedLate(const std::map<base::WindowId, Refused>& refused,
        const std::map<base::WindowId, base::Rect>& live, const std::set<base::WindowId>& liveMaximized = {});

    friend bool operator==(const RestoreVerdict&, const RestoreVerdict&) = default;
};

void PrintTo(RestoreVerdict::Maximized maximized, std::ostream* os);
void PrintTo(const RestoreVerdict::Judged& judged, std::ostream* os);
void PrintTo(const RestoreVerdict::Landed& landed, std::ostream* os);

} // namespace brantle
