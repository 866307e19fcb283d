#pragma once
// The catalogue of window layouts: named sets of zones in unit rectangles (the
// order in which windows fill them), generated grids, the layouts offered per
// screen class, and the keys under which a chosen layout is remembered. The
// catalogue is built once on first use and never changes.

#include "VelmorCore/Geometry/ScreenClass.h"
#include "VelmorCore/Geometry/UnitRect.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

struct Layout {
    std::string id;
    std::string name; // shown to users
    std::vector<UnitRect> zones; // in the order windows fill them

    friend bool operator==(const Layout&, const Layout&) = default;
};

std::size_t hashValue(const Layout& layout);
std::ostream& operator<<(std::ostream& os, const Layout& layout);

struct Layouts {
    // An inclusive range of whole numbers.
    struct Range {
        int lowest = 0;
        int highest = 0;

        constexpr bool contains(int v) const { return lowest <= v && v <= highest; }
        constexpr int clamp(int v) const { return v < lowest ? lowest : v > highest ? highest : v; }
    };

    struct GridSize {
        int columns = 0;
        int rows = 0;

        friend bool operator==(const GridSize&, const GridSize&) = default;
    };

    static constexpr Range gridColumns { 1, 8 };
    static constexpr Range gridRows { 1, 4 };
    static constexpr Range stepperColumns { 1, 8 };
    static constexpr Range stepperRows { 1, 4 };

    // The fifteen catalogue layouts.
    static const std::vector<Layout>& all();

    // A catalogue layout by id, else the grid an id such as "grid-5x3" names.
    static std::optional<Layout> layout(std::string_view id);
    // A grid of `columns` × `rows` equal cells, row by row, the counts clamped to
    // the grid ranges; id "grid-5x3", name "Grid 5 x 3".
    static Layout grid(int columns, int rows);
    // The size an id "grid-CxR" names, within the grid ranges; none otherwise.
    static std::optional<GridSize> gridSize(std::string_view id);
    // The size a grid id names, else the counts of distinct zone columns and rows
    // (to a thousandth), clamped to the grid ranges.
    static GridSize nearestGridSize(const Layout& layout);

    // The layouts offered on a screen of this class, the best first.
    static std::vector<Layout> ordered(ScreenClass screenClass);
    static Layout defaultLayout(ScreenClass screenClass);
};

std::ostream& operator<<(std::ostream& os, const Layouts::GridSize& size);

struct LayoutMemory {
    enum class Scope { allDisplays, perDisplay };

    // The keys a chosen layout is remembered under, most specific first: with a
    // per-display scope and a display id, "display:ID@WxH" and "display:ID";
    // always last the screen class's raw text.
    static std::vector<std::string> keys(
        const std::optional<std::string>& display, double width, double height, ScreenClass screenClass, Scope scope);
};

void PrintTo(LayoutMemory::Scope scope, std::ostream* os);

} // namespace velmor

template <> struct std::hash<velmor::Layout> {
    std::size_t operator()(const velmor::Layout& layout) const noexcept { return velmor::hashValue(layout); }
};
