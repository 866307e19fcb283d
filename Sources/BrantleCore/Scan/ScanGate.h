#pragma once
// Coalesces scan requests (one scan runs at a time, and any number of requests
// made meanwhile become one more scan) and tells whether the last result is
// still fresh enough to reuse. A plain value; times are Dates, ages seconds.

#include "Base/Date.h"

#include <optional>

namespace brantle {

struct ScanGate {
    // How long the restore and organize controllers reuse the last result.
    static constexpr double freshFor = 1;

    bool inFlight = false;
    bool queued = false;
    std::optional<base::Date> finishedAt {};

    // True: start a scan now. False: one is running; it is followed by one more.
    bool request();
    // True: a request came in meanwhile; start the next scan at once (still in flight).
    bool finished(base::Date now);
    // The last result may no longer be reused (after a display change, say).
    void invalidate() { finishedAt.reset(); }
    bool isFresh(base::Date now, double maxAge) const;

    friend bool operator==(const ScanGate&, const ScanGate&) = default;
};

} // namespace brantle
