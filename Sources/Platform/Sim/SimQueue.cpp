/*
 * Runs queued work on the caller's own thread, oldest first and one item at a time, with
 * `m_running` set around each item so that a nested `runNext` refuses and a nested `sync` aborts.
 */
#include "Platform/Sim/SimQueue.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform::sim {

SimQueue::SimQueue(std::string label)
    : m_label(std::move(label))
{
}

void SimQueue::async(Work work)
{
    m_work.push_back(std::move(work));
}

void SimQueue::sync(Work work)
{
    if (m_running) {
        std::fprintf(stderr, "SimQueue %s: sync called from the queue itself (a deadlock)\n", m_label.c_str());
        std::abort();
    }
    drain();
    run(work);
}

void SimQueue::run(Work& work)
{
    m_running = true;
    if (work)
        work();
    m_running = false;
}

bool SimQueue::runNext()
{
    if (m_work.empty() || m_running)
        return false;
    // Taken off the queue before it runs, since the item may queue more work itself.
    Work work = std::move(m_work.front());
    m_work.pop_front();
    run(work);
    return true;
}

std::size_t SimQueue::drain()
{
    std::size_t ran = 0;
    while (runNext())
        ++ran;
    return ran;
}

} // namespace platform::sim
