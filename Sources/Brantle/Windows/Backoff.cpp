/*
 * Guards one plain AppBackoff value with a mutex for callers on different threads. The clock is
 * read after the lock is taken, so a thread that waited does not hand in a stale time. The mutex
 * is not recursive, so these methods must not call each other.
 */
#include "Brantle/Windows/Backoff.h"

namespace brantle {

Backoff::Backoff(platform::Clock& clock)
    : m_clock(clock)
{
}

bool Backoff::isSkipped(base::ProcessId pid) const
{
    std::lock_guard lock(m_lock);
    return m_state.isSkipped(pid, m_clock.now());
}

void Backoff::timedOut(base::ProcessId pid)
{
    std::lock_guard lock(m_lock);
    m_state.timedOut(pid, m_clock.now());
}

void Backoff::clear(base::ProcessId pid)
{
    std::lock_guard lock(m_lock);
    m_state.clear(pid);
}

void Backoff::roundEnded(const AppBackoff::Round& round)
{
    std::lock_guard lock(m_lock);
    m_state.roundEnded(round, m_clock.now());
}

void Backoff::prune(const std::set<base::ProcessId>& alive)
{
    std::lock_guard lock(m_lock);
    m_state.prune(m_clock.now(), alive);
}

AppBackoff Backoff::state() const
{
    std::lock_guard lock(m_lock);
    return m_state;
}

} // namespace brantle
