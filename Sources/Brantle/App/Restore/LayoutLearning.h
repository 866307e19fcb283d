#pragma once
// Layout learning, the restore controller's first part: it learns where the
// user puts the windows. Window changes become debounced snapshots (the
// snapshot guard, frozen while something else moves windows or the session is
// away), a pending snapshot is committed into the display memory, leaving out
// windows the user declined to have restored and windows an unplug tidy put
// where they are, and the memory is written to the state file soon after
// (StateFile.h: the file carries the organize controller's undo record too, and
// a change of that record is written soon as well). It alone writes the
// memory and the snapshot guard: the restore run plans over the memory, and
// what follows it places late windows from it, through the questions below.
// While windows are moved for the user (a restore and its settle checks, an
// organize run), a Hold keeps snapshots from learning them: it is taken when
// the moves begin and given back when they have been checked.
//
// Made by the restore controller over its context (RestoreContext.h) and the
// state file, in a std::shared_ptr: its timers ("snapshot", "commit", "save")
// and scans hold it weakly. Main thread only. Frames are top-left coordinates relative to the
// primary display, y down.

#include "Brantle/App/Restore/NamedTimers.h"
#include "Brantle/App/Restore/RestoreContext.h"
#include "Brantle/Windows/MainTimer.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "Brantle/Windows/StateFile.h"
#include "BrantleCore/Restore/DeclinedRestore.h"
#include "BrantleCore/Restore/DisplayChangePlan.h"
#include "BrantleCore/Restore/FreezeReason.h"
#include "BrantleCore/Restore/SnapshotGuard.h"
#include "BrantleCore/Restore/TidyLedger.h"
#include "BrantleCore/Restore/TopologyWatch.h"
#include "Platform/Signal.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include "Base/Ids.h"
#include "Base/Rect.h"
#include "Base/Result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace brantle {

class LayoutLearning : public std::enable_shared_from_this<LayoutLearning> {
public:
    static constexpr double saveDelay = 2;

    // Takes the memory the state file was loaded with (and says when the file
    // could not be used); `file` outlives it.
    static std::shared_ptr<LayoutLearning> create(RestoreContext& context, StateFile& file);
    LayoutLearning(const LayoutLearning&) = delete;
    LayoutLearning& operator=(const LayoutLearning&) = delete;

    // Holds snapshots back from learning (the freeze reason "restoring") while
    // it lives; moved, the hold goes with it. Each owner keeps a hold of its
    // own: letting one go (`giveBack`, or its end) lets snapshots learn again
    // only when no other hold is held and nothing else freezes them; the
    // holder then asks for `learnAgain`. A hold moved over another keeps
    // learning held without a gap.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { giveBack(); }

        void giveBack();

    private:
        friend class LayoutLearning;
        explicit Hold(std::weak_ptr<LayoutLearning> learning)
            : m_learning(std::move(learning))
        {
        }

        std::weak_ptr<LayoutLearning> m_learning;
    };

    // Announces the windows of every snapshot scan and how many of them are
    // listed, so that what follows a restore forgets the windows that are gone
    // and the controller publishes how many it watches.
    platform::Signal<const std::set<base::WindowId>&, std::int64_t> scanned;

    // Why snapshots are frozen now; none while they learn.
    const std::set<FreezeReason>& frozenFor() const { return m_snapshots.reasons; }
    // How many display configurations the memory holds a layout for.
    std::int64_t configurationCount() const;
    // The display sets of the remembered configurations, to tell a display set
    // that is part of a known one.
    std::vector<DisplayIds> knownDisplaySets() const;
    // Whether the memory of `key` holds the window maximized at `target`.
    bool rememberedMaximized(base::WindowId id, const std::string& key, const base::Rect& target) const;

    // The windows moved: a snapshot is taken once they are quiet (nothing while paused).
    void framesChanged();
    // The same, unless something still keeps snapshots frozen.
    void learnAgain();
    // Remembers where the windows sit now as this setup's layout and saves the
    // state file; nothing while paused.
    void saveNow();
    void scheduleSave();
    // Writes the state file now (version 1, the memory, the organize undo
    // record) through the store the state was loaded from: the one that knows
    // whether the file on disk could not be used and must not be replaced.
    base::Status saveState();

    // Freezes snapshots for a reason of the session or the displays: a pending
    // snapshot is dropped, or the memory rolls back to the one before the
    // reason began, as the guard decides; both are traced.
    void freeze(FreezeReason reason);
    // Freezes snapshots for `key` without a word (start-up, a pause).
    void freezeQuietly(FreezeReason reason, const std::string& key);
    void thaw(FreezeReason reason);
    // Holds snapshots back while windows of `key` are moved for the user.
    Hold hold(const std::string& key);

    // Where the memory puts the scan's windows after a change from the setup
    // `from` (whose key is `comingFrom` when it is another configuration) to
    // the displays `to`: a window it remembers in `from` keeps that place where
    // its display stays, wherever the desktop put it meanwhile.
    DisplayChangePlan plan(const ScannedWindows& scan, const std::optional<std::string>& comingFrom,
        std::span<const velmor::DisplayMapping::Display> from, std::span<const SetupDisplay> to,
        const DisplayChangePlan::Tidy& tidy);
    // Where the memory of `key` puts windows that showed up late.
    std::map<base::WindowId, base::Rect> placeLate(
        const velmor::DisplayMemory::LiveWindows& windows, const std::string& key);
    // Matches the windows of a baseline scan to the memory of the current setup.
    void match(const ScannedWindows& scan);

    // The user declined moving these windows (where they were) from `fromKey` to `toKey`.
    void decline(
        const std::map<base::WindowId, base::Rect>& moving, const std::string& fromKey, const std::string& toKey);
    // The displays of `setup` had other ids before (a monitor found to have a
    // twin): the layout remembered under those becomes theirs, when they have
    // none of their own yet.
    void takeFormerLayout(const DisplaySetup& setup);
    // An unplug tidy put these windows in `key`: not learned elsewhere while they stay there.
    void tidied(const std::string& key, std::map<base::WindowId, base::Rect> targets);

private:
    LayoutLearning(RestoreContext& context, StateFile& file);

    base::Date now() const { return m_context.now(); }
    template <class Action> MainTimer::Callback weakly(Action action)
    {
        return MainTimer::weakly(shared_from_this(), std::move(action));
    }
    void armOnce(std::string_view name, base::Date at, double tolerance, MainTimer::Callback action);

    // The scan's windows as the memory matches them, at their remembered
    // frames of `comingFrom` where it has them.
    velmor::DisplayMemory::LiveWindows live(
        const ScannedWindows& scan, const std::optional<std::string>& comingFrom) const;

    void takeSnapshot();
    void snapshotScanned(const ScannedWindows& scan);
    // Arm "snapshot" at the guard's snapshot due date and "commit" at its commit
    // due date, when there is one.
    void armSnapshot();
    void armCommit();
    Snapshot snapshot(const ScannedWindows& scan) const;
    void commit();
    void savedNow(const ScannedWindows& scan);
    // Writes the state file; a failure is traced once for each new error.
    base::Status writeState();

    RestoreContext& m_context;
    MainTimer m_timer;
    NamedTimers m_timers;
    StateFile& m_file;
    platform::Connection m_undoChanged;
    // The last save's error; empty after a save that worked.
    std::string m_lastSaveError;
    velmor::DisplayMemory m_memory;
    SnapshotGuard m_snapshots;
    // How many holds are held: "restoring" thaws when the last one goes.
    int m_holds = 0;
    DeclinedRestore m_declined;
    TidyLedger m_tidyLedger;
};

} // namespace brantle
