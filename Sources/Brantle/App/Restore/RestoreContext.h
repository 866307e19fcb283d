#pragma once
// What the restore controller and its three parts (layout learning, the
// restore run, after the restore) share: the services, the window list and
// the window writes, and a view of what the controller keeps for them to read:
// the display setup they work against, the session gate, the topology watch
// and the published properties (RestoreProperties.h). The controller alone
// changes those; each part keeps and changes its own state, and the others
// ask it through its face. The controller owns the context; the parts hold a
// reference.
//
// Main thread only. Frames are top-left coordinates relative to the primary
// display, y down.

#include "Brantle/App/Restore/RestoreProperties.h"
#include "Brantle/Windows/AX.h"
#include "Brantle/Windows/Backoff.h"
#include "Brantle/Windows/DisplaySetup.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/WindowList.h"
#include "Brantle/Windows/WindowWrites.h"
#include "BrantleCore/Restore/SessionGate.h"
#include "BrantleCore/Restore/TopologyWatch.h"
#include "BrantleCore/Scan/ScanGate.h"
#include "BrantleCore/Scan/ScanMode.h"
#include "Platform/Platform.h"

#include "Base/Date.h"

#include <memory>
#include <set>
#include <string>
#include <utility>

namespace brantle {

class Prefs;

class RestoreContext {
public:
    // Points of a window that must show on a display for it to be recorded or placed.
    static constexpr double sliver = 40;

    // The services the controller uses; all outlive it.
    struct Services {
        platform::Clock& clock;
        platform::MainLoop& loop;
        platform::SerialQueue& scanQueue;
        platform::WindowServer& windowServer;
        platform::AXObservers& observers;
        platform::Trust& trust;
        platform::Screens& screens;
        platform::Pointer& pointer;
        platform::Workspace& workspace;
        platform::Session& session;
        AX& ax;
        Backoff& backoff;
        Trace& trace;
        Prefs& prefs;
        // The bundle identifiers of the sibling product that restores windows itself.
        std::set<std::string> siblingBundleIDs;
        // The window list the restore controller drives; the organize controller scans through it too.
        std::shared_ptr<WindowList> list;
        // How both controllers write windows and read them back.
        std::shared_ptr<WindowWrites> writes;

        // A new window list and window writes over the platform, and the
        // sibling recognised by the identifiers set when the program was built.
        static Services over(const platform::Platform& platform, AX& ax, Backoff& backoff, Trace& trace, Prefs& prefs);
    };

    // Over what the controller keeps: it changes them, the parts read them.
    RestoreContext(Services services, const DisplaySetup& setup, const SessionGate& gate, const TopologyWatch& topology,
        const RestoreProperties& published);
    RestoreContext(const RestoreContext&) = delete;
    RestoreContext& operator=(const RestoreContext&) = delete;

    // Set once, when the controller is made.
    const Services services;
    const std::shared_ptr<WindowList> list;
    WindowWrites& writes;

    // The display setup the controller works against.
    const DisplaySetup& setup() const { return m_setup; }
    const RestoreProperties::Values& published() const { return m_published.values(); }
    // Paused while the sibling product runs or access is missing.
    bool isPaused() const { return published().mirelleRunning || !published().trusted; }
    // A display change is in progress: the topology has not settled yet.
    bool isChanging() const { return m_topology.isChanging(); }
    // The session gate is clear and no display change is in progress.
    bool isQuiet() const { return m_gate.isClear() && !isChanging(); }
    base::Date now() const { return services.clock.now(); }
    bool mouseButtonDown() const;
    // Windows changed without a write of the controllers (whose writes mark
    // it themselves): the latest scan no longer counts as fresh.
    void markScanStale() { list->gate.invalidate(); }
    template <class Message> void trace(Message&& message) { services.trace.log(std::forward<Message>(message)); }

    // Asks the window list for a scan and continues with it on the main thread
    // while `owner` lives.
    template <class Owner, class Action>
    void scan(const std::shared_ptr<Owner>& owner, WindowList::Force force, ScanMode mode, Action action);
    // The list's latest scan when it is fresh, else a new unforced scan.
    template <class Owner, class Action> void recentScan(const std::shared_ptr<Owner>& owner, Action action);

private:
    const DisplaySetup& m_setup;
    const SessionGate& m_gate;
    const TopologyWatch& m_topology;
    const RestoreProperties& m_published;
};

template <class Owner, class Action>
void RestoreContext::scan(const std::shared_ptr<Owner>& owner, WindowList::Force force, ScanMode mode, Action action)
{
    list->refresh(force, WindowList::ScanRequest { mode, std::nullopt },
        [weak = std::weak_ptr<Owner>(owner), action = std::move(action)](const ScannedWindows& windows) {
            if (const std::shared_ptr<Owner> self = weak.lock())
                action(*self, windows);
        });
}

template <class Owner, class Action> void RestoreContext::recentScan(const std::shared_ptr<Owner>& owner, Action action)
{
    if (list->gate.isFresh(now(), ScanGate::freshFor)) {
        action(*owner, list->latest);
        return;
    }
    scan(owner, WindowList::Force::no, ScanMode::normal(), std::move(action));
}

} // namespace brantle
