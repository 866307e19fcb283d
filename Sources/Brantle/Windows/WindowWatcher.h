#pragma once
// Keeps one accessibility observer per regular application and reports every
// window notification of interest as (process id, notification name) through
// `onChange`, on the main thread. It decides nothing: what a notification means
// is the restore controller's business. Besides the six names of
// `notifications`, `onChange` receives "watched" when an application that
// could not be registered at launch became watched by a retry.
//
// Main thread only. Owned by a std::shared_ptr (make it with `create`):
// observer callbacks and launch retries hold it weakly and find out, by process
// id and registration, whether the observer they belong to is still the current
// one, so a notification after the application quit, after `unwatch` or after
// `stopAll` does nothing.

#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/MainTimer.h"
#include "BrantleCore/Scan/AppBackoff.h"
#include "Platform/Accessibility.h"
#include "Platform/MainLoop.h"
#include "Platform/Workspace.h"

#include "Base/Ids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace brantle {

class WindowWatcher : public std::enable_shared_from_this<WindowWatcher> {
public:
    using OnChange = std::function<void(base::ProcessId pid, const std::string& name)>;

    static constexpr std::array<std::string_view, 6> notifications { platform::ax::notification::windowCreated,
        platform::ax::notification::uiElementDestroyed, platform::ax::notification::windowMoved,
        platform::ax::notification::windowResized, platform::ax::notification::windowMiniaturized,
        platform::ax::notification::windowDeminiaturized };
    // Seconds after a launch at which a failed registration is tried again.
    static constexpr std::array<double, 3> launchRetries { 0.5, 1.5, 4.0 };
    static constexpr double retryTolerance = 0.2;
    static constexpr std::string_view watchedName = "watched";

    struct Services {
        AX& ax;
        Backoff& backoff;
        platform::AXObservers& observers;
        platform::Workspace& workspace;
        platform::MainLoop& loop;
    };

    static std::shared_ptr<WindowWatcher> create(Services services);
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    OnChange onChange;

    // Tries to watch every running application.
    void watchAll();
    // Watches a newly launched application, trying again 0.5, 1.5 and 4 s later
    // when it cannot be registered yet.
    void watchLaunched(const platform::RunningApp& app);
    void unwatch(base::ProcessId pid);
    void stopAll();

    bool isWatching(base::ProcessId pid) const { return m_observers.contains(pid); }
    // The back-off of applications whose registration timed out.
    const AppBackoff& registerBackoff() const { return m_registerBackoff; }

private:
    explicit WindowWatcher(Services services);

    struct Watched {
        std::unique_ptr<platform::AXObserver> observer;
        std::uint64_t registration = 0; // tells this observer's callbacks from an earlier one's
    };

    // True when the application is watched afterwards.
    bool watch(const platform::RunningApp& app);
    void receive(base::ProcessId pid, std::uint64_t registration, const std::string& name);
    void retryLaunched(base::ProcessId pid);
    std::optional<platform::RunningApp> running(base::ProcessId pid);

    Services m_services;
    std::map<base::ProcessId, Watched> m_observers;
    base::ProcessId m_ownPID;
    AppBackoff m_registerBackoff;
    std::uint64_t m_nextRegistration = 1;
};

} // namespace brantle
