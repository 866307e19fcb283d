#pragma once
// The desk the X11 benchmarks run on: a private Xvfb with openbox, the
// backend's services over it and 100 windows of our test client, ten to a
// process (pids 40000 to 40009, classes "BenchApp0" to "BenchApp9"), laid out
// on a 10 x 10 grid. Made on first use; `failure` says why when it could not be.

#include "Platform/X11/X11Desktop.h"

#include "X11Fixture.h"
#include "X11TestClient.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace x11bench {

constexpr int windowCount = 100;
constexpr int appCount = 10;
constexpr std::uint32_t firstPid = 40000;

struct Desk {
    std::unique_ptr<testsupport::X11Fixture> fixture;
    std::unique_ptr<platform::x11::X11Desktop> desktop;
    std::unique_ptr<testsupport::TestClient> client;
    std::vector<xcb_window_t> windows;
    std::string failure;
};

inline Desk& desk()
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
            testsupport::TestWindow wanted;
            wanted.title = "Window " + std::to_string(i);
            wanted.pid = firstPid + static_cast<std::uint32_t>(i % appCount);
            wanted.windowClass = "BenchApp" + std::to_string(i % appCount);
            wanted.x = static_cast<std::int16_t>(100 + (i % 10) * 150);
            wanted.y = static_cast<std::int16_t>(100 + (i / 10) * 100);
            made.windows.push_back(made.client->create(wanted));
        }
        // Let the window list and the applications catch up with the new windows.
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return made;
    }();
    return d;
}

// What each X11 benchmark's main() does: the benchmarks run inside a Qt
// application, whose main loop the backend's connections are read in.
inline int runBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace x11bench
