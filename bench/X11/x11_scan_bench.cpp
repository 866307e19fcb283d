// The window scan over the real desktop: 100 windows of ten processes under
// Xvfb + openbox, read through the X11 backend by the program's scanner. A full
// scan reads every application (goal: under 20 ms); an unchanged one reuses
// what it knows after one look at the window-server list. Each runs on the
// main thread, which reads the whole list every time, and on a scan queue as
// the program runs it, whose list reads again only what changed.
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/WindowList.h"
#include "Brantle/Windows/WindowScanner.h"
#include "Platform/Qt/QtMainLoop.h"
#include "Platform/Qt/SystemClock.h"
#include "Platform/Qt/ThreadQueue.h"

#include "X11BenchDesk.h"

#include <benchmark/benchmark.h>

namespace {

struct Scanning {
    platform::qt::SystemClock clock;
    platform::qt::QtMainLoop loop { clock };
    platform::x11::X11Desktop& desktop;
    brantle::AX ax { desktop.accessibility(), clock };
    brantle::Backoff backoff { clock };
    brantle::WindowScanner scanner { brantle::WindowAccess { ax, backoff, loop, desktop.workspace() },
        desktop.windowServer() };

    explicit Scanning(platform::x11::X11Desktop& d)
        : desktop(d)
    {
    }

    brantle::WindowScanner::Result scan(brantle::WindowScanner::Force force)
    {
        return scanner.scan(brantle::WindowList::regularApps(desktop.workspace()), force, {},
            brantle::ScanMode::normal(), std::nullopt);
    }
};

// Where a scan runs: on the main thread (none) or on a queue's own thread.
void run(benchmark::State& state, brantle::WindowScanner::Force force, platform::SerialQueue* queue = nullptr)
{
    x11bench::Desk& d = x11bench::desk();
    if (!d.desktop) {
        state.SkipWithError(d.failure.c_str());
        return;
    }
    Scanning scanning(*d.desktop);
    brantle::WindowScanner::Result result;
    const auto scan = [&](brantle::WindowScanner::Force f) {
        if (queue)
            queue->sync([&] { result = scanning.scan(f); });
        else
            result = scanning.scan(f);
    };
    scan(brantle::WindowScanner::Force::yes);
    if (result.stats.windows != x11bench::windowCount) {
        state.SkipWithError("the scan did not see every window");
        return;
    }
    for (auto _ : state)
        scan(force);
    state.counters["windows"] = static_cast<double>(result.stats.windows);
    state.counters["reads"] = static_cast<double>(result.stats.axReads);
}

void FullScan(benchmark::State& state)
{
    run(state, brantle::WindowScanner::Force::yes);
}
BENCHMARK(FullScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnchangedScan(benchmark::State& state)
{
    run(state, brantle::WindowScanner::Force::no);
}
BENCHMARK(UnchangedScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void FullScanOnTheScanQueue(benchmark::State& state)
{
    platform::qt::ThreadQueue queue("bench.scan");
    run(state, brantle::WindowScanner::Force::yes, &queue);
}
BENCHMARK(FullScanOnTheScanQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnchangedScanOnTheScanQueue(benchmark::State& state)
{
    platform::qt::ThreadQueue queue("bench.scan");
    run(state, brantle::WindowScanner::Force::no, &queue);
}
BENCHMARK(UnchangedScanOnTheScanQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return x11bench::runBenchmarks(argc, argv);
}
