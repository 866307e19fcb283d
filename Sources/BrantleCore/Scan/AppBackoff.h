#pragma once
// Per-process back-off after accessibility time-outs: an application that stops
// answering is left out of scans for a while instead of stalling every one. A
// plain value; the process-wide registry that guards it with a lock lives with
// the window access layer. Times are Dates, durations seconds.

#include "Base/Date.h"
#include "Base/Ids.h"

#include <cstdint>
#include <map>
#include <set>

namespace brantle {

struct AppBackoff {
    static constexpr double firstDuration = 5; // after the first time-out
    static constexpr double duration = 30; // after every later one

    std::map<base::ProcessId, base::Date> until {}; // end of each process's skip period
    std::map<base::ProcessId, std::int64_t> strikes {}; // time-outs counted so far

    static double length(std::int64_t strike);

    // One more strike; the skip period runs from `now`.
    void timedOut(base::ProcessId pid, base::Date now);
    bool isSkipped(base::ProcessId pid, base::Date now) const;
    // After a full read of the process that did not time out.
    void clear(base::ProcessId pid);
    // Drops passed deadlines and every process not in `alive`. A live process keeps
    // its strikes, so its next time-out backs it off for the long duration again.
    void prune(base::Date now, const std::set<base::ProcessId>& alive);

    friend bool operator==(const AppBackoff&, const AppBackoff&) = default;
};

} // namespace brantle
