// The window scan over the real desktop: 100 windows of ten processes under
// Xvfb + openbox, read through the X11 backend by the program's scanner. A full
// scan reads every application (goal: under 20 ms); an unchanged one reuses
// what it knows after one look at the window-server list. Each runs on the
// main thread, which reads the whole list every time, and on a scan queue as
// the program runs it, whose list reads again only what changed. Beside them,
// the list of windows alone and the scan on the scan queue right after every
// window was moved, as a display change leaves them before its restore.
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

// Moves every window 20 points right or back (by turns) and waits until the
// window manager is done with them all: a fresh read on the main thread sees
// each elsewhere than before.
class EveryWindowMoved {
public:
    explicit EveryWindowMoved(x11bench::Desk& d)
        : m_desk(d)
    {
    }

    void move()
    {
        platform::WindowServer& server = m_desk.desktop->windowServer();
        const auto frames = [&] {
            std::map<std::uint64_t, base::Rect> seen;
            for (const platform::WindowServerRecord& record : server.onScreenWindows()) {
                if (record.number && record.bounds)
                    seen.emplace(*record.number, *record.bounds);
            }
            return seen;
        };
        const std::map<std::uint64_t, base::Rect> before = frames();
        const std::int16_t shift = ++m_turn % 2 == 1 ? 20 : 0;
        for (int i = 0; i < x11bench::windowCount; ++i) {
            m_desk.client->move(m_desk.windows[static_cast<std::size_t>(i)],
                static_cast<std::int16_t>(100 + (i % 10) * 150 + shift),
                static_cast<std::int16_t>(100 + (i / 10) * 100));
        }
        m_desk.client->sync();
        for (int wait = 0; wait < 1000; ++wait) {
            const std::map<std::uint64_t, base::Rect> now = frames();
            const bool allMoved = std::ranges::all_of(before, [&](const auto& entry) {
                const auto found = now.find(entry.first);
                return found != now.end() && found->second != entry.second;
            });
            if (allMoved)
                return;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

private:
    x11bench::Desk& m_desk;
    int m_turn = 0;
};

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
    EveryWindowMoved moves(d);
    for (auto _ : state) {
        state.PauseTiming();
        moves.move();
        state.ResumeTiming();
        queue.sync([&] { records = server.onScreenWindows(); });
    }
    state.counters["windows"] = static_cast<double>(records.size());
}
BENCHMARK(ListingAfterEveryWindowMovedOnTheScanQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The scan a restore makes right after a display change moved every window:
// each application's moved windows read again.
void ScanAfterEveryWindowMovedOnTheScanQueue(benchmark::State& state)
{
    x11bench::Desk& d = x11bench::desk();
    if (!d.desktop) {
        state.SkipWithError(d.failure.c_str());
        return;
    }
    platform::qt::ThreadQueue queue("bench.scan");
    Scanning scanning(*d.desktop);
    brantle::WindowScanner::Result result;
    queue.sync([&] { result = scanning.scan(brantle::WindowScanner::Force::yes); });
    EveryWindowMoved moves(d);
    std::int64_t reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moves.move();
        state.ResumeTiming();
        queue.sync([&] { result = scanning.scan(brantle::WindowScanner::Force::no); });
        reads += result.stats.axReads;
    }
    state.counters["windows"] = static_cast<double>(result.stats.windows);
    state.counters["reads"] = benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ScanAfterEveryWindowMovedOnTheScanQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    return x11bench::runBenchmarks(argc, argv);
}
