#pragma once
// Cuts the part of a display's unit square that some occupied rectangles leave
// free into a short list of non-overlapping free rectangles, largest first.
// Unit-square values (y 0 at the top) compared with `HomeRect::tolerance`.

#include "QuorvelCore/HomeRect.h"

#include <vector>

namespace quorvel {

struct FreeSpace {
    // `minus` may overlap and reach outside the square. The free space is cut
    // into vertical slabs: a rectangle spans the columns over which the same free
    // run continues. Rectangles narrower or lower than `minSide` (less the
    // tolerance) are left out. Order: larger area first, then smaller y, then
    // smaller x.
    static std::vector<HomeRect> split(const std::vector<HomeRect>& minus, double minSide);
};

} // namespace quorvel
