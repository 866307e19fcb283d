/*
 * Keeps a cache of what is known about each client window and uses X events to decide which parts
 * must be read again. catchUp() drains the events, which mark groups of fields stale or record new
 * positions; stacking() then finds each client's top-level window and selects events on new
 * clients; clients() reads just the stale fields and merges them into the cache. m_known holds the
 * cached state by client, and m_held maps a top-level frame to the clients inside it, so an event
 * on a frame reaches them. stacking() has to run before clients(), because information is cached
 * only for windows it has entered.
 */
#include "Platform/X11/X11ClientWatch.h"

#include <numeric>
#include <unordered_set>
#include <utility>

namespace platform::x11 {

namespace {

// Deeper than any window manager nests its frames.
constexpr int maxFrameDepth = 16;

// The fields a change reads again, in groups.
constexpr std::uint32_t properties
    = ClientFields::pid | ClientFields::types | ClientFields::state | ClientFields::desktop;
// Covers the client's rectangle and its parent's origin as well as the extents, so a frame read
// makes a separate place read needless.
constexpr std::uint32_t frame = ClientFields::frame;
// A move or a resize, read as the window's place alone where the frame
// extents are published (their change is told apart).
constexpr std::uint32_t place = ClientFields::place;
constexpr std::uint32_t shown = ClientFields::mapState;

// `from`'s fields of the groups in `what`, over `into`.
void take(ClientInfo& into, const ClientInfo& from, std::uint32_t what)
{
    if (what & properties) {
        into.pid = from.pid;
        into.types = from.types;
        into.states = from.states;
        into.desktop = from.desktop;
    }
    if (what & frame) {
        into.client = from.client;
        into.parentOrigin = from.parentOrigin;
        into.extents = from.extents;
        into.extentsPublished = from.extentsPublished;
        into.frameSequence = from.frameSequence;
    }
    // Leaves the cached extents alone, as a place read does not renew them.
    if (what & place) {
        into.client = from.client;
        into.parentOrigin = from.parentOrigin;
        into.frameSequence = from.frameSequence;
    }
    if (what & shown)
        into.mapState = from.mapState;
}

} // namespace

// Finds the top-level window above each client by climbing the parents level by level. The
// requests of one level are sent together, so the cost is one round trip per level rather than per
// client. `rootTree` is the sequence of a root query already sent; without it one is sent here.
ServerStacking readServerStacking(X11Connection& c, std::span<const xcb_window_t> clients, const Deadline& deadline,
    std::optional<unsigned int> rootTree)
{
    ServerStacking result;
    result.frames.resize(clients.size());
    result.depths.resize(clients.size(), 0);
    // A timeout is reported as such and any other failure as a disconnect, together with what was
    // gathered so far.
    const auto failed = [&](ReplyStatus status) {
        result.status = status == ReplyStatus::timedOut ? ReadStatus::timedOut : ReadStatus::disconnected;
        return result;
    };
    // asked[i]: the window whose parent is asked for on clients[i]'s behalf.
    std::vector<xcb_window_t> asked(clients.begin(), clients.end());
    std::vector<std::size_t> pending(clients.size());
    std::iota(pending.begin(), pending.end(), std::size_t { 0 });
    const auto askParents = [&] {
        std::vector<unsigned int> trees;
        for (const std::size_t i : pending)
            trees.push_back(xcb_query_tree(c.get(), asked[i]).sequence);
        return trees;
    };
    if (!rootTree)
        rootTree = xcb_query_tree(c.get(), c.root()).sequence;
    // Sent before the root's answer is awaited, so the root query and the first level share a
    // round trip.
    std::vector<unsigned int> trees = askParents();
    const auto root = c.reply<xcb_query_tree_reply_t>(*rootTree, deadline);
    if (!root.ok())
        return failed(root.status);
    const xcb_window_t* children = xcb_query_tree_children(root.value.get());
    result.rootChildren.assign(children, children + xcb_query_tree_children_length(root.value.get()));
    const std::unordered_set<xcb_window_t> topLevel(result.rootChildren.begin(), result.rootChildren.end());
    // For a client C inside A inside top-level F, the first round finds A, which is not top-level,
    // and asks about A next; the second finds F and records frame F with depth 2. A client
    // directly in F gets depth 1, and an unframed one is its own frame with depth 0.
    for (int depth = 1; !pending.empty(); ++depth) {
        std::vector<std::size_t> deeper;
        for (std::size_t k = 0; k < pending.size(); ++k) {
            const std::size_t i = pending[k];
            const auto tree = c.reply<xcb_query_tree_reply_t>(trees[k], deadline);
            if (tree.status == ReplyStatus::timedOut || tree.status == ReplyStatus::disconnected)
                return failed(tree.status);
            // A window that is gone ends only its own climb: its frame stays empty and its depth
            // 0.
            if (!tree.ok())
                continue; // gone
            const xcb_window_t parent = tree->parent;
            // Can also occur in a later round, when a window became the root's child after the
            // root was listed. The window last asked about is then the frame, one level less deep.
            if (parent == c.root() || parent == XCB_WINDOW_NONE) {
                result.frames[i] = asked[i];
                result.depths[i] = depth - 1;
            } else if (topLevel.contains(parent)) {
                result.frames[i] = parent;
                result.depths[i] = depth;
            } else if (depth < maxFrameDepth) {
                // Past the depth limit the client is dropped with an empty frame, which also
                // guarantees that the loop ends.
                asked[i] = parent;
                deeper.push_back(i);
            }
        }
        pending = std::move(deeper);
        trees = askParents();
    }
    return result;
}

X11ClientWatch::X11ClientWatch(X11Connection& connection)
    : m_connection(connection)
    , m_serial(connection.serial())
{
}

// Sends the root query ahead of time; the next walk in stacking() takes its sequence and waits for
// the reply. An older unanswered query is discarded so that xcb does not keep its reply.
void X11ClientWatch::askRootChildren()
{
    // A listing that ended early left its own.
    if (m_rootTree)
        xcb_discard_reply(m_connection.get(), *m_rootTree);
    m_rootTree = xcb_query_tree(m_connection.get(), m_connection.root()).sequence;
}

// Does nothing once it has succeeded, and can be called again after a failure. Selecting replaces
// this connection's whole event mask on the root, so other code selecting there over the same
// connection must include this bit.
bool X11ClientWatch::follow(const Deadline& deadline)
{
    if (m_following)
        return true;
    // Waited for: what the root's children do after it is selected is told.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const auto selected = m_connection.check(
        { xcb_change_window_attributes_checked(m_connection.get(), m_connection.root(), XCB_CW_EVENT_MASK, &mask) },
        deadline);
    m_following = selected.status == ReplyStatus::ok;
    return m_following;
}

