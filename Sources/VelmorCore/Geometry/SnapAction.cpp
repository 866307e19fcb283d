/*
 * Turns a snap action into a unit rectangle, and a drag position into a snap action. A drag goes
 * through `EdgeSnap::action` first, and the action it returns can then be given to `unitRect` with
 * the same screen class to find the window's place. The class matters in both steps: it decides
 * which action an edge means, and how large columns and the centred place are.
 */
#include "VelmorCore/Geometry/SnapAction.h"

#include "Base/CaseNames.h"

namespace velmor {

namespace {

constexpr double third = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;

// In case order.
constexpr std::array<std::string_view, 17> raws { "leftHalf", "rightHalf", "topHalf", "bottomHalf", "maximize",
    "center", "topLeft", "topRight", "bottomLeft", "bottomRight", "leftColumn", "rightColumn", "firstThird",
    "centerThird", "lastThird", "firstTwoThirds", "lastTwoThirds" };

// The centred place leaves a margin all round on a standard screen, but takes the full width on a
// vertical one and the full height on the wider ones.
UnitRect centered(ScreenClass screenClass)
{
    switch (screenClass.value()) {
    case ScreenClass::vertical:
        return { 0, 0.25, 1, 0.5 };
    case ScreenClass::standard:
        return { 0.15, 0.1, 0.7, 0.8 };
    case ScreenClass::wide:
        return { third, 0, third, 1 };
    case ScreenClass::superWide:
        return { 0.25, 0, 0.5, 1 };
    }
    return { 0.15, 0.1, 0.7, 0.8 };
}

} // namespace

std::optional<SnapAction> SnapAction::fromRaw(std::string_view text)
{
    return base::caseFromRaw<SnapAction>(text);
}

std::string_view SnapAction::raw() const
{
    // The case value is the index, so a new case needs its text at the same position in `raws`.
    return raws[m_case];
}

UnitRect SnapAction::unitRect(ScreenClass on) const
{
    // The class's column count is 1 to 4, so the division is sound. On a wide screen a column is
    // 1/3 and the right one starts at 2/3; on a vertical screen it is the whole width.
    const double column = 1.0 / on.columns();
    switch (m_case) {
    case leftHalf:
        return { 0, 0, 0.5, 1 };
    case rightHalf:
        return { 0.5, 0, 0.5, 1 };
    case topHalf:
        return { 0, 0, 1, 0.5 };
    case bottomHalf:
        return { 0, 0.5, 1, 0.5 };
    case maximize:
        return UnitRect::full;
    case center:
        return centered(on);
    case topLeft:
        return { 0, 0, 0.5, 0.5 };
    case topRight:
        return { 0.5, 0, 0.5, 0.5 };
    case bottomLeft:
        return { 0, 0.5, 0.5, 0.5 };
    case bottomRight:
        return { 0.5, 0.5, 0.5, 0.5 };
    case leftColumn:
        return { 0, 0, column, 1 };
    case rightColumn:
        return { 1 - column, 0, column, 1 };
    case firstThird:
        return { 0, 0, third, 1 };
    case centerThird:
        return { third, 0, third, 1 };
    case lastThird:
        return { twoThirds, 0, third, 1 };
    case firstTwoThirds:
        return { 0, 0, twoThirds, 1 };
    case lastTwoThirds:
        return { third, 0, twoThirds, 1 };
    }
    return UnitRect::full;
}

std::ostream& operator<<(std::ostream& os, SnapAction a)
{
    return os << a.raw();
}

std::optional<SnapAction> EdgeSnap::action(
    base::Point at, const base::Rect& in, ScreenClass screenClass, double edge, double corner)
{
    const double minX = in.minX();
    const double maxX = in.maxX();
    const double minY = in.minY();
    const double maxY = in.maxY();
    // Only one side is bounded, so a point past the screen's border still counts as near that
    // edge.
    const bool nearLeft = at.x <= minX + edge;
    const bool nearRight = at.x >= maxX - edge;
    const bool nearTop = at.y <= minY + edge;
    const bool nearBottom = at.y >= maxY - edge;
    // The corner bands, measured along the edge the point is near.
    const bool highUp = at.y <= minY + corner;
    const bool lowDown = at.y >= maxY - corner;
    const bool farLeft = at.x <= minX + corner;
    const bool farRight = at.x >= maxX - corner;

    // Corners come before edges, since a corner point is also near an edge. On a 1920x1080 screen
    // at the origin with edge 10 and corner 100, (5, 80) and (80, 5) both mean the top left, while
    // (5, 500) goes on to the left edge. Where bands overlap on a small screen, the earlier test
    // wins.
    if ((nearLeft && highUp) || (nearTop && farLeft))
        return SnapAction::topLeft;
    if ((nearRight && highUp) || (nearTop && farRight))
        return SnapAction::topRight;
    if ((nearLeft && lowDown) || (nearBottom && farLeft))
        return SnapAction::bottomLeft;
    if ((nearRight && lowDown) || (nearBottom && farRight))
        return SnapAction::bottomRight;

    // A vertical screen is split into top and bottom, so its side edges maximize instead of giving
    // narrow halves.
    if (screenClass == ScreenClass::vertical) {
        if (nearTop)
            return SnapAction::topHalf;
        if (nearBottom)
            return SnapAction::bottomHalf;
        if (nearLeft || nearRight)
            return SnapAction::maximize;
        return std::nullopt;
    }
    // Wide and superwide screens use columns of 1/3 and 1/4 in place of halves.
    const bool halves = screenClass == ScreenClass::standard;
    if (nearLeft)
        return halves ? SnapAction::leftHalf : SnapAction::leftColumn;
    if (nearRight)
        return halves ? SnapAction::rightHalf : SnapAction::rightColumn;
    if (nearTop)
        return SnapAction::maximize;
    // The bottom edge alone means nothing on a landscape screen.
    return std::nullopt;
}

} // namespace velmor
