// Cost of one auto-organize plan: 40 applications with 300 windows over three
// displays, once with display and half homes only and once with rectangle homes
// (sized displays with free-space splitting), cascade piles.

#include "BrantleCore/Organize/AutoOrganize.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using base::Rect;
using brantle::AutoOrganize;
using brantle::OrganizeSettings;
using brantle::OrganizeWindow;
using quorvel::HomeArea;
using quorvel::HomeRect;
using quorvel::HomeSide;
using quorvel::ResolvedHome;

namespace {

// Times the planner on one generated desktop under different settings. The windows come from a
// fixed seed and are the same in all three benchmarks, so differences in time come from the homes
// or from the frames to avoid. Windows and settings are made before the loop, and the last plan is
// kept so that report can show its size beside the time.
constexpr int appCount = 40;
constexpr int windowCount = 300;

// Placed edge to edge from left to right, 1440 + 2560 = 4000, with differing sizes and tops; the
// last one is taller than wide.
const std::vector<Rect> displays { Rect(0, 25, 1440, 875), Rect(1440, 0, 2560, 1415), Rect(4000, 0, 1080, 1895) };

std::vector<OrganizeWindow> generatedWindows()
{
    std::mt19937 random(20261216);
    std::vector<OrganizeWindow> windows;
    windows.reserve(windowCount);
    for (int i = 0; i < windowCount; ++i) {
        OrganizeWindow w;
        // Each window has a range of 100,000 ids to itself, so no two can be equal: window 0 falls
        // in 1000 to 100,999 and window 1 in 101,000 to 200,999.
        w.id = base::WindowId { 1000 + random() % 100000 + static_cast<std::uint64_t>(i) * 100000 };
        // Uneven window counts: a few applications own most windows.
        const int app = static_cast<int>((random() % appCount) * (random() % appCount) / appCount);
        // The product of two draws from 0 to 39, divided by 40, leans towards low numbers: 10 and
        // 20 give 5, and even 39 and 39 give only 38. The applications named in the settings are
        // low ones and so tend to own many windows.
        w.bundleID = "com.example.app" + std::to_string(app);
        const auto& d = displays[random() % displays.size()];
        auto below = [&random](unsigned n) { return static_cast<double>(random() % n); };
        // Measured from the display's own corner. At up to 799 across and 999 wide, a window can
        // reach past the edge of a small display or onto its neighbour.
        w.frame = Rect(d.minX() + below(800), d.minY() + below(400), 400 + below(600), 300 + below(400));
        w.minimized = random() % 20 == 0;
        w.otherSpace = random() % 25 == 0;
        // About one window in ten has no known place in the stacking order. The others use their
        // index, so no two of them tie.
        w.order = random() % 10 == 0 ? OrganizeWindow::notInFrontToBackList : static_cast<std::int64_t>(i);
        windows.push_back(std::move(w));
    }
    return windows;
}

// Covers a half, a quarter and a home without an area, besides one pin and one excluded
// application. The applications not named here have no home, so the planner has to find places for
// them.
OrganizeSettings plainHomes()
{
    OrganizeSettings settings;
    settings.homes["com.example.app0"] = ResolvedHome { 0, HomeArea::half(HomeSide::first) };
    settings.homes["com.example.app1"] = ResolvedHome { 1, std::nullopt };
    settings.homes["com.example.app2"] = ResolvedHome { 1, HomeArea::quarter(HomeSide::second, HomeSide::first) };
    settings.homes["com.example.app3"] = ResolvedHome { 2, HomeArea::half(HomeSide::second) };
    settings.pins["com.example.app4"] = brantle::OrganizePin { 2, brantle::AreaSide::first };
    settings.excluded.insert("com.example.app5");
    return settings;
}

// Starts from the plain homes and only adds to them, so the extra time against that benchmark is
// due to these five rectangles.
OrganizeSettings rectangleHomes()
{
    OrganizeSettings settings = plainHomes();
    // Rectangles are fractions of a display. Writing 1.0 matters, as 1 / 3 in whole numbers would
    // be 0.
    settings.homes["com.example.app6"] = ResolvedHome { 0, HomeArea::rect(HomeRect { 0, 0, 1.0 / 3, 1 }) };
    settings.homes["com.example.app7"] = ResolvedHome { 0, HomeArea::rect(HomeRect { 2.0 / 3, 0, 1.0 / 3, 0.5 }) };
    settings.homes["com.example.app8"] = ResolvedHome { 1, HomeArea::rect(HomeRect { 0.25, 0.25, 0.5, 0.5 }) };
    // Overlaps the rectangle of app8 on purpose of the numbers alone: 0.25 to 0.75 and 0.3 to 0.8
    // share 0.3 to 0.75 both ways. It ends at 0.8, just where that of app10 begins.
    settings.homes["com.example.app9"] = ResolvedHome { 1, HomeArea::rect(HomeRect { 0.3, 0.3, 0.5, 0.5 }) };
    settings.homes["com.example.app10"] = ResolvedHome { 1, HomeArea::rect(HomeRect { 0, 0.8, 1, 0.2 }) };
    return settings;
}

// Runs after the timed loop. The count of rectangle areas shows whether the rectangle homes really
// took part in the plan.
void report(benchmark::State& state, const brantle::OrganizePlan& plan)
{
    int rectangles = 0;
    for (const auto& area : plan.areas)
        rectangles += std::holds_alternative<brantle::AreaSlot::Custom>(area.slot.value()) ? 1 : 0;
    state.counters["areas"] = static_cast<double>(plan.areas.size());
    state.counters["rectAreas"] = rectangles;
    state.counters["targets"] = static_cast<double>(plan.targets.size());
}

void organize(benchmark::State& state, const OrganizeSettings& settings)
{
    const auto windows = generatedWindows();
    brantle::OrganizePlan plan;
    for (auto _ : state) {
        // Assigning to a plan that outlives the loop keeps the last result for report; releasing
        // the previous plan is part of the time.
        plan = AutoOrganize::plan(windows, displays, settings, {});
        benchmark::DoNotOptimize(plan);
    }
    report(state, plan);
}

void BM_PlanWithoutRectangleHomes(benchmark::State& state)
{
    organize(state, plainHomes());
}
void BM_PlanWithRectangleHomes(benchmark::State& state)
{
    organize(state, rectangleHomes());
}

void BM_PlanAvoidingWindows(benchmark::State& state)
{
    // The tidying of a display that went away: plan around twenty windows that stay.
    const auto windows = generatedWindows();
    std::vector<Rect> avoid;
    // Dereferencing the frame relies on generatedWindows giving one to each window, and the count
    // of 20 on there being at least that many.
    for (std::size_t i = 0; i < 20; ++i)
        avoid.push_back(*windows[i].frame);
    // The same homes as in the rectangle benchmark, so the two differ only in the list of frames
    // to avoid.
    const auto settings = rectangleHomes();
    brantle::OrganizePlan plan;
    for (auto _ : state) {
        plan = AutoOrganize::plan(windows, displays, settings, avoid);
        benchmark::DoNotOptimize(plan);
    }
    report(state, plan);
}

} // namespace

BENCHMARK(BM_PlanWithoutRectangleHomes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanWithRectangleHomes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanAvoidingWindows)->Unit(benchmark::kMicrosecond);
