/*
 * Turns the window tracker's clients into a list of running applications and announces their
 * launches and quits. A client-list change runs rebuild, which groups clients by process, updates
 * the process map and publishes a copy of it. A quit can also arrive through a process's pidfd,
 * and the terminated flag shared by both paths keeps it from being announced twice. The process
 * map is used without a lock on the main thread, while the published copy is guarded by the mutex
 * for readers on other threads.
 */
#include "Platform/X11/X11Apps.h"

#include "Platform/X11/X11Windows.h"

#include <QSocketNotifier>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::x11 {

namespace {

// One limit for both reads of an activation together, not for each of them.
constexpr double readSeconds = 2.0;
constexpr std::uint32_t sourcePager = 2;

// Decides which window speaks for its process and, with the taskbar flag, whether the process is
// regular. An untyped transient window does not count, since it belongs to another window.
bool ordinary(const TrackedClient& c)
{
    return c.kind == WindowKind::normal || (c.kind == WindowKind::untyped && !c.transient);
}

InstalledApp installed(const DesktopEntry& entry)
{
    return { entry.id, entry.path, entry.name, entry.icon };
}

} // namespace

X11Apps::X11Apps(X11WindowsTracker& tracker, std::unique_ptr<DesktopEntries> entries, const X11UserTime& userTime)
    : m_tracker(tracker)
    , m_userTime(userTime)
    , m_entries(std::move(entries))
{
    m_clientsChanged = tracker.clientsChanged.connect([this] { rebuild(); });
    m_desktopChanged = tracker.currentDesktopChanged.connect([this] { activeSpaceDidChange.emit(); });
    // Takes in the clients that are there already. Their launches are emitted before a listener
    // can connect to this object, so a listener has to read the list for them.
    rebuild();
}

X11Apps::~X11Apps()
{
    for (auto& [pid, process] : m_processes) {
        // The notifier goes before its descriptor is closed, so that it never watches a closed or
        // reused number.
        process.exitWatch.reset();
        if (process.pidfd >= 0)
            ::close(process.pidfd);
    }
}

// A hint counts only when a desktop entry has that id, otherwise the next source is tried. The
// window class is the last resort and is returned even without an entry, so the result is not
// proof that an entry exists.
std::optional<std::string> X11Apps::bundleIdOf(const TrackedClient& client)
{
    for (const auto& hint : { client.gtkApplicationId, client.kdeDesktopFile }) {
        if (!hint)
            continue;
        std::string id = *hint;
        // Drops the 8 characters of the suffix, so "org.kde.dolphin.desktop" is looked up as
        // "org.kde.dolphin".
        if (id.ends_with(".desktop"))
            id.resize(id.size() - 8);
        if (auto entry = m_entries->byId(id))
            return entry->id;
    }
    if (!client.wmClass)
        return std::nullopt;
    if (auto entry = m_entries->forWindowClass(client.wmClass->className))
        return entry->id;
    return client.wmClass->className;
}

// Works in three stages: drop processes without clients, add or refresh the others, then publish
// and emit. Signals come last because a handler may read the list or cause another rebuild, and
// must find the map complete.
void X11Apps::rebuild()
{
    std::map<std::int32_t, std::vector<const TrackedClient*>> byPid;
    for (const xcb_window_t w : m_tracker.order()) {
        const TrackedClient* c = m_tracker.client(w);
        if (c && c->pid)
            byPid[*c->pid].push_back(c);
    }

    std::vector<RunningApp> gone;
    for (auto it = m_processes.begin(); it != m_processes.end();) {
        if (byPid.count(it->first)) {
            ++it;
            continue;
        }
        // A process whose exit was seen through its pidfd has been announced already and is only
        // removed here.
        if (!it->second.app.terminated) {
            it->second.app.terminated = true;
            gone.push_back(it->second.app);
        }
        stopWatchingExit(it->second);
        it = m_processes.erase(it);
    }

    std::vector<std::int32_t> launched;
    for (const auto& [pid, clients] : byPid) {
        const auto rep
            = std::find_if(clients.begin(), clients.end(), [](const TrackedClient* c) { return ordinary(*c); });
        // Each group was created by adding a client, so front() exists when no ordinary window
        // does.
        const TrackedClient& representative = rep != clients.end() ? **rep : *clients.front();
        RunningApp app;
        app.pid = base::ProcessId { pid };
        app.bundleID = bundleIdOf(representative);
        if (app.bundleID) {
            if (auto entry = m_entries->byId(*app.bundleID))
                app.localizedName = entry->name;
        }
        if (!app.localizedName && representative.wmClass)
            app.localizedName = representative.wmClass->className;
        // One ordinary window on the taskbar is enough. A process whose ordinary windows are all
        // kept off it is accessory.
        const bool regular = std::any_of(
            clients.begin(), clients.end(), [](const TrackedClient* c) { return ordinary(*c) && !c->skipTaskbar; });
        app.policy = regular ? ActivationPolicy::regular : ActivationPolicy::accessory;

        // A known process keeps its order number, its exit watch and its pidfd; only the
        // application data is replaced.
        auto [it, added] = m_processes.try_emplace(pid);
        if (added) {
            it->second.order = m_nextOrder++;
            launched.push_back(pid);
        }
        // An exited process can still have clients listed for a moment. Carrying the flag over
        // keeps this refresh from showing it as running again.
        app.terminated = it->second.app.terminated;
        it->second.app = std::move(app);
        // Needs the application data stored just before, since the watch takes its pid from there.
        if (added)
            watchExit(it->second);
    }

    std::vector<const Process*> ordered;
    for (const auto& [pid, process] : m_processes)
        ordered.push_back(&process);
    // The map is sorted by pid, so the order of appearance has to be restored for the published
    // list.
    std::sort(ordered.begin(), ordered.end(), [](const Process* a, const Process* b) { return a->order < b->order; });
    std::vector<RunningApp> snapshot;
    for (const Process* p : ordered)
        snapshot.push_back(p->app);
    {
        std::lock_guard lock(m_mutex);
        m_snapshot = std::move(snapshot);
    }
    for (const RunningApp& app : gone)
        didTerminate.emit(app);
    for (const std::int32_t pid : launched) {
        // A handler of an earlier signal may have removed the process, hence the new lookup. The
        // signal gets a copy, which stays valid if a handler changes the map.
        if (const auto it = m_processes.find(pid); it != m_processes.end())
            didLaunch.emit(RunningApp(it->second.app));
    }
}

