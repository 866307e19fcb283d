#pragma once
// The organize planner: from a fresh scan's windows, the display frames and the
// settings it decides which windows are left alone and why, ranks the
// applications, gives each an area and piles its windows there. It returns a
// plan and moves nothing. Frames are screen points, top-left origin, y down.

#include "Base/Ids.h"
#include "Base/Rect.h"
#include "BrantleCore/Organize/OrganizeAreas.h"
#include "BrantleCore/Organize/OrganizeTypes.h"

#include <map>
#include <string>
#include <vector>

namespace brantle {

struct AutoOrganize : OrganizeAreas {
    // `windows` in any order; `displays` in display-index order; `avoid` lists
    // rectangles to keep clear (none for a plain organize run).
    static OrganizePlan plan(const std::vector<OrganizeWindow>& windows, const std::vector<base::Rect>& displays,
        const OrganizeSettings& settings, const std::vector<base::Rect>& avoid);

    // The distinct bundle identifiers of `windows`, best first; a total order,
    // so the result does not depend on the order of `windows`.
    static std::vector<std::string> rank(const std::vector<OrganizeWindow>& windows, OrganizeRanking by);

    // The frame of every id (in pile order, frontmost first) inside `area`:
    // stacked on the whole area, or cascaded with the frontmost lowest and
    // rightmost and offsets of at most `step` and 30 % of the shorter side in all.
    static std::map<base::WindowId, base::Rect> pile(
        const std::vector<base::WindowId>& ids, const base::Rect& area, PileStyle style, double step);
};

} // namespace brantle
