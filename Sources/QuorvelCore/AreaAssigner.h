#pragma once
// Decides which application gets which area when windows are organized. Works
// on abstract bigs (large areas of the displays, each given whole to one
// application or cut into its parts) and applications in rank order: homes are
// honoured first, the others take free areas in rank order, whole bigs before
// parts, and surplus applications pile into a shared area. Pure.

#include "QuorvelCore/AppHomes.h"
#include "QuorvelCore/BundleMap.h"
#include "QuorvelCore/HomeArea.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

struct AssignBig {
    // Index of the display in the caller's display list.
    int display = 0;
    HomeArea area;
    // The pieces the big can be cut into, in a fixed order; may be empty.
    std::vector<HomeArea> parts;

    friend bool operator==(const AssignBig&, const AssignBig&) = default;
};

struct AssignedArea {
    // Index into the bigs passed in.
    int big = 0;
    // Index into that big's parts; none for the whole big.
    std::optional<int> part;
    // Bundle identifiers in the order they were added.
    std::vector<std::string> apps;
    // Surplus applications were piled in here.
    bool shared = false;
    // At least one application is here because of its home.
    bool homed = false;

    friend bool operator==(const AssignedArea&, const AssignedArea&) = default;
};

std::ostream& operator<<(std::ostream& os, const AssignedArea& a);

struct AreaAssigner {
    struct Location {
        int big = 0;
        std::optional<int> part;

        friend bool operator==(const Location&, const Location&) = default;
    };

    // Where `area` lies among the bigs of `display`: the first big that is the
    // area or has it as a part, in list order. A half that matches nothing falls
    // back to the display's first big (first side) or last big (second side).
    static std::optional<Location> locate(const HomeArea& area, int display, const std::vector<AssignBig>& bigs);

    // `apps` in rank order, best first; the order decides every tie. Result
    // ordered by big, then part, the whole big before its parts.
    static std::vector<AssignedArea> assign(
        const std::vector<std::string>& apps, const std::vector<AssignBig>& bigs, const BundleMap<ResolvedHome>& homes);
};

std::ostream& operator<<(std::ostream& os, const AreaAssigner::Location& l);

} // namespace quorvel
