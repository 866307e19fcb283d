// The window scan over the simulated desktop with no call latency: 40
// applications with 300 windows between them. What is measured is our own cost
// (and the simulated desktop's bookkeeping), per scan; "reads" is the number of
// accessibility reads per scan.

#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/AXWindow.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/WindowList.h"
#include "Brantle/Windows/WindowScanner.h"
#include "Platform/Sim/SimDesktop.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int appCount = 40;
constexpr int windowCount = 300;

struct Desktop {
    platform::sim::SimDesktop desktop;
    platform::Platform services = desktop.platform();
    brantle::AX ax { services.accessibility, services.clock };
    brantle::Backoff backoff { services.clock };
    brantle::WindowScanner scanner { brantle::WindowAccess { ax, backoff, services.loop, services.workspace },
        services.windowServer };
    std::vector<base::ProcessId> pids;
    std::vector<platform::sim::SimWindowId> firstWindows; // of each application

    Desktop()
    {
        for (int a = 0; a < appCount; ++a) {
            const base::ProcessId pid { 1000 + a };
            desktop.addApp({ .pid = pid, .bundleID = "com.example.app" + std::to_string(a) });
            pids.push_back(pid);
        }
        // Windows dealt round the applications, each with a frame of its own.
        for (int w = windowCount - 1; w >= 0; --w) {
            const base::ProcessId pid = pids[static_cast<std::size_t>(w % appCount)];
            const auto id = desktop.addWindow(pid,
                { .title = "Document " + std::to_string(w),
                    .frame = base::Rect(10.0 * (w % 50), 25 + 7.0 * (w / 50), 800 + w, 600) });
            if (w < appCount)
                firstWindows.push_back(id);
        }
        scan(brantle::WindowScanner::Force::no, {});
    }

    brantle::WindowScanner::Result scan(brantle::WindowScanner::Force force, const std::set<base::ProcessId>& dirty)
    {
        return scanner.scan(brantle::WindowList::regularApps(services.workspace), force, dirty,
            brantle::ScanMode::normal(), std::nullopt);
    }
};

void report(benchmark::State& state, const brantle::WindowScanner::Result& result)
{
    state.counters["reads"] = static_cast<double>(result.stats.axReads);
    state.counters["windows"] = static_cast<double>(result.stats.windows);
}

// The same scan over and over, the desktop unchanged.
void repeat(benchmark::State& state, brantle::WindowScanner::Force force, bool firstAppDirty)
{
    Desktop d;
    std::set<base::ProcessId> dirty;
    if (firstAppDirty)
        dirty.insert(d.pids.front());
    brantle::WindowScanner::Result result;
    for (auto _ : state)
        result = d.scan(force, dirty);
    report(state, result);
}

void BM_ScanUnchanged(benchmark::State& state)
{
    repeat(state, brantle::WindowScanner::Force::no, false);
}
BENCHMARK(BM_ScanUnchanged)->Unit(benchmark::kMicrosecond);

// One application's window moves between two places: three reads.
void BM_ScanOneAppMovedAWindow(benchmark::State& state)
{
    Desktop d;
    const auto moving = d.firstWindows.front();
    const base::Rect frame = d.desktop.window(moving).frame;
    bool away = false;
    brantle::WindowScanner::Result result;
    for (auto _ : state) {
        state.PauseTiming();
        away = !away;
        d.desktop.moveWindow(moving, away ? frame.offsetBy(40, 40) : frame);
        state.ResumeTiming();
        result = d.scan(brantle::WindowScanner::Force::no, {});
    }
    report(state, result);
}
BENCHMARK(BM_ScanOneAppMovedAWindow)->Unit(benchmark::kMicrosecond);

// One application is read in full (its watcher asked), the others are reused.
void BM_ScanOneAppReadInFull(benchmark::State& state)
{
    repeat(state, brantle::WindowScanner::Force::no, true);
}
BENCHMARK(BM_ScanOneAppReadInFull)->Unit(benchmark::kMicrosecond);

void BM_ScanForced(benchmark::State& state)
{
    repeat(state, brantle::WindowScanner::Force::yes, false);
}
BENCHMARK(BM_ScanForced)->Unit(benchmark::kMicrosecond);

} // namespace
