#pragma once
// How a move turned out, judged on the frame read back once the write is in
// force: many applications refuse a size, and window managers nudge or clamp a
// window. Only a window that did not move at all refused. Frames are screen
// points, top-left origin.

#include "Base/CaseNames.h"

#include "Base/Rect.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace brantle {

class RestoreOutcome {
public:
    // placed: took the target frame. nearestSize: moved, but not (quite) to the
    // target: the application gave it the nearest size it allows, or the window
    // manager adjusted where it went. refused: did not move, or cannot be read back.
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

    // `actual` is absent when the frame could not be read back; `before` is the
    // frame the window had before the write, absent when unknown. Without it a
    // window off the target's position by more than `nearby`, or off it at the
    // target size, counts as refused.
    static RestoreOutcome check(
        const base::Rect& target, const std::optional<base::Rect>& actual, const std::optional<base::Rect>& before);

    std::string_view raw() const;

    friend void PrintTo(RestoreOutcome o, std::ostream* os) { *os << o.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << RestoreOutcome(c).raw(); }

private:
    Case m_case;
};

} // namespace brantle

template <> struct std::hash<brantle::RestoreOutcome> : base::CaseHash<brantle::RestoreOutcome> {
};
