// Cost of recording and matching live windows against a full display memory:
// eight configurations of n entries each, n live windows of a dozen
// applications, realistic titles of which many repeat (new tabs, terminals,
// untitled documents). Every iteration starts from the memory as read from the
// state file (all entries unbound), the costliest case.

#include "Base/Json.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using base::Date;
using base::Rect;
using base::WindowId;
using velmor::DisplayMemory;
using velmor::WindowSignature;

namespace {

// Builds a display memory and a matching set of live windows from random signatures, then times
// matching and recording them. The stored side is written as JSON and read back through fromJson,
// which yields entries that know a signature, a frame and a time but are bound to no window. The
// live side starts from the same desktop list, so most windows have a likely counterpart. Since
// both operations may change the memory, each iteration works on a copy made while the clock is
// stopped.
constexpr int configurationCount = 8;
// Entries are dated up to 99,999 seconds before this moment, so none of them lies in its future.
const Date now(800'000'000);

// The position `i` settles the kind of window and the random numbers settle its text. Drawing
// again for the same `i` therefore gives a window of the same kind that usually has another title,
// which is how scene makes its changed windows.
WindowSignature windowSignature(std::mt19937& random, std::size_t i)
{
    auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
    const char* pages[] = { "Inbox (12)", "New Tab", "Pull request #4821 \u00B7 brantle", "Z\u00FCrich weather",
        "YouTube", "Docs", "Calendar - Week 51" };
    const char* browsers[] = { "Google Chrome", "Mozilla Firefox", "Brave" };
    const char* files[] = { "main.cpp", "README.md", "Untitled", "notes.txt", "DisplayMemory.h", "Report Q3.docx" };
    const char* processes[] = { "-zsh", "vim", "make", "ssh" };
    switch (i % 6) {
    case 0:
    case 1:
        return WindowSignature("com.google.Chrome", pick(pages) + " - " + pick(browsers));
    case 2:
        // The remainder is taken before the multiplication, so the width is 80, 100 or 120
        // columns.
        return WindowSignature("com.apple.Terminal",
            "user \u2014 " + pick(processes) + " \u2014 " + std::to_string(80 + random() % 3 * 20) + "\u00D724");
    case 3: {
        const std::string file = pick(files);
        // A document without a name on disk has no path. The other branch names the optional type
        // outright, because nullopt and a plain string have no common type.
        return WindowSignature("com.microsoft.VSCode", file + (random() % 3 ? "" : " \u2014 Edited"),
            file == "Untitled" ? std::nullopt : std::optional<std::string>("/home/user/src/" + file));
    }
    case 4:
        return WindowSignature(
            "org.example.app" + std::to_string(random() % 8), "Window " + std::to_string(random() % 10));
    default:
        return WindowSignature("org.example.mail", pick(pages));
    }
}

Rect windowFrame(std::mt19937& random)
{
    return Rect(static_cast<double>(random() % 2400), static_cast<double>(random() % 1200),
        400 + static_cast<double>(random() % 800), 300 + static_cast<double>(random() % 600));
}

struct Scene {
    DisplayMemory memory;
    DisplayMemory::LiveWindows windows;
    std::string key;
};

// Eight configurations of the same desktop in other places; the live windows are
// that desktop now, some titles changed and some windows new.
Scene scene(std::size_t n)
{
    // Seeding with the size gives each size a desktop of its own that is the same on every run.
    std::mt19937 random(static_cast<unsigned>(n));
    std::vector<WindowSignature> desktop;
    for (std::size_t i = 0; i < n; ++i)
        desktop.push_back(windowSignature(random, i));

    base::json::Value configurations = base::json::Value::array();
    for (int c = 0; c < configurationCount; ++c) {
        base::json::Value windows = base::json::Value::array();
        for (std::size_t i = 0; i < n; ++i) {
            // About one entry in ten departs from the common desktop, separately in each
            // configuration, so the eight lists are similar but not equal. Frames are drawn anew
            // for each entry.
            const WindowSignature signature = random() % 10 == 0 ? windowSignature(random, i) : desktop[i];
            windows.push_back(
                { { "signature", signature.toJson() }, { "frame", base::json::encode(windowFrame(random)) },
                    { "seen", now.secondsSinceReference - static_cast<double>(random() % 100'000) } });
        }
        configurations.push_back({ { "key", "CONFIG-" + std::to_string(c) }, { "windows", windows } });
    }
    // The result is dereferenced at once, so the value built above must keep the form fromJson
    // accepts. The key names one of CONFIG-0 to CONFIG-7, so lookups meet a configuration that has
    // entries.
    Scene s { *DisplayMemory::fromJson({ { "configurations", configurations } }), {}, "CONFIG-3" };
    for (std::size_t i = 0; i < n; ++i) {
        // About one live window in eight is drawn anew and may have no stored counterpart; the
        // rest carry the signature from the desktop list, with a new frame.
        const WindowSignature signature = random() % 8 == 0 ? windowSignature(random, i) : desktop[i];
        s.windows.emplace(WindowId { 1000 + random() % 100'000 }, DisplayMemory::Live(signature, windowFrame(random)));
    }
    return s;
}

void matchWithArrangement(benchmark::State& state)
{
    const Scene s = scene(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Without a fresh copy, the second iteration would find the windows already bound and
        // measure the cheaper case.
        DisplayMemory memory = s.memory;
        state.ResumeTiming();
        benchmark::DoNotOptimize(memory.match(s.windows, s.key, DisplayMemory::Arrange::on));
    }
}
// With eight configurations, the largest size means 8 * 600 = 4800 stored entries against 600 live
// windows.
BENCHMARK(matchWithArrangement)->Arg(50)->Arg(150)->Arg(600)->Unit(benchmark::kMicrosecond);

void record(benchmark::State& state)
{
    const Scene s = scene(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DisplayMemory memory = s.memory;
        state.ResumeTiming();
        memory.record(s.windows, s.key, now);
        benchmark::DoNotOptimize(memory);
    }
}
BENCHMARK(record)->Arg(50)->Arg(150)->Arg(600)->Unit(benchmark::kMicrosecond);

// The usual case: the windows were matched before and stay bound.
void recordAgain(benchmark::State& state)
{
    Scene s = scene(static_cast<std::size_t>(state.range(0)));
    // This first recording binds the windows and stays outside the timing. The copies below
    // inherit the bindings, which is what sets this benchmark apart from record.
    s.memory.record(s.windows, s.key, now);
    for (auto _ : state) {
        state.PauseTiming();
        DisplayMemory memory = s.memory;
        state.ResumeTiming();
        // Ten seconds later than the first recording, with windows and key unchanged.
        memory.record(s.windows, s.key, now + 10);
        benchmark::DoNotOptimize(memory);
    }
}
BENCHMARK(recordAgain)->Arg(50)->Arg(150)->Arg(600)->Unit(benchmark::kMicrosecond);

} // namespace
