#pragma once
// Follows the window manager's clients on the main connection: which windows
// exist, the process, class and kind of each, its outer frame and whether it is
// minimized, the active window and the current desktop. The observers and the
// running-applications list are built on it.
//
// What is watched: on the root, SubstructureNotify (frames of managed windows
// are its children) and PropertyChange (_NET_CLIENT_LIST, _NET_ACTIVE_WINDOW,
// _NET_CURRENT_DESKTOP); on each client, StructureNotify and PropertyChange
// (_NET_FRAME_EXTENTS changes the frame too: maximizing may change nothing else).
// Events only mark what changed; once a batch of events is drained the marked
// windows are read again in one round of requests and the differences are
// reported, so a burst of ConfigureNotify events costs one read per window.
// A window whose frame a batch of writes read on this connection after those
// events (`takeReads`) is not read again: the batch's read stands for them.
// The other way round, a batch of writes on this connection starts from what
// the tracker read last of each window (`current`) where no event since says
// it changed.
//
// Main thread only. Frames are in root coordinates.

#include "Platform/Signal.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Windows.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace platform::x11 {

struct TrackedClient {
    xcb_window_t window = 0;
    std::optional<std::int32_t> pid;
    std::optional<WmClass> wmClass;
    std::optional<std::string> gtkApplicationId;
    std::optional<std::string> kdeDesktopFile;
    WindowKind kind = WindowKind::untyped;
    bool transient = false;
    bool skipTaskbar = false;
    bool hidden = false; // minimized
    std::optional<RootRect> frame;
    xcb_window_t frameWindow = 0; // the root child holding the client
};

enum class ClientChange { created, destroyed, moved, resized, minimized, deminimized };
void PrintTo(ClientChange change, std::ostream* os);

class X11WindowsTracker {
public:
    explicit X11WindowsTracker(X11Connection& connection);
    ~X11WindowsTracker();
    X11WindowsTracker(const X11WindowsTracker&) = delete;
    X11WindowsTracker& operator=(const X11WindowsTracker&) = delete;

    X11Connection& connection() { return m_connection; }
    // In _NET_CLIENT_LIST order.
    const std::vector<xcb_window_t>& order() const { return m_order; }
    const TrackedClient* client(xcb_window_t window) const;
    std::optional<xcb_window_t> activeWindow() const { return m_active; }

    // One per window and change, after a batch of events was read.
    Signal<const TrackedClient&, ClientChange> changed;
    // The client list or what a client says of its process, class or kind changed;
    // after the batch's `changed` emissions.
    Signal<> clientsChanged;
    Signal<> activeWindowChanged;
    Signal<> currentDesktopChanged;

    // Reads the client list again now (the initial read; tests).
    void refresh();
    // Frames someone else read on `connection` (a batch of frame writes). Only
    // reads on this tracker's connection count; any thread may call it, and
    // it ignores the others. Taken at the next batch of events, for the
    // windows whose ConfigureNotify came before the read, then forgotten.
    void takeReads(const X11Connection& connection, std::span<const ClientInfo> infos);
    // The frame and state of each of `windows` (ClientFields::frame and
    // ::state) as the tracker read them last, where that read still holds.
    // One round trip first brings in every event the server sent until now;
    // a window with none: one some of those are about (or about its frame),
    // one not tracked or whose last read failed, and one its window manager
    // nests deeper than one window below its frame (the windows in between are
    // not followed). None for every window while events are being handed out:
    // an event may be on its way to the tracker then.
    std::vector<std::optional<ClientInfo>> current(std::span<const xcb_window_t> windows, const Deadline& deadline);

private:
    void onEvent(const xcb_generic_event_t& event);
    void onDrained();
    void adopt(const std::vector<xcb_window_t>& windows);
    void update(TrackedClient& client, const ClientInfo& info) const;
    // A ConfigureNotify of the client's (or its frame's) with `sequence`.
    void frameMoved(xcb_window_t window, std::uint32_t sequence);
    // Where the window manager put `windows`, one read for all of them: each
    // client's frame window and whether it sits deeper than right inside it.
    void placeInFrames(std::span<const xcb_window_t> windows, const Deadline& deadline);
    // Keeps what a read of a tracked client saw of `fields` (frame, state)
    // for `current`; a failed read keeps nothing.
    void keep(const ClientInfo& info, std::uint32_t fields);

    X11Connection& m_connection;
    std::map<xcb_window_t, TrackedClient> m_clients;
    std::vector<xcb_window_t> m_order;
    std::map<xcb_window_t, xcb_window_t> m_clientOfFrame;
    // The frame and state last read of each client right inside its frame
    // window (or unframed); nested deeper, none.
    std::map<xcb_window_t, ClientInfo> m_kept;
    std::set<xcb_window_t> m_nested;
    std::optional<xcb_window_t> m_active;

    bool m_listDirty = false;
    bool m_activeDirty = false;
    bool m_desktopDirty = false;
    std::set<xcb_window_t> m_frameDirty;
    std::map<xcb_window_t, ClientInfo> m_taken; // from takeReads
    std::set<xcb_window_t> m_frameTaken; // moved before their taken read
    std::set<xcb_window_t> m_reparented;
    std::set<xcb_window_t> m_stateDirty;
    std::set<xcb_window_t> m_infoDirty;
    platform::Connection m_events;
    platform::Connection m_drained;
};

} // namespace platform::x11
