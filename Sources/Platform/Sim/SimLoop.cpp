#include "Platform/Sim/SimLoop.h"

#include "Platform/LoopTimer.h"
#include "Platform/Sim/SimQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform::sim {

// Posted work and world events are timers that fire once.
class SimLoop::SimTimer final : public LoopTimer {
public:
    SimTimer(SimLoop* loop, Kind kind, Callback callback, double tolerance, std::optional<double> every)
        : LoopTimer(std::move(callback), every ? Repeats::yes : Repeats::no)
        , m_loop(loop)
        , m_kind(kind)
        , m_tolerance(tolerance)
        , m_every(every)
    {
    }

    using LoopTimer::run;

    SimLoop* m_loop;
    Kind m_kind;
    double m_tolerance;
    std::optional<double> m_every;
    base::Date m_due;

private:
    void stopped() override
    {
        if (m_loop && m_kind == Kind::timer)
            --m_loop->m_armedTimers;
    }
};

SimLoop::SimLoop(SimClock& clock)
    : m_clock(clock)
{
}

SimLoop::~SimLoop()
{
    // Handles may outlive the loop: they must not reach back into it.
    for (Entry& entry : m_entries)
        entry.timer->m_loop = nullptr;
}

void SimLoop::push(base::Date due, std::shared_ptr<SimTimer> timer)
{
    timer->m_due = due;
    m_entries.push_back(Entry { due, m_nextSequence++, std::move(timer) });
    std::push_heap(m_entries.begin(), m_entries.end());
}

TimerRef SimLoop::once(base::Date at, double tolerance, Callback callback)
{
    auto timer = std::make_shared<SimTimer>(this, Kind::timer, std::move(callback), tolerance, std::nullopt);
    ++m_armedTimers;
    // A date that has passed (or is not a number) is due now: the next turn.
    base::Date due = at > m_clock.now() ? at : m_clock.now();
    // Only a timer at least twice that far off runs early: one armed again for
    // the rest of its wait then runs at its date, so every wait ends.
    if (m_early > 0 && due - m_clock.now() > 2 * m_early)
        due = due - m_early;
    push(due, timer);
    return timer;
}

TimerRef SimLoop::repeating(double every, double tolerance, Callback callback)
{
    // As a real run loop does, an interval that is not positive becomes a tenth of a millisecond.
    constexpr double shortest = 0.0001;
    if (!(every >= shortest))
        every = shortest;
    auto timer = std::make_shared<SimTimer>(this, Kind::timer, std::move(callback), tolerance, every);
    ++m_armedTimers;
    push(m_clock.now() + every, timer);
    return timer;
}

void SimLoop::post(Callback callback)
{
    ++m_posted;
    push(m_clock.now(), std::make_shared<SimTimer>(this, Kind::posted, std::move(callback), 0.0, std::nullopt));
}

void SimLoop::scheduleWorldEvent(base::Date at, Callback event)
{
    push(at > m_clock.now() ? at : m_clock.now(),
        std::make_shared<SimTimer>(this, Kind::world, std::move(event), 0.0, std::nullopt));
}

bool SimLoop::onMainThread() const
{
    return !(m_queue && m_queue->isRunning());
}

const SimLoop::Entry* SimLoop::top()
{
    while (!m_entries.empty() && !m_entries.front().timer->isValid()) {
        std::pop_heap(m_entries.begin(), m_entries.end());
        m_entries.pop_back();
    }
    return m_entries.empty() ? nullptr : &m_entries.front();
}

void SimLoop::fire(Entry entry)
{
    SimTimer& timer = *entry.timer;
    if (timer.m_kind == Kind::posted)
        --m_posted;
    if (timer.m_every) {
        // Keep to the grid of due dates; skip the dates a jump of the clock passed over.
        const double every = *timer.m_every;
        base::Date next = entry.due + every;
        if (next <= m_clock.now())
            next = entry.due + every * (std::floor((m_clock.now() - entry.due) / every) + 1);
        push(next, entry.timer);
    }
    timer.run();
}

std::size_t SimLoop::runDue()
{
    std::size_t ran = 0;
    for (;;) {
        if (ran > runawayLimit) {
            std::fprintf(stderr, "SimLoop: work keeps scheduling work for now; the loop never idles\n");
            std::abort();
        }
        if (const Entry* next = top(); next && next->due <= m_clock.now()) {
            Entry entry = *next;
            std::pop_heap(m_entries.begin(), m_entries.end());
            m_entries.pop_back();
            fire(std::move(entry));
            ++ran;
            continue;
        }
        if (m_queue && m_queue->drainMode() == SimQueue::Drain::withLoop && m_queue->runNext()) {
            ++ran;
            continue;
        }
        return ran;
    }
}

std::size_t SimLoop::runUntilIdle()
{
    return runDue();
}

std::size_t SimLoop::advance(double seconds)
{
    return advanceTo(seconds > 0 ? m_clock.now() + seconds : m_clock.now());
}

std::size_t SimLoop::advanceTo(base::Date date)
{
    std::size_t ran = runDue();
    for (const Entry* next = top(); next && next->due <= date; next = top()) {
        m_clock.advanceTo(next->due);
        ran += runDue();
    }
    m_clock.advanceTo(date);
    return ran + runDue();
}

std::vector<SimLoop::ArmedTimer> SimLoop::armedTimers() const
{
    std::vector<Entry> entries;
    for (const Entry& entry : m_entries) {
        if (entry.timer->isValid() && entry.timer->m_kind == Kind::timer)
            entries.push_back(entry);
    }
    // Firing order is the reverse of the heap's "less".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return b < a; });
    std::vector<ArmedTimer> timers;
    for (const Entry& entry : entries)
        timers.push_back({ entry.due, entry.timer->m_tolerance, entry.timer->m_every });
    return timers;
}

} // namespace platform::sim
