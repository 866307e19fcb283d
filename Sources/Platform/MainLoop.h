#pragma once
// The main thread's event loop: one-shot and repeating timers with a
// tolerance, and posting work to the next turn of the loop. All calls are made on
// the main thread (except `post`, which any thread may call) and every callback
// runs on it. Timers fire while a menu or dialog runs its own nested loop.
//
// A TimerRef is a handle, not an owner: dropping it does not stop the timer (the
// loop keeps it until it fires, or forever for a repeating one); `invalidate`
// does. Callbacks that must not outlive their owner capture it weakly.

#include "Base/Date.h"

#include <functional>
#include <memory>

namespace platform {

class Timer {
public:
    virtual ~Timer() = default;
    // Stops the timer; it never fires again. Safe to call more than once and from
    // inside its own callback.
    virtual void invalidate() = 0;
    // True until the timer is invalidated or, for a one-shot timer, has fired.
    virtual bool isValid() const = 0;
};

using TimerRef = std::shared_ptr<Timer>;

class MainLoop {
public:
    using Callback = std::function<void()>;

    virtual ~MainLoop() = default;

    // Fires once at the wall-clock date `at`; a date in the past fires at the next
    // turn of the loop. `tolerance` (seconds) lets the loop coalesce wake-ups.
    virtual TimerRef once(base::Date at, double tolerance, Callback callback) = 0;
    // Fires every `every` seconds, the first time `every` seconds from now.
    virtual TimerRef repeating(double every, double tolerance, Callback callback) = 0;
    // Runs `callback` on the main thread at a later turn of the loop, after the
    // work posted before it. May be called from any thread.
    virtual void post(Callback callback) = 0;
    virtual bool onMainThread() const = 0;
};

// Invalidates a timer handle if there is one, and clears it.
inline void invalidate(TimerRef& timer)
{
    if (timer)
        timer->invalidate();
    timer.reset();
}

} // namespace platform
