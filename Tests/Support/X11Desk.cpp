/*
 * Runs an X server with two side-by-side monitors and a set of client windows, and lets a test
 * move, maximize and inspect those windows while the second monitor comes and goes. open() builds
 * it in a fixed order: server, monitors, control connection, clients, then each window at its
 * home. Titles, homes and clients share one index. Window changes go as requests to the window
 * manager through the control connection, and monitor changes go through xrandr. Both take effect
 * later, so the methods poll until the server reports the new state or time runs out.
 */
#include "X11Desk.h"

#include "Waiting.h"

#include <xcb/randr.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

// Gravity static (10): the coordinates are the client's own, not the frame's.
constexpr std::uint32_t staticGravity = 10;
// Bits 8 to 11 of _NET_MOVERESIZE_WINDOW's first word say that x, y, width and height are all
// given; a value whose bit is missing would be ignored.
constexpr std::uint32_t moveResizeFlags = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
// The source indication starts at bit 12, and 2 stands for a pager, that is, a request made on the
// user's behalf. Together with the gravity and the flags the word is 0x2F0A.
constexpr std::uint32_t sourcePager = 2u << 12;

} // namespace

// The slack holds for each of the four values on its own and is inclusive: with slack 2, x 100 is
// near 102 but not 103.
bool DeskRect::near(const DeskRect& other, int slack) const
{
    return std::abs(x - other.x) <= slack && std::abs(y - other.y) <= slack && std::abs(width - other.width) <= slack
        && std::abs(height - other.height) <= slack;
}

// Shared edges count as inside, so a rectangle is inside itself.
bool DeskRect::inside(const DeskRect& area) const
{
    return x >= area.x && y >= area.y && x + width <= area.x + area.width && y + height <= area.y + area.height;
}

std::ostream& operator<<(std::ostream& os, const DeskRect& rect)
{
    return os << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
}

bool X11Desk::dummyDriverInstalled()
{
    for (const char* folder :
        { "/usr/lib/xorg/modules/drivers", "/usr/lib64/xorg/modules/drivers", "/usr/local/lib/xorg/modules/drivers" }) {
        if (std::filesystem::exists(std::filesystem::path(folder) / "dummy_drv.so"))
            return true;
    }
    return false;
}

// Any failure returns early with an error, and the partly built desk goes with its unique_ptr,
// which stops whatever had started.
base::Result<std::unique_ptr<X11Desk>> X11Desk::open(const Options& options)
{
    std::unique_ptr<X11Desk> desk(new X11Desk());
    desk->m_monitors
        = options.monitors.value_or(dummyDriverInstalled() ? Monitors::dummyOutputs : Monitors::xvfbMonitors);
    desk->m_layout = options.layout;
    X11ServerOptions server;
    server.server = desk->m_monitors == Monitors::dummyOutputs ? X11ServerOptions::Server::xorgDummy
                                                               : X11ServerOptions::Server::xvfb;
    server.manager = options.windowManager;
    // The screen must hold both monitors next to each other, so the widths add up while the height
    // is that of the second.
    server.width = primaryWidth + secondWidth;
    server.height = secondHeight;
    auto started = X11Fixture::start(server);
    if (!started.ok())
        return base::Error { "the X server did not start: " + started.error() };
    desk->m_server = std::move(started).value();
    if (auto status = desk->addMonitors(); !status)
        return base::Error { status.error() };

    auto control = TestClient::connect(desk->display());
    if (!control.ok())
        return base::Error { "cannot connect to the desk: " + control.error() };
    desk->m_control = std::move(control).value();

    // Homes depend on the total number of windows, so they come from options.windows and not from
    // how many have started. Classes alternate, beginning with MailTest for "Window 1".
    for (int i = 0; i < options.windows; ++i) {
        const std::string title = "Window " + std::to_string(i + 1);
        auto launched = TestClientProcess::launch(desk->display(), title, i % 2 ? "NotesTest" : "MailTest");
        if (!launched.ok())
            return base::Error { launched.error() };
        desk->m_clients.push_back(std::move(launched).value());
        desk->m_titles.push_back(title);
        desk->m_homes.push_back(desk->homeOf(i, options.windows));
    }
    for (std::size_t i = 0; i < desk->m_clients.size(); ++i) {
        // Placing is a request the window manager carries out, so the window has to be managed
        // before it is asked to move.
        if (!desk->m_control->waitUntilManaged(desk->window(i)))
            return base::Error { desk->m_titles[i] + " was not managed" };
        if (!desk->place(i, desk->m_homes[i])) {
            std::ostringstream where;
            where << desk->m_titles[i] << " did not go to its place " << desk->m_homes[i] << ": it is at ";
            if (const auto now = desk->frame(i))
                where << *now;
            else
                where << "?";
            return base::Error { where.str() };
        }
    }
    return desk;
}

// The clients and the control connection close here, while the server still runs: m_server is a
// member and goes only after this body.
X11Desk::~X11Desk()
{
    m_clients.clear();
    m_control.reset();
}

