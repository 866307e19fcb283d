/*
 * Reads clients and the root window over XCB in batches: the requests named by a field mask are
 * sent first, then the replies are taken under the same mask. The outcome of the replies is folded
 * into one ReadStatus per client or root, so a caller can judge a read by a single value. Two
 * further rounds fill gaps: the server is asked for missing pids, and the window tree is climbed
 * for missing frame extents. The remaining functions walk the tree for frames and top windows and
 * send messages to the window manager.
 */
#include "Platform/X11/X11Windows.h"

#include "Base/Text.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstring>

namespace platform::x11 {

namespace {

// Property lengths asked for, in 32-bit units.
constexpr std::uint32_t titleLongs = maxTitleBytes / 4 + 1; // one more, to see that it was cut
// 1024 bytes, room for two names of maxClassBytes and their terminators.
constexpr std::uint32_t classLongs = 256;
constexpr std::uint32_t listLongs = 64;
// 256 bytes, one more than maxIdBytes, so an overlong id arrives with a byte to spare and is cut
// by clientText.
constexpr std::uint32_t idLongs = 64;
constexpr std::size_t maxIdBytes = 255;
constexpr std::size_t maxClassBytes = 255;
// 65536 windows, so the list is read in one request without asking for its length first.
constexpr std::uint32_t clientListLongs = 1u << 16;
constexpr std::uint32_t maxVisibleDesktops = 64; // one per monitor

using PropertyReply = Reply<xcb_get_property_reply_t>;

// Only queues the request. The server returns at most `longs` times 4 bytes and cuts a longer
// value without an error, so callers choose `longs` as the limit of what they accept.
xcb_get_property_cookie_t ask(X11Connection& c, xcb_window_t w, xcb_atom_t property, std::uint32_t longs)
{
    return xcb_get_property(c.get(), 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

// The view points into the reply and must not outlive it. A property of another format, or an
// empty one, gives an empty view.
std::string_view bytesOf(const xcb_get_property_reply_t& reply)
{
    const int length = xcb_get_property_value_length(&reply);
    if (reply.format != 8 || length <= 0)
        return {};
    return { static_cast<const char*>(xcb_get_property_value(&reply)), static_cast<std::size_t>(length) };
}

// 32-bit values of one of `types` (any type when empty); none otherwise.
std::optional<std::span<const std::uint32_t>> valuesOf(
    const xcb_get_property_reply_t& reply, std::initializer_list<xcb_atom_t> types)
{
    // A property that does not exist comes back as a successful reply with type none, so it has to
    // be told apart here.
    if (reply.format != 32 || reply.type == XCB_ATOM_NONE)
        return std::nullopt;
    if (types.size() && std::find(types.begin(), types.end(), reply.type) == types.end())
        return std::nullopt;
    // The length is in bytes: 12 bytes make a span of 3 values. A property that exists but is
    // empty gives an empty span, not nullopt, so callers that need a value test for that too. The
    // span points into the reply.
    const int length = xcb_get_property_value_length(&reply);
    if (length < 0)
        return std::nullopt;
    return std::span<const std::uint32_t>(
        static_cast<const std::uint32_t*>(xcb_get_property_value(&reply)), static_cast<std::size_t>(length) / 4);
}

// Folds one reply's outcome into a status; true when the reply can be used.
template <class R> bool usable(const Reply<R>& reply, ReadStatus& status)
{
    // The status only gets worse: gone replaces ok, a timeout replaces both, and disconnected
    // replaces everything. A batch with one lost window and one timeout therefore ends as timed
    // out.
    switch (reply.status) {
    case ReplyStatus::ok:
        return reply.value != nullptr;
    case ReplyStatus::xError:
        // Other X errors leave the status alone, so the field stays unset while the rest of the
        // window still counts as read.
        if (isGone(reply.errorCode) && status == ReadStatus::ok)
            status = ReadStatus::gone;
        return false;
    case ReplyStatus::timedOut:
        if (status != ReadStatus::disconnected)
            status = ReadStatus::timedOut;
        return false;
    case ReplyStatus::disconnected:
        status = ReadStatus::disconnected;
        return false;
    }
    return false;
}

std::optional<std::string> textProperty(const xcb_get_property_reply_t& reply, const Atoms& atoms, bool utf8Only)
{
    if (reply.type == XCB_ATOM_NONE || reply.format != 8)
        return std::nullopt;
    TextEncoding encoding = TextEncoding::utf8;
    // Compound text starts out in ASCII and Latin-1, so both types are decoded the same way.
    if (reply.type == XCB_ATOM_STRING || reply.type == atoms.COMPOUND_TEXT)
        encoding = TextEncoding::latin1;
    else if (reply.type != atoms.UTF8_STRING)
        return std::nullopt;
    if (utf8Only && encoding != TextEncoding::utf8)
        return std::nullopt;
    // A title that exists but is empty comes back as an empty string, which callers can tell from
    // no title.
    return clientText(bytesOf(reply), encoding, maxTitleBytes);
}

std::optional<std::string> idProperty(const xcb_get_property_reply_t& reply, const Atoms& atoms)
{
    if (reply.type != atoms.UTF8_STRING && reply.type != XCB_ATOM_STRING)
        return std::nullopt;
    // Both types are decoded as UTF-8, and bytes that are not valid become U+FFFD. An id that ends
    // up empty counts as none.
    std::string text = clientText(bytesOf(reply), TextEncoding::utf8, maxIdBytes);
    if (text.empty())
        return std::nullopt;
    return text;
}

// Copies the windows out, so the result outlives the reply. A missing property or one of another
// type gives an empty list and leaves the status as it was; only a failed reply changes it.
std::vector<xcb_window_t> windowList(const PropertyReply& reply, ReadStatus& status)
{
    if (!usable(reply, status))
        return {};
    const auto values = valuesOf(*reply.value, { XCB_ATOM_WINDOW });
    if (!values)
        return {};
    return { values->begin(), values->end() };
}

// Drops the last character when the cut fell inside it.
std::string_view trimPartialCharacter(std::string_view bytes)
{
    // Steps back over continuation bytes to the lead byte, then compares how many bytes the lead
    // promises with how many are there. The euro sign E2 82 AC cut after 82 has back 1 and needs
    // 3, so both bytes go; uncut it has back 2 and stays.
    std::size_t i = bytes.size();
    std::size_t back = 0;
    while (i > 0 && back < 4 && (static_cast<unsigned char>(bytes[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++back;
    }
    // Nothing but continuation bytes: there is no lead to judge by, so the text is left as it is.
    if (i == 0)
        return bytes;
    const auto lead = static_cast<unsigned char>(bytes[i - 1]);
    std::size_t needed = 1;
    if ((lead & 0xE0) == 0xC0)
        needed = 2;
    else if ((lead & 0xF0) == 0xE0)
        needed = 3;
    else if ((lead & 0xF8) == 0xF0)
        needed = 4;
    if (lead >= 0x80 && back + 1 < needed)
        return bytes.substr(0, i - 1);
    return bytes;
}

// The requests of one window's read, by the fields asked for; sent before any
// reply of the batch is read.
struct ClientCookies {
    // Cookies of fields not asked for stay zero. No reply belongs to them, so collectClient has to
    // test the same bits before it waits for one.
    xcb_get_property_cookie_t netName {}, wmName {}, pid {}, wmClass {}, types {}, state {}, desktop {}, extents {},
        transient {}, gtkId {}, kdeFile {}, strutPartial {}, strut {};
    xcb_get_geometry_cookie_t geometry {};
    xcb_translate_coordinates_cookie_t origin {};
    xcb_get_window_attributes_cookie_t attributes {};
};

// Sends without waiting. A bit added here needs its counterpart in collectClient, or the reply is
// left unread on the connection.
ClientCookies askClient(X11Connection& connection, xcb_window_t w, std::uint32_t fields)
{
    const Atoms& a = connection.atoms();
    xcb_connection_t* c = connection.get();
    ClientCookies k;
    if (fields & ClientFields::title) {
        // Both names are asked for at once, so falling back to the old one costs no second round
        // trip.
        k.netName = ask(connection, w, a.NET_WM_NAME, titleLongs);
        k.wmName = ask(connection, w, XCB_ATOM_WM_NAME, titleLongs);
    }
    if (fields & ClientFields::pid)
        k.pid = ask(connection, w, a.NET_WM_PID, 1);
    if (fields & ClientFields::wmClass)
        k.wmClass = ask(connection, w, XCB_ATOM_WM_CLASS, classLongs);
    if (fields & ClientFields::types)
        k.types = ask(connection, w, a.NET_WM_WINDOW_TYPE, listLongs);
    if (fields & ClientFields::state)
        k.state = ask(connection, w, a.NET_WM_STATE, listLongs);
    if (fields & ClientFields::desktop)
        k.desktop = ask(connection, w, a.NET_WM_DESKTOP, 1);
    // Both fields need the client's rectangle; only the full frame needs the published extents as
    // well.
    if (fields & (ClientFields::frame | ClientFields::place)) {
        k.geometry = xcb_get_geometry(c, w);
        // Gives the root position of the client's inside corner, past its border. The geometry
        // alone is relative to the parent, which may be a frame.
        k.origin = xcb_translate_coordinates(c, w, connection.root(), 0, 0);
    }
    if (fields & ClientFields::frame)
        k.extents = ask(connection, w, a.NET_FRAME_EXTENTS, 4);
    if (fields & ClientFields::transientFor)
        k.transient = ask(connection, w, XCB_ATOM_WM_TRANSIENT_FOR, 1);
    if (fields & ClientFields::mapState)
        k.attributes = xcb_get_window_attributes(c, w);
    if (fields & ClientFields::appIds) {
        k.gtkId = ask(connection, w, a.GTK_APPLICATION_ID, idLongs);
        k.kdeFile = ask(connection, w, a.KDE_NET_WM_DESKTOP_FILE, idLongs);
    }
    if (fields & ClientFields::strut) {
        k.strutPartial = ask(connection, w, a.NET_WM_STRUT_PARTIAL, 12);
        k.strut = ask(connection, w, a.NET_WM_STRUT, 4);
    }
    return k;
}

// Where a window's process is to be learnt: from its _NET_WM_PID, or from the
// server (a local client without the property).
enum class PidSource { property, server };

// The replies to one window's requests, read into its ClientInfo against the
// batch's deadline; each step folds the outcome of its replies into the
// window's status.
class ClientReplies {
public:
    // Keeps references only: the cookies, the deadline and the ClientInfo must outlive this
    // object.
    ClientReplies(X11Connection& connection, const ClientCookies& cookies, const Deadline& deadline, ClientInfo& info)
        : m_connection(connection)
        , m_atoms(connection.atoms())
        , m_cookies(cookies)
        , m_deadline(deadline)
        , m_info(info)
    {
    }

    void title()
    {
        // Both replies are taken before either is judged, so neither is left waiting when the
        // first one suffices.
        auto net = property(m_cookies.netName);
        auto old = property(m_cookies.wmName);
        if (usable(net, status()))
            m_info.title = textProperty(*net.value, m_atoms, true);
        // Reached when the new name is missing, unreadable or not UTF-8. A _NET_WM_NAME that is
        // empty still counts as a title and keeps the old name out.
        if (!m_info.title && usable(old, status()))
            m_info.title = textProperty(*old.value, m_atoms, false);
    }

    PidSource pid()
    {
        auto r = property(m_cookies.pid);
        if (usable(r, status())) {
            // Zero is no process, and a value above INT32_MAX, such as 0x80000000, would turn
            // negative in the cast.
            if (auto v = valuesOf(*r.value, { XCB_ATOM_CARDINAL });
                v && !v->empty() && (*v)[0] > 0 && (*v)[0] <= static_cast<std::uint32_t>(INT32_MAX))
                m_info.pid = static_cast<std::int32_t>((*v)[0]);
        }
        // The server is asked only about a window whose replies have been fine so far. One that
        // went or timed out would just cost another wait.
        return !m_info.pid && status() == ReadStatus::ok ? PidSource::server : PidSource::property;
    }

    void wmClass()
    {
        auto r = property(m_cookies.wmClass);
        // Testing the reply with usable first also guards the accesses through `r`, whose value
        // may be null.
        if (usable(r, status()) && (r->type == XCB_ATOM_STRING || r->type == m_atoms.UTF8_STRING))
            m_info.wmClass = parseWmClass(bytesOf(*r.value));
    }

    // _NET_WM_WINDOW_TYPE or _NET_WM_STATE: a list of atoms.
    void atoms(xcb_get_property_cookie_t cookie, std::vector<xcb_atom_t>& into)
    {
        auto r = property(cookie);
        // On a failed or mistyped reply `into` keeps what it had, which is an empty list in a
        // fresh ClientInfo.
        if (usable(r, status())) {
            if (auto v = valuesOf(*r.value, { XCB_ATOM_ATOM }))
                into.assign(v->begin(), v->end());
        }
    }

    // A property of one value of `type`: _NET_WM_DESKTOP, WM_TRANSIENT_FOR.
    std::optional<std::uint32_t> single(xcb_get_property_cookie_t cookie, xcb_atom_t type)
    {
        auto r = property(cookie);
        if (usable(r, status())) {
            // The requests for these properties ask for one value, so a longer property arrives
            // cut to its first value and passes; only an empty one fails.
            if (auto v = valuesOf(*r.value, { type }); v && v->size() == 1)
                return (*v)[0];
        }
        return std::nullopt;
    }

    void frame(bool withExtents)
    {
        auto geometry = m_connection.reply<xcb_get_geometry_reply_t>(m_cookies.geometry.sequence, m_deadline);
        auto origin = m_connection.reply<xcb_translate_coordinates_reply_t>(m_cookies.origin.sequence, m_deadline);
        // Both replies are needed, since the position comes from one and the size and border from
        // the other. If either fails, the client rectangle and the parent's origin both stay
        // unset.
        if (usable(geometry, status()) && usable(origin, status())) {
            const std::int64_t border = geometry->border_width;
            // The origin is the inside corner, so the border is taken off the position and added
            // twice to the size. With dst_x 100, border 2 and width 300 the outer rectangle starts
            // at 98 and is 304 wide.
            m_info.client = RootRect { origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                geometry->height + 2 * border };
            // The geometry's position is the outer corner measured from the parent's inside
            // corner, so subtracting it leaves that corner on the root. With dst_x 105, border 2
            // and x 3 the parent starts at 100.
            m_info.parentOrigin
                = ClientInfo::Origin { origin->dst_x - border - geometry->x, origin->dst_y - border - geometry->y };
        }
        // No extents were asked for with the place alone, so there is no reply to wait for.
        if (!withExtents)
            return;
        auto extents = property(m_cookies.extents);
        if (usable(extents, status())) {
            if (auto v = valuesOf(*extents.value, { XCB_ATOM_CARDINAL })) {
                m_info.extents = FrameExtents::fromValues(*v);
                // Set for a property of the right type, whatever fromValues makes of its numbers.
                m_info.extentsPublished = true;
            }
        }
    }

    void mapState()
    {
        auto r = m_connection.reply<xcb_get_window_attributes_reply_t>(m_cookies.attributes.sequence, m_deadline);
        if (usable(r, status()))
            m_info.mapState = r->map_state;
    }

    void appIds()
    {
        auto gtk = property(m_cookies.gtkId);
        auto kde = property(m_cookies.kdeFile);
        if (usable(gtk, status()))
            m_info.gtkApplicationId = idProperty(*gtk.value, m_atoms);
        if (usable(kde, status()))
            m_info.kdeDesktopFile = idProperty(*kde.value, m_atoms);
    }

    // _NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT.
    void strut()
    {
        auto partial = property(m_cookies.strutPartial);
        auto full = property(m_cookies.strut);
        // The 12 values win when they are complete. A shorter list is ignored and the 4 values are
        // tried, so the size of the stored vector tells which property it came from.
        if (usable(partial, status())) {
            if (auto v = valuesOf(*partial.value, { XCB_ATOM_CARDINAL }); v && v->size() == 12)
                m_info.strut = std::vector<std::uint32_t>(v->begin(), v->end());
        }
        if (!m_info.strut && usable(full, status())) {
            if (auto v = valuesOf(*full.value, { XCB_ATOM_CARDINAL }); v && v->size() == 4)
                m_info.strut = std::vector<std::uint32_t>(v->begin(), v->end());
        }
    }

private:
    // Waits for one reply until the batch's shared deadline. Once that has passed, the remaining
    // fields get no waiting time of their own.
    PropertyReply property(xcb_get_property_cookie_t cookie)
    {
        return m_connection.reply<xcb_get_property_reply_t>(cookie.sequence, m_deadline);
    }
    ReadStatus& status() { return m_info.status; }

    X11Connection& m_connection;
    const Atoms& m_atoms;
    const ClientCookies& m_cookies;
    const Deadline& m_deadline;
    ClientInfo& m_info;
};

// One window's replies, field by field in the order they were asked for;
// where its process is still to be learnt.
PidSource collectClient(X11Connection& connection, const ClientCookies& cookies, std::uint32_t fields,
    const Deadline& deadline, ClientInfo& info)
{
    ClientReplies replies(connection, cookies, deadline, info);
    // The default when the pid was not asked for, so that the server is not queried for it either.
    PidSource pid = PidSource::property;
    if (fields & ClientFields::title)
        replies.title();
    if (fields & ClientFields::pid)
        pid = replies.pid();
    if (fields & ClientFields::wmClass)
        replies.wmClass();
    if (fields & ClientFields::types)
        replies.atoms(cookies.types, info.types);
    if (fields & ClientFields::state)
        replies.atoms(cookies.state, info.states);
    if (fields & ClientFields::desktop)
        info.desktop = replies.single(cookies.desktop, XCB_ATOM_CARDINAL);
    // The flag tells whether extents were requested too; waiting for them after a request for the
    // place alone would use a zero cookie.
    if (fields & (ClientFields::frame | ClientFields::place))
        replies.frame((fields & ClientFields::frame) != 0);
    if (fields & ClientFields::transientFor)
        info.transientFor = replies.single(cookies.transient, XCB_ATOM_WINDOW);
    if (fields & ClientFields::mapState)
        replies.mapState();
    if (fields & ClientFields::appIds)
        replies.appIds();
    if (fields & ClientFields::strut)
        replies.strut();
    return pid;
}

// Windows without _NET_WM_PID: the server knows the process of a local client
// (X-Resource), asked for all of them at once.
void askServerForPids(X11Connection& connection, std::span<const std::size_t> needPid, std::vector<ClientInfo>& infos,
    const Deadline& deadline)
{
    // Without the X-Resource extension these windows simply keep no pid.
    if (needPid.empty() || !connection.extension(xcb_res_id))
        return;
    std::vector<xcb_res_query_client_ids_cookie_t> queries;
    for (const std::size_t i : needPid) {
        // Any resource of a client identifies it, so its window serves as the id. Each window gets
        // a query of its own, which keeps answer `q` matched to window `needPid[q]`.
        const xcb_res_client_id_spec_t pidOfClient { infos[i].window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
        queries.push_back(xcb_res_query_client_ids(connection.get(), 1, &pidOfClient));
    }
    for (std::size_t q = 0; q < needPid.size(); ++q) {
        ClientInfo& info = infos[needPid[q]];
        auto r = connection.reply<xcb_res_query_client_ids_reply_t>(queries[q].sequence, deadline);
        // A failure is recorded in that window's status alone, and the remaining replies are still
        // collected.
        if (!usable(r, info.status))
            continue;
        for (auto it = xcb_res_query_client_ids_ids_iterator(r.value.get()); it.rem;
             xcb_res_client_id_value_next(&it)) {
            // Which ids this value holds, and how many bytes of them.
            const auto& [asked, bytes] = *it.data;
            // Values of another kind, or too short to hold the 32-bit number read next, are passed
            // over.
            if (!(asked.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) || bytes < 4)
                continue;
            const std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
            if (pid > 0 && pid <= static_cast<std::uint32_t>(INT32_MAX))
                info.pid = static_cast<std::int32_t>(pid);
            // The first pid entry decides, even when its number was out of range and nothing was
            // stored.
            break;
        }
    }
}

// Deeper than any window manager nests its frames.
constexpr int frameClimbLimit = 16;

// Windows of the batch asked for their frame extents where none are published
// (i3 publishes none): the extents of the frame window their window manager put
// around them, the ancestor that is a child of the root. All windows climb one
// level per round trip; with each level above the client go its geometry and
// the client's place and size inside it, so the extents never mix a frame and a
// client read on either side of a move. A frame right above the client costs
// two round trips, a window with published extents nothing, and a window its
// window manager did not reparent keeps none.
void readFrameWindows(X11Connection& connection, std::vector<ClientInfo>& infos, std::span<const std::uint32_t> fields,
    const Deadline& deadline)
{
    struct Climb {
        // Points into `infos`, which must not grow or shrink during the climb.
        ClientInfo* info;
        xcb_window_t window; // the client, then its ancestors
        xcb_query_tree_cookie_t tree {};
        // Above the client: the window's geometry, the client's in it.
        xcb_get_geometry_cookie_t geometry {};
        xcb_get_geometry_cookie_t client {};
        xcb_translate_coordinates_cookie_t offset {};
    };
    std::vector<Climb> climbing;
    for (std::size_t i = 0; i < infos.size() && i < fields.size(); ++i) {
        ClientInfo& info = infos[i];
        // A window takes part when its own rectangle is known but its extents are not, and no
        // earlier reply failed.
        if ((fields[i] & ClientFields::frame) && info.status == ReadStatus::ok && info.client && !info.extents)
            climbing.push_back({ &info, info.window });
    }
    xcb_connection_t* c = connection.get();
    // For a client inside a frame inside the root, the first pass finds the frame as parent and
    // moves up; the second finds the root above the frame and computes the extents. Windows that
    // finish or fail drop out, so the loop ends once nobody is left.
    for (int depth = 0; depth < frameClimbLimit && !climbing.empty(); ++depth) {
        for (Climb& climb : climbing) {
            climb.tree = xcb_query_tree(c, climb.window);
            // On the first pass the window is the client itself, and there is nothing above it to
            // measure yet.
            if (climb.window != climb.info->window) {
                climb.geometry = xcb_get_geometry(c, climb.window);
                climb.client = xcb_get_geometry(c, climb.info->window);
                // The client's inside corner in the coordinates of this ancestor, however many
                // windows lie between them.
                climb.offset = xcb_translate_coordinates(c, climb.info->window, climb.window, 0, 0);
            }
        }
        std::vector<Climb> higher;
        for (Climb& climb : climbing) {
            // Every reply is collected, so none is left waiting on the connection.
            auto tree = connection.reply<xcb_query_tree_reply_t>(climb.tree.sequence, deadline);
            Reply<xcb_get_geometry_reply_t> frame, client;
            Reply<xcb_translate_coordinates_reply_t> offset;
            const bool above = climb.window != climb.info->window;
            if (above) {
                frame = connection.reply<xcb_get_geometry_reply_t>(climb.geometry.sequence, deadline);
                client = connection.reply<xcb_get_geometry_reply_t>(climb.client.sequence, deadline);
                offset = connection.reply<xcb_translate_coordinates_reply_t>(climb.offset.sequence, deadline);
            }
            // A failed reply ends this climb without touching the window's status: the client was
            // read, only its extents stay unknown.
            if (!tree.ok() || tree->parent == XCB_WINDOW_NONE)
                continue;
            // This level is not the outermost, so its measurements are dropped and the parent is
            // asked in the next pass with fresh cookies.
            if (tree->parent != connection.root()) {
                higher.push_back({ climb.info, tree->parent });
                continue;
            }
            // The root directly above the client means it was not reparented, so there is no frame
            // to measure.
            if (!above || !frame.ok() || !client.ok() || !offset.ok())
                continue;
            // Both outer rectangles, measured from the inside corner of the frame.
            const std::int64_t frameBorder = frame->border_width;
            const std::int64_t clientBorder = client->border_width;
            // A frame 310 by 230 with border 1 gives the outer rectangle -1, -1, 312, 232. A
            // borderless client of 300 by 200 at 5, 25 inside it leaves margins of 6 left, 26
            // above, 6 right and 6 below.
            const RootRect outer { -frameBorder, -frameBorder, frame->width + 2 * frameBorder,
                frame->height + 2 * frameBorder };
            const RootRect inner { offset->dst_x - clientBorder, offset->dst_y - clientBorder,
                client->width + 2 * clientBorder, client->height + 2 * clientBorder };
            climb.info->extents = FrameExtents::between(inner, outer);
        }
        climbing = std::move(higher);
    }
}

} // namespace

std::string clientText(std::string_view bytes, TextEncoding encoding, std::size_t maxBytes)
{
    // Text ends at the first zero byte. Without one, find returns npos and the minimum keeps the
    // full length.
    bytes = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
    std::string utf8;
    if (encoding == TextEncoding::latin1) {
        for (const char ch : bytes) {
            // Plain char may be signed, and then every byte from 0x80 up would look smaller than
            // 0x80.
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x80) {
                utf8.push_back(ch);
            } else {
                // Latin-1 codes equal the first 256 Unicode code points, so two bytes always
                // suffice: 0xE9 becomes C3 A9.
                utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
                utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
    } else {
        // Round trip through UTF-16: every invalid sequence becomes U+FFFD.
        utf8 = base::text::toUtf8(base::text::toUnicode(bytes.substr(0, std::min(bytes.size(), maxBytes + 4))));
    }
    // The limit is applied after the conversion, which can lengthen text: an invalid byte grows
    // into the three of U+FFFD, a Latin-1 letter into two. A character split by the cut is dropped
    // whole, so the result may be slightly shorter than maxBytes. The four extra input bytes above
    // put a sequence broken by the input's own cut beyond the limit, where it falls away.
    if (utf8.size() > maxBytes)
        utf8.resize(trimPartialCharacter(std::string_view(utf8).substr(0, maxBytes)).size());
    return utf8;
}

std::optional<WmClass> parseWmClass(std::string_view bytes)
{
    const std::size_t end = bytes.find('\0');
    const std::string_view instance = bytes.substr(0, end);
    // The value holds the instance, a zero byte, the class and a final zero byte. Without the
    // first zero there is no class to read, so the whole value is rejected.
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = bytes.substr(end + 1);
    // The final zero byte may be missing; the class then runs to the end. An empty class is
    // refused below, an empty instance is accepted.
    const std::string_view className = rest.substr(0, std::min(rest.find('\0'), rest.size()));
    if (className.empty())
        return std::nullopt;
    return WmClass { clientText(instance, TextEncoding::latin1, maxClassBytes),
        clientText(className, TextEncoding::latin1, maxClassBytes) };
}

std::optional<RootRect> ClientInfo::frame() const
{
    if (!client)
        return std::nullopt;
    // Without extents the client's own outer rectangle serves as the frame, which is right for a
    // window that was not reparented.
    return extents ? extents->grow(*client) : *client;
}

bool ClientInfo::hasState(xcb_atom_t state) const
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

WindowKind ClientInfo::kind(const Atoms& atoms) const
{
    // A client lists its types in order of preference, so the first one known here decides: an
    // unknown type followed by dialog and normal gives dialog.
    for (const xcb_atom_t t : types) {
        if (t == atoms.NET_WM_WINDOW_TYPE_NORMAL)
            return WindowKind::normal;
        if (t == atoms.NET_WM_WINDOW_TYPE_DIALOG)
            return WindowKind::dialog;
        // Toolbars and torn-off menus stay around like utility windows, unlike the short-lived
        // dropdown and popup menus below.
        if (t == atoms.NET_WM_WINDOW_TYPE_UTILITY || t == atoms.NET_WM_WINDOW_TYPE_TOOLBAR
            || t == atoms.NET_WM_WINDOW_TYPE_MENU)
            return WindowKind::utility;
        if (t == atoms.NET_WM_WINDOW_TYPE_DOCK)
            return WindowKind::dock;
        if (t == atoms.NET_WM_WINDOW_TYPE_DESKTOP)
            return WindowKind::desktop;
        if (t == atoms.NET_WM_WINDOW_TYPE_SPLASH || t == atoms.NET_WM_WINDOW_TYPE_DROPDOWN_MENU
            || t == atoms.NET_WM_WINDOW_TYPE_POPUP_MENU || t == atoms.NET_WM_WINDOW_TYPE_TOOLTIP
            || t == atoms.NET_WM_WINDOW_TYPE_NOTIFICATION || t == atoms.NET_WM_WINDOW_TYPE_COMBO
            || t == atoms.NET_WM_WINDOW_TYPE_DND)
            return WindowKind::other;
        // Types we do not know are skipped, as EWMH asks.
    }
    return WindowKind::untyped;
}

bool ClientInfo::onDesktop(std::uint32_t current) const
{
    // 0xFFFFFFFF is the EWMH value for all desktops. A window without the property counts as being
    // on every desktop as well.
    return !desktop || *desktop == current || *desktop == 0xFFFFFFFF;
}

bool ClientInfo::onShownDesktop(const RootState& root) const
{
    if (!desktop || *desktop == 0xFFFFFFFF)
        return true;
    // With several desktops shown at once, one per monitor, the published list decides alone, and
    // the current desktop is not consulted.
    if (root.visibleDesktops)
        return std::find(root.visibleDesktops->begin(), root.visibleDesktops->end(), *desktop)
            != root.visibleDesktops->end();
    // Without that list, a viewable window proves its desktop is shown: one on desktop 2 passes
    // while the current desktop is 0. This needs mapState among the fields read.
    return *desktop == root.currentDesktop || mapState == XCB_MAP_STATE_VIEWABLE;
}

std::vector<ClientInfo> readClients(
    X11Connection& connection, std::span<const xcb_window_t> windows, std::uint32_t fields, const Deadline& deadline)
{
    // Gives each window the same mask and leaves the work to the overload below.
    const std::vector<std::uint32_t> each(windows.size(), fields);
    return readClients(connection, windows, each, deadline);
}

std::vector<ClientInfo> readClients(X11Connection& connection, std::span<const xcb_window_t> windows,
    std::span<const std::uint32_t> fields, const Deadline& deadline)
{
    // Every request first, then the replies: one round trip for the batch.
    const std::size_t count = std::min(windows.size(), fields.size());
    // The results follow the order of `windows`. If the two spans differ in length, the surplus of
    // the longer one is ignored.
    std::vector<ClientCookies> cookies;
    cookies.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        cookies.push_back(askClient(connection, windows[i], fields[i]));
    std::vector<ClientInfo> infos(count);
    std::vector<std::size_t> needPid;
    bool frames = false;
    for (std::size_t i = 0; i < count; ++i) {
        infos[i].window = windows[i];
        // The sequence number of the geometry request, or zero when neither frame nor place was
        // asked for.
        infos[i].frameSequence = cookies[i].geometry.sequence;
        if (collectClient(connection, cookies[i], fields[i], deadline, infos[i]) == PidSource::server)
            needPid.push_back(i);
        frames = frames || (fields[i] & ClientFields::frame);
    }
    // Runs after every first-round reply is in, since only then is it known which windows lack a
    // pid. All of them together cost one more round trip.
    askServerForPids(connection, needPid, infos, deadline);
    // Needs the client rectangles and published extents from the first round, and skips the
    // windows that already have extents.
    if (frames)
        readFrameWindows(connection, infos, fields, deadline);
    return infos;
}

ClientInfo readClient(X11Connection& connection, xcb_window_t window, std::uint32_t fields, const Deadline& deadline)
{
    // One window and one mask always give exactly one result, so front is there even when the read
    // failed; its status tells.
    return std::move(readClients(connection, std::span(&window, 1), fields, deadline).front());
}

bool RootState::supports(xcb_atom_t atom) const
{
    return std::find(supported.begin(), supported.end(), atom) != supported.end();
}

RootState readRoot(X11Connection& connection, std::uint32_t fields, const Deadline& deadline)
{
    const Atoms& a = connection.atoms();
    const xcb_window_t root = connection.root();
    // A cookie stays zero unless its field is asked for, so the reading half below tests the same
    // bits.
    xcb_get_property_cookie_t clients {}, stacking {}, active {}, desktop {}, visible {}, check {}, supported {};
    if (fields & RootFields::clients)
        clients = ask(connection, root, a.NET_CLIENT_LIST, clientListLongs);
    if (fields & RootFields::stacking)
        stacking = ask(connection, root, a.NET_CLIENT_LIST_STACKING, clientListLongs);
    // One value is enough, as no more than the first is looked at.
    if (fields & RootFields::activeWindow)
        active = ask(connection, root, a.NET_ACTIVE_WINDOW, 1);
    if (fields & RootFields::currentDesktop) {
        desktop = ask(connection, root, a.NET_CURRENT_DESKTOP, 1);
        visible = ask(connection, root, a.NET_VISIBLE_DESKTOPS, maxVisibleDesktops);
    }
    if (fields & RootFields::windowManager)
        check = ask(connection, root, a.NET_SUPPORTING_WM_CHECK, 1);
    if (fields & RootFields::supported)
        supported = ask(connection, root, a.NET_SUPPORTED, 1024);

    RootState state;
    // Shared by the replies below, so a single timeout marks the whole root read.
    ReadStatus& s = state.status;
    auto property = [&](xcb_get_property_cookie_t cookie) {
        return connection.reply<xcb_get_property_reply_t>(cookie.sequence, deadline);
    };
    if (fields & RootFields::clients)
        state.clients = windowList(property(clients), s);
    if (fields & RootFields::stacking)
        state.stacking = windowList(property(stacking), s);
    if (fields & RootFields::activeWindow) {
        // Some window managers write two values (window, 0): the first counts.
        const auto list = windowList(property(active), s);
        // A zero window means that no window is active, which is left as none.
        if (!list.empty() && list.front() != XCB_WINDOW_NONE)
            state.activeWindow = list.front();
    }
    if (fields & RootFields::currentDesktop) {
        auto r = property(desktop);
        if (usable(r, s)) {
            if (auto v = valuesOf(*r.value, { XCB_ATOM_CARDINAL }); v && !v->empty())
                state.currentDesktop = (*v)[0];
        }
        auto shown = property(visible);
        if (usable(shown, s)) {
            // Left unset when the property is missing or empty, which sends onShownDesktop to the
            // current desktop instead.
            if (auto v = valuesOf(*shown.value, { XCB_ATOM_CARDINAL }); v && !v->empty())
                state.visibleDesktops = std::vector<std::uint32_t>(v->begin(), v->end());
        }
    }
    if (fields & RootFields::supported) {
        auto r = property(supported);
        if (usable(r, s)) {
            if (auto v = valuesOf(*r.value, { XCB_ATOM_ATOM }))
                state.supported.assign(v->begin(), v->end());
        }
    }
    if (fields & RootFields::windowManager) {
        const auto list = windowList(property(check), s);
        if (!list.empty() && list.front() != XCB_WINDOW_NONE) {
            // The check window must name itself, or it is a stale leftover.
            ReadStatus own = ReadStatus::ok;
            // This takes a second round trip, because the window to ask is known only now. Its
            // status is kept apart, so a check window that went means no window manager and not a
            // failed read. A timeout or a lost connection is passed on, since then the question
            // stays open.
            const auto self = windowList(property(ask(connection, list.front(), a.NET_SUPPORTING_WM_CHECK, 1)), own);
            if (own == ReadStatus::ok && !self.empty() && self.front() == list.front())
                state.windowManager = list.front();
            else if (own == ReadStatus::timedOut || own == ReadStatus::disconnected)
                s = own;
        }
    }
    if (s == ReadStatus::gone)
        s = ReadStatus::disconnected; // the root window cannot go
    return state;
}

// Lists the root's children and, after them, the windows those hold, in two round trips: the
// second level can be asked only once the first is known.
TopWindows readTopWindows(X11Connection& connection, const Deadline& deadline)
{
    TopWindows top;
    auto tree = connection.reply<xcb_query_tree_reply_t>(
        xcb_query_tree(connection.get(), connection.root()).sequence, deadline);
    if (!usable(tree, top.status)) {
        if (top.status == ReadStatus::gone)
            top.status = ReadStatus::disconnected; // the root window cannot go
        return top;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.value.get());
    // The children lie in the reply's memory, so they are copied before the reply goes. A negative
    // length counts as zero.
    top.windows.assign(children, children + std::max(xcb_query_tree_children_length(tree.value.get()), 0));
    std::vector<xcb_query_tree_cookie_t> inner;
    inner.reserve(top.windows.size());
    // All inner requests are sent before the list grows below, so only the root's own children are
    // asked, not the windows found inside them.
    for (const xcb_window_t w : top.windows)
        inner.push_back(xcb_query_tree(connection.get(), w));
    // Every reply is collected, so none is left waiting on the connection; a
    // window that went meanwhile holds nothing.
    ReadStatus status = ReadStatus::ok;
    for (const xcb_query_tree_cookie_t& cookie : inner) {
        auto r = connection.reply<xcb_query_tree_reply_t>(cookie.sequence, deadline);
        if (usable(r, status)) {
            const xcb_window_t* held = xcb_query_tree_children(r.value.get());
            top.windows.insert(
                top.windows.end(), held, held + std::max(xcb_query_tree_children_length(r.value.get()), 0));
        }
    }
    // A list with holes could pass for a complete one, so it is thrown away and only the status is
    // returned.
    if (status == ReadStatus::timedOut || status == ReadStatus::disconnected)
        return { status, {} };
    return top;
}

std::optional<xcb_window_t> frameWindowOf(X11Connection& connection, xcb_window_t client, const Deadline& deadline)
{
    xcb_window_t w = client;
    // Each level costs a round trip, since the parent must be known before it can be asked. For a
    // client in a frame, the first reply names the frame, the second the root, and the frame is
    // returned. A client directly under the root is returned itself. Sixteen levels without
    // reaching the root give none.
    for (int depth = 0; depth < 16; ++depth) {
        auto tree = connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.get(), w).sequence, deadline);
        if (!tree.ok())
            return std::nullopt;
        if (tree->parent == connection.root() || tree->parent == XCB_WINDOW_NONE)
            return w;
        w = tree->parent;
    }
    return std::nullopt;
}

void sendToWindowManager(
    X11Connection& connection, xcb_window_t window, xcb_atom_t type, std::initializer_list<std::uint32_t> data)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::size_t i = 0;
    for (const std::uint32_t value : data) {
        // A client message of format 32 holds five values. Further ones are dropped, and missing
        // ones stay zero from the initialisation above.
        if (i < 5)
            message.data.data32[i++] = value;
    }
    // Sent to the root with these two masks, as EWMH prescribes, it reaches the client that holds
    // the substructure redirect. `window` only names the subject of the message. The event is
    // queued, not flushed, so a caller can send several together and must flush itself.
    xcb_send_event(connection.get(), 0, connection.root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
}

void showOnEveryDesktop(X11Connection& connection, xcb_window_t window)
{
    constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
    constexpr std::uint32_t sourceApplication = 1; // EWMH source indication
    // Asks the window manager to move the window; the property is not written here.
    sendToWindowManager(connection, window, connection.atoms().NET_WM_DESKTOP, { allDesktops, sourceApplication });
    // Nothing is awaited afterwards that would push the request out, so it is flushed here.
    connection.flush();
}

} // namespace platform::x11
