#pragma once
// The timer of a main loop, as far as every loop's timers behave alike: it is
// valid until it is invalidated or, when it fires once, until it fires.
// Invalidating drops the callback, and what the callback captured, at once;
// from inside the callback itself, once the callback returns, so a callback
// may stop its own timer. A timer that fires once is spent as it starts to
// run: inside its callback it is already invalid.
//
// A loop derives its timers from this one and keeps them while they are armed;
// `stopped` is where the loop lets go of one: it is called once per timer, when
// the timer stops being valid. Main thread only, as the loops are.

#include "Platform/MainLoop.h"

namespace platform {

class LoopTimer : public Timer {
public:
    enum class Repeats : bool { no, yes };

    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;

    void invalidate() final;
    bool isValid() const final { return m_valid; }

protected:
    LoopTimer(MainLoop::Callback callback, Repeats repeats);
    ~LoopTimer() override = default;

    // Runs the callback once (a timer that fires once is spent first).
    void run();
    // The loop lets go of the timer.
    virtual void stopped() = 0;

private:
    MainLoop::Callback m_callback;
    Repeats m_repeats;
    bool m_valid = true;
    bool m_firing = false;
};

} // namespace platform