// The first half of the windows, rounded up, belongs on the primary monitor and the rest on the
// second, each group in a grid filled row by row. Of 5 windows, 0 to 2 go on the primary and 3 and
// 4 on the second.
DeskRect X11Desk::homeOf(int i, int windows) const
{
    const int half = (windows + 1) / 2;
    const bool primary = i < half;
    const int count = primary ? half : windows - half;
    const int k = primary ? i : i - half;
    const int columns = count <= 6 ? 3 : 5;
    const int rows = (count + columns - 1) / columns;
    const bool left = m_layout == Layout::secondLeft;
    const DeskRect area = primary ? (left ? DeskRect { secondWidth, 0, primaryWidth, primaryHeight } : primaryArea())
                                  : (left ? DeskRect { 0, 0, secondWidth, secondHeight } : secondArea());
    // In an area of 1920 by 1080 at the origin, three windows make 3 columns and 1 row of 640 by
    // 1080 cells; the middle one gets 660,40 560x980. The margins leave room for the window
    // manager's frame around the client area. Zero rows count as one, to keep the division
    // defined.
    const int cellWidth = area.width / columns;
    const int cellHeight = area.height / std::max(rows, 1);
    return { area.x + (k % columns) * cellWidth + 20, area.y + (k / columns) * cellHeight + 40, cellWidth - 80,
        cellHeight - 100 };
}

// Without real outputs the monitors are RandR definitions laid over the one screen. With the
// second on the left, A is not set up here, since attachCommand() defines it at its shifted place
// together with B.
base::Status X11Desk::addMonitors()
{
    if (m_monitors == Monitors::dummyOutputs) {
        // A mode for the second output: cvt 2560 1440 60.
        m_server->run({ "xrandr", "--newmode", "2560x1440", "312.25", "2560", "2752", "3024", "3488", "1440", "1443",
            "1448", "1493", "-hsync", "+vsync" });
        m_server->run({ "xrandr", "--addmode", "DUMMY1", "2560x1440" });
    } else if (m_layout == Layout::secondRight
        && m_server->run({ "xrandr", "--setmonitor", "*A", "1920/500x1080/280+0+0", "screen" }) != 0) {
        return base::Error { "xrandr could not set up the first monitor" };
    }
    return attachSecond();
}

// With the second on the left, the primary also moves back to 0,0 in the same xrandr call; on the
// right it is there already.
base::Status X11Desk::detachSecond()
{
    const bool dummy = m_monitors == Monitors::dummyOutputs;
    int status = 0;
    if (m_layout == Layout::secondRight)
        status = dummy ? m_server->run({ "xrandr", "--output", "DUMMY1", "--off" })
                       : m_server->run({ "xrandr", "--delmonitor", "B" });
    else
        status = dummy
            ? m_server->run({ "xrandr", "--output", "DUMMY1", "--off", "--output", "DUMMY0", "--pos", "0x0" })
            : m_server->run({ "xrandr", "--delmonitor", "B", "--setmonitor", "*A", "1920/500x1080/280+0+0", "screen" });
    if (status != 0)
        return base::Error { "xrandr could not detach the second monitor" };
    return waitForMonitors(1);
}

// A second monitor on the left takes x 0 and pushes the primary to x 2560, so that layout sets
// both positions in one call. In --setmonitor, the star marks the primary and each size is
// pixels/millimetres.
int X11Desk::attachCommand() const
{
    const bool dummy = m_monitors == Monitors::dummyOutputs;
    if (m_layout == Layout::secondRight)
        return dummy ? m_server->run({ "xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--primary", "--output",
                   "DUMMY1", "--mode", "2560x1440", "--right-of", "DUMMY0" })
                     : m_server->run({ "xrandr", "--setmonitor", "B", "2560/600x1440/340+1920+0", "none" });
    return dummy ? m_server->run({ "xrandr", "--output", "DUMMY1", "--mode", "2560x1440", "--pos", "0x0", "--output",
               "DUMMY0", "--mode", "1920x1080", "--primary", "--pos", "2560x0" })
                 : m_server->run({ "xrandr", "--setmonitor", "*A", "1920/500x1080/280+2560+0", "screen", "--setmonitor",
                     "B", "2560/600x1440/340+0+0", "none" });
}

base::Status X11Desk::attachSecond()
{
    const int status = attachCommand();
    if (status != 0)
        return base::Error { "xrandr could not attach the second monitor" };
    // A query makes the server poll its outputs: until then it keeps telling
    // GTK (xfwm4) that the output is disconnected, and windows stay off it.
    m_server->run({ "xrandr" });
    return waitForMonitors(2);
}

// A failed query counts as -1, which matches no wanted count, so polling just goes on.
base::Status X11Desk::waitForMonitors(int count) const
{
    if (!waitUntil([&] { return monitorCount() == count; }, 10))
        return base::Error { "the server did not list " + std::to_string(count) + " monitors" };
    return base::success();
}