void X11ClientWatch::catchUp()
{
    // Stamped before the events are taken, so listed() can overestimate the age of the cache but
    // not underestimate it.
    m_caughtUp = std::chrono::steady_clock::now();
    // When takeEvents() returns false the cache is given up as a whole; the next stacking() meets
    // every client as new and clients() reads it in full.
    if (!m_connection.takeEvents([this](const xcb_generic_event_t& event) { onEvent(event); })) {
        m_known.clear();
        m_held.clear();
    }
}

void X11ClientWatch::onEvent(const xcb_generic_event_t& event)
{
    const Atoms& a = m_connection.atoms();
    // The top bit marks an event sent by another client and is masked off, so that sent and
    // server-made events reach the same case.
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        const auto found = m_known.find(e.window);
        if (found == m_known.end())
            return;
        // Other properties, such as a changed title, leave the cache untouched.
        if (e.atom == a.NET_WM_PID || e.atom == a.NET_WM_WINDOW_TYPE || e.atom == a.NET_WM_STATE
            || e.atom == a.NET_WM_DESKTOP)
            found->second.stale |= properties;
        else if (e.atom == a.NET_FRAME_EXTENTS)
            found->second.stale |= frame;
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // A window manager's own notice of a move (sent, not the server's)
        // tells the client's place on the root, not in its parent.
        if ((event.response_type & 0x80) == 0)
            configured(e);
        // Needed even when the new geometry was just recorded, because the rectangle in the cached
        // info is still the old one. clients() works it out from the recorded parts.
        touched(e.window, place);
        return;
    }
    case XCB_GRAVITY_NOTIFY: {
        // Moved along with its parent's resize (rare): read again.
        const xcb_window_t window = reinterpret_cast<const xcb_gravity_notify_event_t&>(event).window;
        // Dropping the recorded parts makes placeKnown() fail, which forces a read from the
        // server.
        if (const auto found = m_known.find(window); found != m_known.end())
            found->second.inParent.reset();
        const auto [begin, end] = m_held.equal_range(window);
        for (auto it = begin; it != end; ++it) {
            if (const auto found = m_known.find(it->second); found != m_known.end())
                found->second.parentOrigin.reset();
        }
        touched(window, place);
        return;
    }
    case XCB_MAP_NOTIFY:
        touched(reinterpret_cast<const xcb_map_notify_event_t&>(event).window, shown);
        return;
    case XCB_UNMAP_NOTIFY:
        touched(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window, shown);
        return;
    case XCB_REPARENT_NOTIFY:
        unframed(reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window);
        return;
    case XCB_DESTROY_NOTIFY: {
        const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        // Clients inside this window are marked before it is erased. m_held may still name an
        // erased client, which is why its entries are looked up in m_known wherever they are used.
        unframed(window);
        m_known.erase(window);
        return;
    }
    default:
        return; // errors of selecting a window that went, and what the watch does not read
    }
}

