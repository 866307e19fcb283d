/*
 * Turns X events into an in-memory picture of the managed windows and reports the differences as
 * signals. onEvent only sets flags and fills sets; onDrained settles them in a fixed order: client
 * list, active window, desktop, frames, then state and identity. Each answer is compared with the
 * stored client before it replaces the old values, and that comparison decides which signals go
 * out. Frame windows are mapped back to their clients, so a move of the frame counts as a move of
 * the client. A separate store of last reads, filled by keep() and pruned by placeInFrames(),
 * serves current().
 */
#include "Platform/X11/X11WindowsTracker.h"

#include "Platform/X11/X11ClientWatch.h"

#include <algorithm>
#include <unordered_set>

namespace platform::x11 {

namespace {

// Time for one deadline. The successive reads of one step share a deadline object, so they divide
// this time between them.
constexpr double readSeconds = 2.0;
// State belongs here because update() derives skipTaskbar and hidden from it; a read without it
// would clear both.
constexpr std::uint32_t identityFields = ClientFields::pid | ClientFields::wmClass | ClientFields::types
    | ClientFields::transientFor | ClientFields::appIds | ClientFields::state;
constexpr std::uint32_t clientEventMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// Marks can outlive their client, so windows no longer tracked are dropped before anything is
// requested for them.
std::vector<xcb_window_t> known(
    const std::set<xcb_window_t>& windows, const std::map<xcb_window_t, TrackedClient>& clients)
{
    std::vector<xcb_window_t> result;
    for (const xcb_window_t w : windows) {
        if (clients.count(w))
            result.push_back(w);
    }
    return result;
}

// A structure event's window that changed and the one it was selected on.
template <class Event> void eventAndWindow(const xcb_generic_event_t& event, std::unordered_set<xcb_window_t>& named)
{
    // Selected on the root, the event names the root in `event` and the child in `window`;
    // selected on the window itself, both are the same. Taking both covers either case.
    const auto& e = reinterpret_cast<const Event&>(event);
    named.insert({ e.event, e.window });
}

// The windows an event tells something about.
void namedBy(const xcb_generic_event_t& event, std::unordered_set<xcb_window_t>& named)
{
    // The top bit only says that the event came through SendEvent. Without the mask a sent
    // ConfigureNotify, 22 + 128 = 150, would match no case.
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY:
        named.insert(reinterpret_cast<const xcb_property_notify_event_t&>(event).window);
        return;
    case XCB_CONFIGURE_NOTIFY:
        return eventAndWindow<xcb_configure_notify_event_t>(event, named);
    case XCB_MAP_NOTIFY:
        return eventAndWindow<xcb_map_notify_event_t>(event, named);
    case XCB_UNMAP_NOTIFY:
        return eventAndWindow<xcb_unmap_notify_event_t>(event, named);
    case XCB_DESTROY_NOTIFY:
        return eventAndWindow<xcb_destroy_notify_event_t>(event, named);
    case XCB_REPARENT_NOTIFY:
        return eventAndWindow<xcb_reparent_notify_event_t>(event, named);
    case XCB_GRAVITY_NOTIFY:
        return eventAndWindow<xcb_gravity_notify_event_t>(event, named);
    default:
        return;
    }
}

} // namespace

void PrintTo(ClientChange change, std::ostream* os)
{
    switch (change) {
    case ClientChange::created:
        *os << "created";
        return;
    case ClientChange::destroyed:
        *os << "destroyed";
        return;
    case ClientChange::moved:
        *os << "moved";
        return;
    case ClientChange::resized:
        *os << "resized";
        return;
    case ClientChange::minimized:
        *os << "minimized";
        return;
    case ClientChange::deminimized:
        *os << "deminimized";
        return;
    }
}

