// Moving and resizing 100 windows of our test client under Xvfb + openbox, each
// until its frame reads back as asked: through the accessibility writes a
// frame change makes (size, position, size), and through `wmctrl -i -r ID -e`,
// what a script would use, in the same run; and all 100 as one batch
// (setFrames). Prints the ratios at the end, from the mean of every
// repetition (--benchmark_repetitions).
#include "X11BenchDesk.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using base::Rect;
using platform::ElementRef;

using x11bench::desk;
using x11bench::Desk;
using x11bench::windowCount;

constexpr double readBackSeconds = 2.0;

ElementRef element(xcb_window_t w)
{
    return ElementRef::window(base::ProcessId { static_cast<std::int32_t>(x11bench::firstPid) }, w);
}

// The two frames each window alternates between.
Rect target(int window, std::int64_t round)
{
    const double x = 100 + (window % 10) * 150;
    const double y = 100 + (window / 10) * 100;
    return round % 2 ? Rect(x + 37, y + 23, 420, 310) : Rect(x, y, 400, 300);
}

bool readsBack(platform::Accessibility& ax, const ElementRef& e, const Rect& r)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(readBackSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto position = ax.copy(e, platform::AXAttribute::position).value.point();
        const auto size = ax.copy(e, platform::AXAttribute::size).value.size();
        if (position && size && Rect(*position, *size) == r)
            return true;
    }
    return false;
}

// Per window, in the runs' time unit (ms): the mean over every repetition
// (aggregates such as the standard deviation are not times to compare).
struct PerWindow {
    double total = 0;
    int runs = 0;
    void add(double ms)
    {
        total += ms;
        ++runs;
    }
    double mean() const { return runs > 0 ? total / runs : 0; }
};
PerWindow setFramePerWindow;
PerWindow setFramesPerWindow;
PerWindow wmctrlPerWindow;

// Each round puts every window in its other frame with `move` (false: it failed).
template <class Move> void moveEveryWindow(benchmark::State& state, std::int64_t round, const Move& move)
{
    for (auto _ : state) {
        for (int i = 0; i < windowCount; ++i) {
            if (!move(i, desk().windows[static_cast<std::size_t>(i)], target(i, round))) {
                state.SkipWithError("a window did not read back as asked");
                return;
            }
        }
        ++round;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * windowCount);
}

void SetFrameUntilReadBack(benchmark::State& state)
{
    Desk& d = desk();
    if (!d.desktop) {
        state.SkipWithError(d.failure.c_str());
        return;
    }
    platform::Accessibility& ax = d.desktop->accessibility();
    moveEveryWindow(state, 0, [&](int, xcb_window_t w, const Rect& r) {
        // The writes of one frame change: size, position, size.
        ax.set(element(w), platform::AXAttribute::size, r.size);
        ax.set(element(w), platform::AXAttribute::position, r.origin);
        ax.set(element(w), platform::AXAttribute::size, r.size);
        return readsBack(ax, element(w), r);
    });
}

// The whole round as one batch: every window's write sent before any wait.
void SetFramesUntilReadBack(benchmark::State& state)
{
    Desk& d = desk();
    if (!d.desktop) {
        state.SkipWithError(d.failure.c_str());
        return;
    }
    platform::Accessibility& ax = d.desktop->accessibility();
    // Rounds 1 to 6: the windows start and end in frames the neighbours do not.
    std::int64_t round = 1;
    for (auto _ : state) {
        std::vector<platform::AXFrameChange> changes;
        for (int i = 0; i < windowCount; ++i) {
            const Rect r = target(i, round);
            changes.push_back({ element(d.windows[static_cast<std::size_t>(i)]), r.origin, r.size });
        }
        ax.setFrames(changes);
        for (const platform::AXFrameChange& change : changes) {
            if (!readsBack(ax, change.window, Rect(change.position, *change.size))) {
                state.SkipWithError("a window did not read back as asked");
                return;
            }
        }
        ++round;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * windowCount);
}

void WmctrlUntilReadBack(benchmark::State& state)
{
    Desk& d = desk();
    if (!d.desktop) {
        state.SkipWithError(d.failure.c_str());
        return;
    }
    platform::Accessibility& ax = d.desktop->accessibility();
    // openbox's frame: wmctrl's gravity 0 places the frame, its size is the client's.
    const auto extents = platform::x11::readClient(d.desktop->connection(), d.windows.front(),
        platform::x11::ClientFields::frame, platform::x11::Deadline::after(2))
                             .extents.value_or(platform::x11::FrameExtents {});
    moveEveryWindow(state, 1, [&](int, xcb_window_t w, const Rect& r) {
        char geometry[96];
        std::snprintf(geometry, sizeof geometry, "0,%d,%d,%d,%d", static_cast<int>(r.minX()),
            static_cast<int>(r.minY()), static_cast<int>(r.width()) - static_cast<int>(extents.left + extents.right),
            static_cast<int>(r.height()) - static_cast<int>(extents.top + extents.bottom));
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", w);
        return d.fixture->run({ "wmctrl", "-i", "-r", id, "-e", geometry }) == 0 && readsBack(ax, element(w), r);
    });
}

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double perWindow = run.GetAdjustedRealTime() / windowCount; // in the run's time unit (ms)
            if (run.run_name.function_name == "SetFrameUntilReadBack")
                setFramePerWindow.add(perWindow);
            else if (run.run_name.function_name == "SetFramesUntilReadBack")
                setFramesPerWindow.add(perWindow);
            else if (run.run_name.function_name == "WmctrlUntilReadBack")
                wmctrlPerWindow.add(perWindow);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(SetFrameUntilReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(SetFramesUntilReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(WmctrlUntilReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const double one = setFramePerWindow.mean();
    const double batch = setFramesPerWindow.mean();
    const double wmctrl = wmctrlPerWindow.mean();
    if (one > 0 && wmctrl > 0) {
        std::printf("per window: setFrame %.3f ms, wmctrl %.3f ms; setFrame is %.1f times faster (goal: 20)\n", one,
            wmctrl, wmctrl / one);
    }
    if (batch > 0 && one > 0)
        std::printf(
            "per window in one batch: setFrames %.3f ms, %.1f times faster than setFrame\n", batch, one / batch);
    benchmark::Shutdown();
    return 0;
}
