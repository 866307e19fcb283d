// A window scan over the real X11 backend while another client holds the
// server grabbed: on X11 the server answers every read, so the reads it keeps
// waiting are no application's fault.

#include "X11TestHelpers.h"

#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/WindowScanner.h"
#include "Brantle/Windows/WindowWrites.h"
#include "Platform/Qt/QtMainLoop.h"
#include "Platform/Qt/SystemClock.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using base::ProcessId;
using base::Rect;
using brantle::WindowScanner;

namespace {

class X11ServerHeldScan : public x11test::X11DesktopTest { };

std::size_t listed(const WindowScanner::Result& result)
{
    std::size_t count = 0;
    for (const auto& [id, window] : result.windows)
        count += window.listed ? 1 : 0;
    return count;
}

} // namespace

// Under load a scan's read timed out while another client held the server, and
// struck the application whose windows it read: in some detach and attach
// cycles a client's windows were neither tidied nor put back ("app not
// answering, skipped").
TEST_F(X11ServerHeldScan, AServerHeldByAnotherClientDuringAScanBacksOffNoApplication)
{
    struct Row {
        const char* name;
        bool letGoMidway; // once the first read timed out; else after the scan
    };
    const Row rows[] = {
        { "held through the whole scan", false },
        { "let go in the middle of the scan", true },
    };

    platform::qt::SystemClock clock;
    platform::qt::QtMainLoop loop(clock);
    brantle::AX ax(desk().accessibility(), clock);
    brantle::Backoff backoff(clock);
    brantle::ScanGate scans;
    const brantle::WindowWrites writes(ax, backoff, scans);
    const brantle::WindowAccess access { ax, backoff, loop, desk().workspace() };
    WindowScanner scanner(access, desk().windowServer());

    // Three applications with two windows each.
    std::vector<WindowScanner::App> apps;
    for (std::int32_t a = 0; a < 3; ++a) {
        const ProcessId pid { 7001 + a };
        apps.push_back({ pid, "org.example.held" + std::to_string(a) });
        for (int w = 0; w < 2; ++w) {
            testsupport::TestWindow wanted;
            wanted.title = "Held " + std::to_string(a) + "." + std::to_string(w);
            wanted.pid = static_cast<std::uint32_t>(base::raw(pid));
            client->create(wanted);
        }
    }
    const auto scan
        = [&] { return scanner.scan(apps, WindowScanner::Force::yes, {}, brantle::ScanMode::normal(), std::nullopt); };
    ASSERT_EQ(listed(scan()), 6u);

    auto holder = testsupport::TestClient::connect(fixture->display());
    ASSERT_TRUE(holder.ok()) << holder.error();
    xcb_connection_t* held = holder.value()->get();
    double shift = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        xcb_grab_server(held);
        holder.value()->sync();
        std::thread letGo;
        if (row.letGoMidway)
            letGo = std::thread([&, timeouts = ax.counts().timeouts] {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (ax.counts().timeouts == timeouts && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // The next application's read is waiting by now.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                xcb_ungrab_server(held);
                xcb_flush(held);
            });
        const WindowScanner::Result whileHeld = scan();
        if (letGo.joinable()) {
            letGo.join();
        } else {
            xcb_ungrab_server(held);
            holder.value()->sync();
        }
        EXPECT_GT(whileHeld.stats.timedOut, 0);
        for (const WindowScanner::App& app : apps)
            EXPECT_FALSE(backoff.isSkipped(app.pid)) << app.bundleID;

        // The next scan reads every application, and every window goes where
        // it is put.
        const WindowScanner::Result after = scan();
        EXPECT_EQ(after.stats.backedOff, 0);
        EXPECT_EQ(listed(after), 6u);
        std::vector<brantle::WindowWrites::Move> moves;
        shift += 30;
        for (const auto& [id, window] : after.windows) {
            const double i = static_cast<double>(moves.size());
            moves.push_back({ window.window, window.frame, Rect(100 + shift + 50 * i, 100 + 40 * i, 400, 300) });
        }
        const auto results = writes.placeAll(moves);
        ASSERT_EQ(results.size(), moves.size());
        for (std::size_t i = 0; i < moves.size(); ++i) {
            EXPECT_EQ(results[i].write, brantle::AXWindow::FrameResult::Write::sent);
            EXPECT_EQ(results[i].frame, moves[i].target) << moves[i].window;
        }
    }
}
