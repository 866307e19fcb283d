// The window scan over the real desktop: 100 windows of ten processes under
// Xvfb + openbox, read through the X11 backend by the program's scanner. A full
// scan reads every application (goal: under 20 ms); an unchanged one reuses
// what it knows after one look at the window-server list. Each runs on the
// main thread, which reads the whole list every time, and on a scan queue as
// the program runs it, whose list reads again only what changed. Beside them,
// the list of windows alone on the scan queue right after every window was
// moved, as a display change leaves them before its restore.
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/WindowList.h"
#include "Brantle/Windows/WindowScanner.h"
#include "Platform/Qt/QtMainLoop.h"
#include "Platform/Qt/SystemClock.h"
#include "Platform/Qt/ThreadQueue.h"

#include "X11BenchDesk.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>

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

void ListingAfterEveryWindowMovedOnTheScanQueue(benchmark::State& state)
{
    x11bench::Desk& d = x11bench::desk();
    if (!d.desktop) {
        state.SkipWithError(d.failure.c_str());
        return;
    }
    platform::qt::ThreadQueue queue("bench.scan");
    platform::WindowServer& server = d.desktop->windowServer();
    std::vector<platform::WindowServerRecord> records;
    queue.sync([&] { records = server.onScreenWindows(); });
    // Where a fresh read on the main thread sees each window.
    const auto frames = [&] {
        std::map<std::uint64_t, base::Rect> seen;
        for (const platform::WindowServerRecord& record : server.onScreenWindows()) {
            if (record.number && record.bounds)
                seen.emplace(*record.number, *record.bounds);
        }
        return seen;
    };
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every window 20 points right or back, and the window manager done
        // with them all: each reads elsewhere than before.
        const std::map<std::uint64_t, base::Rect> before = frames();
        const std::int16_t shift = ++turn % 2 == 1 ? 20 : 0;
        for (int i = 0; i < x11bench::windowCount; ++i) {
            d.client->move(d.windows[static_cast<std::size_t>(i)],
                static_cast<std::int16_t>(100 + (i % 10) * 150 + shift),
                static_cast<std::int16_t>(100 + (i / 10) * 100));
        }
        d.client->sync();
        for (int wait = 0; wait < 1000; ++wait) {
            const std::map<std::uint64_t, base::Rect> now = frames();
            const bool allMoved = std::ranges::all_of(before, [&](const auto& entry) {
                const auto found = now.find(entry.first);
                return found != now.end() && found->second != entry.second;
            });
            if (allMoved)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        state.ResumeTiming();
        queue.sync([&] { records = server.onScreenWindows(); });
    }
    state.counters["windows"] = static_cast<double>(records.size());
}
BENCHMARK(ListingAfterEveryWindowMovedOnTheScanQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    return x11bench::runBenchmarks(argc, argv);
}
