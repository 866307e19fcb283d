#include "Platform/X11/X11WindowServer.h"

#include "Platform/X11/X11FrontToBack.h"
#include "Platform/X11/X11Windows.h"

#include <cstddef>
#include <numeric>
#include <unordered_set>

namespace platform::x11 {

namespace {

constexpr std::int64_t dockLayer = 20;
constexpr std::int64_t floatingLayer = 3;
// Deeper than any window manager nests its frames.
constexpr int maxFrameDepth = 16;

// The server's stacking: the root's children bottom to top, and the one of them
// that holds each client (none: the client is gone). The parents of all clients
// are asked for at once, a round trip for each level a window manager nests
// its frames (one for those measured).
struct ServerStacking {
    ReadStatus status = ReadStatus::ok;
    std::vector<xcb_window_t> rootChildren;
    std::vector<std::optional<xcb_window_t>> frames;
};

ServerStacking readServerStacking(X11Connection& c, std::span<const xcb_window_t> clients, const Deadline& deadline)
{
    ServerStacking result;
    result.frames.resize(clients.size());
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
    const unsigned int rootTree = xcb_query_tree(c.get(), c.root()).sequence;
    std::vector<unsigned int> trees = askParents();
    const auto root = c.reply<xcb_query_tree_reply_t>(rootTree, deadline);
    if (!root.ok())
        return failed(root.status);
    const xcb_window_t* children = xcb_query_tree_children(root.value.get());
    result.rootChildren.assign(children, children + xcb_query_tree_children_length(root.value.get()));
    const std::unordered_set<xcb_window_t> topLevel(result.rootChildren.begin(), result.rootChildren.end());
    for (int depth = 1; !pending.empty(); ++depth) {
        std::vector<std::size_t> deeper;
        for (std::size_t k = 0; k < pending.size(); ++k) {
            const std::size_t i = pending[k];
            const auto tree = c.reply<xcb_query_tree_reply_t>(trees[k], deadline);
            if (tree.status == ReplyStatus::timedOut || tree.status == ReplyStatus::disconnected)
                return failed(tree.status);
            if (!tree.ok())
                continue; // gone
            const xcb_window_t parent = tree->parent;
            if (parent == c.root() || parent == XCB_WINDOW_NONE) {
                result.frames[i] = asked[i];
            } else if (topLevel.contains(parent)) {
                result.frames[i] = parent;
            } else if (depth < maxFrameDepth) {
                asked[i] = parent;
                deeper.push_back(i);
            }
        }
        pending = std::move(deeper);
        trees = askParents();
    }
    return result;
}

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
    const RootState root
        = readRoot(*c, RootFields::stacking | RootFields::currentDesktop | RootFields::activeWindow, deadline);
    if (root.status != ReadStatus::ok)
        return {};
    const ServerStacking server = readServerStacking(*c, root.stacking, deadline);
    if (server.status != ReadStatus::ok)
        return {};
    const auto stacking = FrontToBack::byFrames(root.stacking, server.frames, server.rootChildren);
    const auto infos = readClients(*c, stacking,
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
    FrontToBack::activeAhead(records, root.activeWindow);
    return records;
}

} // namespace platform::x11
