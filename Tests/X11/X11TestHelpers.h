#pragma once
// What the X11 tests share: the binary's server, a connection of the backend's
// own on the main thread, a test client, and a wait that keeps the Qt event
// loop turning.

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Desktop.h"

#include "X11Fixture.h"
#include "X11TestClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace x11test {

// The configuration key the program derives from these screens, as its display
// setup does: ids and top-left frames through velmor::DisplayMemory::key.
std::string configurationKey(platform::Screens& screens);
// The writes the window access layer makes to move a window: size, position, size.
void setFrame(platform::Accessibility& ax, const platform::ElementRef& window, const base::Rect& frame);
// Both maximized states, as the window manager reports them now.
bool maximized(platform::x11::X11Connection& connection, xcb_window_t window);
void maximize(testsupport::TestClient& client, xcb_window_t window);

// Turns the event loop until `done` holds or `seconds` pass; whether it held.
bool waitUntil(const std::function<bool()>& done, double seconds = 5.0);
// Turns the event loop for `seconds`.
void spin(double seconds);

class X11Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    testsupport::X11Fixture* fixture = nullptr;
    std::unique_ptr<platform::x11::X11Connection> connection;
    std::unique_ptr<testsupport::TestClient> client;
};

// A test suite with a server of its own (a bare one, Xorg's dummy driver),
// started before its first test and stopped after its last.
class OwnServerTest : public ::testing::Test {
protected:
    static void startServer(const testsupport::X11ServerOptions& options);
    static void TearDownTestSuite();
    // In SetUp: fails the test when the suite's server did not start.
    static void requireServer();

    static testsupport::X11Fixture* server;
    static std::string failure;
};

// The backend's services over the binary's server, and helpers that speak of
// windows as the interface sees them.
class X11DesktopTest : public X11Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::x11::X11Desktop& desk() { return *desktop; }
    platform::Accessibility& ax() { return desktop->accessibility(); }
    // The element of a test-client window; `pid` as the window reports it
    // (none: this process, which the server knows).
    platform::ElementRef element(xcb_window_t window, std::optional<std::uint32_t> pid = std::nullopt) const;
    std::optional<base::Rect> frameOf(const platform::ElementRef& window);
    // Waits until the window's frame reads `expected` (within `tolerance` on each value).
    bool waitForFrame(const platform::ElementRef& window, const base::Rect& expected, double tolerance = 0);
    // The desk most tests about coordinates use: the primary P at root
    // (1920, 0) 1920x1080, right of the taller L at the root origin 1920x1440.
    void placePrimaryRightOfTallerMonitor();

    std::unique_ptr<platform::x11::X11Desktop> desktop;
    bool movedMonitors = false;
};

} // namespace x11test
