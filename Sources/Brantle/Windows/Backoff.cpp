#include "Brantle/Windows/Backoff.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace brantle {

namespace {
std::atomic<Backoff*> installed { nullptr };
}

Backoff::Backoff(platform::Clock& clock)
    : m_clock(clock)
{
}

Backoff& Backoff::shared()
{
    Backoff* backoff = installed.load();
    if (!backoff) {
        std::fputs("Backoff::shared() used before one was installed\n", stderr);
        std::abort();
    }
    return *backoff;
}

void Backoff::install(Backoff* backoff)
{
    installed.store(backoff);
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
