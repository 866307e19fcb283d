#pragma once
// How a move turned out, read back from the window afterwards: many
// applications refuse a size or nudge a window. Frames are screen points,
// top-left origin.

#include "Base/CaseNames.h"

#include "Base/Rect.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace brantle {

class RestoreOutcome {
public:
    // placed: took the target frame. nearestSize: took (about) the target
    // position but not the size. refused: did not go there, or cannot be read back.
    enum Case : std::uint8_t { placed, nearestSize, refused };

    // Points by which position or size may differ and still count as taken.
    static constexpr double tolerance = 2.0;
    // Points by which a window that did not take the size may miss the position
    // and still count as having gone there.
    static constexpr double nearby = 40.0;

    constexpr RestoreOutcome(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    // `actual` is absent when the frame could not be read back.
    static RestoreOutcome check(const base::Rect& target, const std::optional<base::Rect>& actual);

    std::string_view raw() const;

    friend void PrintTo(RestoreOutcome o, std::ostream* os) { *os << o.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << RestoreOutcome(c).raw(); }

private:
    Case m_case;
};

} // namespace brantle

template <> struct std::hash<brantle::RestoreOutcome> : base::CaseHash<brantle::RestoreOutcome> {
};
