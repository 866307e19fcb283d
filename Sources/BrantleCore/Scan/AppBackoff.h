#pragma once
// Per-process back-off after accessibility time-outs: an application that stops
// answering is left out of scans for a while instead of stalling every one. A
// plain value; the process-wide registry that guards it with a lock lives with
// the window access layer. Times are Dates, durations seconds.
//
// A time-out counts against an application only when the round of reads it
// came in (one scan) shows the application alone was slow: where the window
// server answers the reads (X11), a server held by another client makes
// every read late, and its applications are not to blame.

#include "Base/Date.h"
#include "Base/Ids.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>

namespace brantle {

struct AppBackoff {
    static constexpr double firstDuration = 5; // after the first time-out
    static constexpr double duration = 30; // after every later one
    static constexpr double lateShare = 0.5; // of the time limit: a read that answered after it was late

    // How reads answered: within the time limit and soon, within it but late
    // (after `lateShare` of it), or not at all.
    enum class Reply : std::uint8_t { onTime, late, timedOut };

    // Whether a round's time-outs may strike: a retry that is not the last
    // one reads again before anything is decided.
    enum class Strikes : std::uint8_t { no, yes };

    // One round of reads as the scan saw it: the slowest reply of each
    // application it read, and the window server's own answer to a request
    // that involves no application, when it was asked (after a time-out).
    struct Round {
        std::map<base::ProcessId, Reply> apps {};
        std::optional<Reply> server {};
        Strikes strikes = Strikes::yes;
    };

    // What a round makes of one application's record.
    enum class Verdict : std::uint8_t {
        keep, // not read in the round, or its time-out is not counted
        strike, // it alone did not answer
        clear, // it answered
    };

    std::map<base::ProcessId, base::Date> until {}; // end of each process's skip period
    std::map<base::ProcessId, std::int64_t> strikes {}; // time-outs counted so far

    static double length(std::int64_t strike);

    // Pure: whether `pid`'s time-out in the round was the server's, not its
    // own: the server's own request came late or not at all, or no other
    // application read in the round answered on time and one answered late.
    static bool serverWasSlow(const Round& round, base::ProcessId pid);
    // Pure: what the round makes of `pid`.
    static Verdict verdict(const Round& round, base::ProcessId pid);

    // One more strike; the skip period runs from `now`.
    void timedOut(base::ProcessId pid, base::Date now);
    bool isSkipped(base::ProcessId pid, base::Date now) const;
    // After a full read of the process that did not time out.
    void clear(base::ProcessId pid);
    // Applies every verdict of the round that ended at `now`.
    void roundEnded(const Round& round, base::Date now);
    // Drops passed deadlines and every process not in `alive`. A live process keeps
    // its strikes, so its next time-out backs it off for the long duration again.
    void prune(base::Date now, const std::set<base::ProcessId>& alive);

    friend bool operator==(const AppBackoff&, const AppBackoff&) = default;
};

void PrintTo(AppBackoff::Reply reply, std::ostream* os);
void PrintTo(AppBackoff::Verdict verdict, std::ostream* os);

} // namespace brantle
