/*
 * Compares two optional frames with a tolerance of one point, where an unread frame matches
 * nothing, not even another unread one, and writes a Look as text.
 */
#include "VelmorCore/Identity/NativeTabs.h"

namespace velmor {

bool NativeTabs::sameFrame(const std::optional<base::Rect>& a, const std::optional<base::Rect>& b)
{
    if (!a || !b)
        return false;
    return base::within(*a, *b, 1.0, base::Bound::inclusive);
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
