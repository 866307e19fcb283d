// Cost of planning a display change for 150 windows of ten applications: from
// three displays to the laptop alone and back. Both configurations are
// remembered for 100 of the windows, with their bindings dropped as after a
// start, so each plan matches by title and arrangement and maps the rest.

#include "VelmorCore/Displays/DisplayChange.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using base::Rect;
using base::WindowId;
using velmor::DisplayChange;
using velmor::DisplayMemory;
using velmor::WindowSignature;
using Display = velmor::DisplayMapping::Display;

namespace {

// Plans the same two display changes over and over on one fixed, generated desktop. The scenario
// is built once, on first use, and holds a memory that knows both display arrangements plus the
// live windows as they stand on each. Each benchmark hands plan the windows of the arrangement
// being left, with the displays left and entered. The memory is copied with the clock stopped, so
// the timed part starts from the same unbound entries in each iteration.
constexpr std::size_t windowCount = 150;
constexpr std::size_t rememberedCount = 100;

// The second rectangle is the frame less a strip of 25 at the top: 982 - 25 = 957 here, and -217 +
// 25 = -192 for the left display. The three stand side by side without gaps, since 1512 + 2560 =
// 4072.
const Display laptop { "3F2504E0-4F89-11D3-9A0C-0305E82C3301", { 0, 0, 1512, 982 }, { 0, 25, 1512, 957 },
    std::nullopt };
const Display left { "5E2F0A11-77B3-4C2A-8F00-1B2C3D4E5F60", { 1512, -217, 2560, 1440 }, { 1512, -192, 2560, 1415 },
    std::nullopt };
const Display right { "9A8B7C6D-5E4F-4A3B-9C2D-1E0F2A3B4C5D", { 4072, -98, 1920, 1080 }, { 4072, -73, 1920, 1055 },
    std::nullopt };
// The lists copy the displays, so they have to be defined after them: constants of one source file
// are initialised in the order they are written.
const std::vector<Display> three { laptop, left, right };
const std::vector<Display> one { laptop };

// Both recording and planning take their key from here, so a plan looks up exactly the text its
// arrangement was recorded under. Id and frame go into it, the visible part does not.
std::string key(const std::vector<Display>& displays)
{
    std::vector<DisplayMemory::Screen> screens;
    for (const Display& d : displays)
        screens.emplace_back(d.id, d.frame);
    return DisplayMemory::key(screens);
}

// A whole number below `n`, as a coordinate.
double below(std::mt19937& random, unsigned n)
{
    // `n` must not be zero, as the remainder would then be undefined.
    return static_cast<double>(random() % n);
}

// Half the windows fill grid cells, the rest sit at scattered places.
Rect somewhere(std::mt19937& random, const Display& display)
{
    const Rect& v = display.visible;
    if (random() % 2) {
        // One to three equal columns over the full visible height. Column 1 of 3 on the laptop
        // starts at x = 1 * 1512 / 3 = 504 and is 504 wide.
        const double columns = 1 + below(random, 3);
        const double column = below(random, static_cast<unsigned>(columns));
        return Rect(v.minX() + column * v.width() / columns, v.minY(), v.width() / columns, v.height());
    }
    const double w = 400 + below(random, 800);
    const double h = 300 + below(random, 500);
    // The top left corner stays more than 200 inside the right and bottom edges, though the window
    // itself may reach past them. On the laptop x runs from 0 to 1311.
    return Rect(v.minX() + below(random, static_cast<unsigned>(v.width() - 200)),
        v.minY() + below(random, static_cast<unsigned>(v.height() - 200)), w, h);
}

struct Scenario {
    DisplayMemory memory;
    DisplayMemory::LiveWindows onThree;
    DisplayMemory::LiveWindows onOne;
};

Scenario makeScenario()
{
    // The fixed seed makes successive runs plan the same windows, so their times can be compared.
    std::mt19937 random(20261216);
    const char* apps[]
        = { "com.google.Chrome", "com.apple.Terminal", "com.microsoft.VSCode", "com.apple.mail", "org.mozilla.firefox",
              "com.apple.finder", "com.slack.Slack", "com.apple.Notes", "com.jetbrains.CLion", "com.apple.Preview" };
    const char* titles[]
        = { "Inbox (12)", "Pull request #4821", "main.cpp \u2014 brantle", "~/src \u2014 zsh \u2014 120\u00D740",
              "Report Q3.docx", "Downloads", "general | Team", "Shopping list", "DisplayMemory.cpp", "scan.pdf" };
    Scenario s;
    DisplayMemory::LiveWindows rememberedThree;
    DisplayMemory::LiveWindows rememberedOne;
    for (std::size_t i = 0; i < windowCount; ++i) {
        const WindowId id { 1000 + i * 7 };
        // Application, title and number together differ for each window. Windows 23 and 123 are
        // both com.apple.mail with the main.cpp title, the first ending in 0 and the second in 1,
        // so an unremembered window can closely resemble a remembered one.
        WindowSignature signature(apps[i % 10], std::string(titles[(i / 10) % 10]) + " " + std::to_string(i / 100));
        const Rect onThree = somewhere(random, three[random() % 3]);
        const Rect onOne = somewhere(random, laptop);
        s.onThree.emplace(id, DisplayMemory::Live(signature, onThree));
        s.onOne.emplace(id, DisplayMemory::Live(signature, onOne));
        if (i < rememberedCount) {
            rememberedThree.emplace(id, DisplayMemory::Live(signature, onThree));
            rememberedOne.emplace(id, DisplayMemory::Live(signature, onOne));
        }
    }
    s.memory.record(rememberedThree, key(three), base::Date(1000));
    s.memory.record(rememberedOne, key(one), base::Date(2000));
    // Has to follow both recordings. The live windows carry the ids that were just recorded, and
    // bindings left in place would spare the plan the matching that is to be measured.
    s.memory.forget({});
    return s;
}

const Scenario& scenario()
{
    // Built at the first call, which comes while a benchmark's arguments are evaluated and so
    // before its timed loop.
    static const Scenario built = makeScenario();
    return built;
}

void plan(benchmark::State& state, const DisplayMemory::LiveWindows& live, const std::vector<Display>& from,
    const std::vector<Display>& to)
{
    const std::string target = key(to);
    std::size_t placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DisplayMemory memory = scenario().memory;
        state.ResumeTiming();
        const auto placements = DisplayChange::plan(live, memory, target, from, to, 0);
        placed = placements.size();
        benchmark::DoNotOptimize(placements);
    }
    state.counters["placed"] = static_cast<double>(placed);
    // One item is one window, so the report's rate is windows planned per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * windowCount));
}

void BM_PlanThreeToOne(benchmark::State& state)
{
    plan(state, scenario().onThree, three, one);
}

void BM_PlanOneToThree(benchmark::State& state)
{
    plan(state, scenario().onOne, one, three);
}

} // namespace

BENCHMARK(BM_PlanThreeToOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanOneToThree)->Unit(benchmark::kMicrosecond);