// A window can matter as a client and as the frame of others, so both maps are tried. Mapping or
// moving a frame changes whether and where its clients are seen, although they get no such event
// themselves.
void X11ClientWatch::touched(xcb_window_t window, std::uint32_t what)
{
    if (const auto found = m_known.find(window); found != m_known.end())
        found->second.stale |= what;
    const auto [begin, end] = m_held.equal_range(window);
    for (auto it = begin; it != end; ++it) {
        if (const auto found = m_known.find(it->second); found != m_known.end())
            found->second.stale |= what;
    }
}

void X11ClientWatch::configured(const xcb_configure_notify_event_t& e)
{
    // X gives the position of the border's outer corner but a size without the border, while
    // children are placed from inside it. A frame at (100, 50) with border 2 thus has its
    // children's origin at (102, 52), and a width of 640 becomes 644 with both borders.
    const std::int64_t border = e.border_width;
    if (const auto found = m_known.find(e.window); found != m_known.end())
        found->second.inParent = RootRect { e.x, e.y, e.width + 2 * border, e.height + 2 * border };
    // A top-level window is the root's child: its place is on the root.
    const auto [begin, end] = m_held.equal_range(e.window);
    for (auto it = begin; it != end; ++it) {
        if (const auto found = m_known.find(it->second); found != m_known.end())
            found->second.parentOrigin = ClientInfo::Origin { e.x + border, e.y + border };
    }
}

// Renews the client's rectangle from recorded events without asking the server. On false nothing
// has been changed and the caller has to read the place.
bool X11ClientWatch::placeKnown(Known& known)
{
    if (!known.info || !known.inParent || !known.parentOrigin)
        return false;
    const RootRect& in = *known.inParent;
    // With a parent origin of (102, 52) and a client at (4, 24) in it, the client is at (106, 76)
    // on the root.
    known.info->client = RootRect { known.parentOrigin->x + in.x, known.parentOrigin->y + in.y, in.width, in.height };
    known.info->parentOrigin = known.parentOrigin;
    known.info->frameSequence = 0;
    return true;
}

