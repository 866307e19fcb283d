// A restore of 30 windows on a real X server (openbox, two monitors): from the
// restore request a settled display topology makes to the moment the last
// window reads back at its remembered frame. Between iterations, outside the
// timing, every window is moved off its place again (with learning frozen, so
// that the displaced frames are never remembered). Goal: under 50 ms.
#include "RestoreDesk.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <set>

namespace {

using endtoend::RestoreDesk;

constexpr int windowCount = 30;

// Turns the loop until every window reads back within 2 points of `frames`.
bool waitForFrames(RestoreDesk& desk, const std::vector<base::Rect>& frames, double seconds)
{
    std::set<std::size_t> waiting;
    for (std::size_t i = 0; i < frames.size(); ++i)
        waiting.insert(i);
    return endtoend::waitUntil(
        [&] {
            std::erase_if(waiting, [&](std::size_t i) {
                const auto frame = desk.frame(i);
                return frame && endtoend::near(*frame, frames[i], 2);
            });
            return waiting.empty();
        },
        seconds);
}

void BM_RestoreAfterSettledTopology(benchmark::State& state)
{
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = RestoreDesk::open(windowCount, &failure);
    if (!desk) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const std::string key = desk->key();
    desk->restorer->start();
    if (!endtoend::waitUntil([&] { return desk->restorer->memory().entries(key).size() == windowCount; }, 30)) {
        state.SkipWithError("the windows were not learned");
        return;
    }
    // Moves every window off its place, with learning frozen and the settle
    // watch of the last restore ended (a freeze for the lock does both), so
    // nothing is learned or put back meanwhile; after the moves' own re-check
    // (0.15 s after each), which would put a window back too.
    auto displace = [&] {
        endtoend::waitUntil([] { return false; }, 2 * brantle::AXWindow::recheckDelay);
        desk->restorer->freeze(brantle::FreezeReason::locked);
        for (std::size_t i = 0; i < windowCount; ++i) {
            const base::Rect home = desk->homes[i];
            if (!desk->place(i, base::Rect(home.minX() + 30, home.minY() + 20, home.width() - 40, home.height() - 30)))
                return false;
        }
        return true;
    };

    for (auto _ : state) {
        if (!displace()) {
            state.SkipWithError("a window could not be displaced");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        desk->restorer->request(brantle::RestoreTrigger::displayChange);
        if (!waitForFrames(*desk, desk->homes, 10)) {
            state.SkipWithError("the windows did not go back");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["windows"] = windowCount;
}

BENCHMARK(BM_RestoreAfterSettledTopology)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
