#pragma once
// The running window manager as the X11 backend sees it: what it offers for
// reading and writing windows (`WindowManagerInfo`, read from its check
// window and _NET_SUPPORTED, and kept for a moment by `KnownWindowManager`),
// and whether one runs at all (`X11WindowManagerWatch`, the changes
// `platform::Trust` reports).
//
// A window manager runs when both hold: the root's _NET_SUPPORTING_WM_CHECK
// names a window that names itself and _NET_SUPPORTED lists _NET_CLIENT_LIST
// (an EWMH window manager announced itself), and some client holds the root's
// substructure redirect (the server lists it in the root's event masks: the
// window manager really manages). The watch reads the presence again after
// every batch of events that can change it: the check window's destruction (it
// is watched itself), the root's check and supported properties, and the
// reparenting and creation of the root's children (a window manager that dies
// hands its clients back to the root; one that starts frames them).
//
// `changed` carries each transition: false when the window manager went away,
// true when one runs again; a window manager replaced by another between two
// reads (a new check window) gives false, then true, so users read every
// window afresh. The watch is main thread only; `KnownWindowManager` may be
// asked from any thread, each on its own connection.

#include "Platform/Signal.h"
#include "Platform/X11/X11Connection.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace platform::x11 {

// What the running window manager does, as far as reading and writing windows
// goes: the one list of the differences between window managers. Read once per
// window manager from its check window's name and _NET_SUPPORTED.
struct WindowManagerInfo {
    bool running = false; // none: clients are children of the root and move themselves
    std::string name; // _NET_WM_NAME of its check window, for the trace
    bool moveResizeMessage = false; // _NET_MOVERESIZE_WINDOW; else ConfigureWindow, which it redirects
    bool restackMessage = false; // _NET_RESTACK_WINDOW; else stack mode Above on the frame
    bool maximizedState = false; // _NET_WM_STATE_MAXIMIZED_VERT and _HORZ (i3 has neither)
    bool frameExtents = false; // _NET_FRAME_EXTENTS; else the frame is the client

    friend bool operator==(const WindowManagerInfo&, const WindowManagerInfo&) = default;
};

// What the window manager offers, in one round of requests; none when the
// server did not answer in time.
std::optional<WindowManagerInfo> readWindowManagerInfo(X11Connection& connection, const Deadline& deadline);

// The window manager's offer as read at most `readSeconds` ago: a batch of
// writes and a raise ask for it every time, and it changes only when another
// window manager starts.
class KnownWindowManager {
public:
    static constexpr double readSeconds = 1.0;

    // What a read gives now, or the last one if it is recent enough. A read
    // that timed out is not kept (it tells nothing).
    WindowManagerInfo info(X11Connection& connection, const Deadline& deadline);

private:
    std::mutex m_mutex;
    std::optional<WindowManagerInfo> m_info;
    std::chrono::steady_clock::time_point m_readAt;
};

struct WindowManagerPresence {
    // The window manager's check window, when it announced itself validly.
    std::optional<xcb_window_t> checkWindow;
    bool listsClients = false; // _NET_SUPPORTED lists _NET_CLIENT_LIST
    bool redirectHeld = false; // some client holds the root's substructure redirect
    bool timedOut = false; // the server did not answer in time: nothing known

    bool running() const { return checkWindow && listsClients && redirectHeld; }
};

// One read of the presence, in one round of requests.
WindowManagerPresence readWindowManagerPresence(X11Connection& connection, const Deadline& deadline);

class X11WindowManagerWatch {
public:
    explicit X11WindowManagerWatch(X11Connection& connection);
    ~X11WindowManagerWatch();
    X11WindowManagerWatch(const X11WindowManagerWatch&) = delete;
    X11WindowManagerWatch& operator=(const X11WindowManagerWatch&) = delete;

    bool running() const { return m_known.running(); }
    Signal<bool> changed;

private:
    void onEvent(const xcb_generic_event_t& event);
    void onDrained();
    void watchCheckWindow();

    X11Connection& m_connection;
    WindowManagerPresence m_known;
    bool m_dirty = false;
    platform::Connection m_events;
    platform::Connection m_drained;
};

} // namespace platform::x11
