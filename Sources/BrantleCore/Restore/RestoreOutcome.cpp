#include "BrantleCore/Restore/RestoreOutcome.h"

#include <cmath>

namespace brantle {

namespace {

// More than the tolerance apart in min x, min y, width or height (standardised).
bool movedFrom(const base::Rect& frame, const base::Rect& from)
{
    return !base::within(frame, from, RestoreOutcome::tolerance, base::Bound::inclusive);
}

} // namespace

RestoreOutcome RestoreOutcome::check(
    const base::Rect& target, const std::optional<base::Rect>& actual, const std::optional<base::Rect>& before)
{
    // A frame that is not finite is as good as one that could not be read.
    if (!actual || !actual->isFinite())
        return refused;
    const double dx = std::fabs(actual->minX() - target.minX());
    const double dy = std::fabs(actual->minY() - target.minY());
    const double dw = std::fabs(actual->width() - target.width());
    const double dh = std::fabs(actual->height() - target.height());
    const bool positionClose = dx <= tolerance && dy <= tolerance;
    const bool sizeClose = dw <= tolerance && dh <= tolerance;
    if (positionClose)
        return sizeClose ? placed : nearestSize;
    // Where it was before is known: the write took unless nothing changed (a
    // window manager may clamp or shift the frame it was asked for).
    if (before && before->isFinite())
        return movedFrom(*actual, *before) ? nearestSize : refused;
    // An application that shrinks a window may also nudge it a little.
    if (!sizeClose && dx <= nearby && dy <= nearby)
        return nearestSize;
    return refused;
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
