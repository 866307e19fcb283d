#include "BrantleCore/Scan/AppBackoff.h"

namespace brantle {

double AppBackoff::length(std::int64_t strike)
{
    return strike < 2 ? firstDuration : duration;
}

void AppBackoff::timedOut(base::ProcessId pid, base::Date now)
{
    const auto found = strikes.find(pid);
    const std::int64_t strike = found == strikes.end() ? 1 : found->second + 1;
    strikes[pid] = strike;
    until[pid] = now + length(strike);
}

bool AppBackoff::isSkipped(base::ProcessId pid, base::Date now) const
{
    const auto found = until.find(pid);
    return found != until.end() && now < found->second;
}

void AppBackoff::clear(base::ProcessId pid)
{
    until.erase(pid);
    strikes.erase(pid);
}

void AppBackoff::prune(base::Date now, const std::set<base::ProcessId>& alive)
{
    std::erase_if(until, [&](const auto& entry) { return !(entry.second > now) || !alive.contains(entry.first); });
    std::erase_if(strikes, [&](const auto& entry) { return !alive.contains(entry.first); });
}

} // namespace brantle
