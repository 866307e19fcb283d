#pragma once
// Running applications and the desktop's own events (`platform::Workspace`, the
// virtual-desktop change included), over the window tracker.
//
// - A running application is a process owning managed clients (by _NET_WM_PID,
//   else the server's X-Resource answer); a process without windows is not
//   seen. Order: the order in which their first windows appeared.
// - Bundle identifier: the desktop-file id, found from the window's application
//   id hints (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE) or by its WM_CLASS
//   class (X11AppsDesktopEntries.h); else the class itself; else none.
//   Taken from the application's first ordinary window, else its first window.
// - Name: the desktop entry's Name in the user's language, else the class.
// - Policy: regular with a normal window, or an untyped one that is neither
//   transient nor kept off the taskbar; else accessory.
// - Launch: the first client of a new process. Quit: the process exits (watched
//   through a pidfd where the kernel has them and the process is local), or its
//   last client goes, whichever comes first; one signal either way.
// - Frontmost and activate: _NET_ACTIVE_WINDOW (activate picks the
//   application's topmost window on the current Space, a shown one first, and
//   asks with the time of the user's latest input to the program).
//
// Main thread, except `runningApplications` and `ownPid`, which read the list
// as the main thread last built it and may be called from any thread.

#include "Platform/Workspace.h"
#include "Platform/X11/X11AppsDesktopEntries.h"
#include "Platform/X11/X11UserTime.h"
#include "Platform/X11/X11WindowsTracker.h"

#include <map>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace platform::x11 {

class X11Apps final : public Workspace {
public:
    // `userTime` is the time the requests that activate a window carry.
    X11Apps(X11WindowsTracker& tracker, std::unique_ptr<DesktopEntries> entries, const X11UserTime& userTime);
    ~X11Apps() override;

    std::vector<RunningApp> runningApplications() override;
    std::optional<RunningApp> frontmostApplication() override;
    bool activate(base::ProcessId pid) override;
    base::ProcessId ownPid() override;
    std::optional<InstalledApp> installedApplication(const std::string& bundleID) override;
    std::optional<InstalledApp> installedApplicationAt(const std::string& path) override;

    // The bundle identifier a client gives its application (the rules above).
    std::optional<std::string> bundleIdOf(const TrackedClient& client);

private:
    struct Process {
        RunningApp app;
        std::uint64_t order = 0;
        std::unique_ptr<QSocketNotifier> exitWatch;
        int pidfd = -1;
    };

    void rebuild();
    void exited(std::int32_t pid);
    void watchExit(Process& process);
    void stopWatchingExit(Process& process);

    X11WindowsTracker& m_tracker;
    const X11UserTime& m_userTime;
    std::unique_ptr<DesktopEntries> m_entries;
    std::map<std::int32_t, Process> m_processes;
    std::uint64_t m_nextOrder = 0;
    mutable std::mutex m_mutex;
    std::vector<RunningApp> m_snapshot; // guarded by m_mutex
    platform::Connection m_clientsChanged;
    platform::Connection m_desktopChanged;
};

} // namespace platform::x11
