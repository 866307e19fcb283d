/*
 * Answers a test's questions about an X display from outside the program. Each public function
 * opens its own connection, gives an empty or false answer when that fails, asks the server in
 * blocking round trips and disconnects on return, so no state is kept between calls. clientShown
 * and clientWindow go through the window manager's list and compare titles, while trayIconCentre
 * and popupShown go through the window tree and compare class texts. A window may vanish between
 * two requests, so a missing reply counts as "no" or as an empty value.
 */
#include "ClientWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace testsupport {

namespace {

// xcb hands out replies made with malloc, so the smart pointer has to release them with free
// instead of delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Owned = std::unique_ptr<T, Free>;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 lets the server make the atom when it does not exist yet, so XCB_ATOM_NONE comes back
    // just when the request itself failed. The length leaves out the closing NUL.
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
}

std::string title(xcb_connection_t* c, xcb_window_t window)
{
    // The length counts 32-bit units, so up to 1024 bytes of the title are read; a longer title
    // comes back cut and will not equal the wanted text. Any property type is accepted.
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

bool viewable(xcb_connection_t* c, xcb_window_t window)
{
    const Owned<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The windows the window manager lists, in its order.
std::vector<xcb_window_t> listedClients(xcb_connection_t* c, xcb_window_t root)
{
    // Asking for type WINDOW makes the server send no data when the property has another type,
    // which ends as an empty list. At most 1024 windows are read.
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024), nullptr));
    if (!reply)
        return {};
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_window_t));
    return std::vector<xcb_window_t>(windows, windows + count);
}

// A property's 32-bit values (none when it is missing).
std::vector<std::uint32_t> values(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    const Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
    // A missing property is reported with format 0, so this covers it along with 8-bit and 16-bit
    // data, which must not be read as 32-bit values.
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

std::string windowClass(xcb_connection_t* c, xcb_window_t window)
{
    const Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply)
        return {};
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    // WM_CLASS holds two NUL-terminated texts, the instance name and then the class name. Stopping
    // at the first NUL returns the instance name, and the bound keeps the read inside the reply
    // when there is no NUL.
    return std::string(text, strnlen(text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))));
}

// A connection to the display for one question; closed when it goes.
class Connection {
public:
    // xcb_connect returns an object even when it fails, so the destructor can disconnect in either
    // case. Ask ok() before root(): a failed connection has no setup data to read.
    explicit Connection(const std::string& display)
        : m_c(xcb_connect(display.c_str(), nullptr))
    {
    }
    ~Connection() { xcb_disconnect(m_c); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return xcb_connection_has_error(m_c) == 0; }
    xcb_connection_t* get() const { return m_c; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }

private:
    xcb_connection_t* m_c;
};

// The centre of `window`'s small descendants of class "brantle", depth first.
std::optional<RootPoint> iconBelow(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, int depth)
{
    const Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        // Children of the root have depth 0 and are not taken themselves, but the search still
        // goes into them. A window that fails one of the tests is searched below as well.
        if (depth > 0 && viewable(c, child) && windowClass(c, child) == "brantle") {
            const Owned<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, child), nullptr));
            const Owned<xcb_translate_coordinates_reply_t> at(
                xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, child, root, 0, 0), nullptr));
            // The size limit keeps a normal window of the same class from being taken for the
            // icon. A 24x24 window at (100, 1056) gives (112, 1068).
            if (geometry && at && geometry->width <= 64 && geometry->height <= 64)
                return RootPoint { at->dst_x + geometry->width / 2, at->dst_y + geometry->height / 2 };
        }
        if (auto found = iconBelow(c, root, child, depth + 1))
            return found;
    }
    return std::nullopt;
}

} // namespace

bool clientShown(const std::string& display, const std::string& wanted)
{
    const Connection c(display);
    if (!c.ok())
        return false;
    // Goes on past a hidden window with the wanted title, so a second, visible one with the same
    // title still counts. clientWindow stops at the first match instead.
    for (const xcb_window_t window : listedClients(c.get(), c.root()))
        if (title(c.get(), window) == wanted && viewable(c.get(), window))
            return true;
    return false;
}

