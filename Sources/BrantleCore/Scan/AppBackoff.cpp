/*
 * Decides after each round of reads which applications to skip for a while. roundEnded asks
 * verdict about each application read, and verdict uses serverWasSlow to avoid blaming one for a
 * general delay. The outcome updates two maps, the strike counts and the skip deadlines, which
 * isSkipped and prune then consult.
 */
#include "BrantleCore/Scan/AppBackoff.h"

namespace brantle {

void PrintTo(AppBackoff::Reply reply, std::ostream* os)
{
    switch (reply) {
    case AppBackoff::Reply::onTime:
        *os << "on time";
        return;
    case AppBackoff::Reply::late:
        *os << "late";
        return;
    case AppBackoff::Reply::timedOut:
        *os << "timed out";
        return;
    }
}

void PrintTo(AppBackoff::Verdict verdict, std::ostream* os)
{
    switch (verdict) {
    case AppBackoff::Verdict::keep:
        *os << "keep";
        return;
    case AppBackoff::Verdict::strike:
        *os << "strike";
        return;
    case AppBackoff::Verdict::clear:
        *os << "clear";
        return;
    }
}

double AppBackoff::length(std::int64_t strike)
{
    return strike < 2 ? firstDuration : duration;
}

bool AppBackoff::serverWasSlow(const Round& round, base::ProcessId pid)
{
    if (round.server && *round.server != Reply::onTime)
        return true;
    // An application that answered, but late, shows requests were slow to go
    // through, unless another answered on time. Two that only timed out may
    // both be hung: that says nothing of the server.
    bool lateAnswer = false;
    // The loop cannot stop at a late reply, since a later entry may be on time and overrule it.
    // Others {late, timedOut} give true; adding one onTime gives false.
    for (const auto& [other, reply] : round.apps) {
        if (other == pid)
            continue;
        if (reply == Reply::onTime)
            return false;
        lateAnswer = lateAnswer || reply == Reply::late;
    }
    return lateAnswer;
}

AppBackoff::Verdict AppBackoff::verdict(const Round& round, base::ProcessId pid)
{
    const auto found = round.apps.find(pid);
    if (found == round.apps.end())
        return Verdict::keep;
    // A late reply still counts as an answer and wipes the earlier strikes.
    if (found->second != Reply::timedOut)
        return Verdict::clear;
    if (round.strikes == Strikes::no || serverWasSlow(round, pid))
        return Verdict::keep;
    return Verdict::strike;
}

void AppBackoff::timedOut(base::ProcessId pid, base::Date now)
{
    const auto found = strikes.find(pid);
    // Strikes outlast the skip period: a first time-out at 100 skips until 105, and a second at
    // 110 skips until 140.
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

void AppBackoff::roundEnded(const Round& round, base::Date now)
{
    // Verdicts depend on the round alone, not on the maps being changed, so the order of processes
    // does not matter.
    for (const auto& [pid, reply] : round.apps) {
        switch (verdict(round, pid)) {
        case Verdict::keep:
            break;
        case Verdict::strike:
            timedOut(pid, now);
            break;
        case Verdict::clear:
            clear(pid);
            break;
        }
    }
}

void AppBackoff::prune(base::Date now, const std::set<base::ProcessId>& alive)
{
    // A passed deadline no longer affects isSkipped, so removing it changes no answer.
    std::erase_if(until, [&](const auto& entry) { return !(entry.second > now) || !alive.contains(entry.first); });
    std::erase_if(strikes, [&](const auto& entry) { return !alive.contains(entry.first); });
}

} // namespace brantle
