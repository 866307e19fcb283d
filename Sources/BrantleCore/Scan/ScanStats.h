#pragma once
// Counters of one window scan and running totals over a period, with the trace
// lines the window list writes from them. Durations are whole milliseconds.

#include "Base/Ids.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace brantle {

struct ScanStats {
    std::int64_t windows = 0; // in the result
    std::int64_t apps = 0; // considered
    std::int64_t fullApps = 0; // read in full
    std::int64_t axReads = 0; // accessibility reads
    std::int64_t timedOut = 0; // reads that timed out
    std::int64_t backedOff = 0; // applications skipped because of back-off
    std::int64_t milliseconds = 0;
    bool forced = false;
    std::vector<std::string> slowApps {}; // bundle identifiers of the applications that timed out, in scan order
    std::set<base::ProcessId> slowPIDs {};

    // Such as "scan: 12 windows, 5 apps, 40 ms, 30 AX reads, 2 apps read, 1 timed out (com.a)".
    // The slow applications are separated by blanks; an id that is empty or
    // holds a blank, a parenthesis, a double quote or a backslash is written
    // between double quotes ("my app"), with \" and \\ for those two inside.
    std::string line() const;

    // Bundle identifiers compare as Unicode texts.
    friend bool operator==(const ScanStats& a, const ScanStats& b);
};

struct ScanTotals {
    std::int64_t scans = 0;
    std::int64_t axReads = 0;
    std::int64_t milliseconds = 0;
    std::int64_t slowest = 0; // milliseconds of the slowest scan
    std::int64_t timedOut = 0;

    void add(const ScanStats& scan);
    // Such as "scans: 4, avg 25 ms, slowest 40 ms, 120 AX reads, 1 timeouts".
    std::string line() const;

    friend bool operator==(const ScanTotals&, const ScanTotals&) = default;
};

} // namespace brantle
