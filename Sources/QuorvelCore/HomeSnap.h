#pragma once
// Snapping of a rectangle home while the user moves, resizes, nudges or grows
// it in the planner: edges land on the usual fractions of the display and on
// the lines of its grid. All positions are unit-square fractions (y 0 at the
// top), compared with `HomeRect::tolerance`.

#include "QuorvelCore/HomeRect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel {

// An edge of a rectangle.
class HomeEdge {
public:
    enum Case : std::uint8_t { left, right, top, bottom };

    constexpr HomeEdge(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<HomeEdge, 4> allCases() { return { left, right, top, bottom }; }
    static std::optional<HomeEdge> fromRaw(std::string_view raw);
    std::string_view raw() const;

    friend void PrintTo(HomeEdge e, std::ostream* os) { *os << e.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << HomeEdge(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, HomeEdge e) { return os << e.raw(); }

private:
    Case m_case;
};

struct HomeSnap {
    static constexpr std::array<double, 7> fractions { 0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1 };
    // The smallest width or height that resizing and growing leave (less the tolerance).
    static constexpr double minimum = 0.08;

    // The fractions, with the grid lines k / lines when `lines` divides the axis;
    // ascending, and of values closer than the tolerance only the lowest.
    static std::vector<double> stops(std::optional<int> lines);
    static std::vector<double> xStops(const std::optional<HomeGrid>& grid);
    static std::vector<double> yStops(const std::optional<HomeGrid>& grid);

    // The element closest to `value`, the lower one on a tie; none for an empty list.
    static std::optional<double> nearest(double value, std::span<const double> in);
    // Where a span of `size` can start: every stop that keeps it inside the
    // square, then the start flush with the far edge. Never empty; not de-duplicated.
    static std::vector<double> starts(double size, std::span<const double> stops);

    // The size stays; the left and top edges go to the start positions nearest
    // to `toX` and `y`; the result is kept inside the square.
    static HomeRect move(const HomeRect& rect, double toX, double y, const std::optional<HomeGrid>& grid);
    // `edge` goes to the stop nearest to `to` that leaves at least `minimum`; the
    // opposite edge stays. Unchanged when no stop qualifies; not clamped.
    static HomeRect resize(const HomeRect& rect, HomeEdge edge, double to, const std::optional<HomeGrid>& grid);
    // One start position along the sign of `dx` and of `dy` (arrow keys); not clamped.
    static HomeRect nudge(const HomeRect& rect, int dx, int dy, const std::optional<HomeGrid>& grid);
    // The right and bottom edges one stop along the sign of `dx` and `dy`, never
    // below `minimum`; the left and top edges stay.
    static HomeRect grow(const HomeRect& rect, int dx, int dy, const std::optional<HomeGrid>& grid);
};

} // namespace quorvel
