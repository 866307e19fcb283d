#pragma once
// How a move turned out, judged on the frame the window had once the write was
// in force: many applications refuse a size, and window managers nudge or clamp
// a window, so a window near its target with another size went there; one
// farther off refused, wherever it was before. Frames are screen points,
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
    // placed: took the target frame. nearestSize: took the target position, or
    // one close to it, but not the target size: the application gave it the
    // nearest size it allows. refused: did not go where it was sent, or cannot
    // be read back.
    enum Case : std::uint8_t { placed, nearestSize, refused };

    // Why a window refused, for the trace: only the frame before the write
    // tells a window that stayed from one that went elsewhere.
    enum class Refusal : std::uint8_t { unreadable, stayed, movedElsewhere };

    // Whether the restore maximized the window at its target and its window
    // manager keeps it maximized now.
    enum class Maximized : std::uint8_t { no, yes };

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

    // `actual` is absent when the frame could not be read back. A window off
    // the target's position by more than `nearby`, or off it at the target
    // size, refused. A maximized window is where its window manager maximizes
    // it: with its frame's centre on the target it went there, whatever the
    // frame (placed when that is the target, else nearestSize).
    static RestoreOutcome check(
        const base::Rect& target, const std::optional<base::Rect>& actual, Maximized maximized = Maximized::no);
    // Of a refused window: `before` is its frame before the write, absent when
    // unknown (then any frame read back counts as elsewhere).
    static Refusal refusal(const std::optional<base::Rect>& actual, const std::optional<base::Rect>& before);

    std::string_view raw() const;

    friend void PrintTo(RestoreOutcome o, std::ostream* os) { *os << o.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << RestoreOutcome(c).raw(); }
    friend void PrintTo(Refusal r, std::ostream* os) { *os << rawRefusal(r); }
    static std::string_view rawRefusal(Refusal refusal);

private:
    Case m_case;
};

} // namespace brantle

template <> struct std::hash<brantle::RestoreOutcome> : base::CaseHash<brantle::RestoreOutcome> {
};
