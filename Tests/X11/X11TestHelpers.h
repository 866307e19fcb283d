#pragma once
// What the X11 tests share: the binary's server, a connection of the backend's
// own on the main thread, a test client, and a wait that keeps the Qt event
// loop turning.

#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Desktop.h"

#include "X11Fixture.h"
#include "X11TestClient.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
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

// The frame writes sent to the window manager, as any client that listens on
// the root sees them (the messages go to the root with SubstructureNotify), in
// the order they were sent; a window named `vanishing` is destroyed as soon as
// its write is seen, while the sender waits for the answers.
class WriteJournal {
public:
    struct Write {
        xcb_window_t window = 0;
        std::uint32_t gravity = 0;
        friend bool operator==(const Write&, const Write&) = default;
    };

    explicit WriteJournal(const std::string& display, xcb_window_t vanishing = 0)
        : m_connection(xcb_connect(display.c_str(), nullptr))
        , m_vanishing(vanishing)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_MOVERESIZE_WINDOW";
        auto* atom
            = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (atom)
            m_moveResize = atom->atom;
        std::free(atom);
        m_listener = std::thread([this] { listen(); });
    }
    ~WriteJournal()
    {
        m_stop = true;
        m_listener.join();
        xcb_disconnect(m_connection);
    }

    std::vector<Write> writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }

private:
    void listen()
    {
        while (!m_stop) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_connection);
            if (!e) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(*e);
                if (message.type == m_moveResize) {
                    {
                        std::lock_guard lock(m_mutex);
                        m_writes.push_back({ message.window, message.data.data32[0] & 0xff });
                    }
                    if (message.window == m_vanishing) {
                        xcb_destroy_window(m_connection, m_vanishing);
                        xcb_flush(m_connection);
                    }
                }
            }
            std::free(e);
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_vanishing;
    xcb_atom_t m_moveResize = XCB_ATOM_NONE;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    std::vector<Write> m_writes;
    std::thread m_listener;
};

// The requests to activate a window (_NET_ACTIVE_WINDOW) as any client that
// listens on the root sees them, and the X server's clock, on a connection of
// its own. Main thread; waits turn the event loop.
class ActivationJournal {
public:
    struct Request {
        xcb_window_t window = 0;
        std::uint32_t source = 0;
        xcb_timestamp_t time = 0;
        friend bool operator==(const Request&, const Request&) = default;
        friend void PrintTo(const Request& r, std::ostream* os)
        {
            *os << "window " << r.window << ", source " << r.source << ", time " << r.time;
        }
    };

    explicit ActivationJournal(const std::string& display);
    ~ActivationJournal();
    ActivationJournal(const ActivationJournal&) = delete;
    ActivationJournal& operator=(const ActivationJournal&) = delete;

    // The requests sent so far, once there are `count` of them or 2 s have passed.
    std::vector<Request> requests(std::size_t count = 1);
    // The server's time now: the time of a property change on a window of its own.
    xcb_timestamp_t serverTime();

private:
    // Takes in what has arrived; true when `stamped` came with a time.
    bool drain(xcb_timestamp_t* stamped = nullptr);

    xcb_connection_t* m_connection;
    xcb_window_t m_clock = 0;
    xcb_atom_t m_activate = XCB_ATOM_NONE;
    std::vector<Request> m_requests;
};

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

// A suite with a bare 1920 x 1080 server of its own and no window manager:
// nothing is trusted and windows configure themselves, unless a test runs a
// window manager of its own.
class BareServerTest : public OwnServerTest {
protected:
    static void SetUpTestSuite()
    {
        testsupport::X11ServerOptions options;
        options.width = 1920;
        options.height = 1080;
        options.windowManager = false;
        startServer(options);
    }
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
