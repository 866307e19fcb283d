// Appending one line to the trace log (open, append, close per line, as the
// log does), a restore's hundred lines gathered into one write, and the cost
// of a line while tracing is off.

#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/TraceText.h"

#include "Platform/Sim/SimDesktop.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Three of the benchmarks build their own log in a temporary directory and hand it the same
// restore line: singly, a hundred under one gathering, or with the off key set in the simulated
// defaults. The fourth builds only the text, which shows how much of a line's cost is formatting.
struct Log {
    platform::sim::SimDesktop desktop;
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("trace-bench-" + std::to_string(::getpid()));
    brantle::Trace trace { desktop.defaults(), desktop.clock(), root / "trace.log" };

    // Runs of one process share this path, so removing it here lets the next run start without the
    // old lines.
    ~Log() { std::filesystem::remove_all(root); }
};

std::string restoreLine()
{
    return brantle::TraceText::restoreMoved(base::WindowId { 1234 }, "com.example.mail", base::Rect(12.5, 40, 800, 600),
        base::Rect(0, 25, 1440, 875), brantle::RestoreOutcome::placed, base::Rect(0, 25, 1440, 875));
}

void BM_TraceAppendLine(benchmark::State& state)
{
    Log log;
    for (auto _ : state)
        log.trace.log(restoreLine);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceAppendLine);

void BM_TraceHundredLinesGathered(benchmark::State& state)
{
    Log log;
    for (auto _ : state) {
        // Scoped to one iteration, so the gathering's end is timed along with its hundred lines.
        const brantle::Trace::Gathering lines = log.trace.gather();
        for (int i = 0; i < 100; ++i)
            log.trace.log(restoreLine);
    }
    // Counts lines, not gatherings: 50 iterations report 5000 items, comparable with the
    // single-line rate.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_TraceHundredLinesGathered);

void BM_TraceLineWhileOff(benchmark::State& state)
{
    Log log;
    log.desktop.defaults().set(brantle::Trace::offKey, true);
    // Passes the function itself, so no text is built at the call.
    for (auto _ : state)
        log.trace.log(restoreLine);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceLineWhileOff);

void BM_TraceTextRestoreLine(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(restoreLine());
}
BENCHMARK(BM_TraceTextRestoreLine);

} // namespace
