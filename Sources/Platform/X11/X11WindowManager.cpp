/*
 * Reads from the root window what the running window manager offers and whether one runs at all,
 * and reports changes of the latter. The watch does no reading while events arrive: onEvent only
 * sets a flag, and onDrained makes one read for the whole batch, compares it with the last known
 * presence and emits the difference. KnownWindowManager keeps the other read for a short time
 * behind a mutex.
 */
#include "Platform/X11/X11WindowManager.h"

#include "Platform/X11/X11Windows.h"

namespace platform::x11 {

namespace {

constexpr double presenceReadSeconds = 2.0;

} // namespace

std::optional<WindowManagerInfo> readWindowManagerInfo(X11Connection& c, const Deadline& deadline)
{
    const Atoms& a = c.atoms();
    const RootState root = readRoot(c, RootFields::windowManager | RootFields::supported, deadline);
    WindowManagerInfo info;
    info.running = root.windowManager.has_value();
    // Without a window manager the flags keep their false defaults, whatever _NET_SUPPORTED still
    // lists.
    if (info.running) {
        const ClientInfo check = readClient(c, *root.windowManager, ClientFields::title, deadline);
        info.name = check.title.value_or(std::string());
        info.moveResizeMessage = root.supports(a.NET_MOVERESIZE_WINDOW);
        info.restackMessage = root.supports(a.NET_RESTACK_WINDOW);
        info.maximizedState
            = root.supports(a.NET_WM_STATE_MAXIMIZED_VERT) && root.supports(a.NET_WM_STATE_MAXIMIZED_HORZ);
        info.frameExtents = root.supports(a.NET_FRAME_EXTENTS);
    }
    if (root.status != ReadStatus::ok)
        return std::nullopt;
    return info;
}

WindowManagerInfo KnownWindowManager::info(X11Connection& connection, const Deadline& deadline)
{
    // Taken before the read, so the time spent waiting for the server counts towards the age of
    // the answer.
    const auto now = std::chrono::steady_clock::now();
    {
        // The lock is not held during the read below, so a slow server does not block other
        // threads. Two threads may then read at once, and the one that stores last wins.
        std::lock_guard lock(m_mutex);
        if (m_info && std::chrono::duration<double>(now - m_readAt).count() < readSeconds)
            return *m_info;
    }
    const std::optional<WindowManagerInfo> read = readWindowManagerInfo(connection, deadline);
    // The caller gets the same answer as with no window manager, and an older kept value stays in
    // place.
    if (!read)
        return WindowManagerInfo {};
    std::lock_guard lock(m_mutex);
    m_info = read;
    m_readAt = now;
    return *read;
}

WindowManagerPresence readWindowManagerPresence(X11Connection& connection, const Deadline& deadline)
{
    // Sent before readRoot waits for its replies, so it travels with the first round of requests.
    const auto attributes = xcb_get_window_attributes(connection.get(), connection.root());
    const RootState root = readRoot(connection, RootFields::windowManager | RootFields::supported, deadline);
    const auto reply = connection.reply<xcb_get_window_attributes_reply_t>(attributes.sequence, deadline);
    WindowManagerPresence presence;
    // Any failure counts as a timeout, so a half-read presence is never taken for a window manager
    // that went away.
    if (root.status != ReadStatus::ok || !reply.ok() || !reply.value) {
        presence.timedOut = true;
        return presence;
    }
    presence.checkWindow = root.windowManager;
    presence.listsClients = root.supports(connection.atoms().NET_CLIENT_LIST);
    // Only one client can hold the redirect; it is never this program.
    presence.redirectHeld = (reply->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    return presence;
}

X11WindowManagerWatch::X11WindowManagerWatch(X11Connection& connection)
    : m_connection(connection)
{
    // Events are selected and the handlers connected before the first read, so a change that
    // happens during the read still sets the flag.
    connection.addRootEventMask(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_events = connection.events.connect([this](const xcb_generic_event_t& e) { onEvent(e); });
    m_drained = connection.eventsDrained.connect([this] { onDrained(); });
    m_known = readWindowManagerPresence(connection, Deadline::after(presenceReadSeconds));
    watchCheckWindow();
}

X11WindowManagerWatch::~X11WindowManagerWatch() = default;

void X11WindowManagerWatch::watchCheckWindow()
{
    if (!m_known.checkWindow)
        return;
    // Its own destruction is reported even where it is not a child of the root.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Event masks are kept per client, so this leaves the window manager's own selection on its
    // window alone.
    xcb_change_window_attributes(m_connection.get(), *m_known.checkWindow, XCB_CW_EVENT_MASK, &mask);
    m_connection.flush();
}

void X11WindowManagerWatch::onEvent(const xcb_generic_event_t& event)
{
    const Atoms& a = m_connection.atoms();
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window == m_connection.root() && (e.atom == a.NET_SUPPORTING_WM_CHECK || e.atom == a.NET_SUPPORTED))
            m_dirty = true;
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        // An empty checkWindow equals no window. The second test catches destroyed children of the
        // root, such as frames.
        if (m_known.checkWindow == e.window || e.event == m_connection.root())
            m_dirty = true;
        break;
    }
    case XCB_REPARENT_NOTIFY:
    case XCB_CREATE_NOTIFY:
        // Clients handed back to the root, frames made by a new window manager.
        m_dirty = true;
        break;
    default:
        break;
    }
}

void X11WindowManagerWatch::onDrained()
{
    if (!std::exchange(m_dirty, false))
        return;
    const WindowManagerPresence now = readWindowManagerPresence(m_connection, Deadline::after(presenceReadSeconds));
    if (now.timedOut)
        return; // read again after the next batch
    // m_known is replaced before anything is emitted, so a handler that calls running() sees the
    // new state, even during the false of a replacement.
    const WindowManagerPresence before = std::exchange(m_known, now);
    // If the check window goes from 0x400001 to 0x600001 while both reads say running, this is
    // true and both signals below fire, false first.
    const bool replaced = before.running() && now.running() && before.checkWindow != now.checkWindow;
    if (before.checkWindow != now.checkWindow)
        watchCheckWindow();
    if (before.running() && (!now.running() || replaced))
        changed.emit(false);
    if (now.running() && (!before.running() || replaced))
        changed.emit(true);
}

} // namespace platform::x11
