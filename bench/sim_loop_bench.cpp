// The simulated desktop's main loop with 10,000 armed timers: the cost of one
// firing (items per second in the report; the time per item is per fire).

#include "Platform/Sim/SimDesktop.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int armed = 10'000;

// Repeating timers, one second apart each, their phases spread over the second:
// every advance of one second fires each of them once.
void BM_SimLoopRepeatingTimers(benchmark::State& state)
{
    platform::sim::SimDesktop desktop;
    std::int64_t fired = 0;
    std::vector<platform::TimerRef> timers;
    for (int i = 0; i < armed; ++i) {
        desktop.advance(1.0 / armed);
        timers.push_back(desktop.loop().repeating(1.0, 0.1, [&fired] { ++fired; }));
    }
    for (auto _ : state)
        desktop.advance(1.0);
    state.SetItemsProcessed(fired);
    state.counters["armed"] = static_cast<double>(desktop.loop().armedTimerCount());
}
BENCHMARK(BM_SimLoopRepeatingTimers)->Unit(benchmark::kMillisecond);

// One-shot timers that arm their successor when they fire, as the controllers'
// quiet periods and retries do.
void BM_SimLoopOneShotTimersRearming(benchmark::State& state)
{
    platform::sim::SimDesktop desktop;
    platform::sim::SimLoop& loop = desktop.loop();
    std::int64_t fired = 0;
    std::function<void()> rearm = [&] {
        ++fired;
        loop.once(desktop.now() + 1.0, 0.1, rearm);
    };
    for (int i = 0; i < armed; ++i)
        loop.once(desktop.now() + static_cast<double>(i) / armed, 0.1, rearm);
    for (auto _ : state)
        desktop.advance(1.0);
    state.SetItemsProcessed(fired);
    state.counters["armed"] = static_cast<double>(loop.armedTimerCount());
}
BENCHMARK(BM_SimLoopOneShotTimersRearming)->Unit(benchmark::kMillisecond);

} // namespace
