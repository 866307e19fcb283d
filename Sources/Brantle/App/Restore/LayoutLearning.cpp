// Learning where the user puts windows: window changes become debounced
// snapshots, snapshots are committed into the display memory, and the memory
// is written to the state file.

#include "Brantle/App/Restore/LayoutLearning.h"

#include "Brantle/Windows/TraceText.h"
#include "VelmorCore/Displays/DisplaySettle.h"
#include "VelmorCore/Geometry/Geometry.h"

namespace brantle {

std::shared_ptr<LayoutLearning> LayoutLearning::create(RestoreContext& context, StateFile& file)
{
    // The constructor is private, so std::make_shared cannot be used. The signal is connected here
    // and not in the constructor because a weak pointer to the object needs its shared owner to
    // exist first; held weakly, the stored connection does not keep the object alive.
    std::shared_ptr<LayoutLearning> learning(new LayoutLearning(context, file));
    // A new organize undo record is written with the memory, soon.
    learning->m_undoChanged = file.organizeUndoChanged.connect([weak = std::weak_ptr<LayoutLearning>(learning)] {
        if (const auto self = weak.lock())
            self->scheduleSave();
    });
    return learning;
}

LayoutLearning::LayoutLearning(RestoreContext& context, StateFile& file)
    : m_context(context)
    , m_timer(context.services.loop)
    , m_file(file)
{
    const RestoreStore::Loaded& loaded = m_file.loaded();
    m_memory = loaded.state.memory;
    // A file that could not be used costs every remembered layout: say so, and where it went.
    if (loaded.setAsideAs)
        m_context.trace(
            [&] { return TraceText::stateFileSetAside(loaded.error, loaded.setAsideAs->filename().string()); });
    else if (!loaded.notSetAside.empty())
        m_context.trace([&] { return TraceText::stateFileKept(loaded.error, loaded.notSetAside); });
}

void LayoutLearning::armOnce(std::string_view name, base::Date at, double tolerance, MainTimer::Callback action)
{
    // The timer is filed under its name, so arming the same name again replaces the entry instead
    // of adding a second one.
    m_timers.arm(name, m_timer.once(at, tolerance, std::move(action)));
}

void LayoutLearning::framesChanged()
{
    if (m_context.isPaused())
        return;
    // The guard has to hear of the change first: armSnapshot reads its due date from the guard.
    m_snapshots.framesChanged(now());
    armSnapshot();
}

void LayoutLearning::learnAgain()
{
    // A thaw lifts one reason while others may remain, so the guard is asked whether any is left
    // before the windows count as changed.
    if (!m_snapshots.isFrozen())
        framesChanged();
}

void LayoutLearning::takeSnapshot()
{
    // True while paused, or while the displays present now differ from the setup the context still
    // works with. A snapshot taken then would file the windows of one display set under the key of
    // another.
    auto elsewhere = [](const RestoreContext& context) {
        return context.isPaused() || DisplaySetup::current(context.services.screens).key() != context.setup().key();
    };
    if (elsewhere(m_context))
        return;
    m_context.scan(shared_from_this(), WindowList::Force::no, ScanMode::normal(),
        [elsewhere](LayoutLearning& learning, const ScannedWindows& scan) {
            // Asked a second time because a pause or a display change may have come between the
            // request and the scan's answer.
            if (!elsewhere(learning.m_context))
                learning.snapshotScanned(scan);
        });
}

void LayoutLearning::snapshotScanned(const ScannedWindows& scan)
{
    // The ids take in every scanned window, the count just the listed ones: with five windows
    // scanned and two of them unlisted, five ids and a count of 3 are announced.
    std::int64_t listed = 0;
    std::set<base::WindowId> ids;
    for (const auto& [id, window] : scan) {
        ids.insert(id);
        if (window.listed)
            ++listed;
    }
    // The memory and the listeners hear which windows exist before the guard decides, so this
    // happens even when the snapshot is refused.
    m_memory.forget(ids);
    scanned.emit(ids, listed);
    if (m_snapshots.take(snapshot(scan)) == SnapshotGuard::Take::refused) {
        // Refused before its debounce has passed (a timer that ran early):
        // try again then, or a quiet desktop is never learned.
        armSnapshot();
        return;
    }
    // An unchanged snapshot that replaced the pending one moved its commit
    // later; a pending snapshot must never be left without a commit timer.
    armCommit();
}

void LayoutLearning::armSnapshot()
{
    // Without a due date no timer is armed, and one already armed under this name is left as it
    // is.
    if (const std::optional<base::Date> due = m_snapshots.snapshotDue())
        armOnce("snapshot", *due, 0.3, weakly([](LayoutLearning& l) { l.takeSnapshot(); }));
}

void LayoutLearning::armCommit()
{
    // While frozen, no commit is armed. After the thaw, learnAgain starts over with a fresh
    // snapshot, and that one arms the commit.
    if (m_snapshots.isFrozen())
        return;
    if (const std::optional<base::Date> due = m_snapshots.commitDue())
        armOnce("commit", *due, 0.3, weakly([](LayoutLearning& l) { l.commit(); }));
}

Snapshot LayoutLearning::snapshot(const ScannedWindows& scan) const
{
    const std::vector<base::Rect> displays = m_context.setup().frames();
    velmor::DisplayMemory::LiveWindows windows;
    for (const auto& [id, window] : scan) {
        // A minimized or full-screen window, or one without a frame, has no place of its own on
        // the desktop to learn.
        if (!window.listed || window.minimized || window.fullScreen || !window.frame)
            continue;
        // A window that shows too little of itself on the setup's displays is left out too, so an
        // off-screen position is not learned as the user's choice.
        if (!velmor::Geometry::shows(*window.frame, displays, RestoreContext::sliver))
            continue;
        windows.emplace(id,
            velmor::DisplayMemory::Live(window.signature, window.frame,
                window.maximized ? velmor::DisplayMemory::Maximized::yes : velmor::DisplayMemory::Maximized::no));
    }
    return Snapshot { m_context.setup().key(), std::move(windows), now() };
}

velmor::DisplayMemory::LiveWindows LayoutLearning::live(
    const ScannedWindows& scan, const std::optional<std::string>& comingFrom) const
{
    // Without a configuration to come from, the lookup stays empty and each window keeps its
    // scanned frame.
    const std::map<base::WindowId, base::Rect> remembered
        = comingFrom ? m_memory.frames(*comingFrom) : std::map<base::WindowId, base::Rect>();
    velmor::DisplayMemory::LiveWindows windows;
    // Unlike a snapshot, this leaves no window out, minimized and unlisted ones included. A window
    // scanned at x = 0 but remembered at x = 1920 under `comingFrom` goes in at 1920; one with no
    // remembered frame goes in as scanned, possibly with no frame at all.
    for (const auto& [id, window] : scan) {
        const auto found = remembered.find(id);
        windows.emplace(id,
            velmor::DisplayMemory::Live(
                window.signature, found != remembered.end() ? std::optional(found->second) : window.frame));
    }
    return windows;
}

DisplayChangePlan LayoutLearning::plan(const ScannedWindows& scan, const std::optional<std::string>& comingFrom,
    std::span<const velmor::DisplayMapping::Display> from, std::span<const SetupDisplay> to,
    const DisplayChangePlan::Tidy& tidy)
{
    // The windows `live` gives their remembered frame of before: on a display
    // that stays they keep that place, wherever the desktop put them meanwhile.
    std::set<base::WindowId> remembered;
    // Collects the same ids whose frames `live` replaces: those remembered under `comingFrom` and
    // present in the scan. The two must agree, or the plan would take a scanned frame for a
    // remembered one.
    if (comingFrom)
        for (const auto& [id, frame] : m_memory.frames(*comingFrom))
            if (scan.contains(id))
                remembered.insert(id);
    return DisplayChangePlan::make(live(scan, comingFrom), remembered, m_memory, from, to, tidy);
}

std::map<base::WindowId, base::Rect> LayoutLearning::placeLate(
    const velmor::DisplayMemory::LiveWindows& windows, const std::string& key)
{
    return m_memory.restore(windows, key, velmor::DisplayMemory::Arrange::off);
}

std::int64_t LayoutLearning::configurationCount() const
{
    return static_cast<std::int64_t>(m_memory.configurations().size());
}

std::vector<DisplayIds> LayoutLearning::knownDisplaySets() const
{
    std::vector<DisplayIds> known;
    for (const std::string& key : m_memory.configurations()) {
        // A key that cannot be read as a list of screens adds no set.
        const auto screens = velmor::DisplayMemory::screens(key);
        if (!screens)
            continue;
        DisplayIds ids;
        // Screens without an id are skipped, so a configuration of three screens, one of them
        // without an id, yields a set of two.
        for (const velmor::DisplayMemory::Screen& screen : *screens)
            if (screen.id)
                ids.insert(*screen.id);
        known.push_back(std::move(ids));
    }
    return known;
}

bool LayoutLearning::rememberedMaximized(base::WindowId id, const std::string& key, const base::Rect& target) const
{
    const std::optional<base::Rect> remembered = m_memory.frame(id, key);
    // The maximized mark alone is not enough: the memory may hold the window maximized at one
    // place while the plan sends it to another. The remembered frame must also count as not moved
    // from the target.
    return m_memory.maximized(id, key) && remembered && !velmor::DisplaySettle::moved(*remembered, target);
}

void LayoutLearning::match(const ScannedWindows& scan)
{
    // Passing no earlier configuration makes the match use the frames as scanned, not remembered
    // ones.
    m_memory.match(live(scan, std::nullopt), m_context.setup().key(), velmor::DisplayMemory::Arrange::off);
}

void LayoutLearning::commit()
{
    const std::optional<Snapshot> committed = m_snapshots.commit(now());
    if (!committed) {
        // Refused before its delay has passed: a pending snapshot always becomes
        // memory once the delay is over.
        armCommit();
        return;
    }
    // A snapshot of another setup than the current one is dropped here, neither recorded nor
    // saved.
    if (committed->config != m_context.setup().key())
        return;
    // Both filters work on the snapshot's own key, the tidy ledger first and the declined windows
    // on what it leaves. The memory gets the time the snapshot was taken, not the later time of
    // this commit.
    m_memory.record(
        m_declined.learnable(m_tidyLedger.learnable(committed->windows, committed->config), committed->config),
        committed->config, committed->taken);
    scheduleSave();
}

void LayoutLearning::freeze(FreezeReason reason)
{
    const SnapshotGuard::Freeze frozen = m_snapshots.freeze(reason, m_context.setup().key(), now());
    if (frozen.droppedPending)
        m_context.trace([&] { return TraceText::pendingSnapshotDropped(reason); });
    // The rollback is filed under the key and time it was taken with, so the layout of before the
    // reason began goes back where it belongs even if the setup has another key now.
    if (const std::optional<Snapshot>& rollback = frozen.rollback) {
        m_memory.record(m_declined.unheld(rollback->windows, rollback->config), rollback->config, rollback->taken);
        scheduleSave();
        m_context.trace([&] { return TraceText::rolledBack(reason, rollback->taken); });
    }
}

void LayoutLearning::freezeQuietly(FreezeReason reason, const std::string& key)
{
    // The guard's answer is left unused: no rollback is recorded and nothing is traced.
    m_snapshots.freeze(reason, key, now());
}

void LayoutLearning::thaw(FreezeReason reason)
{
    // This arms no timer; learning resumes with the next framesChanged or learnAgain.
    m_snapshots.thaw(reason);
}

LayoutLearning::Hold LayoutLearning::hold(const std::string& key)
{
    // Holds share one freeze reason, so they are counted. With two held, giving back the first
    // leaves 1 and snapshots stay frozen; giving back the second reaches 0 and thaws.
    ++m_holds;
    freezeQuietly(FreezeReason::restoring, key);
    return Hold(weak_from_this());
}

LayoutLearning::Hold::Hold(Hold&& other) noexcept
    : m_learning(std::exchange(other.m_learning, {}))
{
}

LayoutLearning::Hold& LayoutLearning::Hold::operator=(Hold&& other) noexcept
{
    // Without this test, assigning a hold to itself would give it back.
    if (this == &other)
        return *this;
    // The hold taken over still counts until `other`'s is in its place: no gap.
    giveBack();
    // `other` is left empty, so its end gives nothing back. Of two holds counted as 2, giveBack
    // took off one, and the remaining 1 now belongs to this hold.
    m_learning = std::exchange(other.m_learning, {});
    return *this;
}

void LayoutLearning::Hold::giveBack()
{
    // The pointer is emptied before the count changes, so a second call, or the destructor after
    // an explicit call, does not count down twice. An empty hold, or one that outlived the
    // learning, does nothing.
    const std::shared_ptr<LayoutLearning> learning = std::exchange(m_learning, {}).lock();
    if (learning && --learning->m_holds == 0)
        learning->m_snapshots.thaw(FreezeReason::restoring);
}

void LayoutLearning::decline(
    const std::map<base::WindowId, base::Rect>& moving, const std::string& fromKey, const std::string& toKey)
{
    m_declined.decline(moving, fromKey, toKey);
}

void LayoutLearning::takeFormerLayout(const DisplaySetup& setup)
{
    const std::optional<std::string> former = setup.formerKey();
    const std::string key = setup.key();
    // Nothing is traced or saved unless the memory really took the layout over.
    if (!former || !m_memory.adopt(*former, key))
        return;
    m_context.trace([&] { return TraceText::layoutRenamed(*former, key); });
    scheduleSave();
}

void LayoutLearning::tidied(const std::string& key, std::map<base::WindowId, base::Rect> targets)
{
    m_tidyLedger.begin(key, std::move(targets));
}

void LayoutLearning::saveNow()
{
    if (m_context.isPaused())
        return;
    m_context.scan(shared_from_this(), WindowList::Force::yes, ScanMode::normal(),
        [](LayoutLearning& learning, const ScannedWindows& scan) {
            if (!learning.m_context.isPaused())
                learning.savedNow(scan);
        });
}

void LayoutLearning::savedNow(const ScannedWindows& scan)
{
    Snapshot taken = snapshot(scan);
    if (!m_snapshots.saveNow(taken)) {
        m_context.trace([&] { return TraceText::saveNowRefused(m_snapshots.reasons); });
        return;
    }
    // Recorded without the declined and tidy filters that a commit applies: windows they would
    // leave out are learned here as well.
    m_memory.record(taken.windows, taken.config, taken.taken);
    m_declined.clear(); // the user says this is the layout
    const auto windows = static_cast<std::int64_t>(taken.windows.size());
    // Said at every press: a file that refuses every save is otherwise
    // named only at its first failure.
    if (const base::Status written = writeState(); !written) {
        m_context.trace([&] { return TraceText::saveNowFailed(windows, taken.config, written.error()); });
        return;
    }
    m_context.trace([&] { return TraceText::savedNow(windows, taken.config); });
}

void LayoutLearning::scheduleSave()
{
    // The date is counted from this call: one made at 10 s asks for a write at 12 s, give or take
    // the timer's tolerance of 1 s.
    armOnce("save", now() + saveDelay, 1, weakly([](LayoutLearning& l) { l.writeState(); }));
}

base::Status LayoutLearning::saveState()
{
    return m_file.save(m_memory);
}

base::Status LayoutLearning::writeState()
{
    base::Status saved = saveState();
    // The same failure again (a file kept in place refuses every save) is said once.
    if (!saved && saved.error() != m_lastSaveError)
        m_context.trace([&] { return TraceText::saveFailed(saved.error()); });
    // A save that works clears the error, so the same failure is traced anew if it returns later.
    // Only the last error is compared: A, A, B, A traces three times.
    m_lastSaveError = saved ? std::string() : saved.error();
    return saved;
}

} // namespace brantle
