/*
 * Builds the front to back list of on-screen windows: the root's stacking list is put in the order
 * of the server's frames, each client is read, and those that can be seen become records. Off the
 * main thread a watch per thread supplies the clients from what it kept; otherwise everything is
 * read afresh. All steps of a listing share one deadline, and a failed step gives an empty list
 * rather than a partial one.
 */
#include "Platform/X11/X11WindowServer.h"

#include "Platform/X11/X11ClientWatch.h"
#include "Platform/X11/X11FrontToBack.h"
#include "Platform/X11/X11Windows.h"

#include <cstddef>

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
    X11ClientWatch* watch = m_connections.onMainThread() ? nullptr : &watchFor(*c);
    // A watch that cannot follow is left out of this listing, which then reads everything as the
    // main thread does.
    if (watch && !watch->follow(deadline))
        watch = nullptr;
    // Asked ahead of the root's properties, so the answer is under way while readRoot waits.
    if (watch)
        watch->askRootChildren();
    const RootState root
        = readRoot(*c, RootFields::stacking | RootFields::currentDesktop | RootFields::activeWindow, deadline);
    if (root.status != ReadStatus::ok)
        return {};
    // Whatever happened before the server answered has been told by now.
    if (watch)
        watch->catchUp();
    const ServerStacking server
        = watch ? watch->stacking(root.stacking, deadline) : readServerStacking(*c, root.stacking, deadline);
    if (server.status != ReadStatus::ok)
        return {};
    const auto stacking = FrontToBack::byFrames(root.stacking, server.frames, server.rootChildren);
    const auto infos
        = watch ? watch->clients(stacking, deadline) : readClients(*c, stacking, X11ClientWatch::fields, deadline);
    const auto layout = m_screens.layout();
    const Atoms& a = c->atoms();
    std::vector<WindowServerRecord> records;
    // The stacking list runs from the bottom up, so it is walked backwards to get the front window
    // first.
    for (auto it = infos.rbegin(); it != infos.rend(); ++it) {
        const ClientInfo& info = *it;
        // One unanswered client voids the whole list, while a client that merely went is skipped
        // below.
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
        // Without a known pid the record keeps its default.
        if (info.pid)
            record.pid = *info.pid;
        record.number = info.window;
        if (const auto frame = info.frame())
            record.bounds = layout->coordinates.frameFromRoot(*frame);
        records.push_back(record);
    }
    // Works on the finished records, which must already be in front to back order.
    FrontToBack::activeAhead(records, root.activeWindow);
    return records;
}

std::optional<ClientInfo> X11WindowServer::listed(const X11Connection& connection, xcb_window_t window, double seconds)
{
    const X11ClientWatch* watch = nullptr;
    {
        // The lock guards the map alone. The lookup adds no entry, so a thread that never listed
        // anything gets none, as does one whose connection was replaced since.
        const std::lock_guard lock(m_mutex);
        const auto found = m_watches.find(std::this_thread::get_id());
        if (found != m_watches.end() && found->second && found->second->serial() == connection.serial())
            watch = found->second.get();
    }
    // The watch is this thread's own: only this thread uses it.
    return watch ? watch->listed(window, seconds) : std::nullopt;
}

X11ClientWatch& X11WindowServer::watchFor(X11Connection& connection)
{
    const std::lock_guard lock(m_mutex);
    // Creates an empty entry on a thread's first call. The returned reference stays good after the
    // lock is released, because other threads' insertions move neither map nodes nor the watch.
    std::unique_ptr<X11ClientWatch>& watch = m_watches[std::this_thread::get_id()];
    // A connection opened in place of a broken one has selected nothing yet
    // (and the one the watch had is gone).
    if (!watch || watch->serial() != connection.serial())
        watch = std::make_unique<X11ClientWatch>(connection);
    return *watch;
}

} // namespace platform::x11
