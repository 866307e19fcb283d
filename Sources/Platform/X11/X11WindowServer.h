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
// Main thread or scan queue, each on its own connection. A server that does not
// answer within `timeoutSeconds` gives an empty list.

#include "Platform/WindowServer.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Screens.h"

namespace platform::x11 {

class X11WindowServer final : public WindowServer {
public:
    static constexpr double timeoutSeconds = 1.0;

    X11WindowServer(X11ThreadConnections& connections, X11Screens& screens);
    std::vector<WindowServerRecord> onScreenWindows() override;

private:
    X11ThreadConnections& m_connections;
    X11Screens& m_screens;
};

} // namespace platform::x11
