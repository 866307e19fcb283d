#pragma once
// The retries of the processes whose reads timed out in the baseline scan: at
// most two re-reads, 2 s and then a further 6 s later, the second one final.
// A plain value, built after the baseline scan from its slow processes
// (`missing`) and its window count (`windows`); delays are seconds.

#include "Base/Ids.h"
#include "BrantleCore/Scan/ScanMode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace brantle {

struct BaselinePlan {
    static constexpr std::array<double, 2> delays { 2.0, 6.0 };

    struct Retry {
        double delay = 0;
        std::set<base::ProcessId> pids {};
        ScanMode::Final final = ScanMode::Final::no;

        friend bool operator==(const Retry&, const Retry&) = default;
    };

    std::set<base::ProcessId> missing {}; // still without a reading
    std::set<base::ProcessId> retried {};
    std::int64_t attempts = 0;
    std::int64_t windows = 0; // window count of the latest scan

    std::optional<Retry> nextRetry() const;
    // `asked`: the processes the retry read; `stillMissing`: those that timed out again.
    void retryFinished(
        const std::set<base::ProcessId>& asked, const std::set<base::ProcessId>& stillMissing, std::int64_t windows);
    // Processes that quit are no longer waited for.
    void drop(const std::set<base::ProcessId>& gone);
    bool isComplete() const { return attempts > 1 || missing.empty(); }
    // The trace line, such as "baseline: 12 windows, 1 apps retried, 0 apps still missing".
    std::string line() const;

    friend bool operator==(const BaselinePlan&, const BaselinePlan&) = default;
};

} // namespace brantle
