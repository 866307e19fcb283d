/*
 * Adds one step of time to both counters, rounding it to whole nanoseconds for the uptime, which
 * stops at its maximum instead of wrapping.
 */
#include "Platform/Sim/SimClock.h"

#include "Base/Numbers.h"

#include <cmath>
#include <limits>

namespace platform::sim {

void SimClock::advance(double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    m_now += seconds;
    const auto nanos = base::toInteger<std::uint64_t>(std::round(seconds * 1e9));
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - m_uptimeNanos;
    m_uptimeNanos += nanos && *nanos < room ? *nanos : room;
}

} // namespace platform::sim
