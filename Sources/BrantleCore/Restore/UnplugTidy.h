#pragma once
// What happens to the windows of a display that went away. The display-change
// plan gives every live window a target; windows with a remembered place for
// the new configuration go back to it, the leftovers of the gone display only
// have a frame mapped from their old display. The user's `GoneDisplayChoice`
// decides: tidy the leftovers into free areas of the remaining displays with the
// organize planner, keep them at their mapped spot, or minimize them until their
// configuration returns. Pure: the restore controller carries out the plan.
// Frames are top-left-origin screen points.

#include "Base/Ids.h"
#include "Base/Rect.h"
#include "BrantleCore/Organize/OrganizeTypes.h"
#include "VelmorCore/Displays/DisplayChange.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

class GoneDisplayChoice {
public:
    enum Case : std::uint8_t {
        tidy, // organize the leftovers into free areas of the remaining displays
        keepSpot, // leave them at their mapped relative spot
        minimize, // minimize them until their display configuration returns
    };

    constexpr GoneDisplayChoice(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr GoneDisplayChoice defaultChoice() { return tidy; }
    static constexpr std::array<GoneDisplayChoice, 3> allCases() { return { tidy, keepSpot, minimize }; }
    static std::optional<GoneDisplayChoice> fromRaw(std::string_view raw);
    // The stored setting: a missing or unknown value reads as the default.
    static GoneDisplayChoice setting(const std::optional<std::string>& raw);
    std::string_view raw() const;

    friend void PrintTo(GoneDisplayChoice c, std::ostream* os) { *os << c.raw(); }
    friend std::ostream& operator<<(std::ostream& os, GoneDisplayChoice c) { return os << c.raw(); }

private:
    Case m_case;
};

struct UnplugTidyPlan {
    // The final target of every planned window.
    std::map<base::WindowId, base::Rect> targets;
    // The targets the tidy assigned.
    std::map<base::WindowId, base::Rect> tidied;
    // Windows to minimize, ascending.
    std::vector<base::WindowId> minimize;
    // Planned windows that keep a remembered place.
    std::int64_t kept = 0;
    // The organize areas that received tidied windows, in the plan's order.
    std::vector<OrganizeArea> areas;
    // No free area was found: the windows were piled over occupied space.
    bool piled = false;

    // "unplug tidy: 3 windows tidied into 2 areas, 5 kept remembered spots", and so on.
    std::string traceLine() const;

    friend bool operator==(const UnplugTidyPlan&, const UnplugTidyPlan&) = default;
};

struct UnplugTidy {
    // Placed by mapping from the old display rather than from memory.
    static bool isLeftover(const velmor::DisplayChange::Placement& placement);
    static std::set<base::WindowId> leftovers(
        const std::map<base::WindowId, velmor::DisplayChange::Placement>& placements);

    // `windows`: every scanned window; `placements`: the display-change plan;
    // `displays`: the remaining displays (visible frames); `settings` as for an
    // organize run.
    static UnplugTidyPlan plan(const std::vector<OrganizeWindow>& windows,
        const std::map<base::WindowId, velmor::DisplayChange::Placement>& placements,
        const std::vector<base::Rect>& displays, const OrganizeSettings& settings, GoneDisplayChoice choice);
};

} // namespace brantle
