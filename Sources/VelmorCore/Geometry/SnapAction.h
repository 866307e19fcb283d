#pragma once
// The seventeen fixed places a window can be snapped to, as unit rectangles of
// a screen (some depend on its class), and which of them a drag towards a
// screen edge or corner means. Points and rectangles are top-left-origin
// screen points, y down.

#include "Base/Rect.h"
#include "VelmorCore/Geometry/ScreenClass.h"
#include "VelmorCore/Geometry/UnitRect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace velmor {

class SnapAction {
public:
    enum Case : std::uint8_t {
        leftHalf,
        rightHalf,
        topHalf,
        bottomHalf,
        maximize,
        center,
        topLeft,
        topRight,
        bottomLeft,
        bottomRight,
        leftColumn,
        rightColumn,
        firstThird,
        centerThird,
        lastThird,
        firstTwoThirds,
        lastTwoThirds,
    };

    static const std::array<SnapAction, 17> allCases;

    constexpr SnapAction(Case c)
        : m_case(c)
    {
    }
    constexpr Case value() const { return m_case; }

    static std::optional<SnapAction> fromRaw(std::string_view text);
    std::string_view raw() const;

    // Where the action puts a window on a screen of this class; a column is one
    // of the class's `columns`.
    UnitRect unitRect(ScreenClass on) const;

    friend bool operator==(SnapAction, SnapAction) = default;

private:
    Case m_case;
};

inline constexpr std::array<SnapAction, 17> SnapAction::allCases { leftHalf, rightHalf, topHalf, bottomHalf, maximize,
    center, topLeft, topRight, bottomLeft, bottomRight, leftColumn, rightColumn, firstThird, centerThird, lastThird,
    firstTwoThirds, lastTwoThirds };

std::ostream& operator<<(std::ostream& os, SnapAction a);
inline void PrintTo(SnapAction a, std::ostream* os)
{
    *os << a;
}

struct EdgeSnap {
    // The snap a drag to `at` means: a corner when the point is within `edge` of
    // one side and `corner` of the other, else by the nearest edge (halves on a
    // standard screen, columns on wider ones, top and bottom halves on a vertical
    // one); the top edge alone maximizes. All bounds inclusive. None away from the edges.
    static std::optional<SnapAction> action(
        base::Point at, const base::Rect& in, ScreenClass screenClass, double edge, double corner);
};

} // namespace velmor
