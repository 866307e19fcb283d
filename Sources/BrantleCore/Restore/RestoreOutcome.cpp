/*
 * Judges a move by comparing frames: `check` grades the frame read back against the target, and
 * `refusal` tells, for a refused window, whether it stayed or went elsewhere. Both treat an
 * unreadable frame first, so the arithmetic after it works on finite actual frames.
 */
#include "BrantleCore/Restore/RestoreOutcome.h"

#include "VelmorCore/Displays/DisplaySettle.h"

#include <cmath>

namespace brantle {

namespace {

// A frame that is not finite is as good as one that could not be read.
bool readable(const std::optional<base::Rect>& frame)
{
    return frame && frame->isFinite();
}

} // namespace

RestoreOutcome RestoreOutcome::check(
    const base::Rect& target, const std::optional<base::Rect>& actual, Maximized maximized)
{
    if (!readable(actual))
        return refused;
    const double dx = std::fabs(actual->minX() - target.minX());
    const double dy = std::fabs(actual->minY() - target.minY());
    const double dw = std::fabs(actual->width() - target.width());
    const double dh = std::fabs(actual->height() - target.height());
    // The limits are inclusive: 2 points off on each axis still counts as close.
    const bool positionClose = dx <= tolerance && dy <= tolerance;
    const bool sizeClose = dw <= tolerance && dh <= tolerance;
    if (positionClose && sizeClose)
        return placed;
    // Must come before the position tests: a maximized window may have its origin far from the
    // target's and would end as refused.
    if (maximized == Maximized::yes && velmor::DisplaySettle::maximizedAt(*actual, target))
        return nearestSize;
    // The size is off here, since a close position with a close size has already returned.
    if (positionClose)
        return nearestSize;
    // An application that shrinks a window may also nudge it a little.
    if (!sizeClose && dx <= nearby && dy <= nearby)
        return nearestSize;
    // For a target at (100, 100) of 800 x 600, a window at (130, 100) of 700 x 600 is nearestSize
    // by the test above; at the same place with 800 x 600 it is refused.
    return refused;
}

RestoreOutcome::Refusal RestoreOutcome::refusal(
    const std::optional<base::Rect>& actual, const std::optional<base::Rect>& before)
{
    if (!readable(actual))
        return Refusal::unreadable;
    // An unreadable `before` cannot show that the window stayed, so it falls through to
    // movedElsewhere.
    if (readable(before) && base::within(*actual, *before, tolerance, base::Bound::inclusive))
        return Refusal::stayed;
    return Refusal::movedElsewhere;
}

std::string_view RestoreOutcome::rawRefusal(Refusal refusal)
{
    switch (refusal) {
    case Refusal::unreadable:
        return "unreadable";
    case Refusal::stayed:
        return "stayed";
    case Refusal::movedElsewhere:
        return "movedElsewhere";
    }
    return "unreadable";
}

std::string_view RestoreOutcome::raw() const
{
    switch (m_case) {
    case placed:
        return "placed";
    case nearestSize:
        return "nearestSize";
    case refused:
        return "refused";
    }
    return "refused";
}

} // namespace brantle