std::optional<ClientWindow> clientWindow(const std::string& display, const std::string& wanted)
{
    const Connection c(display);
    if (!c.ok())
        return std::nullopt;
    for (const xcb_window_t window : listedClients(c.get(), c.root())) {
        if (title(c.get(), window) != wanted)
            continue;
        ClientWindow found;
        found.id = window;
        const Owned<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), window), nullptr));
        const Owned<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            c.get(), xcb_translate_coordinates(c.get(), window, c.root(), 0, 0), nullptr));
        // When either reply is missing, the area keeps its zeros while the rest is still filled
        // in.
        if (geometry && at) {
            found.x = at->dst_x;
            found.y = at->dst_y;
            found.width = geometry->width;
            found.height = geometry->height;
        }
        constexpr std::uint32_t iconic = 3;
        const std::vector<std::uint32_t> wmState = values(c.get(), window, atom(c.get(), "WM_STATE"));
        const std::vector<std::uint32_t> netState = values(c.get(), window, atom(c.get(), "_NET_WM_STATE"));
        const xcb_atom_t hidden = atom(c.get(), "_NET_WM_STATE_HIDDEN");
        found.minimized = (!wmState.empty() && wmState.front() == iconic)
            || std::find(netState.begin(), netState.end(), hidden) != netState.end();
        const std::vector<std::uint32_t> active = values(c.get(), c.root(), atom(c.get(), "_NET_ACTIVE_WINDOW"));
        found.active = !active.empty() && active.front() == window;
        xcb_window_t frame = window;
        // Climbs from the client to the ancestor directly under the root. Without a frame the
        // first parent is the root already and `frame` stays the client. A failed query ends the
        // climb at the last window reached.
        for (;;) {
            const Owned<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), frame), nullptr));
            if (!tree || tree->parent == c.root() || tree->parent == XCB_WINDOW_NONE)
                break;
            frame = tree->parent;
        }
        const Owned<xcb_get_geometry_reply_t> outer(
            xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), frame), nullptr));
        if (outer) {
            // The frame's parent is the root, so these are root coordinates already, of the
            // border's outer corner. The size in the reply leaves the border out: 800 wide with a
            // border of 1 gives 802.
            found.frameX = outer->x;
            found.frameY = outer->y;
            found.frameWidth = outer->width + 2 * outer->border_width;
            found.frameHeight = outer->height + 2 * outer->border_width;
        }
        return found;
    }
    return std::nullopt;
}

std::vector<std::uint32_t> screenPixels(const std::string& display, int x, int y, int width, int height)
{
    const Connection c(display);
    if (!c.ok() || width <= 0 || height <= 0)
        return {};
    // The server refuses a rectangle that reaches outside the root, which arrives here as a null
    // reply and ends as an empty result.
    const Owned<xcb_get_image_reply_t> reply(xcb_get_image_reply(c.get(),
        xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, c.root(), static_cast<std::int16_t>(x),
            static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
        nullptr));
    // A 24-bit screen gives 32 bits a pixel, blue first.
    if (!reply || reply->depth != 24
        || xcb_get_image_data_length(reply.get()) != width * height * static_cast<int>(sizeof(std::uint32_t)))
        return {};
    // The length check above guarantees width * height whole values: 2x2 pixels must be exactly 16
    // bytes. Without it the copy below could read past the reply.
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
    std::vector<std::uint32_t> pixels(data, data + width * height);
    for (std::uint32_t& pixel : pixels)
        pixel &= 0xffffff;
    return pixels;
}

std::optional<RootPoint> trayIconCentre(const std::string& display)
{
    const Connection c(display);
    if (!c.ok())
        return std::nullopt;
    // Starts at depth 0, so the root's direct children are searched but not taken for the icon.
    return iconBelow(c.get(), c.root(), c.root(), 0);
}

bool trayOwned(const std::string& display)
{
    const Connection c(display);
    if (!c.ok())
        return false;
    const Owned<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        c.get(), xcb_get_selection_owner(c.get(), atom(c.get(), "_NET_SYSTEM_TRAY_S0")), nullptr));
    // A selection nobody holds is reported with the owner XCB_WINDOW_NONE, which is a valid reply
    // and not a failure.
    return reply && reply->owner != XCB_WINDOW_NONE;
}

bool popupShown(const std::string& display)
{
    const Connection c(display);
    if (!c.ok())
        return false;
    // The window manager does not put a frame around override-redirect windows, so the root's
    // direct children are enough here and no deeper search is needed.
    const Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), c.root()), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), children[i]), nullptr));
        if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && windowClass(c.get(), children[i]) == "brantle")
            return true;
    }
    return false;
}

} // namespace testsupport
