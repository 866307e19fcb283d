#pragma once
// Where every live window goes after the displays changed: back to the frame
// the display memory of the new configuration remembers for it, when that frame
// still shows on a current display; otherwise carried from its old display to
// the corresponding current one. Frames in top-left-origin points. No state:
// the only effect besides the result is the matching's bindings in `memory`.

#include "Base/Ids.h"
#include "VelmorCore/Displays/DisplayMapping.h"
#include "VelmorCore/Displays/DisplayMemory.h"
#include "VelmorCore/Displays/DisplayPlacement.h"

#include <map>
#include <span>
#include <string_view>

namespace velmor {

struct DisplayChange {
    using Source = PlacementSource;
    using Placement = DisplayPlacement;

    // One placement per window to move; a window without one stays where it is.
    static std::map<base::WindowId, Placement> plan(const DisplayMemory::LiveWindows& windows, DisplayMemory& memory,
        std::string_view key, std::span<const DisplayMapping::Display> from,
        std::span<const DisplayMapping::Display> to, double gap);
};

} // namespace velmor
