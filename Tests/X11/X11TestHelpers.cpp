/*
 * Gives the X11 tests their server connection, event loop and desktop. Waiting is done by
 * waitUntil, which turns the Qt loop while it polls a condition, so handlers run between checks.
 * The journal listens on a connection of its own and stores activation requests whenever drain
 * empties its queue. The fixtures build on one another: the base opens the connections, and the
 * desktop fixture adds the desktop and waits for an empty desk. Teardown closes the test client
 * first.
 */
#include "X11TestHelpers.h"

#include "Platform/X11/X11Windows.h"

#include "VelmorCore/Displays/DisplayMemory.h"
#include "VelmorCore/Geometry/Geometry.h"

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace x11test {

std::string configurationKey(platform::Screens& screens)
{
    const auto list = screens.screens();
    std::vector<velmor::DisplayMemory::Screen> keyed;
    for (const platform::Screen& s : list) {
        std::optional<std::string> id = s.displayNumber ? screens.uuid(*s.displayNumber) : std::nullopt;
        // The front screen is read only inside the loop, so an empty list is never dereferenced. A
        // screen without a display number stays in the key, with no identifier.
        keyed.emplace_back(id, velmor::Geometry::flip(s.frame, list.front().frame.height()));
    }
    return velmor::DisplayMemory::key(keyed);
}

// The size is written on both sides of the move, so the last size request is made at the new
// position. A failed write is reported, yet the remaining ones still run.
void setFrame(platform::Accessibility& ax, const platform::ElementRef& window, const base::Rect& frame)
{
    EXPECT_EQ(ax.set(window, platform::AXAttribute::size, frame.size), platform::AXError::success);
    EXPECT_EQ(ax.set(window, platform::AXAttribute::position, frame.origin), platform::AXError::success);
    EXPECT_EQ(ax.set(window, platform::AXAttribute::size, frame.size), platform::AXError::success);
}

bool maximized(platform::x11::X11Connection& connection, xcb_window_t window)
{
    const auto info = platform::x11::readClient(
        connection, window, platform::x11::ClientFields::state, platform::x11::Deadline::after(2));
    const auto& a = connection.atoms();
    // Both directions must be set: a window maximized only vertically counts as not maximized.
    return info.hasState(a.NET_WM_STATE_MAXIMIZED_VERT) && info.hasState(a.NET_WM_STATE_MAXIMIZED_HORZ);
}

void maximize(testsupport::TestClient& client, xcb_window_t window)
{
    client.changeState(window, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool waitUntil(const std::function<bool()>& done, double seconds)
{
    // Turned as the program's own loop turns: waiting for events (so the loop
    // goes through its about-to-sleep step), woken at least every millisecond.
    QTimer tick;
    // Without this timer a quiet loop could block in processEvents for good, and the deadline
    // below would never be looked at.
    tick.start(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The condition is checked after each turn and before the deadline, so even a wait of zero
        // seconds turns the loop once and can succeed.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
}

void spin(double seconds)
{
    waitUntil([] { return false; }, seconds);
}

ActivationJournal::ActivationJournal(const std::string& display)
    : m_connection(xcb_connect(display.c_str(), nullptr))
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const std::uint32_t substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Requests to activate a window are client messages sent to the root, and this mask lets a
    // bystander receive them.
    xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &substructure);
    m_clock = xcb_generate_id(m_connection);
    const std::uint32_t propertyChange = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, 0, m_clock, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &propertyChange);
    const char name[] = "_NET_ACTIVE_WINDOW";
    // Waiting for this reply also means the server has handled the mask and the window creation
    // above. The length leaves out the terminating zero: 18 of 19 bytes.
    auto* atom = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
    if (atom)
        m_activate = atom->atom;
    std::free(atom);
}

ActivationJournal::~ActivationJournal()
{
    xcb_disconnect(m_connection);
}

// Empties the queue without blocking. Activation requests are kept on every call, even one that is
// after a timestamp; property changes are dropped unless the caller passes somewhere to put the
// time.
bool ActivationJournal::drain(xcb_timestamp_t* stamped)
{
    bool found = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection)) {
        // The top bit marks events sent by another client, as these messages are: 161 becomes 33,
        // the client message type.
        const std::uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(*e);
            if (message.type == m_activate)
                m_requests.push_back({ message.window, message.data.data32[0], message.data.data32[1] });
        } else if (type == XCB_PROPERTY_NOTIFY && stamped) {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(*e);
            if (change.window == m_clock) {
                *stamped = change.time;
                found = true;
            }
        }
        std::free(e);
    }
    return found;
}

// The count is a minimum. The result holds everything gathered since construction, and after two
// seconds it may be shorter without a failure being recorded here.
std::vector<ActivationJournal::Request> ActivationJournal::requests(std::size_t count)
{
    waitUntil(
        [&] {
            drain();
            return m_requests.size() >= count;
        },
        2.0);
    return m_requests;
}

