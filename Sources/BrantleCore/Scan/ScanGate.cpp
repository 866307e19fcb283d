/*
 * A two-flag state machine: request() takes the gate or queues one follow-up, and each granted
 * scan must end in finished(), or the gate stays in flight.
 */
#include "BrantleCore/Scan/ScanGate.h"

namespace brantle {

bool ScanGate::request()
{
    if (inFlight) {
        queued = true;
        return false;
    }
    inFlight = true;
    return true;
}

bool ScanGate::finished(base::Date now)
{
    finishedAt = now;
    if (queued) {
        queued = false;
        return true;
    }
    inFlight = false;
    return false;
}

bool ScanGate::isFresh(base::Date now, double maxAge) const
{
    return !inFlight && finishedAt && now - *finishedAt < maxAge;
}

} // namespace brantle
