// An organize on a real X server (openbox, two monitors) beside a Restore Now
// of the same 100 windows to the same frames, in one run: each from the
// request to the moment the controller says what it did (the organize's line
// and count, the restore's report), every window moved and judged by then.
// The restore puts the windows back in their piles: the desk is organized
// once and its piles learned as the layout before anything is measured, so
// both move every window by the same amount to the same frame and differ only
// in how they go about it. Goal: the organize within 1.2 times the restore.
// Between iterations, outside the timing, every window is moved off its pile
// (with learning frozen, so that no displaced frame is remembered), and the
// organize's check pass is let end. The figures are printed at the end, as
// the mean over every repetition.
#include "MeanRecorder.h"
#include "RestoreDesk.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

using endtoend::RestoreDesk;

constexpr int windows = 100;

// The desk, made, organized and learned on first use; cleared by main()
// while the application object still exists.
struct OrganizedDesk {
    std::unique_ptr<RestoreDesk> desk;
    std::shared_ptr<brantle::Organizer> organizer;
    // Each window's frame in its pile.
    std::vector<base::Rect> piles;
    std::string failure;
};
std::optional<OrganizedDesk> organized;

std::string organize(OrganizedDesk& o)
{
    RestoreDesk& d = *o.desk;
    const std::string key = d.key();
    d.prefs().setPlannerSeen(true);
    d.restorer->start();
    if (!endtoend::waitUntil(
            [&] { return d.savedMemory().entries(key).size() == static_cast<std::size_t>(windows); }, 60))
        return "the windows were not learned";
    o.organizer = d.organizer();
    o.organizer->requestOrganize(brantle::Organizer::Source::menu);
    if (!endtoend::waitUntil([&] { return o.organizer->lastRun().has_value(); }, 60)
        || o.organizer->lastRun()->moved != windows)
        return "the windows were not organized";
    const std::map<base::WindowId, base::Rect> targets = o.organizer->plan()->targets;
    // Learned like any arrangement the user makes, and written to the state file.
    if (!endtoend::waitUntil(
            [&] {
                // Each target by a window of its own: windows of a pile may share a frame.
                std::vector<velmor::DisplayMemory::Entry> remembered = d.savedMemory().entries(key);
                return std::all_of(targets.begin(), targets.end(), [&](const auto& target) {
                    const auto found = std::find_if(remembered.begin(), remembered.end(),
                        [&](const auto& entry) { return endtoend::near(entry.frame, target.second, 2); });
                    if (found == remembered.end())
                        return false;
                    remembered.erase(found);
                    return true;
                });
            },
            60))
        return "the piles were not learned";
    for (std::size_t i = 0; i < d.clients.size(); ++i) {
        const std::optional<base::Rect> frame = d.frame(i);
        if (!frame)
            return "a window cannot be read";
        o.piles.push_back(*frame);
    }
    // Nothing the requests move is learned from now on: the piles stay what the restore puts back.
    d.restorer->freeze(brantle::FreezeReason::locked);
    return {};
}

OrganizedDesk& desk()
{
    if (organized)
        return *organized;
    organized.emplace();
    organized->desk = RestoreDesk::open(windows, &organized->failure, 5);
    if (!organized->desk)
        return *organized;
    organized->failure = organize(*organized);
    if (!organized->failure.empty())
        organized->desk.reset();
    return *organized;
}

// Moves every window off its pile, after the last moves' own re-check (0.15 s
// after them), which would put a window back.
bool displace(OrganizedDesk& o)
{
    endtoend::waitUntil([] { return false; }, 2 * brantle::AXWindow::recheckDelay);
    for (std::size_t i = 0; i < o.piles.size(); ++i) {
        const base::Rect pile = o.piles[i];
        if (!o.desk->place(i, base::Rect(pile.minX() + 30, pile.minY() + 20, pile.width() - 40, pile.height() - 30)))
            return false;
    }
    return true;
}

void BM_RestoreNow(benchmark::State& state)
{
    OrganizedDesk& o = desk();
    if (!o.desk) {
        state.SkipWithError(o.failure.c_str());
        return;
    }
    RestoreDesk& d = *o.desk;
    for (auto _ : state) {
        if (!displace(o)) {
            state.SkipWithError("a window could not be displaced");
            return;
        }
        const auto before = d.restorer->lastReport() ? std::optional(d.restorer->lastReport()->at) : std::nullopt;
        const auto start = std::chrono::steady_clock::now();
        d.restorer->request(brantle::RestoreTrigger::manual);
        if (!endtoend::waitUntil(
                [&] { return d.restorer->lastReport() && d.restorer->lastReport()->at != before; }, 30)) {
            state.SkipWithError("the restore did not report");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (d.restorer->lastReport()->placed != windows) {
            state.SkipWithError("the restore did not place every window");
            return;
        }
    }
    state.counters["windows"] = windows;
}

void BM_Organize(benchmark::State& state)
{
    OrganizedDesk& o = desk();
    if (!o.desk) {
        state.SkipWithError(o.failure.c_str());
        return;
    }
    brantle::Organizer& organizer = *o.organizer;
    for (auto _ : state) {
        if (!displace(o)) {
            state.SkipWithError("a window could not be displaced");
            return;
        }
        const auto before = organizer.lastRun() ? std::optional(organizer.lastRun()->at) : std::nullopt;
        const auto start = std::chrono::steady_clock::now();
        organizer.requestOrganize(brantle::Organizer::Source::menu);
        if (!endtoend::waitUntil([&] { return organizer.lastRun() && organizer.lastRun()->at != before; }, 60)) {
            state.SkipWithError("the organize did not say what it did");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (organizer.lastRun()->moved != windows) {
            state.SkipWithError("the organize did not move every window");
            return;
        }
        // Its check pass, outside the timing: due `checkDelay` after the
        // moves, then a scan that finds every window in place.
        endtoend::waitUntil([] { return false; }, brantle::Organizer::checkDelay + 1);
    }
    state.counters["windows"] = windows;
}

BENCHMARK(BM_RestoreNow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Organize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MeanRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const double restore = recorder.mean("BM_RestoreNow");
    const double organize = recorder.mean("BM_Organize");
    if (restore > 0 && organize > 0) {
        std::printf("%d windows: organize %.1f ms, Restore Now %.1f ms, from the request to what each says it did; "
                    "organize %.2f times the restore (goal: 1.2 at most)\n",
            windows, organize, restore, organize / restore);
    }
    organized.reset();
    benchmark::Shutdown();
    return 0;
}
