#pragma once
// Where every live window goes after the displays changed: back to the frame
// the display memory of the new configuration remembers for it, when that frame
// still shows on a current display; else, for a window whose display is still
// attached at its size, its remembered place on that display; otherwise
// carried from its old display to the corresponding current one. Frames in
// top-left-origin points. No state: the only effect besides the result is the
// matching's bindings in `memory`.

#include "Base/Ids.h"
#include "VelmorCore/Displays/DisplayMapping.h"
#include "VelmorCore/Displays/DisplayMemory.h"
#include "VelmorCore/Displays/DisplayPlacement.h"

#include <map>
#include <set>
#include <span>
#include <string_view>

namespace velmor {

struct DisplayChange {
    using Source = PlacementSource;
    using Placement = DisplayPlacement;

    // One placement per window to move; a window without one stays where it is.
    // `remembered`: the windows whose live frame is the one the configuration
    // the displays change from remembers for them. Such a window on a display
    // that is still attached at its size goes back to that frame, carried along
    // with its display (source `tied`): the desktop may have moved it although
    // its display stayed, as X11 does when the display at the left or top goes
    // and the root origin moves.
    static std::map<base::WindowId, Placement> plan(const DisplayMemory::LiveWindows& windows, DisplayMemory& memory,
        std::string_view key, std::span<const DisplayMapping::Display> from,
        std::span<const DisplayMapping::Display> to, double gap, const std::set<base::WindowId>& remembered = {});
};

} // namespace velmor
