#include "Platform/X11/X11WindowServer.h"

#include "Platform/X11/X11Windows.h"

namespace platform::x11 {

namespace {

constexpr std::int64_t dockLayer = 20;
constexpr std::int64_t floatingLayer = 3;

} // namespace

X11WindowServer::X11WindowServer(X11ThreadConnections& connections, X11Screens& screens)
    : m_connections(connections)
    , m_screens(screens)
{
}

std::vector<WindowServerRecord> X11WindowServer::onScreenWindows()
{
    X11Connection* c = m_connections.forThisThread();
    if (!c)
        return {};
    const Deadline deadline = Deadline::after(timeoutSeconds);
    const RootState root = readRoot(*c, RootFields::stacking | RootFields::currentDesktop, deadline);
    if (root.status != ReadStatus::ok)
        return {};
    const auto infos = readClients(*c, root.stacking,
        ClientFields::pid | ClientFields::types | ClientFields::state | ClientFields::desktop | ClientFields::frame
            | ClientFields::mapState,
        deadline);
    const auto layout = m_screens.layout();
    const Atoms& a = c->atoms();
    std::vector<WindowServerRecord> records;
    for (auto it = infos.rbegin(); it != infos.rend(); ++it) {
        const ClientInfo& info = *it;
        if (info.status == ReadStatus::timedOut || info.status == ReadStatus::disconnected)
            return {};
        if (info.status != ReadStatus::ok || info.mapState != XCB_MAP_STATE_VIEWABLE
            || info.hasState(a.NET_WM_STATE_HIDDEN) || !info.onShownDesktop(root))
            continue;
        WindowServerRecord record;
        switch (info.kind(a)) {
        case WindowKind::desktop:
            continue;
        case WindowKind::untyped:
        case WindowKind::normal:
        case WindowKind::dialog:
        case WindowKind::utility:
            record.layer = 0;
            break;
        case WindowKind::dock:
            record.layer = dockLayer;
            break;
        case WindowKind::other:
            record.layer = floatingLayer;
            break;
        }
        if (info.pid)
            record.pid = *info.pid;
        record.number = info.window;
        if (const auto frame = info.frame())
            record.bounds = layout->coordinates.frameFromRoot(*frame);
        records.push_back(record);
    }
    return records;
}

} // namespace platform::x11
