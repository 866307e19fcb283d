// The window scan over the real desktop: 100 windows of ten processes under
// Xvfb + openbox, read through the X11 backend by the program's scanner. A full
// scan reads every application (goal: under 20 ms); an unchanged one reuses
// what it knows after one look at the window-server list. The scan runs on the
// main thread here; the program runs it on its scan queue, whose connection
// reads the same way.
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/WindowList.h"
#include "Brantle/Windows/WindowScanner.h"
#include "Platform/Qt/QtMainLoop.h"
#include "Platform/Qt/SystemClock.h"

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

void run(benchmark::State& state, brantle::WindowScanner::Force force)
{
    x11bench::Desk& d = x11bench::desk();
    if (!d.desktop) {
        state.SkipWithError(d.failure.c_str());
        return;
    }
    Scanning scanning(*d.desktop);
    auto result = scanning.scan(brantle::WindowScanner::Force::yes);
    if (result.stats.windows != x11bench::windowCount) {
        state.SkipWithError("the scan did not see every window");
        return;
    }
    for (auto _ : state)
        result = scanning.scan(force);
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

} // namespace

int main(int argc, char** argv)
{
    return x11bench::runBenchmarks(argc, argv);
}
