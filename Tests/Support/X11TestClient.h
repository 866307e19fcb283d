#pragma once
// A tiny X client of our own for tests: opens windows with a chosen title,
// class, pid, type, size hints, struts, state and colour, writes malformed
// properties on purpose, and moves, minimizes, unmaps or destroys its windows on
// command. It speaks to the server on its own connection, as any other
// application would; closing it (destroying the TestClient) closes its windows.
//
// TestClientProcess runs the same client as a separate process (one window),
// for tests that need a real process to start and exit.
//
// Geometry here is X's own: root coordinates of the client window, no frame.

#include "Base/Result.h"

#include <xcb/xcb.h>

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class X11Fixture;

struct TestWindow {
    enum class TitleProperty { netWmName, wmName, none };

    std::string title = "Test window";
    TitleProperty titleProperty = TitleProperty::netWmName;
    std::string instance = "brantle-test";
    std::string windowClass = "BrantleTest";
    // _NET_WM_PID; none: the property is not set (the server can still tell the
    // pid of a local client).
    std::optional<std::uint32_t> pid;
    // _NET_WM_WINDOW_TYPE atom names, e.g. "_NET_WM_WINDOW_TYPE_DIALOG"; empty: no type.
    std::vector<std::string> types;
    // _NET_WM_STATE atom names set before mapping, e.g. "_NET_WM_STATE_MAXIMIZED_VERT".
    std::vector<std::string> states;
    std::optional<xcb_window_t> transientFor;
    std::int16_t x = 100;
    std::int16_t y = 100;
    std::uint16_t width = 400;
    std::uint16_t height = 300;
    // WM_NORMAL_HINTS beyond the user-given position and size.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> minSize;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> resizeIncrement;
    // _NET_WM_STRUT_PARTIAL (12 values), for docks.
    std::optional<std::vector<std::uint32_t>> strut;
    // _NET_WM_DESKTOP asked for at map time (0xFFFFFFFF: all desktops).
    std::optional<std::uint32_t> desktop;
    std::uint32_t colour = 0x336699;
    bool map = true;
    // Wait until the window manager has framed the window (when it is mapped).
    bool waitUntilManaged = true;
};

class TestClient {
public:
    static base::Result<std::unique_ptr<TestClient>> connect(const std::string& display);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(const std::string& name);

    xcb_window_t create(const TestWindow& wanted);
    // True once the window manager has framed `window` and lists it among its
    // clients (within `seconds`).
    bool waitUntilManaged(xcb_window_t window, double seconds = 5.0);

    // Any bytes as any property: for the malformed-client cases.
    void setProperty(xcb_window_t window, const std::string& property, const std::string& type, std::uint8_t format,
        const void* data, std::uint32_t elements);
    void setText(xcb_window_t window, const std::string& property, const std::string& type, const std::string& bytes);
    void setCardinals(xcb_window_t window, const std::string& property, const std::vector<std::uint32_t>& values);
    void deleteProperty(xcb_window_t window, const std::string& property);

    // Requests as the application itself would make them.
    void move(xcb_window_t window, std::int16_t x, std::int16_t y);
    void resize(xcb_window_t window, std::uint16_t width, std::uint16_t height);
    void minimize(xcb_window_t window);
    void map(xcb_window_t window);
    void unmap(xcb_window_t window);
    void destroy(xcb_window_t window);
    // Asks the window manager to add (or remove) _NET_WM_STATE atoms of a mapped window.
    void changeState(xcb_window_t window, bool add, const std::string& first, const std::string& second = {});
    void activate(xcb_window_t window);

    // A round trip: everything sent before has been handled by the server.
    void sync();

private:
    TestClient() = default;
    // A client message about `window` to the window manager, as EWMH and ICCCM send them.
    void tellWindowManager(xcb_window_t window, const std::string& type, std::array<std::uint32_t, 4> data);

    // The windows the window manager lists in `list`, a root property.
    std::vector<xcb_window_t> listedClients(const char* list = "_NET_CLIENT_LIST");

    xcb_connection_t* m_connection = nullptr;
    std::vector<xcb_window_t> m_created;
    xcb_window_t m_root = 0;
    xcb_visualid_t m_visual = 0;
};

// The test client as a process of its own with one window; stopped (and its
// window gone) when this object goes.
class TestClientProcess {
public:
    // `increments`: the window takes sizes only in these steps (WM_NORMAL_HINTS),
    // as a terminal takes whole character cells.
    static base::Result<std::unique_ptr<TestClientProcess>> launch(const std::string& display, const std::string& title,
        const std::string& windowClass,
        std::optional<std::pair<std::uint16_t, std::uint16_t>> increments = std::nullopt);
    ~TestClientProcess();

    pid_t pid() const { return m_pid; }
    xcb_window_t window() const { return m_window; }
    // Ends the process now and reaps it.
    void stop();

private:
    TestClientProcess() = default;
    pid_t m_pid = -1;
    xcb_window_t m_window = 0;
};

} // namespace testsupport