void X11Apps::stopWatchingExit(Process& process)
{
    if (process.exitWatch) {
        // Its own signal may be on the stack (a handler of the quit can make the
        // list change): the notifier goes on a later turn of the loop.
        process.exitWatch->setEnabled(false);
        QObject::disconnect(process.exitWatch.get(), nullptr, nullptr, nullptr);
        process.exitWatch.release()->deleteLater();
    }
    if (process.pidfd >= 0)
        ::close(process.pidfd);
    process.pidfd = -1;
}

// A pidfd becomes readable when its process ends, which makes the notifier call exited. Without
// one, the quit is noticed when the last client goes.
void X11Apps::watchExit(Process& process)
{
#ifdef SYS_pidfd_open
    const std::int32_t pid = base::raw(process.app.pid);
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0)
        return; // no such local process (another host's pid) or an old kernel: the windows tell
    process.pidfd = static_cast<int>(fd);
    process.exitWatch = std::make_unique<QSocketNotifier>(static_cast<qintptr>(fd), QSocketNotifier::Read);
    QObject::connect(
        process.exitWatch.get(), &QSocketNotifier::activated, process.exitWatch.get(), [this, pid] { exited(pid); });
#else
    (void)process;
#endif
}

void X11Apps::exited(std::int32_t pid)
{
    const auto it = m_processes.find(pid);
    if (it == m_processes.end())
        return;
    // The descriptor stays readable after the exit, so an enabled notifier would fire again on
    // each turn of the loop. The map entry stays until rebuild finds no client of the process.
    it->second.exitWatch->setEnabled(false);
    if (it->second.app.terminated)
        return;
    it->second.app.terminated = true;
    {
        // The published copy is corrected in place, and the lock is released before the signal so
        // that a handler can read the list.
        std::lock_guard lock(m_mutex);
        for (RunningApp& app : m_snapshot) {
            if (base::raw(app.pid) == pid)
                app.terminated = true;
        }
    }
    didTerminate.emit(RunningApp(it->second.app));
}

std::vector<RunningApp> X11Apps::runningApplications()
{
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

std::optional<RunningApp> X11Apps::frontmostApplication()
{
    const auto active = m_tracker.activeWindow();
    const TrackedClient* client = active ? m_tracker.client(*active) : nullptr;
    if (!client || !client->pid)
        return std::nullopt;
    const auto it = m_processes.find(*client->pid);
    if (it == m_processes.end())
        return std::nullopt;
    return it->second.app;
}

// True means that the request was sent, not that the window manager followed it. False means that
// the root could not be read in time or that no window of the process qualifies.
bool X11Apps::activate(base::ProcessId pid)
{
    X11Connection& c = m_tracker.connection();
    const Deadline deadline = Deadline::after(readSeconds);
    const RootState root = readRoot(c, RootFields::stacking | RootFields::currentDesktop, deadline);
    if (root.status != ReadStatus::ok)
        return false;
    std::vector<xcb_window_t> own;
    for (const xcb_window_t w : root.stacking) {
        const TrackedClient* client = m_tracker.client(w);
        if (client && client->pid == base::raw(pid))
            own.push_back(w);
    }
    const auto infos
        = readClients(c, own, ClientFields::desktop | ClientFields::state | ClientFields::mapState, deadline);
    std::optional<xcb_window_t> chosen;
    // Stacking runs from bottom to top, so this walks from the topmost window down. With a shown
    // window below a hidden one, the hidden one is kept first as a fallback, then the shown one
    // replaces it and ends the search.
    for (auto it = infos.rbegin(); it != infos.rend(); ++it) {
        if (it->status != ReadStatus::ok || !it->onShownDesktop(root))
            continue;
        if (!it->hasState(c.atoms().NET_WM_STATE_HIDDEN)) {
            chosen = it->window;
            break;
        }
        if (!chosen)
            chosen = it->window;
    }
    if (!chosen)
        return false;
    sendToWindowManager(c, *chosen, c.atoms().NET_ACTIVE_WINDOW, { sourcePager, m_userTime.latest(), 0 });
    c.flush();
    return true;
}

base::ProcessId X11Apps::ownPid()
{
    return base::ProcessId { static_cast<std::int32_t>(::getpid()) };
}

std::optional<InstalledApp> X11Apps::installedApplication(const std::string& bundleID)
{
    const auto entry = m_entries->byId(bundleID);
    return entry ? std::optional(installed(*entry)) : std::nullopt;
}

std::optional<InstalledApp> X11Apps::installedApplicationAt(const std::string& path)
{
    const auto entry = m_entries->read(path);
    return entry ? std::optional(installed(*entry)) : std::nullopt;
}

} // namespace platform::x11
