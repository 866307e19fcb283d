#pragma once
// One attached display as the restore engine plans with it: its UUID text when
// the platform has one, its name, and its frame and visible frame (without
// panels and docks) in top-left-origin points. The forms the other planners
// take are derived here, once: an application home's display and a display of
// the display-change planner. A plain value.

#include "Base/Rect.h"
#include "QuorvelCore/AppHomes.h"
#include "VelmorCore/Displays/DisplayMapping.h"

#include <optional>
#include <string>

namespace brantle {

struct SetupDisplay {
    std::optional<std::string> id; // the display's UUID text
    std::string name;
    base::Rect frame;
    base::Rect visible;
    // The UUID text the display had before the platform changed it once (see
    // `platform::Screens::formerUuid`); none for almost every display.
    std::optional<std::string> formerId {};

    // As application homes name it: id, name, and the frame's width and height
    // in whole points, the fraction dropped. Screens are small and finite; a
    // size that is not reads as 0 rather than reaching an integer cast.
    quorvel::HomeDisplay home() const;
    // For the display-change planner: no preferred grid, so it follows the
    // display's own shape.
    velmor::DisplayMapping::Display mapping() const;

    // Ids, names and both rectangles exactly equal.
    friend bool operator==(const SetupDisplay&, const SetupDisplay&) = default;
};

} // namespace brantle
