#pragma once
// Static functions on screen rectangles in top-left-origin points (y down):
// which screen a frame belongs to, unit rectangles to frames with gaps, the
// flip from the platform's bottom-left origin, keeping frames reachable on
// visible screens, zone hit tests and parking a window off-screen. No state.

#include "Base/Rect.h"
#include "VelmorCore/Geometry/UnitRect.h"

#include <cstddef>
#include <optional>
#include <span>

namespace velmor {

struct Geometry {
    // A remembered frame counts as showing on a display when more than this many
    // points of it, both ways, lie on it (the sliver for `shows`).
    static constexpr double keptOverlap = 40;

    // The screen with the largest overlap (the first of equal ones); with no
    // overlap, the one nearest the frame's middle. None only for no screens.
    static std::optional<base::Rect> bestScreen(const base::Rect& frame, std::span<const base::Rect> screens);

    // The unit rectangle's frame in `screen`, integral. With a gap above 0, edges
    // on the screen's border are inset by the gap and inner edges by half of it,
    // so neighbouring cells end up one gap apart.
    static base::Rect frame(const UnitRect& unit, const base::Rect& screen, double gap);

    // Between bottom-left and top-left origin, either way, by the primary
    // display's height.
    static base::Rect flip(const base::Rect& rect, double primaryHeight);
    static base::Point flip(base::Point point, double primaryHeight);

    // The frame unchanged when it overlaps some visible frame by at least `reach`
    // (or its own size, when smaller) in both directions; otherwise centred on the
    // first visible frame, shrunk to fit. Unchanged when there is nothing to fit onto.
    static base::Rect fit(const base::Rect& frame, std::span<const base::Rect> onto, double reach);

    // True when the frame overlaps one of `onAnyOf` by strictly more than the
    // sliver in both directions.
    static bool shows(const base::Rect& frame, std::span<const base::Rect> onAnyOf, double sliver);

    // The first zone whose frame in `in` contains the point (max edges excluded).
    static std::optional<std::size_t> zoneIndex(base::Point at, std::span<const UnitRect> zones, const base::Rect& in);

    // The zone under the point, widened over a neighbouring zone (and the
    // diagonal one that completes the pair) when the point lies within `band`
    // (a fraction of `in`) of their shared edge.
    static std::optional<UnitRect> dropTarget(
        base::Point at, std::span<const UnitRect> zones, const base::Rect& in, double band);

    // Where a window of this size keeps only a one-point corner on `on`, covering
    // the other screens as little as possible.
    static base::Point parkingOrigin(base::Size size, const base::Rect& on, std::span<const base::Rect> allScreens);

    // True when the frame shows on the screen by at most 2 points either way.
    static bool isParked(const base::Rect& frame, const base::Rect& on);
};

} // namespace velmor
