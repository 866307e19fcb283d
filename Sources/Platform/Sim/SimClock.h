#pragma once
// The simulated desktop's clock: wall time and uptime stand still until
// something moves them. `advance` moves both by the same amount, which is how
// the loop lets time pass and how a slow or hung application makes a call take
// time. Time never runs backwards. Single-threaded, like the whole simulated
// desktop (the test's thread plays the main thread and the scan queue).

#include "Platform/Clock.h"

#include <cstdint>

namespace platform::sim {

class SimClock final : public Clock {
public:
    // 2026-03-01 12:00:00 UTC: a fixed, ordinary start, so traces read alike in every run.
    static constexpr base::Date defaultStart = base::Date(794'059'200.0);
    static constexpr std::uint64_t defaultUptimeNanos = 1'000'000'000'000; // 1000 s after boot

    explicit SimClock(base::Date start = defaultStart, std::uint64_t uptimeNanos = defaultUptimeNanos)
        : m_now(start)
        , m_uptimeNanos(uptimeNanos)
    {
    }

    base::Date now() const override { return m_now; }
    std::uint64_t uptimeNanos() const override { return m_uptimeNanos; }

    // Moves wall time and uptime forward by `seconds`; zero, negative or
    // non-finite amounts change nothing.
    void advance(double seconds);
    // Moves the clock forward to `date`; a date not after now changes nothing.
    void advanceTo(base::Date date) { advance(date - m_now); }

private:
    base::Date m_now;
    std::uint64_t m_uptimeNanos;
};

} // namespace platform::sim
