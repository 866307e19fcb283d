#pragma once
// The texts that name an organize area where its pile is shown (the overview's
// cards, the status menu's pile items): the area's place on its display
// ("left half", "top right quarter"), its title (its application's name, or
// "Everything else (N apps)" for the shared area) and "display, place". Every
// text is looked up in the program's strings tables. Main thread only
// (application names are asked of the workspace).

#include "Brantle/Windows/DisplaySetup.h"
#include "BrantleCore/Organize/OrganizeTypes.h"
#include "QuorvelCore/HomePreset.h"

#include <string>

namespace platform {
class Workspace;
}

namespace brantle::AreaNames {

using Orientation = quorvel::HomePreset::Orientation;

// The slot's words on a display of that orientation: halves are left and
// right (top and bottom on a portrait display); a quarter's `half` splits the
// display the long way and its `part` splits that half; a free rectangle is
// named by its size.
std::string slot(const AreaSlot& slot, Orientation orientation);
// The display name of the area's first application; the shared area's count
// text; empty for an area without applications.
std::string title(const OrganizeArea& area, platform::Workspace& workspace);
// "display name, slot" on `setup`; empty when the area's display is not in it.
std::string place(const OrganizeArea& area, const DisplaySetup& setup);

} // namespace brantle::AreaNames