X11WindowsTracker::X11WindowsTracker(X11Connection& connection)
    : m_connection(connection)
{
    // The root masks and both handlers are in place before the first read, so a change that comes
    // after the read still arrives as an event.
    connection.addRootEventMask(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_events = connection.events.connect([this](const xcb_generic_event_t& e) { onEvent(e); });
    m_drained = connection.eventsDrained.connect([this] { onDrained(); });
    // Nobody can be connected to the signals during construction, so observers have to start from
    // order() and client().
    refresh();
    m_active = readRoot(connection, RootFields::activeWindow, Deadline::after(readSeconds)).activeWindow;
}

// The two connections are the last members and so are destroyed first, while the sets and maps
// their handlers use still exist.
X11WindowsTracker::~X11WindowsTracker() = default;

// The pointer goes into a map node: it survives other insertions and removals, and dangles once
// refresh() erases this client.
const TrackedClient* X11WindowsTracker::client(xcb_window_t window) const
{
    const auto it = m_clients.find(window);
    return it == m_clients.end() ? nullptr : &it->second;
}

// Needs a successful read of identityFields. A property the client no longer has clears the old
// value; window, frame and frameWindow are left alone.
void X11WindowsTracker::update(TrackedClient& client, const ClientInfo& info) const
{
    const Atoms& a = m_connection.atoms();
    client.pid = info.pid;
    client.wmClass = info.wmClass;
    client.gtkApplicationId = info.gtkApplicationId;
    client.kdeDesktopFile = info.kdeDesktopFile;
    client.kind = info.kind(a);
    client.transient = info.transientFor.has_value();
    client.skipTaskbar = info.hasState(a.NET_WM_STATE_SKIP_TASKBAR);
    client.hidden = info.hasState(a.NET_WM_STATE_HIDDEN);
}

void X11WindowsTracker::adopt(const std::vector<xcb_window_t>& windows)
{
    // Events are selected before the read. The server handles a connection's requests in order, so
    // a change is either in the answer or followed by an event.
    for (const xcb_window_t w : windows)
        xcb_change_window_attributes(m_connection.get(), w, XCB_CW_EVENT_MASK, &clientEventMask);
    const Deadline deadline = Deadline::after(readSeconds);
    const auto infos = readClients(m_connection, windows, identityFields | ClientFields::frame, deadline);
    std::vector<xcb_window_t> adopted;
    for (const ClientInfo& info : infos) {
        // A window that could not be read, for example one already gone, stays untracked;
        // refresh() then neither lists nor announces it.
        if (info.status != ReadStatus::ok)
            continue;
        TrackedClient client;
        client.window = info.window;
        update(client, info);
        client.frame = info.frame();
        // Provisional: placeInFrames() sets the real frame window and needs a value here to look
        // up the old mapping.
        client.frameWindow = info.window;
        m_clients.emplace(client.window, std::move(client));
        adopted.push_back(info.window);
    }
    // Has to come before keep(), which refuses the clients that this call marks as nested.
    placeInFrames(adopted, deadline);
    for (const ClientInfo& info : infos)
        keep(info, ClientFields::frame | ClientFields::state);
}

void X11WindowsTracker::placeInFrames(std::span<const xcb_window_t> windows, const Deadline& deadline)
{
    if (windows.empty())
        return;
    // The answer's frames and depths are parallel to `windows`, so index i means the same window
    // in all three.
    const ServerStacking placed = readServerStacking(m_connection, windows, deadline);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto it = m_clients.find(windows[i]);
        if (it == m_clients.end())
            continue;
        TrackedClient& c = it->second;
        // The old mapping goes only while it still names this client. If A leaves frame 10 and B
        // was placed in 10 earlier in this loop, the entry already says B and must stay.
        if (const auto held = m_clientOfFrame.find(c.frameWindow);
            held != m_clientOfFrame.end() && held->second == c.window)
            m_clientOfFrame.erase(held);
        const bool known = placed.status == ReadStatus::ok && placed.frames[i];
        // Unknown: the client counts as its own frame, and as nested.
        c.frameWindow = known ? *placed.frames[i] : c.window;
        m_clientOfFrame[c.frameWindow] = c.window;
        // At depth 2, for instance, a window lies between client and frame. It could move the
        // client without an event reaching this tracker, so a kept position could not be relied
        // on.
        if (known && placed.depths[i] <= 1) {
            m_nested.erase(c.window);
        } else {
            m_nested.insert(c.window);
            m_kept.erase(c.window);
        }
    }
}

