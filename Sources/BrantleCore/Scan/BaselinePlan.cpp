/*
 * Tracks which processes still lack a reading after the baseline scan, offering the next retry and
 * shrinking the set as results arrive or processes quit.
 */
#include "BrantleCore/Scan/BaselinePlan.h"

#include <algorithm>
#include <iterator>

namespace brantle {

std::optional<BaselinePlan::Retry> BaselinePlan::nextRetry() const
{
    // Attempts 0 gives a 2 s delay, 1 gives 6 s and is final, and 2 ends the retries.
    if (missing.empty() || attempts < 0 || attempts >= std::ssize(delays))
        return std::nullopt;
    return Retry { delays[static_cast<std::size_t>(attempts)], missing,
        attempts == 1 ? ScanMode::Final::yes : ScanMode::Final::no };
}

void BaselinePlan::retryFinished(
    const std::set<base::ProcessId>& asked, const std::set<base::ProcessId>& stillMissing, std::int64_t windows)
{
    ++attempts;
    retried.insert(asked.begin(), asked.end());
    // The set can only shrink here: an id in stillMissing that was not already missing is not
    // added.
    std::erase_if(missing, [&](base::ProcessId pid) { return !stillMissing.contains(pid); });
    this->windows = windows;
}

void BaselinePlan::drop(const std::set<base::ProcessId>& gone)
{
    for (base::ProcessId pid : gone) {
        missing.erase(pid);
        retried.erase(pid);
    }
}

std::string BaselinePlan::line() const
{
    // The wording is fixed: plural even for a count of one.
    return "baseline: " + std::to_string(windows) + " windows, " + std::to_string(retried.size()) + " apps retried, "
        + std::to_string(missing.size()) + " apps still missing";
}

} // namespace brantle
