/*
 * Keeps a map from process id to accessibility observer, in which an entry appears only after at
 * least one notification has been registered. The sweep, a launch and the launch retries all go
 * through `watch`, which returns early for a process already in the map, so repeated calls add no
 * second observer. Notifications come back through `receive`, which compares the registration
 * number they carry with the map's before it calls `onChange`. Both back-offs are asked before an
 * application is contacted, and a timeout while registering is recorded in the one kept here.
 */
#include "Brantle/Windows/WindowWatcher.h"

#include <set>

namespace brantle {

using platform::AXError;
using platform::RunningApp;

std::shared_ptr<WindowWatcher> WindowWatcher::create(Services services)
{
    // The constructor is private, so std::make_shared cannot reach it. A shared owner is needed
    // because `weak_from_this` yields an empty pointer without one.
    return std::shared_ptr<WindowWatcher>(new WindowWatcher(services));
}

WindowWatcher::WindowWatcher(Services services)
    : m_services(services)
    , m_ownPID(services.workspace.ownPid())
{
}

bool WindowWatcher::watch(const RunningApp& app)
{
    const base::ProcessId pid = app.pid;
    if (m_observers.contains(pid))
        return true;
    if (pid == m_ownPID || app.policy != platform::ActivationPolicy::regular || app.terminated)
        return false;
    const base::Date now = m_services.ax.clock().now();
    if (m_services.backoff.isSkipped(pid) || m_registerBackoff.isSkipped(pid, now))
        return false;

    // Numbers are not reused: if a process is watched as 1, unwatched and watched again as 2, a
    // late callback carrying 1 no longer matches in `receive`.
    const std::uint64_t registration = m_nextRegistration++;
    // Weak, because the watcher owns the observer that holds this callback; a strong pointer would
    // keep both alive for good.
    std::weak_ptr<WindowWatcher> weak = weak_from_this();
    std::unique_ptr<platform::AXObserver> observer = m_services.observers.createObserver(
        pid, [weak, pid, registration](const platform::ElementRef&, const std::string& name) {
            if (auto watcher = weak.lock())
                watcher->receive(pid, registration, name);
        });
    if (!observer)
        return false;

    const platform::ElementRef element = m_services.ax.application(pid);
    int registered = 0;
    for (std::string_view name : notifications) {
        const AX::Call call = m_services.ax.timed([&] { return observer->addNotification(element, name); });
        if (call.error == AXError::success || call.error == AXError::notificationAlreadyRegistered) {
            ++registered;
        } else if (call.timedOut) {
            // Asking for the remaining names could mean waiting out a timeout for each. Names
            // registered before this one still count, so two successes followed by a timeout leave
            // the application watched.
            m_registerBackoff.timedOut(pid, now);
            break;
        }
        // Any other failure: the application does not offer this one.
    }
    if (registered == 0)
        return false;
    observer->attach();
    m_observers.emplace(pid, Watched { std::move(observer), registration });
    return true;
}

void WindowWatcher::watchAll()
{
    const std::vector<RunningApp> apps = m_services.workspace.runningApplications();
    std::set<base::ProcessId> alive;
    for (const RunningApp& app : apps)
        alive.insert(app.pid);
    // Pruned before the loop, since `watch` consults this back-off. `alive` holds every running
    // process, not just the regular ones.
    m_registerBackoff.prune(m_services.ax.clock().now(), alive);
    for (const RunningApp& app : apps)
        watch(app);
}

std::optional<RunningApp> WindowWatcher::running(base::ProcessId pid)
{
    // A non-const reference, so that the match can be moved out of the temporary list, which lives
    // until the loop ends.
    for (RunningApp& app : m_services.workspace.runningApplications())
        if (app.pid == pid)
            return std::move(app);
    return std::nullopt;
}

void WindowWatcher::watchLaunched(const RunningApp& app)
{
    if (watch(app))
        return;
    const base::Date now = m_services.ax.clock().now();
    const MainTimer timer(m_services.loop);
    // Every delay counts from the same `now`: the last retry is due 4 s after the launch, not 6 s.
    for (double delay : launchRetries) {
        timer.once(now + delay, retryTolerance,
            MainTimer::weakly(
                shared_from_this(), [pid = app.pid](WindowWatcher& watcher) { watcher.retryLaunched(pid); }));
    }
}

void WindowWatcher::retryLaunched(base::ProcessId pid)
{
    // The application as it is now: it may have quit meanwhile.
    const std::optional<RunningApp> current = running(pid);
    if (!current || current->terminated || !watch(*current))
        return;
    if (const OnChange callback = onChange)
        callback(pid, std::string(watchedName));
}

void WindowWatcher::unwatch(base::ProcessId pid)
{
    m_observers.erase(pid);
}

void WindowWatcher::stopAll()
{
    m_observers.clear();
}

void WindowWatcher::receive(base::ProcessId pid, std::uint64_t registration, const std::string& name)
{
    const auto found = m_observers.find(pid);
    if (found == m_observers.end() || found->second.registration != registration)
        return;
    // A copy: the callback may replace itself.
    if (const OnChange callback = onChange)
        callback(pid, name);
}

} // namespace brantle
