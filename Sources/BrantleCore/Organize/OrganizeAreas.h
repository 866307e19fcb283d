#pragma once
// How the organize planner cuts displays into areas and gives each ranked
// application its area: halves and quarters of every display, the units that
// stay usable when some rectangles must stay clear, the layout handed to the
// sized planner and the drop targets of the planner window. Display frames are
// screen points (top-left origin, y down), normally the visible frames in the
// organizer's display order; a frame's index in that list is its display index.
// `AutoOrganize` (AutoOrganize.h) is the public face of these operations.

#include "Base/Rect.h"
#include "BrantleCore/Organize/OrganizeTypes.h"
#include "QuorvelCore/AppHomes.h"
#include "QuorvelCore/BundleMap.h"
#include "QuorvelCore/SizedPlanner.h"

#include <string>
#include <utility>
#include <vector>

namespace brantle {

struct OrganizeAreas {
    // Share of a rectangle that avoided rectangles must cover to make it occupied.
    static constexpr double occupiedCover = 0.25;

    struct SlotFrame {
        AreaSlot slot;
        base::Rect frame;

        friend bool operator==(const SlotFrame&, const SlotFrame&) = default;
    };

    // One half of a display with its two quarters, `quarter(side, first)` first.
    struct Half {
        int display = 0;
        AreaSide side;
        base::Rect frame;
        std::vector<SlotFrame> quarters;

        friend bool operator==(const Half&, const Half&) = default;
    };

    // One usable piece of a display: a half with its quarters as parts, or a quarter without parts.
    struct Unit {
        int display = 0;
        AreaSlot slot;
        base::Rect frame;
        std::vector<SlotFrame> parts;

        // As the sized planner sees it, in the display's unit square.
        quorvel::LayoutBig layout(double aspect) const;

        friend bool operator==(const Unit&, const Unit&) = default;
    };

    // Two parts that hug the outer edges, side by side when `r` is at least as
    // wide as high, else one above the other. Only the part size is floored, so
    // the space between them is the gap or one point more.
    static std::pair<base::Rect, base::Rect> split(const base::Rect& r, double gap);
    static base::Rect half(AreaSide side, const base::Rect& of, double gap);
    // Inset by `gap` on all four sides; the null rectangle when nothing is left.
    static base::Rect inset(const base::Rect& r, double gap);

    // Two halves per display, in display order.
    static std::vector<Half> halves(const std::vector<base::Rect>& displays, double gap);
    // The halves, and where a half is occupied by `avoid` its free quarters.
    static std::vector<Unit> units(
        const std::vector<base::Rect>& displays, double gap, const std::vector<base::Rect>& avoid);
    // True when half of one rectangle of `by` lies inside `r`, or when together
    // they cover at least `cover` of `r` (overlaps counted twice).
    static bool occupied(const base::Rect& r, const std::vector<base::Rect>& by, double cover);

    // The areas of the ranked applications (best first), every one without windows.
    static std::vector<OrganizeArea> areas(const std::vector<std::string>& apps,
        const std::vector<base::Rect>& displays, const quorvel::BundleMap<OrganizePin>& pins,
        const quorvel::BundleMap<quorvel::ResolvedHome>& homes, double gap, const std::vector<base::Rect>& avoid);

    // Per display its two halves, then its four quarters.
    static std::vector<OrganizeHomeTarget> homeTargets(const std::vector<base::Rect>& displays, double gap);
};

std::ostream& operator<<(std::ostream& os, const OrganizeAreas::Unit& u);

} // namespace brantle