void X11WindowsTracker::keep(const ClientInfo& info, std::uint32_t fields)
{
    // A failed read also throws away what was kept before, since nothing then confirms the old
    // values.
    if (info.status != ReadStatus::ok || !m_clients.contains(info.window) || m_nested.contains(info.window)) {
        m_kept.erase(info.window);
        return;
    }
    const auto it = m_kept.find(info.window);
    // onDrained() passes one field at a time, so in practice only adopt() starts an entry.
    if (it == m_kept.end()) {
        // Only a read of both starts what is kept.
        if ((fields & ClientFields::frame) && (fields & ClientFields::state))
            m_kept.emplace(info.window, info);
        return;
    }
    ClientInfo& kept = it->second;
    // Only the fields that were read are copied. Assigning the whole info after a frame read would
    // overwrite the kept states with values nobody asked for.
    if (fields & ClientFields::frame) {
        kept.client = info.client;
        kept.parentOrigin = info.parentOrigin;
        kept.extents = info.extents;
        kept.extentsPublished = info.extentsPublished;
        kept.frameSequence = info.frameSequence;
    }
    if (fields & ClientFields::state)
        kept.states = info.states;
}

std::vector<std::optional<ClientInfo>> X11WindowsTracker::current(
    std::span<const xcb_window_t> windows, const Deadline& deadline)
{
    std::vector<std::optional<ClientInfo>> result(windows.size());
    if (m_connection.dispatching())
        return result;
    // With nothing kept for these windows the answer is empty anyway, so the round trip is saved.
    const bool anyKept
        = std::any_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return m_kept.contains(w); });
    if (!anyKept)
        return result;
    // Every event the server sent before it answers is read off the socket
    // with the answer, and waits among the connection's events.
    const auto sync
        = m_connection.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(m_connection.get()).sequence, deadline);
    // Without the answer there is no proof that all earlier events have arrived, so no kept value
    // may be given out.
    if (!sync.ok())
        return result;
    std::unordered_set<xcb_window_t> changed;
    // This collects window names only; setting the dirty marks remains the work of onEvent().
    m_connection.lookAtWaiting([&](const xcb_generic_event_t& event) { namedBy(event, changed); });
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto client = m_clients.find(windows[i]);
        const auto kept = m_kept.find(windows[i]);
        // The frame is checked too, because moving it carries the client along while the event may
        // name the frame alone.
        if (client == m_clients.end() || kept == m_kept.end() || changed.contains(windows[i])
            || changed.contains(client->second.frameWindow))
            continue;
        result[i] = kept->second;
    }
    return result;
}

void X11WindowsTracker::refresh()
{
    // Cleared before the read, so a list change marked later is not lost.
    m_listDirty = false;
    const RootState root = readRoot(m_connection, RootFields::clients, Deadline::after(readSeconds));
    // A failed read must not pass for an empty list, which would report every client as destroyed.
    if (root.status != ReadStatus::ok)
        return;
    const std::set<xcb_window_t> listed(root.clients.begin(), root.clients.end());
    std::vector<xcb_window_t> added;
    for (const xcb_window_t w : root.clients) {
        // The search keeps a window listed twice from being adopted twice. A window whose earlier
        // read failed is not in m_clients and is tried again here.
        if (!m_clients.count(w) && std::find(added.begin(), added.end(), w) == added.end())
            added.push_back(w);
    }
    // Collected first, because erasing inside the loop would invalidate its iterator.
    std::vector<xcb_window_t> removed;
    for (const auto& [w, client] : m_clients) {
        if (!listed.count(w))
            removed.push_back(w);
    }
    for (const xcb_window_t w : removed) {
        // A copy, since the signal needs the client after its entry is erased. A handler that
        // calls client() for it gets null.
        const TrackedClient gone = m_clients.at(w);
        m_clients.erase(w);
        m_kept.erase(w);
        m_nested.erase(w);
        m_clientOfFrame.erase(gone.frameWindow);
        changed.emit(gone, ClientChange::destroyed);
    }
    adopt(added);
    // Built after adopt(), so that only tracked windows enter. A list of 7, 9, 7 where 9 could not
    // be read gives just 7.
    m_order.clear();
    for (const xcb_window_t w : root.clients) {
        if (m_clients.count(w) && std::find(m_order.begin(), m_order.end(), w) == m_order.end())
            m_order.push_back(w);
    }
    // Announced once m_order is complete, so a handler already finds the new client in order().
    for (const xcb_window_t w : added) {
        if (const TrackedClient* c = client(w))
            changed.emit(*c, ClientChange::created);
    }
    if (!added.empty() || !removed.empty())
        clientsChanged.emit();
}