// Forgets where the window, and each client it held, sits in the tree. The empty frame makes
// stacking() walk them again, while their pid, types, states and desktop stay valid.
void X11ClientWatch::unframed(xcb_window_t window)
{
    const auto lose = [](Known& known) {
        known.frame.reset();
        known.inParent.reset();
        known.parentOrigin.reset();
        known.stale |= frame | shown;
    };
    if (const auto found = m_known.find(window); found != m_known.end())
        lose(found->second);
    const auto [begin, end] = m_held.equal_range(window);
    for (auto it = begin; it != end; ++it) {
        if (const auto found = m_known.find(it->second); found != m_known.end())
            lose(found->second);
    }
    m_held.erase(window);
}

ServerStacking X11ClientWatch::stacking(std::span<const xcb_window_t> clients, const Deadline& deadline)
{
    const std::unordered_set<xcb_window_t> listed(clients.begin(), clients.end());
    std::erase_if(m_known, [&](const auto& entry) { return !listed.contains(entry.first); });

    // A client met for the first time is selected before anything of it is read.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // Because selecting comes first, a change made between it and the read is also told by an
        // event, and cannot be missed.
        const auto [it, added] = m_known.try_emplace(clients[i]);
        if (added)
            xcb_change_window_attributes(m_connection.get(), clients[i], XCB_CW_EVENT_MASK, &mask);
        // Nested clients are walked each time, since no events are selected on the windows between
        // them and their frame.
        if (!it->second.frame || it->second.nested)
            unknown.push_back(i);
    }
    ServerStacking result;
    result.frames.resize(clients.size());
    result.depths.resize(clients.size(), 0);
    std::vector<bool> walked(clients.size(), false);
    const auto walk = [&](const std::vector<std::size_t>& which) {
        std::vector<xcb_window_t> windows;
        for (const std::size_t i : which)
            windows.push_back(clients[i]);
        // A query sent by askRootChildren() serves one walk only; the exchange empties it, so a
        // second walk lists the root afresh.
        ServerStacking read = readServerStacking(m_connection, windows, deadline, std::exchange(m_rootTree, {}));
        result.status = read.status;
        if (read.status != ReadStatus::ok)
            return false;
        result.rootChildren = std::move(read.rootChildren);
        for (std::size_t k = 0; k < which.size(); ++k) {
            const std::size_t i = which[k];
            Known& known = m_known[clients[i]];
            // Stays empty for a window that has gone, so it counts as unknown again in the next
            // call.
            known.frame = read.frames[k];
            known.nested = read.depths[k] > 1;
            result.frames[i] = read.frames[k];
            result.depths[i] = read.depths[k];
            walked[i] = true;
        }
        return true;
    };
    // Runs even when no client is unknown, because this is also what fetches the root's children.
    if (!walk(unknown))
        return result;
    // A known top-level window that is no longer the root's child went
    // unnoticed: its clients are walked again.
    const std::unordered_set<xcb_window_t> topLevel(result.rootChildren.begin(), result.rootChildren.end());
    std::vector<std::size_t> again;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (walked[i])
            continue;
        Known& known = m_known[clients[i]];
        // The frame is set here: clients without one were in the first walk and have been skipped
        // above.
        if (!topLevel.contains(*known.frame)) {
            known.stale |= frame | shown;
            again.push_back(i);
            continue;
        }
        result.frames[i] = known.frame;
        // A client left out of the walks is not nested, so its depth can only be 0 or 1.
        result.depths[i] = *known.frame == clients[i] ? 0 : 1;
    }
    if (!again.empty() && !walk(again))
        return result;

    // Rebuilt from nothing so that frames no longer in use drop out. Unframed clients are left out
    // because m_known already finds them by their own id, and nested ones because they are read in
    // full each time.
    m_held.clear();
    for (const auto& [client, known] : m_known) {
        if (known.frame && *known.frame != client && !known.nested)
            m_held.emplace(*known.frame, client);
    }
    return result;
}

