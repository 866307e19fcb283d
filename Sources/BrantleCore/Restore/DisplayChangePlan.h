#pragma once
// Where every window goes when the displays change from one setup to another,
// planned the same way for a restore and for its dry run: the display-change
// plan over the display memory of the new configuration (a remembered frame,
// else a window of a display that stays keeps its place on it, else it is
// carried over from its old display), then, when the configuration changed,
// the unplugged-display tidy of the windows of the displays that went.
// Pure: the only effect besides the result is the matching's bindings in the
// memory passed. Frames are top-left-origin screen points.

#include "Base/Ids.h"
#include "Base/Rect.h"
#include "BrantleCore/Organize/OrganizeTypes.h"
#include "BrantleCore/Restore/SetupDisplay.h"
#include "BrantleCore/Restore/UnplugTidy.h"
#include "QuorvelCore/AppHomes.h"
#include "VelmorCore/Displays/DisplayChange.h"
#include "VelmorCore/Displays/DisplayMapping.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace brantle {

struct DisplayChangePlan {
    // What the tidy plans with. Asked for only when the configuration changed.
    struct Tidy {
        // Every scanned window, with its place in the front-to-back order.
        std::function<std::vector<OrganizeWindow>()> windows;
        // The organize settings over the remaining displays as homes name them.
        std::function<OrganizeSettings(const std::vector<quorvel::HomeDisplay>&)> settings;
        GoneDisplayChoice choice = GoneDisplayChoice::defaultChoice();
    };

    // The display-change planner's placement of each window it places.
    std::map<base::WindowId, velmor::DisplayChange::Placement> placements;
    // Where each planned window should be: the placements' frames, or the
    // tidy's targets when there is a tidy.
    std::map<base::WindowId, base::Rect> targets;
    // Only when the configuration changed.
    std::optional<UnplugTidyPlan> tidy;

    // `live`: every window with its frame as it was in the setup `from`, or as
    // it is now. `remembered`: the windows whose live frame is their place in
    // `from`; one on a display that stays at its size keeps that place on it,
    // wherever the desktop put it meanwhile (X11 moves the root origin when the
    // display at the left or top goes). `to`: the displays now, primary first.
    static DisplayChangePlan make(const velmor::DisplayMemory::LiveWindows& live,
        const std::set<base::WindowId>& remembered, velmor::DisplayMemory& memory,
        std::span<const velmor::DisplayMapping::Display> from, std::span<const SetupDisplay> to, const Tidy& tidy);
};

} // namespace brantle