void X11WindowsTracker::takeReads(const X11Connection& connection, std::span<const ClientInfo> infos)
{
    // Sequence numbers can be compared only within one connection. Nothing that changes is touched
    // before this test, which is what lets other threads call in.
    if (&connection != &m_connection)
        return;
    for (const ClientInfo& info : infos)
        m_taken[info.window] = info;
}

void X11WindowsTracker::frameMoved(xcb_window_t window, std::uint32_t sequence)
{
    // Sequence numbers wrap: what counts is which came first.
    const auto it = m_taken.find(window);
    // The unsigned difference is read as signed. A move at 0xFFFFFFFE against a read at 3 gives
    // -5, so the move came first and the read covers it; the reverse gives 5 and needs a new read.
    // Equal numbers give 0 and are read again. This holds while the two are less than 2^31 apart.
    if (it != m_taken.end() && static_cast<std::int32_t>(sequence - it->second.frameSequence) < 0)
        m_frameTaken.insert(window);
    else
        m_frameDirty.insert(window);
}

void X11WindowsTracker::onEvent(const xcb_generic_event_t& event)
{
    const Atoms& a = m_connection.atoms();
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window == m_connection.root()) {
            if (e.atom == a.NET_CLIENT_LIST)
                m_listDirty = true;
            else if (e.atom == a.NET_ACTIVE_WINDOW)
                m_activeDirty = true;
            else if (e.atom == a.NET_CURRENT_DESKTOP)
                m_desktopDirty = true;
        } else if (m_clients.count(e.window)) {
            if (e.atom == a.NET_WM_STATE || e.atom == a.WM_STATE)
                m_stateDirty.insert(e.window);
            else if (e.atom == a.NET_FRAME_EXTENTS)
                m_frameDirty.insert(e.window); // the frame changes though the client may not move
            else if (e.atom == XCB_ATOM_WM_CLASS || e.atom == a.NET_WM_WINDOW_TYPE || e.atom == a.NET_WM_PID
                || e.atom == a.GTK_APPLICATION_ID || e.atom == a.KDE_NET_WM_DESKTOP_FILE
                || e.atom == XCB_ATOM_WM_TRANSIENT_FOR)
                m_infoDirty.insert(e.window);
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // An unframed client can be reported twice, through the root and through its own mask; the
        // sets absorb the repeat.
        if (m_clients.count(e.window))
            frameMoved(e.window, event.full_sequence);
        else if (const auto it = m_clientOfFrame.find(e.window); it != m_clientOfFrame.end())
            frameMoved(it->second, event.full_sequence);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        if (m_clients.count(e.window)) {
            // A new parent can change both the position and the frame window, hence two marks: one
            // for the frame read, one for placeInFrames().
            m_frameDirty.insert(e.window);
            m_reparented.insert(e.window);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        // The client is not removed here; refresh() does that when the window is missing from the
        // list it reads.
        if (m_clients.count(e.window))
            m_listDirty = true;
        break;
    }
    // Map, unmap and gravity events mark nothing, although namedBy() counts them against
    // current().
    default:
        break;
    }
}

