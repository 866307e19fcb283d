#include "VelmorCore/Identity/NativeTabs.h"

#include <cmath>

namespace velmor {

namespace {
// A NaN difference compares false and so fails.
bool within(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}
} // namespace

bool NativeTabs::sameFrame(const std::optional<base::Rect>& a, const std::optional<base::Rect>& b)
{
    if (!a || !b)
        return false;
    return within(a->minX(), b->minX(), 1.0) && within(a->minY(), b->minY(), 1.0) && within(a->width(), b->width(), 1.0)
        && within(a->height(), b->height(), 1.0);
}

std::ostream& operator<<(std::ostream& os, const NativeTabs::Look& look)
{
    os << "{frame ";
    if (look.frame)
        os << *look.frame;
    else
        os << "unknown";
    return os << ", tabs " << look.tabs << (look.minimized ? ", minimized}" : "}");
}

} // namespace velmor
