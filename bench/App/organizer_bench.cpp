// One organize run over the simulated desktop with no call latency: 40
// applications with 300 windows between them on two displays, every window
// off its organized place. What is measured is our own cost (and the simulated
// desktop's bookkeeping) from the request to the last move issued: the forced
// scan, the plan, the undo record and the moves. The check pass 0.6 s later
// and the scattering of the windows between runs are not measured.

#include "Brantle/App/Organize/Organizer.h"
#include "Brantle/App/Restore/Restorer.h"
#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/Trace.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Sim/SimDesktop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using base::Rect;
using platform::sim::Display;

constexpr int appCount = 40;
constexpr int windowCount = 300;

// A folder of its own for the state file and the trace log, removed afterwards.
struct Folder {
    std::filesystem::path path;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brantle-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

struct Desk {
    Folder folder;
    platform::sim::SimDesktop desktop { { Display::make(1, Rect(0, 0, 1440, 900), "Built-in Display"),
        Display::make(2, Rect(1440, -180, 2560, 1440), "DELL U2720Q") } };
    brantle::AX ax { desktop.platform().accessibility, desktop.clock() };
    brantle::Backoff backoff { desktop.clock() };
    brantle::Trace trace { desktop.defaults(), desktop.clock(), folder.path / "trace.log" };
    brantle::Prefs prefs { desktop.defaults(), desktop.loginItems(), trace, brantle::Prefs::Run::normal, {} };
    // Restores run in the mode "Automatic": nothing asks the prompt.
    struct UnaskedPrompt final : brantle::RestorePrompt {
        void ask(int, const std::string&, Answer) override { }
    } prompt;
    brantle::StateFile stateFile { brantle::RestoreStore(folder.path / "state.json") };
    std::shared_ptr<brantle::Restorer> restorer;
    std::shared_ptr<brantle::Organizer> organizer;
    std::vector<std::pair<platform::sim::SimWindowId, Rect>> scattered;

    Desk()
    {
        desktop.scanQueue().setDrainMode(platform::sim::SimQueue::Drain::withLoop);
        prefs.setPlannerSeen(true);
        std::vector<base::ProcessId> pids;
        for (int a = 0; a < appCount; ++a) {
            const base::ProcessId pid { 1000 + a };
            const std::string bundleID = "com.example.app" + std::to_string(a);
            desktop.addApp({ pid, bundleID, bundleID });
            pids.push_back(pid);
        }
        for (int w = 0; w < windowCount; ++w) {
            const Rect frame(10.0 * (w % 50), 40 + 7.0 * (w / 50), 700 + w, 500);
            scattered.emplace_back(desktop.addWindow(pids[static_cast<std::size_t>(w % appCount)],
                                       { .title = "Document " + std::to_string(w), .frame = frame }),
                frame);
        }
        const brantle::Restorer::Services services
            = brantle::Restorer::Services::over(desktop.platform(), ax, backoff, trace, prefs);
        restorer = brantle::Restorer::create(services, stateFile, prompt);
        restorer->start();
        desktop.advance(10);
        const platform::Platform platform = desktop.platform();
        organizer = brantle::Organizer::create(
            { platform.clock, platform.loop, platform.pointer, platform.screens, platform.workspace,
                platform.windowServer, backoff, trace, prefs, *services.list, *services.writes, stateFile },
            restorer);
    }
    ~Desk()
    {
        organizer.reset();
        restorer.reset();
    }

    // The last run over (its check pass would put the windows back), then
    // every window off its place.
    void scatter()
    {
        desktop.advance(1);
        for (const auto& [id, frame] : scattered)
            desktop.moveWindow(id, frame);
        desktop.advance(5);
    }
};

void BM_OrganizeRun(benchmark::State& state)
{
    Desk desk;
    std::int64_t moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        desk.scatter();
        state.ResumeTiming();
        desk.organizer->requestOrganize(brantle::Organizer::Source::menu);
        desk.desktop.runUntilIdle();
        state.PauseTiming();
        moved = desk.organizer->lastRun() ? desk.organizer->lastRun()->moved : 0;
        if (moved != windowCount) {
            const std::string why = "moved " + std::to_string(moved) + " of " + std::to_string(windowCount);
            state.SkipWithError(why.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["moved"] = static_cast<double>(moved);
}
BENCHMARK(BM_OrganizeRun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
