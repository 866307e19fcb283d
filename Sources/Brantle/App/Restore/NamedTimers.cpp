/*
 * Keeps one timer for each name: arming a name again replaces its timer, and destroying the set
 * invalidates those still held. Firing does not remove an entry, so isArmed asks the timer itself
 * whether it is still valid.
 */
#include "Brantle/App/Restore/NamedTimers.h"

namespace brantle {

NamedTimers::~NamedTimers()
{
    for (auto& [name, timer] : m_timers)
        platform::invalidate(timer);
}

void NamedTimers::arm(std::string_view name, platform::TimerRef timer, Earlier earlier)
{
    auto found = m_timers.find(name);
    if (found == m_timers.end()) {
        m_timers.emplace(std::string(name), std::move(timer));
        return;
    }
    // With `keep`, the earlier timer is not invalidated; it just loses its name, and `stop` no
    // longer reaches it.
    if (earlier == Earlier::invalidate && found->second)
        found->second->invalidate();
    found->second = std::move(timer);
}

void NamedTimers::stop(std::string_view name)
{
    auto found = m_timers.find(name);
    if (found == m_timers.end())
        return;
    platform::invalidate(found->second);
    m_timers.erase(found);
}

bool NamedTimers::isArmed(std::string_view name) const
{
    const auto found = m_timers.find(name);
    return found != m_timers.end() && found->second && found->second->isValid();
}

void PrintTo(NamedTimers::Earlier earlier, std::ostream* os)
{
    *os << (earlier == NamedTimers::Earlier::keep ? "keep" : "invalidate");
}

} // namespace brantle