void X11WindowsTracker::onDrained()
{
    // Comes first, so that the known() filters below work on the up-to-date set of clients.
    if (m_listDirty)
        refresh();
    const Deadline deadline = Deadline::after(readSeconds);
    // The flag is reset before the signal, so a mark set while a handler runs survives until the
    // next drain.
    if (std::exchange(m_activeDirty, false)) {
        const RootState root = readRoot(m_connection, RootFields::activeWindow, deadline);
        if (root.status == ReadStatus::ok && root.activeWindow != m_active) {
            m_active = root.activeWindow;
            activeWindowChanged.emit();
        }
    }
    if (std::exchange(m_desktopDirty, false))
        currentDesktopChanged.emit();

    // m_frameDirty is copied rather than emptied, because the loop over the taken reads still has
    // to consult it.
    const auto frames = known(m_frameDirty, m_clients);
    const auto reparented = std::exchange(m_reparented, {});
    std::vector<ClientInfo> read = readClients(m_connection, frames, ClientFields::frame, deadline);
    // Windows a batch read after their last move need no read of their own.
    for (const xcb_window_t w : known(std::exchange(m_frameTaken, {}), m_clients)) {
        // A window that moved both before and after the taken read is in both sets, and its fresh
        // read wins. at() finds an entry because frameMoved() adds only windows present in
        // m_taken.
        if (!m_frameDirty.count(w))
            read.push_back(m_taken.at(w));
    }
    m_frameDirty.clear();
    m_taken.clear();
    // Placement is settled before keep() runs below, so a client now nested deeper keeps nothing.
    placeInFrames(known(reparented, m_clients), deadline);
    for (const ClientInfo& info : read) {
        keep(info, ClientFields::frame);
        auto it = m_clients.find(info.window);
        if (info.status != ReadStatus::ok || it == m_clients.end())
            continue;
        TrackedClient& c = it->second;
        const auto frame = info.frame();
        const auto before = c.frame;
        // Stored even when one side is missing; without two frames to compare there is no move or
        // resize to report.
        c.frame = frame;
        if (!frame || !before)
            continue;
        // Both signals can follow from one read: 0,0 800x600 becoming 10,0 900x600 emits moved,
        // then resized.
        if (frame->x != before->x || frame->y != before->y)
            changed.emit(c, ClientChange::moved);
        if (frame->width != before->width || frame->height != before->height)
            changed.emit(c, ClientChange::resized);
    }

    const auto states = known(std::exchange(m_stateDirty, {}), m_clients);
    const auto infos = known(std::exchange(m_infoDirty, {}), m_clients);
    // A window with both marks is listed twice. Its second answer is compared with what the first
    // one stored, so a change is not reported twice.
    std::vector<xcb_window_t> reread = states;
    reread.insert(reread.end(), infos.begin(), infos.end());
    bool identityChanged = false;
    for (const ClientInfo& info : readClients(m_connection, reread, identityFields, deadline)) {
        // identityFields holds no frame, so only the state part of what is kept may be renewed.
        keep(info, ClientFields::state);
        auto it = m_clients.find(info.window);
        if (info.status != ReadStatus::ok || it == m_clients.end())
            continue;
        TrackedClient& c = it->second;
        const TrackedClient before = c;
        update(c, info);
        // hidden is left out because it has its own signal below. The flag gathers over the whole
        // loop, so many changed clients cause one clientsChanged.
        identityChanged = identityChanged || c.pid != before.pid || c.wmClass != before.wmClass || c.kind != before.kind
            || c.skipTaskbar != before.skipTaskbar || c.gtkApplicationId != before.gtkApplicationId
            || c.kdeDesktopFile != before.kdeDesktopFile || c.transient != before.transient;
        if (c.hidden != before.hidden)
            changed.emit(c, c.hidden ? ClientChange::minimized : ClientChange::deminimized);
    }
    if (identityChanged)
        clientsChanged.emit();
}

} // namespace platform::x11
