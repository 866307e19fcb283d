#pragma once
// Turns the organizer's layout of the displays into the final planned areas,
// honouring homes that are free rectangles. A display on which a ranked
// application has a rectangle home is "sized": its homed applications get their
// rectangles (rectangles overlapping by more than half share one) and the rest
// of it is offered as free rectangles, each given whole or cut in two. Other
// displays keep the organizer's bigs. All rectangles are unit-square values of
// their display. Pure.

#include "QuorvelCore/AppHomes.h"
#include "QuorvelCore/BundleMap.h"
#include "QuorvelCore/HomeArea.h"
#include "QuorvelCore/HomeRect.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

struct LayoutPart {
    HomeArea area;
    HomeRect rect;

    friend bool operator==(const LayoutPart&, const LayoutPart&) = default;
};

// One big area of a display as the organizer laid it out.
struct LayoutBig {
    int display = 0;
    HomeArea area;
    HomeRect rect;
    std::vector<LayoutPart> parts;

    friend bool operator==(const LayoutBig&, const LayoutBig&) = default;
};

struct PlannedArea {
    int display = 0;
    // Index into the bigs passed in; none for areas the planner made itself
    // (rectangle homes and free rectangles).
    std::optional<int> big;
    // Index into that big's parts; none for a whole big and whenever `big` is none.
    std::optional<int> part;
    HomeArea area;
    HomeRect rect;
    // Bundle identifiers in placement order.
    std::vector<std::string> apps;
    bool shared = false;
    bool homed = false;

    friend bool operator==(const PlannedArea&, const PlannedArea&) = default;
};

std::ostream& operator<<(std::ostream& os, const PlannedArea& a);

struct SizedPlanner {
    // A rectangle home joins an earlier one that it overlaps by more than this share.
    static constexpr double pileOverlap = 0.5;
    // Free rectangles narrower or lower than this are not offered.
    static constexpr double minFreeSide = 0.08;

    // Asked about free rectangles only: whether one may be offered.
    using Keep = std::function<bool(int display, const HomeRect& rect)>;

    // `apps` in rank order, best first; `aspects` has one width ÷ height per
    // display and sets the number of displays; `areas` (one width × height per
    // display, in points) compares candidate sizes across displays. An empty
    // `keep` offers every free rectangle. Result: by display, and within a
    // display the rectangle homes first, then the assigner's areas.
    static std::vector<PlannedArea> assign(const std::vector<std::string>& apps, const std::vector<LayoutBig>& bigs,
        const BundleMap<ResolvedHome>& homes, const std::vector<double>& aspects,
        const std::optional<std::vector<double>>& areas = std::nullopt, const Keep& keep = {});
};

} // namespace quorvel
