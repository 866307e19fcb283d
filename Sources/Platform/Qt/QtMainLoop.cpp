#include "Platform/Qt/QtMainLoop.h"

#include "Platform/LoopTimer.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace platform::qt {

// The one object whose Qt timers and queued calls carry the loop's work.
class QtMainLoop::Host final : public QObject {
public:
    explicit Host(QtMainLoop& loop)
        : m_loop(loop)
    {
    }

protected:
    void timerEvent(QTimerEvent* event) override { m_loop.fired(event->timerId()); }

private:
    QtMainLoop& m_loop;
};

class QtMainLoop::QtTimer final : public LoopTimer {
public:
    QtTimer(QtMainLoop& loop, Callback callback, double tolerance, std::optional<double> every)
        : LoopTimer(std::move(callback), every ? Repeats::yes : Repeats::no)
        , m_loop(&loop)
        , m_tolerance(tolerance)
        , m_every(every)
    {
    }

    using LoopTimer::run;

    QtMainLoop* m_loop;
    double m_tolerance;
    std::optional<double> m_every;
    int m_id = 0;
    // One-shot timers only: the date asked for, the delay it stood for when armed,
    // and that delay's end in uptime nanoseconds.
    base::Date m_at;
    double m_delay = 0;
    std::uint64_t m_deadline = 0;

private:
    void stopped() override
    {
        if (m_loop)
            m_loop->kill(*this);
    }
};

QtMainLoop::QtMainLoop(const Clock& clock)
    : m_clock(clock)
    , m_host(std::make_unique<Host>(*this))
{
}

QtMainLoop::~QtMainLoop()
{
    for (auto& [id, timer] : m_timers) {
        timer->m_loop = nullptr;
        timer->invalidate();
    }
    m_timers.clear();
}

Qt::TimerType QtMainLoop::timerType(double delay, double tolerance)
{
    return delay > 0 && tolerance >= 0.05 * delay ? Qt::CoarseTimer : Qt::PreciseTimer;
}

std::optional<int> QtMainLoop::milliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double ms = std::ceil(seconds * 1000);
    if (!(ms <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(ms);
}

void QtMainLoop::arm(const std::shared_ptr<QtTimer>& timer, double delay)
{
    const int ms = milliseconds(delay).value_or(std::numeric_limits<int>::max());
    const int id = m_host->startTimer(std::chrono::milliseconds(ms), timerType(delay, timer->m_tolerance));
    if (id == 0) {
        // No event dispatcher on this thread: the timer can never fire.
        timer->invalidate();
        return;
    }
    timer->m_id = id;
    m_timers[id] = timer;
}

TimerRef QtMainLoop::once(base::Date at, double tolerance, Callback callback)
{
    auto timer = std::make_shared<QtTimer>(*this, std::move(callback), tolerance, std::nullopt);
    const double delay = std::max(0.0, at - m_clock.now());
    const double nanos = std::min(delay * 1e9, 1e18);
    timer->m_at = at;
    timer->m_delay = delay;
    timer->m_deadline = m_clock.uptimeNanos() + static_cast<std::uint64_t>(std::isfinite(nanos) ? nanos : 1e18);
    arm(timer, delay);
    return timer;
}

TimerRef QtMainLoop::repeating(double every, double tolerance, Callback callback)
{
    // As a run-loop timer does, an interval that is not positive becomes a tenth of a millisecond.
    if (!(every >= 0.0001))
        every = 0.0001;
    auto timer = std::make_shared<QtTimer>(*this, std::move(callback), tolerance, every);
    arm(timer, every);
    return timer;
}

void QtMainLoop::post(Callback callback)
{
    QMetaObject::invokeMethod(
        m_host.get(),
        [callback = std::move(callback)] {
            if (callback)
                callback();
        },
        Qt::QueuedConnection);
}

bool QtMainLoop::onMainThread() const
{
    return QThread::currentThread() == m_host->thread();
}

void QtMainLoop::kill(QtTimer& timer)
{
    if (timer.m_id == 0)
        return;
    m_host->killTimer(timer.m_id);
    m_timers.erase(timer.m_id);
    timer.m_id = 0;
}

void QtMainLoop::fired(int timerId)
{
    const auto found = m_timers.find(timerId);
    if (found == m_timers.end())
        return;
    const std::shared_ptr<QtTimer> timer = found->second;
    if (!timer->m_every) {
        kill(*timer);
        // A coarse timer may wake a little early, and a long wait is cut to what Qt
        // can arm. Callers compare the wall clock with the date they asked for, so
        // the timer runs only once its delay has passed on the steady clock and its
        // date has come on the wall clock; a wall clock set back by more than the
        // delay does not hold it longer than the delay.
        const std::uint64_t now = m_clock.uptimeNanos();
        const double steadyLeft = now < timer->m_deadline ? static_cast<double>(timer->m_deadline - now) / 1e9 : 0.0;
        const double wallLeft = timer->m_at - m_clock.now();
        const double left = std::max(steadyLeft, wallLeft > 0 && wallLeft <= timer->m_delay ? wallLeft : 0.0);
        if (left > 0) {
            arm(timer, left);
            return;
        }
    }
    timer->run();
}

} // namespace platform::qt