xcb_timestamp_t ActivationJournal::serverTime()
{
    // Appending nothing changes nothing but tells the time.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_clock, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    // Polling for events does not send buffered requests, so without the flush the wait could run
    // out.
    xcb_flush(m_connection);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    EXPECT_TRUE(waitUntil([&] { return drain(&time); }, 2.0)) << "the server told no time";
    return time;
}

void X11Test::SetUp()
{
    std::string failure;
    fixture = testsupport::X11Fixture::shared(&failure);
    ASSERT_NE(fixture, nullptr) << failure;
    auto opened
        = platform::x11::X11Connection::open(fixture->display(), platform::x11::X11Connection::Events::dispatched);
    ASSERT_TRUE(opened.ok()) << opened.error();
    connection = std::move(opened).value();
    auto connected = testsupport::TestClient::connect(fixture->display());
    ASSERT_TRUE(connected.ok()) << connected.error();
    client = std::move(connected).value();
}

void X11Test::TearDown()
{
    client.reset();
    connection.reset();
}

testsupport::X11Fixture* OwnServerTest::server = nullptr;
std::string OwnServerTest::failure;

// A failed start is only remembered here; requireServer reports it in the test. Ownership passes
// to the static pointer until TearDownTestSuite deletes it.
void OwnServerTest::startServer(const testsupport::X11ServerOptions& options)
{
    auto started = testsupport::X11Fixture::start(options);
    if (started.ok())
        server = std::move(started).value().release();
    else
        failure = started.error();
}

void OwnServerTest::TearDownTestSuite()
{
    delete server;
    server = nullptr;
    failure.clear();
}

void OwnServerTest::requireServer()
{
    ASSERT_NE(server, nullptr) << "the suite's X server did not start: " << failure;
}

void X11DesktopTest::SetUp()
{
    X11Test::SetUp();
    // A fatal assertion leaves only the function it stands in, so the base's failure has to be
    // checked before its fixture is used.
    if (HasFatalFailure())
        return;
    auto opened = platform::x11::X11Desktop::open(fixture->display());
    ASSERT_TRUE(opened.ok()) << opened.error();
    desktop = std::move(opened).value();
    // The window manager lets go of an earlier test's windows a moment after
    // their client closed: start on an empty desk.
    ASSERT_TRUE(waitUntil([&] {
        return platform::x11::readRoot(
            desktop->connection(), platform::x11::RootFields::clients, platform::x11::Deadline::after(1))
            .clients.empty();
    })) << "windows of an earlier test are still managed";
    desktop->tracker().refresh();
}

void X11DesktopTest::TearDown()
{
    // The test client's windows go first, so the next test starts on an empty desk.
    client.reset();
    if (movedMonitors) {
        // The server can outlive this test, so the monitors defined on it must be removed by hand.
        fixture->run({ "xrandr", "--delmonitor", "P" });
        fixture->run({ "xrandr", "--delmonitor", "L" });
    }
    desktop.reset();
    X11Test::TearDown();
}

platform::ElementRef X11DesktopTest::element(xcb_window_t window, std::optional<std::uint32_t> pid) const
{
    const std::int32_t owner = pid ? static_cast<std::int32_t>(*pid) : static_cast<std::int32_t>(::getpid());
    return platform::ElementRef::window(base::ProcessId { owner }, window);
}

// Position and size are two separate reads, so a frame caught in mid-change can mix old and new
// values.
std::optional<base::Rect> X11DesktopTest::frameOf(const platform::ElementRef& window)
{
    const auto position = ax().copy(window, platform::AXAttribute::position).value.point();
    const auto size = ax().copy(window, platform::AXAttribute::size).value.size();
    if (!position || !size)
        return std::nullopt;
    return base::Rect(*position, *size);
}

bool X11DesktopTest::waitForFrame(const platform::ElementRef& window, const base::Rect& expected, double tolerance)
{
    return waitUntil([&] {
        const auto frame = frameOf(window);
        return frame && std::abs(frame->minX() - expected.minX()) <= tolerance
            && std::abs(frame->minY() - expected.minY()) <= tolerance
            && std::abs(frame->width() - expected.width()) <= tolerance
            && std::abs(frame->height() - expected.height()) <= tolerance;
    });
}

void X11DesktopTest::placePrimaryRightOfTallerMonitor()
{
    int changes = 0;
    // Connected before the command runs, so the change it causes is counted.
    auto counted = desk().screens().parametersChanged.connect([&] { ++changes; });
    // Set before the command, so teardown also cleans up after one that fails.
    movedMonitors = true;
    // L covers x 0 to 1920 and is 1440 high; the primary P, marked by the asterisk, covers 1920 to
    // 3840 and is 1080 high. Their tops align, so L reaches 360 further down.
    ASSERT_EQ(fixture->run({ "xrandr", "--setmonitor", "*P", "1920/500x1080/300+1920+0", "screen", "--setmonitor", "L",
                  "1920/500x1440/380+0+0", "none" }),
        0);
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
}

} // namespace x11test
