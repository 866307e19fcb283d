#pragma once
// Carries one window frame from the display it was on to the corresponding
// display after a change: a frame recognised as a cell of a grid (a half, a
// third, a quarter, allowing for a gap) goes to the same cell of the new
// display; any other frame is scaled from the old visible area to the new one,
// never below a minimum size. Top-left-origin points throughout. No state.

#include "Base/Rect.h"
#include "VelmorCore/Displays/DisplayPlacement.h"
#include "VelmorCore/Geometry/UnitRect.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace velmor {

struct DisplayMapping {
    struct GridSize {
        std::int64_t columns = 0;
        std::int64_t rows = 0;

        friend bool operator==(const GridSize&, const GridSize&) = default;
    };

    struct GridCell {
        std::int64_t column = 0; // first column covered, from 0 at the left
        std::int64_t columnSpan = 1;
        std::int64_t columns = 1;
        std::int64_t row = 0; // first row covered, from 0 at the top
        std::int64_t rowSpan = 1;
        std::int64_t rows = 1;

        friend bool operator==(const GridCell&, const GridCell&) = default;
    };

    struct Display {
        std::optional<std::string> id; // the display's UUID text; none when unknown
        base::Rect frame;
        base::Rect visible; // without menu bar and dock
        std::optional<GridSize> grid; // none: chosen from the display's shape

        // Ids compare as Unicode texts.
        friend bool operator==(const Display& a, const Display& b);
    };

    // Proportional mapping shrinks no window below this (a smaller one keeps its size).
    static constexpr base::Size minimumSize { 480, 360 };

    // None when there is no target or source display, when the window's display
    // is unchanged, or when the frame is not finite: the window stays as it is.
    static std::optional<DisplayPlacement> map(
        const base::Rect& frame, std::span<const Display> from, std::span<const Display> to, double gap);

    // The frame carried along with its display when that display is still
    // attached at the same size: moved by as much as the display's origin
    // moved, so that it keeps its place on the display. The display is found
    // again by its id (one without an id only unchanged, as itself). None when
    // the frame's display went, changed size, or the frame is not finite.
    static std::optional<base::Rect> surviving(
        const base::Rect& frame, std::span<const Display> from, std::span<const Display> to);

    // The grid cell the frame fills in `in` (every edge within 7 points, gap
    // allowed for as `Geometry::frame` makes it), trying the preferred grid
    // first, then 1 to 8 columns and 1 to 4 rows. None for an empty area or a
    // frame that is no cell (a frame that is not finite never is).
    static std::optional<GridCell> gridCell(
        const base::Rect& of, const base::Rect& in, double gap, std::optional<GridSize> preferred);

    // The cell carried over onto a grid of other counts, as a unit rectangle.
    static UnitRect unit(const GridCell& of, GridSize on);

    // The frame scaled from the area `from` to the area `to`, kept on `to`.
    static base::Rect proportional(const base::Rect& frame, const base::Rect& from, const base::Rect& to);
};

std::ostream& operator<<(std::ostream& os, const DisplayMapping::GridCell& cell);
std::ostream& operator<<(std::ostream& os, const DisplayMapping::GridSize& size);

} // namespace velmor
