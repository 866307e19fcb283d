/*
 * Hands timers to the main loop after asserting the calling thread; builds with NDEBUG drop that
 * check, so callers must keep to the main thread themselves.
 */
#include "Brantle/Windows/MainTimer.h"

#include <cassert>

namespace brantle {

platform::TimerRef MainTimer::once(base::Date at, double tolerance, Callback callback) const
{
    assert(m_loop.onMainThread() && "timers are armed on the main thread");
    return m_loop.once(at, tolerance, std::move(callback));
}

platform::TimerRef MainTimer::repeating(double every, double tolerance, Callback callback) const
{
    assert(m_loop.onMainThread() && "timers are armed on the main thread");
    return m_loop.repeating(every, tolerance, std::move(callback));
}

} // namespace brantle
