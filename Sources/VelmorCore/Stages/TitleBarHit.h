#pragma once
// Whether a screen point lies in the title-bar band of another application's
// normal window, over the window server's on-screen list as the caller read it
// (front to back). Points and bounds in the window server's top-left-origin
// screen coordinates. Pure.

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace velmor {

struct TitleBarHit {
    struct Entry {
        std::int64_t number = 0; // the window server's window number
        base::ProcessId pid {};
        std::int64_t layer = 0; // 0: the normal window layer
        double alpha = 1;
        base::Rect bounds;

        // Compared field by field; an alpha that is not a number equals
        // nothing, not even itself, so never use an entry as a key.
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The front-most entry under the point that is visible and does not let
    // clicks through, when it is a normal window of another process and the
    // point lies less than `titleBarHeight` below its top edge; else none.
    static std::optional<Entry> window(base::Point at, const std::vector<Entry>& entries, base::ProcessId ownPID,
        const std::set<std::int64_t>& clickThrough, double titleBarHeight);
};

} // namespace velmor
