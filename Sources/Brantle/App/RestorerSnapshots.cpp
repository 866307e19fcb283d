// Learning where the user puts windows: window changes become debounced
// snapshots, snapshots are committed into the display memory, and the memory
// is written to the state file.

#include "Brantle/App/Restorer.h"

#include "Brantle/Windows/TraceText.h"
#include "VelmorCore/Geometry/Geometry.h"

namespace brantle {

void Restorer::windowsChanged(base::ProcessId pid, const std::string& name)
{
    if (isPaused())
        return;
    const bool created = name == platform::ax::notification::windowCreated || name == WindowWatcher::watchedName;
    if (created || name == platform::ax::notification::windowMiniaturized
        || name == platform::ax::notification::windowDeminiaturized)
        m_list->dirty.insert(pid);
    markScanStale();
    framesChanged();
    if (created && m_followUp.isOpen(now(), m_setup.key()))
        armOnce("late", now() + lateDelay, 0.2, weakly([](Restorer& r) { r.latePass(); }));
}

void Restorer::framesChanged()
{
    if (isPaused())
        return;
    m_snapshots.framesChanged(now());
    armSnapshot();
}

void Restorer::sweep()
{
    // Access can end while we run (the window manager quits): notice it here,
    // since the trust poll only runs while paused.
    if (m_services.trust.isTrusted(platform::Trust::Prompt::no) != m_trusted) {
        updatePause();
        return;
    }
    if (isPaused())
        return;
    m_watcher->watchAll();
    framesChanged();
}

void Restorer::takeSnapshot()
{
    if (isPaused() || DisplaySetup::current(m_services.screens).key() != m_setup.key())
        return;
    scan(WindowList::Force::no, ScanMode::normal(), [](Restorer& r, const ScannedWindows& scan) {
        if (r.isPaused() || DisplaySetup::current(r.m_services.screens).key() != r.m_setup.key())
            return;
        std::int64_t listed = 0;
        std::set<base::WindowId> ids;
        for (const auto& [id, window] : scan) {
            ids.insert(id);
            if (window.listed)
                ++listed;
        }
        r.publish(r.m_watching, listed, Property::watching);
        r.m_memory.forget(ids);
        r.m_followUp.forget(ids);
        if (r.m_snapshots.take(r.snapshot(scan)) == SnapshotGuard::Take::refused) {
            // Refused before its debounce has passed (a timer that ran early):
            // try again then, or a quiet desktop is never learned.
            r.armSnapshot();
            return;
        }
        // An unchanged snapshot that replaced the pending one moved its commit
        // later; a pending snapshot must never be left without a commit timer.
        r.armCommit();
    });
}

void Restorer::armSnapshot()
{
    if (const std::optional<base::Date> due = m_snapshots.snapshotDue())
        armOnce("snapshot", *due, 0.3, weakly([](Restorer& r) { r.takeSnapshot(); }));
}

void Restorer::armCommit()
{
    if (m_snapshots.isFrozen())
        return;
    if (const std::optional<base::Date> due = m_snapshots.commitDue())
        armOnce("commit", *due, 0.3, weakly([](Restorer& r) { r.commit(); }));
}

Snapshot Restorer::snapshot(const ScannedWindows& scan) const
{
    const std::vector<base::Rect> displays = m_setup.frames();
    velmor::DisplayMemory::LiveWindows windows;
    for (const auto& [id, window] : scan) {
        if (!window.listed || window.minimized || window.fullScreen || !window.frame)
            continue;
        if (!velmor::Geometry::shows(*window.frame, displays, sliver))
            continue;
        windows.emplace(id,
            velmor::DisplayMemory::Live(window.signature, window.frame,
                window.maximized ? velmor::DisplayMemory::Maximized::yes : velmor::DisplayMemory::Maximized::no));
    }
    return Snapshot { m_setup.key(), std::move(windows), now() };
}

velmor::DisplayMemory::LiveWindows Restorer::live(
    const ScannedWindows& scan, const std::optional<std::string>& comingFrom) const
{
    const std::map<base::WindowId, base::Rect> remembered
        = comingFrom ? m_memory.frames(*comingFrom) : std::map<base::WindowId, base::Rect>();
    velmor::DisplayMemory::LiveWindows windows;
    for (const auto& [id, window] : scan) {
        const auto found = remembered.find(id);
        windows.emplace(id,
            velmor::DisplayMemory::Live(
                window.signature, found != remembered.end() ? std::optional(found->second) : window.frame));
    }
    return windows;
}

void Restorer::commit()
{
    const std::optional<Snapshot> committed = m_snapshots.commit(now());
    if (!committed) {
        // Refused before its delay has passed: a pending snapshot always becomes
        // memory once the delay is over.
        armCommit();
        return;
    }
    if (committed->config != m_setup.key())
        return;
    m_memory.record(
        m_declined.learnable(m_tidyLedger.learnable(committed->windows, committed->config), committed->config),
        committed->config, committed->taken);
    scheduleSave();
}

void Restorer::saveNow()
{
    if (isPaused())
        return;
    scan(WindowList::Force::yes, ScanMode::normal(), [](Restorer& r, const ScannedWindows& scan) {
        if (r.isPaused())
            return;
        Snapshot taken = r.snapshot(scan);
        if (!r.m_snapshots.saveNow(taken)) {
            r.trace([&] { return TraceText::saveNowRefused(r.m_snapshots.reasons); });
            return;
        }
        r.m_memory.record(taken.windows, taken.config, taken.taken);
        r.m_declined.clear(); // the user says this is the layout
        const auto windows = static_cast<std::int64_t>(taken.windows.size());
        // Said at every press: a file that refuses every save is otherwise
        // named only at its first failure.
        if (const base::Status written = r.writeState(); !written) {
            r.trace([&] { return TraceText::saveNowFailed(windows, taken.config, written.error()); });
            return;
        }
        r.publish(r.m_lastSaved, std::optional(r.now()), Property::lastSaved);
        r.trace([&] { return TraceText::savedNow(windows, taken.config); });
    });
}

void Restorer::scheduleSave()
{
    armOnce("save", now() + saveDelay, 1, weakly([](Restorer& r) { r.save(); }));
}

void Restorer::save()
{
    writeState();
}

base::Status Restorer::saveState()
{
    return m_store.save(RestoreState { RestoreState::currentVersion, m_memory, m_organizeUndo });
}

base::Status Restorer::writeState()
{
    base::Status saved = saveState();
    // The same failure again (a file kept in place refuses every save) is said once.
    if (!saved && saved.error() != m_lastSaveError)
        trace([&] { return TraceText::saveFailed(saved.error()); });
    m_lastSaveError = saved ? std::string() : saved.error();
    return saved;
}

} // namespace brantle
