#pragma once
// Decides which snapshots of the listed windows are trusted and when one is
// committed into the display memory: a snapshot only after the frames have been
// quiet for `debounce`, a commit `commitDelay` after the snapshot, nothing while
// frozen, and the snapshots of the last `suspectWindow` before a display change
// or a sleep thrown away. Plain values: times are Dates, intervals seconds; the
// owner arms its timers at `snapshotDue` and `commitDue`.

#include "BrantleCore/Restore/FreezeReason.h"

#include "Base/Date.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

// One picture of the listed windows.
struct Snapshot {
    // Configuration key of the displays when it was taken.
    std::string config;
    velmor::DisplayMemory::LiveWindows windows;
    base::Date taken;

    // Same configuration and the same windows with the same frames; signatures and
    // the time taken do not count.
    bool sameFrames(const Snapshot& other) const;

    friend bool operator==(const Snapshot& a, const Snapshot& b);
    friend void PrintTo(const Snapshot& s, std::ostream* os);
};

// The committed snapshots, the newest `perConfiguration` of each configuration,
// oldest first. Keys compare as Unicode texts: the map holds them in
// normalization form C, and a configuration whose list empties is removed.
struct SnapshotHistory {
    static constexpr std::size_t perConfiguration = 5;

    std::map<std::string, std::vector<Snapshot>> snapshots;

    void append(Snapshot snapshot);
    std::optional<Snapshot> latest(std::string_view config) const;
    // The newest snapshot taken strictly before `before`.
    std::optional<Snapshot> latest(std::string_view config, base::Date before) const;
    // Removes the snapshots taken at or after `since`.
    void drop(std::string_view config, base::Date since);
    std::size_t count(std::string_view config) const;

    friend bool operator==(const SnapshotHistory&, const SnapshotHistory&) = default;
};

class SnapshotGuard {
public:
    static constexpr double debounce = 2.0;
    static constexpr double commitDelay = 3.0;
    // Snapshots this young when the displays change or the machine sleeps may
    // already show windows the change has thrown about.
    static constexpr double suspectWindow = 5.0;

    struct Freeze {
        bool droppedPending = false;
        // The snapshot to write back into the display memory, with its own time.
        std::optional<Snapshot> rollback;

        friend bool operator==(const Freeze&, const Freeze&) = default;
    };

    enum class Take { refused, unchanged, pending };

    std::set<FreezeReason> reasons;
    SnapshotHistory history;
    std::optional<Snapshot> pending;
    // The latest frame change not yet covered by a snapshot.
    std::optional<base::Date> dirtySince;

    bool isFrozen() const { return !reasons.empty(); }
    // For displayChange pass the key of the configuration being left: its recent snapshots are the suspect ones.
    Freeze freeze(FreezeReason reason, std::string_view config, base::Date now);
    void thaw(FreezeReason reason) { reasons.erase(reason); }

    void framesChanged(base::Date now);
    std::optional<base::Date> snapshotDue() const;
    Take take(Snapshot snapshot);
    std::optional<base::Date> commitDue() const;
    // The snapshot to record into the display memory, once its delay has passed.
    std::optional<Snapshot> commit(base::Date now);
    // The user's "save now": no debounce, delay or comparison; refused while the
    // session is away or the engine paused, not during a display change or a restore.
    bool saveNow(Snapshot snapshot);

    friend bool operator==(const SnapshotGuard&, const SnapshotGuard&) = default;
    friend void PrintTo(Take t, std::ostream* os);
};

} // namespace brantle
