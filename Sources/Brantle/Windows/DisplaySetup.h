#pragma once
// The attached displays as one plain value: the primary display first, then the
// others by left edge (stable), each with its UUID text (when the platform has
// one), its name, and its frame and visible frame in top-left coordinates (the
// primary's top-left corner at the origin, y down). It is the one place that
// flips the platform's bottom-left screen rectangles. Built fresh on every
// `current` call, never cached; `current` is main-thread only, the rest is pure.

#include "BrantleCore/Restore/SetupDisplay.h"
#include "Platform/Screens.h"
#include "QuorvelCore/AppHomes.h"
#include "VelmorCore/Displays/DisplayMapping.h"

#include "Base/Rect.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brantle {

struct DisplaySetup {
    // Id, name, frame and visible frame, as the restore engine plans with them.
    using Display = SetupDisplay;

    std::vector<Display> displays;

    // The platform's screens now.
    static DisplaySetup current(platform::Screens& screens);
    // `screens` in the platform's order, the primary first; `uuid` gives the
    // UUID text of a display number, or none, and `formerUuid` the one it had
    // before (`platform::Screens::formerUuid`).
    using Uuids = std::function<std::optional<std::string>(std::uint32_t)>;
    static DisplaySetup from(
        const std::vector<platform::Screen>& screens, const Uuids& uuid, const Uuids& formerUuid = {});

    // The configuration key of the display memory (ids and full frames); it does
    // not depend on the order of the displays.
    std::string key() const;
    // The key these displays had under their former ids, when one of them has
    // one: the configuration remembered there is theirs.
    std::optional<std::string> formerKey() const;
    // The readable name, such as "2x DELL U2720Q + Built-in".
    std::string name() const;
    std::vector<base::Rect> frames() const;
    std::vector<base::Rect> visibleFrames() const;
    // The displays as application homes name them (`SetupDisplay::home`).
    std::vector<quorvel::HomeDisplay> homeDisplays() const;
    std::set<std::string> ids() const;
    // For the display-change planner: no preferred grid, so it follows each
    // display's own shape.
    std::vector<velmor::DisplayMapping::Display> mapping() const;

    // Same displays in the same order.
    friend bool operator==(const DisplaySetup&, const DisplaySetup&) = default;
};

} // namespace brantle
