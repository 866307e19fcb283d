#pragma once
// What the last restore moved, so that it can be undone without undoing what the
// user has moved since. Frames are screen points, top-left origin. Not stored:
// after a relaunch there is nothing to undo.

#include "Base/Date.h"
#include "Base/Ids.h"
#include "Base/Rect.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace brantle {

struct RestoreUndo {
    struct Move {
        // The frame before the restore first moved the window.
        base::Rect from;
        // Where the restore (or a settle check) last put it.
        base::Rect to;

        friend bool operator==(const Move&, const Move&) = default;
    };

    struct Plan {
        // The windows to put back, to their frames from before the restore.
        std::map<base::WindowId, base::Rect> back;
        // Windows the user has moved since the restore, ascending; left alone.
        std::vector<base::WindowId> userMoved;

        friend bool operator==(const Plan&, const Plan&) = default;
    };

    std::map<base::WindowId, Move> moves;
    // When the last restore began.
    std::optional<base::Date> at;

    // At the start of applying a restore: only the last restore can be undone.
    void begin(base::Date now);
    // A window noted again keeps its first `from`.
    void note(base::WindowId id, const base::Rect& from, const base::Rect& to);
    // `current`: the windows' present frames; windows missing from it are left out.
    // The record is not changed: the caller moves the windows and then clears it.
    Plan plan(const std::map<base::WindowId, base::Rect>& current) const;
    // After an undo: only the windows it could not put back (their application
    // was not answering) stay to be undone; with none left the record is cleared.
    void keepOnly(const std::set<base::WindowId>& ids);
    void clear();
    bool canUndo() const { return !moves.empty(); }

    friend bool operator==(const RestoreUndo&, const RestoreUndo&) = default;
};

} // namespace brantle
