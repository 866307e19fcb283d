/*
 * Condenses per-application window reads into counts, a diagnostic line and a verdict. The Probe
 * methods recompute their figures from the list on each call. verdict() judges one probe alone,
 * while Tracker::note() carries the result across probes, so it should see them in the order they
 * were taken.
 */
#include "VelmorCore/Stages/HealthProbe.h"

#include <algorithm>

namespace velmor {

using Probe = AccessHealth::Probe;
using Verdict = AccessHealth::Verdict;

namespace {

template <class Predicate> int countApps(const Probe& probe, Predicate predicate)
{
    return static_cast<int>(std::ranges::count_if(probe.apps, predicate));
}

} // namespace

int Probe::answered() const
{
    return countApps(*this, [](const AppProbe& app) { return app.answered(); });
}

std::int64_t Probe::listedWindows() const
{
    // The sum is 64 bits wide, so adding many int counts does not overflow.
    std::int64_t sum = 0;
    for (const AppProbe& app : apps)
        sum += app.listed;
    return sum;
}

int Probe::seenApps() const
{
    return countApps(*this, [](const AppProbe& app) { return app.axError == 0 && app.listed > 0; });
}

int Probe::blindApps() const
{
    return countApps(*this, [](const AppProbe& app) { return app.blind(); });
}

std::int64_t Probe::serverWindows() const
{
    std::int64_t sum = 0;
    // An application without a server count adds 0, so the sum alone cannot tell "none shown" from
    // "not asked"; summary() checks for that separately.
    for (const AppProbe& app : apps)
        sum += app.serverWindows.value_or(0);
    return sum;
}

int Probe::serverApps() const
{
    return countApps(*this, [](const AppProbe& app) { return app.serverWindows && *app.serverWindows > 0; });
}

std::map<std::int32_t, int> Probe::errors() const
{
    std::map<std::int32_t, int> counts;
    for (const AppProbe& app : apps)
        if (app.axError != 0)
            ++counts[app.axError];
    return counts;
}

bool Probe::allApiDisabled() const
{
    // all_of() is true for an empty list, so without the first test a probe of no applications
    // would count as disabled.
    return !apps.empty()
        && std::ranges::all_of(apps, [](const AppProbe& app) { return app.axError == AccessHealth::apiDisabled; });
}

std::string Probe::summary() const
{
    std::string line = std::to_string(apps.size()) + " apps asked, " + std::to_string(answered()) + " answered, "
        + std::to_string(listedWindows()) + " windows listed";
    if (std::ranges::any_of(apps, [](const AppProbe& app) { return app.serverWindows.has_value(); }))
        line += "; window server shows " + std::to_string(serverWindows()) + " windows of "
            + std::to_string(serverApps()) + " apps";
    else
        line += "; window server not asked";

    line += AccessHealth::errorsLabel;
    const auto codes = errors();
    if (codes.empty())
        line += "none";
    // Highest code first.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        if (it != codes.rbegin())
            line += ", ";
        line += std::to_string(it->first) + " x" + std::to_string(it->second);
    }

    std::vector<std::string> blind;
    for (const AppProbe& app : apps)
        if (app.blind())
            blind.push_back(app.bundleID);
    if (!blind.empty()) {
        // Sorting makes the named applications independent of the probe order. With nine blind
        // ones, the first eight by name appear, followed by ", ...".
        std::ranges::sort(blind);
        line += "; no windows from: ";
        for (std::size_t i = 0; i < blind.size() && i < AccessHealth::namedBlindApps; ++i)
            line += (i ? ", " : "") + blind[i];
        if (blind.size() > AccessHealth::namedBlindApps)
            line += ", ...";
    }
    return line;
}

Verdict AccessHealth::verdict(const Probe& probe)
{
    // One application seen with windows outweighs any number of blind ones. Without trust, failed
    // reads are expected and say nothing about blindness.
    if (!probe.trusted || probe.seenApps() > 0)
        return Verdict::fine;
    if (probe.allApiDisabled() || probe.blindApps() > 0)
        return Verdict::blind;
    // Reached, for example, when the list is empty or when each application answers with no
    // windows and the server shows none.
    return Verdict::unsure;
}

bool AccessHealth::Tracker::note(const Probe& probe)
{
    // Taken before the switch changes the flag, so that both turning blind and recovering are
    // reported as a change.
    const bool wasBlind = m_blind;
    const Verdict v = verdict(probe);
    m_last = probe;
    m_lastVerdict = v;
    switch (v) {
    case Verdict::fine:
        m_blindChecks = 0;
        m_blind = false;
        break;
    case Verdict::blind:
        ++m_blindChecks;
        // A disabled interface is certain; missing windows get one probe of grace.
        if (probe.allApiDisabled() || m_blindChecks >= 2)
            m_blind = true;
        break;
    // The count is kept, so blind, unsure, blind still reaches 2.
    case Verdict::unsure:
        break;
    }
    return m_blind != wasBlind;
}

void PrintTo(Verdict verdict, std::ostream* os)
{
    switch (verdict) {
    case Verdict::fine:
        *os << "fine";
        return;
    case Verdict::blind:
        *os << "blind";
        return;
    case Verdict::unsure:
        *os << "unsure";
        return;
    }
}

} // namespace velmor
