#include "VelmorCore/Stages/TitleBarHit.h"

namespace velmor {

std::optional<TitleBarHit::Entry> TitleBarHit::window(base::Point at, const std::vector<Entry>& entries,
    base::ProcessId ownPID, const std::set<std::int64_t>& clickThrough, double titleBarHeight)
{
    for (const Entry& entry : entries) {
        // Not greater than 0 also skips an alpha that is not a number.
        if (!(entry.alpha > 0) || clickThrough.contains(entry.number) || !entry.bounds.contains(at))
            continue;
        if (entry.layer == 0 && entry.pid != ownPID && at.y - entry.bounds.minY() < titleBarHeight)
            return entry;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velmor
