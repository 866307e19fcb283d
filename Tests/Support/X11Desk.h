#pragma once
// A desk for runs of the whole program: a private X server with a window
// manager (openbox unless the options name another) and two monitors side by side, the primary (1920 x 1080) at the
// root origin and a second one (2560 x 1440) right of it, with test-client windows in processes of their own, half on
// each monitor, each in a cell of its monitor's grid. The second monitor is a real output of Xorg's dummy driver where
// that driver is installed (detaching and attaching it are real RandR output changes, as when a cable is pulled), else
// an Xvfb monitor.
//
// Geometry is X's own: client windows in root coordinates, without the frame.
// Made and used on one thread; everything it started stops with it.

#include "X11Fixture.h"
#include "X11TestClient.h"

#include "Base/Result.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct DeskRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // Within `slack` pixels in x, y, width and height.
    bool near(const DeskRect& other, int slack) const;
    // Wholly inside `area`.
    bool inside(const DeskRect& area) const;
    friend bool operator==(const DeskRect&, const DeskRect&) = default;
};

std::ostream& operator<<(std::ostream& os, const DeskRect& rect);

class X11Desk {
public:
    static constexpr int primaryWidth = 1920;
    static constexpr int primaryHeight = 1080;
    static constexpr int secondWidth = 2560;
    static constexpr int secondHeight = 1440;

    enum class Monitors { dummyOutputs, xvfbMonitors };
    enum class Layout {
        secondRight, // the primary at the root origin, the second monitor right of it
        // The second monitor at the root origin, the primary right of it; when
        // the second goes, the primary moves to the root origin (as a desktop's
        // display settings do it) and the window manager keeps the windows'
        // root coordinates.
        secondLeft,
    };

    struct Options {
        int windows = 12;
        // None: the dummy driver's outputs where it is installed, else Xvfb's monitors.
        std::optional<Monitors> monitors;
        WindowManager windowManager = WindowManager::openbox;
        Layout layout = Layout::secondRight;
    };

    static bool dummyDriverInstalled();
    static base::Result<std::unique_ptr<X11Desk>> open(const Options& options);
    ~X11Desk();
    X11Desk(const X11Desk&) = delete;
    X11Desk& operator=(const X11Desk&) = delete;

    X11Fixture& server() { return *m_server; }
    const std::string& display() const { return m_server->display(); }
    Monitors monitors() const { return m_monitors; }
    // The monitors the server lists now.
    int monitorCount() const;

    // Takes the second monitor away (or brings it back) and waits until the
    // server lists the monitors that remain.
    base::Status detachSecond();
    base::Status attachSecond();

    std::size_t windowCount() const { return m_clients.size(); }
    xcb_window_t window(std::size_t i) const { return m_clients[i]->window(); }
    pid_t pid(std::size_t i) const { return m_clients[i]->pid(); }
    const std::string& title(std::size_t i) const { return m_titles[i]; }
    // Where each window was put when the desk was made.
    const DeskRect& home(std::size_t i) const { return m_homes[i]; }
    // Where the window is now; none when it cannot be read.
    std::optional<DeskRect> frame(std::size_t i) const;
    // Asks the window manager to move and size a window, as a pager would, and
    // waits until it is there.
    bool place(std::size_t i, const DeskRect& to);
    // Asks the window manager to maximize a window (or take the state off), as
    // a pager would, and waits until the state shows.
    bool maximize(std::size_t i, bool on = true);
    // Whether the window shows (mapped and viewable: not minimized, not on a
    // hidden desktop).
    bool shown(std::size_t i) const;
    // Whether the window carries both maximized states now.
    bool maximized(std::size_t i) const;
    // The monitor area that holds the window's centre (primary or second).
    DeskRect areaOf(std::size_t i) const;
    // Whether every window is within `slack` pixels of its home.
    bool allHome(int slack = 2) const;
    // Whether every window sits on the primary monitor (after the second went).
    bool allOnPrimary() const;

    // The primary's area when it is alone.
    static DeskRect primaryArea() { return { 0, 0, primaryWidth, primaryHeight }; }
    static DeskRect secondArea() { return { primaryWidth, 0, secondWidth, secondHeight }; }
    Layout layout() const { return m_layout; }

private:
    X11Desk() = default;
    base::Status addMonitors();
    base::Status waitForMonitors(int count) const;
    // The home of window i of n: half the windows on each monitor, in a grid.
    DeskRect homeOf(int i, int windows) const;
    int attachCommand() const;

    std::unique_ptr<X11Fixture> m_server;
    Monitors m_monitors = Monitors::xvfbMonitors;
    Layout m_layout = Layout::secondRight;
    std::unique_ptr<TestClient> m_control; // our own connection, for queries and requests
    std::vector<std::unique_ptr<TestClientProcess>> m_clients;
    std::vector<std::string> m_titles;
    std::vector<DeskRect> m_homes;
};

} // namespace testsupport
