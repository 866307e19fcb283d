#pragma once
// The one way the program schedules delayed or periodic work: timers on the
// main loop with a tolerance (seconds the loop may add to coalesce wake-ups),
// whose callbacks run on the main thread. Main thread only.
//
// A returned timer is a handle: dropping it does not stop the timer, only
// `invalidate` does. A callback that must not outlive its owner holds it weakly
// (`weakly`) and then does nothing once the owner is gone.

#include "Platform/MainLoop.h"

#include "Base/Date.h"

#include <memory>
#include <utility>

namespace brantle {

class MainTimer {
public:
    using Callback = platform::MainLoop::Callback;

    explicit MainTimer(platform::MainLoop& loop)
        : m_loop(loop)
    {
    }

    // Fires once at the wall-clock date `at`; a date that has passed fires at
    // the next turn of the loop.
    platform::TimerRef once(base::Date at, double tolerance, Callback callback) const;
    // Fires every `every` seconds, the first time `every` seconds from now,
    // until it is invalidated.
    platform::TimerRef repeating(double every, double tolerance, Callback callback) const;

    // A callback that calls `action(owner)` while the owner lives and does
    // nothing once it is gone; it never keeps the owner alive.
    template <class Owner, class Action> static Callback weakly(const std::shared_ptr<Owner>& owner, Action action)
    {
        return [weak = std::weak_ptr<Owner>(owner), action = std::move(action)]() mutable {
            if (const std::shared_ptr<Owner> strong = weak.lock())
                action(*strong);
        };
    }

private:
    platform::MainLoop& m_loop;
};

} // namespace brantle
