#pragma once
// Where the display-change plan puts one window: a planned frame in
// top-left-origin points and how it was found. Known to callers as
// `DisplayChange::Placement` and `DisplayChange::Source`; defined here so that
// the display mapping, which the plan uses, can return it too.

#include "Base/CaseNames.h"
#include "Base/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

namespace velmor {

class PlacementSource {
public:
    enum Case : std::uint8_t {
        tied, // remembered frame of an entry already bound to the window
        title, // remembered frame of an entry matched by signature
        arrangement, // remembered frame of an entry matched by arrangement
        proportional, // scaled from the window's old display to its new one
        grid, // the corresponding cell of a grid on the new display
    };

    constexpr PlacementSource(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<PlacementSource, 5> allCases()
    {
        return { tied, title, arrangement, proportional, grid };
    }
    // The raw values, as the display-change simulation writes them.
    static constexpr auto names = std::to_array<base::CaseName<Case>>({ { tied, "tied" }, { title, "title" },
        { arrangement, "arrangement" }, { proportional, "proportional" }, { grid, "grid" } });
    static std::optional<PlacementSource> fromRaw(std::string_view raw);
    std::string_view raw() const;

    friend void PrintTo(PlacementSource s, std::ostream* os) { *os << s.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << PlacementSource(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, PlacementSource s) { return os << s.raw(); }

private:
    Case m_case;
};

struct DisplayPlacement {
    base::Rect frame;
    PlacementSource source = PlacementSource::proportional;

    friend bool operator==(const DisplayPlacement& a, const DisplayPlacement& b)
    {
        return a.frame == b.frame && a.source == b.source;
    }
    friend std::ostream& operator<<(std::ostream& os, const DisplayPlacement& p)
    {
        return os << p.frame << " by " << p.source;
    }
};

} // namespace velmor

template <> struct std::hash<velmor::PlacementSource> : base::CaseHash<velmor::PlacementSource> {
};
