#pragma once
// Notices at once when the window manager goes away, starts or is replaced
// (the changes `platform::Trust` reports), on the main connection.
//
// A window manager runs when both hold: the root's _NET_SUPPORTING_WM_CHECK
// names a window that names itself and _NET_SUPPORTED lists _NET_CLIENT_LIST
// (an EWMH window manager announced itself), and some client holds the root's
// substructure redirect (the server lists it in the root's event masks: the
// window manager really manages). The presence is read again after every batch
// of events that can change it: the check window's destruction (it is watched
// itself), the root's check and supported properties, and the reparenting
// and creation of the root's children (a window manager that dies hands its
// clients back to the root; one that starts frames them).
//
// `changed` carries each transition: false when the window manager went away,
// true when one runs again; a window manager replaced by another between two
// reads (a new check window) gives false, then true, so users read every
// window afresh. Main thread only.

#include "Platform/Signal.h"
#include "Platform/X11/X11Connection.h"

#include <optional>

namespace platform::x11 {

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