// Returns one info per client, in the order given. `at` remembers which result each request
// belongs to, since clients with nothing stale are answered from the cache and not asked about.
std::vector<ClientInfo> X11ClientWatch::clients(std::span<const xcb_window_t> clients, const Deadline& deadline)
{
    std::vector<ClientInfo> infos(clients.size());
    std::vector<xcb_window_t> asked;
    std::vector<std::uint32_t> askedFields;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const auto found = m_known.find(clients[i]);
        // A client that is unknown, not read yet or nested has no usable cache and gets all
        // fields.
        const bool kept = found != m_known.end() && found->second.info && !found->second.nested;
        std::uint32_t need = kept ? found->second.stale & (fields | place) : fields;
        if (need & place) {
            // Measured extents (i3's) can change with the frame window's size.
            need &= ~place;
            // A stale place ends in one of three ways: unpublished extents need a whole frame
            // read, a frame read already due covers it, and otherwise it is computed from recorded
            // events or, failing that, read alone.
            if (!found->second.info->extentsPublished)
                need |= frame;
            else if (!(need & frame) && !placeKnown(found->second))
                need |= place;
        }
        if (need == 0) {
            found->second.stale = 0;
            infos[i] = *found->second.info;
            continue;
        }
        asked.push_back(clients[i]);
        askedFields.push_back(need);
        at.push_back(i);
    }
    const std::vector<ClientInfo> fresh = readClients(m_connection, asked, askedFields, deadline);
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        ClientInfo& info = infos[at[k]];
        const auto found = m_known.find(asked[k]);
        // The failed info is passed on with its status, and the cached one is dropped so that the
        // next call reads everything. A window that stacking() has not entered gets its result but
        // no cache.
        if (fresh[k].status != ReadStatus::ok || found == m_known.end()) {
            info = fresh[k];
            if (found != m_known.end()) {
                found->second.info.reset();
                found->second.stale = fields;
            }
            continue;
        }
        Known& known = found->second;
        // A partial answer fills only the fields asked for, so it must be merged; copying it whole
        // would wipe the cached rest.
        if (known.info && askedFields[k] != fields) {
            take(*known.info, fresh[k], askedFields[k]);
        } else {
            known.info = fresh[k];
        }
        if (askedFields[k] & (frame | place)) {
            known.parentOrigin = fresh[k].parentOrigin;
            // Turns the root position back into one within the parent, the reverse of
            // placeKnown(): 106 - 102 gives 4. If either part is missing it stays empty, and the
            // next move is read from the server.
            known.inParent.reset();
            if (fresh[k].client && fresh[k].parentOrigin) {
                const RootRect& client = *fresh[k].client;
                known.inParent = RootRect { client.x - fresh[k].parentOrigin->x, client.y - fresh[k].parentOrigin->y,
                    client.width, client.height };
            }
        }
        // Events that arrived during the read are still queued; the next catchUp() marks those
        // fields again.
        known.stale = 0;
        info = *known.info;
    }
    return infos;
}

// Answers from the cache alone and sends nothing to the server. It gives none before the first
// catchUp(), once `seconds` have passed since the last one, or while any field is stale, even a
// place that could be computed.
std::optional<ClientInfo> X11ClientWatch::listed(xcb_window_t window, double seconds) const
{
    if (!m_caughtUp || std::chrono::duration<double>(std::chrono::steady_clock::now() - *m_caughtUp).count() >= seconds)
        return std::nullopt;
    const auto found = m_known.find(window);
    if (found == m_known.end() || found->second.nested || !found->second.info || found->second.stale != 0)
        return std::nullopt;
    return found->second.info;
}

} // namespace platform::x11
