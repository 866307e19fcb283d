#pragma once
// The real clock: wall time from the system clock, uptime from the monotonic
// clock (which does not jump when the wall clock is set). Any thread.

#include "Platform/Clock.h"

namespace platform::qt {

class SystemClock final : public Clock {
public:
    base::Date now() const override;
    std::uint64_t uptimeNanos() const override;
};

} // namespace platform::qt
