/*
 * Drives a LoopTimer by hand, with no event loop behind it, through a table of fire and invalidate
 * steps. After the steps, a row compares how often the callback ran, whether the timer still
 * counts as valid, how often the stopped() hook was called and whether the callback was destroyed.
 * That last point is seen from outside: the callback owns a shared int, and the test keeps just a
 * weak pointer to it.
 */
#include "Platform/LoopTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

using platform::LoopTimer;
using Repeats = LoopTimer::Repeats;

namespace {

// A timer of no loop: it fires when the test says so, and counts how often a
// loop would have been told to let go of it.
class BareTimer final : public LoopTimer {
public:
    BareTimer(platform::MainLoop::Callback callback, Repeats repeats)
        : LoopTimer(std::move(callback), repeats)
    {
    }

    void fire() { run(); }
    int stops = 0;

private:
    void stopped() override { ++stops; }
};

enum class TimerStep { fire, invalidate };

TEST(LoopTimer, InvalidatingDropsTheCallbackAtOnceOrOnceItReturns)
{
    struct Row {
        const char* name;
        Repeats repeats;
        bool stopsItself; // the callback invalidates its own timer
        std::vector<TimerStep> steps;
        int calls;
        // Stays empty when the callback never ran, which is a different outcome from having read
        // false.
        std::optional<bool> validInside; // as the first call reads it
        bool valid;
        int stops;
        bool callbackKept; // and with it what it captured
    };
    const Row rows[] = {
        { "a fresh timer keeps its callback", Repeats::no, false, {}, 0, std::nullopt, true, 0, true },
        { "invalidated before it fires: the callback goes at once", Repeats::no, false, { TimerStep::invalidate }, 0,
            std::nullopt, false, 1, false },
        { "invalidated twice: the loop lets go once", Repeats::no, false,
            { TimerStep::invalidate, TimerStep::invalidate }, 0, std::nullopt, false, 1, false },
        { "invalidated, then fired all the same: nothing runs", Repeats::no, false,
            { TimerStep::invalidate, TimerStep::fire }, 0, std::nullopt, false, 1, false },
        { "fires once: spent inside its callback, the callback gone after", Repeats::no, false, { TimerStep::fire }, 1,
            false, false, 1, false },
        { "spent, then invalidated: the loop lets go once", Repeats::no, false,
            { TimerStep::fire, TimerStep::invalidate }, 1, false, false, 1, false },
        { "fires once and invalidates itself inside: the loop lets go once", Repeats::no, true, { TimerStep::fire }, 1,
            false, false, 1, false },
        { "a repeating timer stays valid and keeps its callback", Repeats::yes, false,
            { TimerStep::fire, TimerStep::fire }, 2, true, true, 0, true },
        { "a repeating timer stops itself: the callback runs to its end, then goes", Repeats::yes, true,
            { TimerStep::fire, TimerStep::fire }, 1, true, false, 1, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto captured = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = captured;
        int calls = 0;
        std::optional<bool> validInside;
        std::shared_ptr<BareTimer> timer;
        // The variable is declared first and assigned here because the callback captures it by
        // reference and reads it when fired.
        timer = std::make_shared<BareTimer>(
            [&, captured] {
                ++calls;
                // Recorded on the first call alone: a one-shot timer already reads false here, a
                // repeating one still reads true.
                if (!validInside)
                    validInside = timer->isValid();
                if (row.stopsItself)
                    timer->invalidate();
                // Writes through the callback's own copy of the pointer, so the callback must
                // outlive the invalidate() call above it.
                ++*captured; // still here after the timer stopped itself
            },
            row.repeats);
        // Leaves the callback's copy as the sole owner, so the weak pointer expires exactly when
        // the callback is destroyed.
        captured.reset();
        for (TimerStep step : row.steps) {
            if (step == TimerStep::fire)
                timer->fire();
            else
                timer->invalidate();
        }
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(validInside, row.validInside);
        EXPECT_EQ(timer->isValid(), row.valid);
        EXPECT_EQ(timer->stops, row.stops);
        EXPECT_EQ(!watch.expired(), row.callbackKept);
    }
}

} // namespace
