/*
 * Stores the pace as a count of quiet sweeps and derives the interval from it on demand.
 */
#include "VelmorCore/Stages/SweepPolicy.h"

#include <algorithm>
#include <cmath>

namespace velmor {

void SweepPolicy::sweepFinished(Sweep sweep)
{
    // The count stops at 3: 25, 50, 100, then 200 capped to 120.
    if (sweep == Sweep::changed)
        m_quietSweeps = 0;
    else if (base * std::ldexp(1.0, m_quietSweeps) < max)
        ++m_quietSweeps;
}

double SweepPolicy::interval(Observed observed) const
{
    if (observed == Observed::partly)
        return base;
    return std::min(base * std::ldexp(1.0, m_quietSweeps), max);
}

} // namespace velmor
