#pragma once
// Wall time and uptime. Every "now" of the program goes through a
// Clock, so the simulated desktop can make time pass on demand and make a call
// look slow. Callable from any thread.

#include "Base/Date.h"

#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time as seconds since the reference date.
    virtual base::Date now() const = 0;
    // Monotonic nanoseconds since an arbitrary start; for measuring durations.
    virtual std::uint64_t uptimeNanos() const = 0;
};

} // namespace platform
