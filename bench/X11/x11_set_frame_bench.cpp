// Moving and resizing 100 windows of our test client under Xvfb + openbox, each
// until its frame reads back as asked: through the accessibility writes a
// frame change makes (size, position, size), and through `wmctrl -i -r ID -e`,
// what a script would use, in the same run. Prints the ratio at the end.
#include "Platform/X11/X11Desktop.h"

#include "X11Fixture.h"
#include "X11TestClient.h"

#include <QCoreApplication>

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

constexpr int windowCount = 100;
constexpr double readBackSeconds = 2.0;

struct Desk {
    std::unique_ptr<testsupport::X11Fixture> fixture;
    std::unique_ptr<platform::x11::X11Desktop> desktop;
    std::unique_ptr<testsupport::TestClient> client;
    std::vector<xcb_window_t> windows;
    std::string failure;
};

Desk& desk()
{
    static Desk d = [] {
        Desk made;
        auto fixture = testsupport::X11Fixture::start({});
        if (!fixture.ok()) {
            made.failure = fixture.error();
            return made;
        }
        made.fixture = std::move(fixture).value();
        auto desktop = platform::x11::X11Desktop::open(made.fixture->display());
        auto client = testsupport::TestClient::connect(made.fixture->display());
        if (!desktop.ok() || !client.ok()) {
            made.failure = "cannot connect to the server";
            return made;
        }
        made.desktop = std::move(desktop).value();
        made.client = std::move(client).value();
        for (int i = 0; i < windowCount; ++i) {
            testsupport::TestWindow spec;
            spec.title = "Window " + std::to_string(i);
            spec.x = static_cast<std::int16_t>(100 + (i % 10) * 150);
            spec.y = static_cast<std::int16_t>(100 + (i / 10) * 100);
            made.windows.push_back(made.client->create(spec));
        }
        QCoreApplication::processEvents();
        return made;
    }();
    return d;
}

ElementRef element(xcb_window_t w)
{
    return ElementRef::window(base::ProcessId { 1 }, w);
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
        const auto position = ax.copy(e, "AXPosition").value.point();
        const auto size = ax.copy(e, "AXSize").value.size();
        if (position && size && Rect(*position, *size) == r)
            return true;
    }
    return false;
}

double setFramePerWindow = 0;
double wmctrlPerWindow = 0;

void SetFrameUntilReadBack(benchmark::State& state)
{
    Desk& d = desk();
    if (!d.desktop) {
        state.SkipWithError(d.failure.c_str());
        return;
    }
    platform::Accessibility& ax = d.desktop->accessibility();
    std::int64_t round = 0;
    for (auto _ : state) {
        for (int i = 0; i < windowCount; ++i) {
            const ElementRef e = element(d.windows[static_cast<std::size_t>(i)]);
            const Rect r = target(i, round);
            ax.set(e, "AXSize", r.size);
            ax.set(e, "AXPosition", r.origin);
            ax.set(e, "AXSize", r.size);
            if (!readsBack(ax, e, r)) {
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
    std::int64_t round = 1;
    for (auto _ : state) {
        for (int i = 0; i < windowCount; ++i) {
            const xcb_window_t w = d.windows[static_cast<std::size_t>(i)];
            const Rect r = target(i, round);
            char geometry[96];
            std::snprintf(geometry, sizeof geometry, "0,%d,%d,%d,%d", static_cast<int>(r.minX()),
                static_cast<int>(r.minY()),
                static_cast<int>(r.width()) - static_cast<int>(extents.left + extents.right),
                static_cast<int>(r.height()) - static_cast<int>(extents.top + extents.bottom));
            char id[16];
            std::snprintf(id, sizeof id, "0x%x", w);
            if (d.fixture->run({ "wmctrl", "-i", "-r", id, "-e", geometry }) != 0 || !readsBack(ax, element(w), r)) {
                state.SkipWithError("wmctrl did not move a window as asked");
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

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const double perWindow = run.GetAdjustedRealTime() / windowCount; // in the run's time unit (ms)
            if (run.run_name.function_name == "SetFrameUntilReadBack")
                setFramePerWindow = perWindow;
            else if (run.run_name.function_name == "WmctrlUntilReadBack")
                wmctrlPerWindow = perWindow;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(SetFrameUntilReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(WmctrlUntilReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    if (setFramePerWindow > 0 && wmctrlPerWindow > 0) {
        std::printf("per window: setFrame %.3f ms, wmctrl %.3f ms; setFrame is %.1f times faster (goal: 20)\n",
            setFramePerWindow, wmctrlPerWindow, wmctrlPerWindow / setFramePerWindow);
    }
    benchmark::Shutdown();
    return 0;
}
