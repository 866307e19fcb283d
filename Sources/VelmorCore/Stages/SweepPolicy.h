#pragma once
// Pacing of the stage product's periodic sweep: every 25 s, doubling while
// sweeps find nothing changed and everything is observed, at most 120 s; and
// the test whether the user has gone idle. A plain value owned by the caller,
// who arms the timer for `interval`.

#include "Base/Date.h"

namespace velmor {

class SweepPolicy {
public:
    static constexpr double base = 25; // seconds
    static constexpr double max = 120; // seconds
    static constexpr double idleAfter = 180; // seconds without input, inclusive

    enum class Sweep { changed, quiet };
    // Whether every window is watched by an observer; otherwise the sweep stays at `base`.
    enum class Observed { all, partly };

    int quietSweeps() const { return m_quietSweeps; }

    // A change starts over; a quiet sweep doubles the interval until it reaches `max`.
    void sweepFinished(Sweep sweep);
    double interval(Observed observed) const;
    void reset() { m_quietSweeps = 0; }

    static bool isIdle(base::Date lastInput, base::Date now) { return now - lastInput >= idleAfter; }

    friend bool operator==(const SweepPolicy&, const SweepPolicy&) = default;

private:
    int m_quietSweeps = 0;
};

} // namespace velmor
