#pragma once
// The size presets of a rectangle home offered as chips in the planner. A
// preset is a size only: its rectangle starts at the top-left corner, and a
// rectangle matches a preset by its size wherever it lies.

#include "Base/CaseNames.h"
#include "QuorvelCore/HomeRect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace quorvel {

class HomePreset {
public:
    // `automatic` is stored as "auto" (a C++ keyword): no rectangle, the planner chooses the area.
    enum Case : std::uint8_t { automatic, full, half, third, twoThirds, quarter, grid };
    // The caller's statement of the display's shape: portrait is taller than wide,
    // and halves and thirds then run across it.
    enum class Orientation { landscape, portrait };

    constexpr HomePreset(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<HomePreset, 7> allCases()
    {
        return { automatic, full, half, third, twoThirds, quarter, grid };
    }
    // The raw values; `automatic` is "auto".
    static constexpr auto names = std::to_array<base::CaseName<Case>>({ { automatic, "auto" }, { full, "full" },
        { half, "half" }, { third, "third" }, { twoThirds, "twoThirds" }, { quarter, "quarter" }, { grid, "grid" } });
    static std::optional<HomePreset> fromRaw(std::string_view raw);
    std::string_view raw() const;

    // None for `automatic`, and for `grid` without a grid that divides either axis.
    std::optional<HomeRect> rect(const std::optional<HomeGrid>& grid, Orientation orientation) const;
    // `automatic` for no rectangle; else the first preset of the same size (within
    // the tolerance), `half` and `quarter` before `grid`; none when no size fits.
    static std::optional<HomePreset> matching(
        const std::optional<HomeRect>& rect, const std::optional<HomeGrid>& grid, Orientation orientation);

    friend void PrintTo(HomePreset p, std::ostream* os) { *os << p.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << HomePreset(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, HomePreset p) { return os << p.raw(); }

private:
    Case m_case;
};

void PrintTo(HomePreset::Orientation orientation, std::ostream* os);

} // namespace quorvel
