// What one window opening costs the monitors' reading, with 10, 100 and 1,000
// windows open under Xvfb + openbox (each framed window brings openbox's
// decoration subwindows). The monitors are read on a connection of their own,
// so its sequence numbers count their X requests alone. Reported per opening:
// the main thread's CPU time spent on the events the opening brought (the
// time column), the X requests sent ("requests"); and the process's resident
// memory after the openings ("rss_MiB"). Goal: time and requests the same at
// every count, within noise; under 40 MiB at 1,000 windows. Two desktop
// switches are measured the same way: their events grow with the windows,
// their requests must not.
#include "Platform/X11/X11Screens.h"

#include "X11BenchDesk.h"
#include "X11Fixture.h"
#include "X11TestClient.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DockDesk {
    std::unique_ptr<testsupport::X11Fixture> fixture;
    std::unique_ptr<platform::x11::X11Connection> connection;
    std::unique_ptr<platform::x11::X11Screens> screens;
    std::unique_ptr<testsupport::TestClient> client;
    std::vector<xcb_window_t> windows;
    std::string failure;
};

DockDesk& desk()
{
    static DockDesk d = [] {
        DockDesk made;
        auto fixture = testsupport::X11Fixture::start({});
        if (!fixture.ok()) {
            made.failure = fixture.error();
            return made;
        }
        made.fixture = std::move(fixture).value();
        auto connection = platform::x11::X11Connection::open(
            made.fixture->display(), platform::x11::X11Connection::Events::dispatched);
        auto client = testsupport::TestClient::connect(made.fixture->display());
        if (!connection.ok() || !client.ok()) {
            made.failure = "cannot connect to the server";
            return made;
        }
        made.connection = std::move(connection).value();
        made.client = std::move(client).value();
        made.screens = std::make_unique<platform::x11::X11Screens>(*made.connection);
        return made;
    }();
    return d;
}

// Runs the main loop long enough for the monitors' reading to settle after
// what the server sent.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
}

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The sequence number the connection's next request gets.
unsigned int nextSequence(platform::x11::X11Connection& connection)
{
    return xcb_no_operation(connection.get()).sequence + 1;
}

double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

testsupport::TestWindow window(std::size_t i)
{
    testsupport::TestWindow wanted;
    wanted.title = "Window " + std::to_string(i);
    wanted.x = static_cast<std::int16_t>(50 + (i % 40) * 40);
    wanted.y = static_cast<std::int16_t>(50 + (i / 40 % 25) * 30);
    wanted.width = 200;
    wanted.height = 150;
    return wanted;
}

// The desk with `open` windows of the test client's (more are opened or
// closed), settled; null (the benchmark skipped) when there is no desk.
DockDesk* deskWith(benchmark::State& state, std::size_t open)
{
    DockDesk& d = desk();
    if (!d.screens) {
        state.SkipWithError(d.failure.c_str());
        return nullptr;
    }
    while (d.windows.size() < open)
        d.windows.push_back(d.client->create(window(d.windows.size())));
    while (d.windows.size() > open) {
        d.client->destroy(d.windows.back());
        d.windows.pop_back();
    }
    settle();
    return &d;
}

// What the monitors' reading spent on the events that came since `before`
// was taken, once it settled.
struct Cost {
    double seconds = 0; // main thread CPU
    double requests = 0;

    static unsigned int before(DockDesk& d) { return nextSequence(*d.connection); }
    void settled(DockDesk& d, unsigned int sequence)
    {
        const double start = threadSeconds();
        settle();
        seconds += threadSeconds() - start;
        requests += static_cast<double>(nextSequence(*d.connection) - sequence - 1);
    }
};

// Runs `step` once an iteration on the desk with the benchmark's count of
// windows; `step` adds what it measures to the iteration's cost.
template <class Step> void measure(benchmark::State& state, const Step& step)
{
    const auto open = static_cast<std::size_t>(state.range(0));
    DockDesk* d = deskWith(state, open);
    if (!d)
        return;
    double requests = 0;
    for (auto _ : state) {
        Cost cost;
        step(*d, cost);
        state.SetIterationTime(cost.seconds);
        requests += cost.requests;
    }
    state.counters["windows"] = static_cast<double>(open);
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    state.counters["rss_MiB"] = residentMiB();
}

void WindowOpening(benchmark::State& state)
{
    measure(state, [](DockDesk& d, Cost& cost) {
        const xcb_window_t opened = d.client->create(window(d.windows.size()));
        cost.settled(d, Cost::before(d));
        d.client->destroy(opened);
        settle();
    });
}
BENCHMARK(WindowOpening)->Arg(10)->Arg(100)->Arg(1000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// To the second desktop and back: openbox unmaps every frame and maps it again.
void TwoDesktopSwitches(benchmark::State& state)
{
    measure(state, [](DockDesk& d, Cost& cost) {
        for (const char* desktop : { "1", "0" }) {
            const unsigned int sequence = Cost::before(d);
            d.fixture->run({ "wmctrl", "-s", desktop });
            cost.settled(d, sequence);
        }
    });
}
BENCHMARK(TwoDesktopSwitches)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return x11bench::runBenchmarks(argc, argv);
}
