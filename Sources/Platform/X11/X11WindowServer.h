#pragma once
// The on-screen windows front to back (`platform::WindowServer`): the clients of
// the window manager's _NET_CLIENT_LIST_STACKING as the server stacks their
// frames, the active window ahead of the windows it does not overlap
// (X11FrontToBack.h). On screen: viewable, not minimized, on the current Space
// (ClientInfo::onShownDesktop); desktop windows are left out. Layer 0 for
// normal, dialog, utility and untyped windows, 20 for docks, 3 for the rest
// (menus, splashes, notifications); the pid from _NET_WM_PID or the server;
// bounds = the outer frame, as the accessibility frames measure it.
//
// Main thread or scan queue, each on its own connection. Another thread than the
// main one keeps what it read of the clients between two listings and reads
// again only what changed (X11ClientWatch.h); the main thread, whose connection
// hands its events to the main thread's handlers, reads everything each time.
// A server that does not answer within `timeoutSeconds` gives an empty list.

#include "Platform/WindowServer.h"
#include "Platform/X11/X11ClientWatch.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Screens.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::x11 {

class X11WindowServer final : public WindowServer {
public:
    static constexpr double timeoutSeconds = 1.0;

    X11WindowServer(X11ThreadConnections& connections, X11Screens& screens);
    std::vector<WindowServerRecord> onScreenWindows() override;
    // What the last listing on this thread, over `connection`, had of `window`
    // (X11ClientWatch::listed); none on the main thread, whose listings read
    // everything and keep nothing.
    std::optional<ClientInfo> listed(const X11Connection& connection, xcb_window_t window, double seconds);

private:
    X11ClientWatch& watchFor(X11Connection& connection);

    X11ThreadConnections& m_connections;
    X11Screens& m_screens;
    std::mutex m_mutex;
    std::map<std::thread::id, std::unique_ptr<X11ClientWatch>> m_watches;
};

} // namespace platform::x11
