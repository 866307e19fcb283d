/*
 * Reads wall time as seconds since the system clock's epoch, shifted by
 * base::unixToReferenceOffset to the one base::Date counts from, and uptime as whole nanoseconds
 * of the steady clock.
 */
#include "Platform/Qt/SystemClock.h"

#include <chrono>

namespace platform::qt {

base::Date SystemClock::now() const
{
    const std::chrono::duration<double> sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return base::Date(sinceEpoch.count() - base::unixToReferenceOffset);
}

std::uint64_t SystemClock::uptimeNanos() const
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count());
}

} // namespace platform::qt