// Asks for active monitors only. Returns -1 when the server cannot be reached or does not answer.
// The connection is released even if it failed, as xcb_connect returns an object in that case too.
int X11Desk::monitorCount() const
{
    // A connection of its own: the server caches output states per client.
    xcb_connection_t* c = xcb_connect(display().c_str(), nullptr);
    int count = -1;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        auto* reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr);
        if (reply)
            count = xcb_randr_get_monitors_monitors_length(reply);
        std::free(reply);
    }
    xcb_disconnect(c);
    return count;
}

// A window whose frame cannot be read counts as not home; a desk without windows is all home.
bool X11Desk::allHome(int slack) const
{
    for (std::size_t i = 0; i < windowCount(); ++i) {
        const auto now = frame(i);
        if (!now || !now->near(home(i), slack))
            return false;
    }
    return true;
}

bool X11Desk::allOnPrimary() const
{
    for (std::size_t i = 0; i < windowCount(); ++i) {
        const auto now = frame(i);
        if (!now || !now->inside(primaryArea()))
            return false;
    }
    return true;
}

// The client area in root coordinates, without the window manager's decorations. A managed window
// may sit inside a frame window, where its own x and y are relative to that parent, so the origin
// is translated to the root. Empty if either request fails, for instance because the window is
// gone.
std::optional<DeskRect> X11Desk::frame(std::size_t i) const
{
    xcb_connection_t* c = m_control->get();
    const xcb_window_t w = window(i);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    auto* origin
        = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, m_control->root(), 0, 0), nullptr);
    std::optional<DeskRect> result;
    if (geometry && origin)
        result = DeskRect { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
    std::free(geometry);
    std::free(origin);
    return result;
}

// Asks the window manager, then waits up to 5 seconds for exactly the wanted rectangle. Static
// gravity makes the request speak of the client area, the same thing frame() measures, so the two
// can be compared without knowing the decorations.
bool X11Desk::place(std::size_t i, const DeskRect& to)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window(i);
    message.type = m_control->atom("_NET_MOVERESIZE_WINDOW");
    message.data.data32[0] = staticGravity | moveResizeFlags | sourcePager;
    // A negative coordinate keeps its two's complement bits through the cast and is read back as
    // signed.
    message.data.data32[1] = static_cast<std::uint32_t>(to.x);
    message.data.data32[2] = static_cast<std::uint32_t>(to.y);
    message.data.data32[3] = static_cast<std::uint32_t>(to.width);
    message.data.data32[4] = static_cast<std::uint32_t>(to.height);
    // EWMH requests go to the root window with these two masks, since the window manager is the
    // one that selects substructure redirection there.
    xcb_send_event(m_control->get(), 0, m_control->root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    m_control->sync();
    return waitUntil(
        [&] {
            const auto now = frame(i);
            return now && *now == to;
        },
        5);
}

bool X11Desk::maximize(std::size_t i, bool on)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window(i);
    message.type = m_control->atom("_NET_WM_STATE");
    // 1 adds the states and 0 removes them. Both directions travel in one message, so the window
    // manager handles them as one change.
    message.data.data32[0] = on ? 1 : 0;
    message.data.data32[1] = m_control->atom("_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = m_control->atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 2; // a pager
    xcb_send_event(m_control->get(), 0, m_control->root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    m_control->sync();
    return waitUntil([&] { return maximized(i) == on; }, 5);
}

// True only when both directions are set; a window maximized in height alone does not count. Reads
// up to 32 atoms of the state.
bool X11Desk::maximized(std::size_t i) const
{
    xcb_connection_t* c = m_control->get();
    const xcb_atom_t state = m_control->atom("_NET_WM_STATE");
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window(i), state, XCB_ATOM_ATOM, 0, 32), nullptr);
    bool vertical = false;
    bool horizontal = false;
    // A window without the property answers with format 0, and its value must not be read as
    // atoms.
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int k = 0; k < count; ++k) {
            vertical = vertical || atoms[k] == m_control->atom("_NET_WM_STATE_MAXIMIZED_VERT");
            horizontal = horizontal || atoms[k] == m_control->atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        }
    }
    std::free(reply);
    return vertical && horizontal;
}

// Viewable means that the window and all its ancestors are mapped, so a minimized window whose
// frame is unmapped is not shown, while one covered by others still is.
bool X11Desk::shown(std::size_t i) const
{
    xcb_connection_t* c = m_control->get();
    auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window(i)), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// The horizontal centre decides: with a primaryWidth of 1920, a window at x 1800 that is 300 wide
// has its centre at 1950 and gets the second area. An unreadable frame gives the primary area.
DeskRect X11Desk::areaOf(std::size_t i) const
{
    const auto now = frame(i);
    return now && now->x + now->width / 2 >= primaryWidth ? secondArea() : primaryArea();
}

} // namespace testsupport
