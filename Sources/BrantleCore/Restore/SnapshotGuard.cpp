/*
 * Turns a stream of frame changes into committed snapshots. framesChanged sets a dirty mark, take
 * exchanges a mark that has been quiet long enough for a pending snapshot, and commit moves that
 * snapshot into the per-configuration history. These three steps do nothing while any freeze
 * reason is held. freeze discards the mark and the pending snapshot and may roll the history back,
 * while saveNow skips the waiting and appends directly.
 */
#include "BrantleCore/Restore/SnapshotGuard.h"

#include "Base/Text.h"

#include <algorithm>

namespace brantle {

bool Snapshot::sameFrames(const Snapshot& other) const
{
    // The sizes must be compared before std::equal, which walks other.windows without checking for
    // its end.
    if (!base::text::canonicallyEqual(config, other.config) || windows.size() != other.windows.size())
        return false;
    return std::equal(windows.begin(), windows.end(), other.windows.begin(),
        [](const auto& a, const auto& b) { return a.first == b.first && a.second.frame == b.second.frame; });
}

bool operator==(const Snapshot& a, const Snapshot& b)
{
    return base::text::canonicallyEqual(a.config, b.config) && a.windows == b.windows && a.taken == b.taken;
}

void PrintTo(const Snapshot& s, std::ostream* os)
{
    *os << "Snapshot(" << s.config << ", " << s.windows.size() << " windows, " << s.taken << ")";
}

void SnapshotHistory::append(Snapshot snapshot)
{
    // The key is computed from snapshot.config before the move below can empty it.
    std::vector<Snapshot>& list = snapshots[base::text::nfc(snapshot.config)];
    list.push_back(std::move(snapshot));
    if (list.size() > perConfiguration)
        list.erase(list.begin(), list.end() - perConfiguration);
}

std::optional<Snapshot> SnapshotHistory::latest(std::string_view config) const
{
    const auto list = snapshots.find(base::text::nfc(config));
    if (list == snapshots.end() || list->second.empty())
        return std::nullopt;
    return list->second.back();
}

std::optional<Snapshot> SnapshotHistory::latest(std::string_view config, base::Date before) const
{
    const auto list = snapshots.find(base::text::nfc(config));
    if (list == snapshots.end())
        return std::nullopt;
    // Searching from the back finds the most recently appended match: with snapshots at 10, 14 and
    // 18 and before = 14, the result is the one at 10.
    const auto found
        = std::find_if(list->second.rbegin(), list->second.rend(), [&](const Snapshot& s) { return s.taken < before; });
    if (found == list->second.rend())
        return std::nullopt;
    return *found;
}

void SnapshotHistory::drop(std::string_view config, base::Date since)
{
    const auto list = snapshots.find(base::text::nfc(config));
    if (list == snapshots.end())
        return;
    std::erase_if(list->second, [&](const Snapshot& s) { return !(s.taken < since); });
    // The defaulted equality compares the maps, so a leftover empty list would make histories with
    // the same snapshots differ.
    if (list->second.empty())
        snapshots.erase(list);
}

std::size_t SnapshotHistory::count(std::string_view config) const
{
    const auto list = snapshots.find(base::text::nfc(config));
    return list == snapshots.end() ? 0 : list->second.size();
}

SnapshotGuard::Freeze SnapshotGuard::freeze(FreezeReason reason, std::string_view config, base::Date now)
{
    Freeze result;
    // Reasons form a set, so freezing twice for one reason still needs a single thaw.
    reasons.insert(reason);
    if (pending) {
        pending.reset();
        result.droppedPending = true;
    }
    dirtySince.reset();

    if (reason != FreezeReason::displayChange && reason != FreezeReason::sleep && reason != FreezeReason::screensAsleep)
        return result;
    const auto newest = history.latest(config);
    // With snapshots at 90, 96 and 98 and now = 100, the newest is 2 s old, so everything from 95
    // on is dropped and the one at 90 becomes the rollback. If nothing older exists, rollback
    // stays empty.
    if (newest && now - newest->taken < suspectWindow) {
        history.drop(config, now - suspectWindow);
        result.rollback = history.latest(config);
    }
    return result;
}

void SnapshotGuard::framesChanged(base::Date now)
{
    // Each change overwrites the mark, so the debounce starts again.
    if (!isFrozen())
        dirtySince = now;
}

std::optional<base::Date> SnapshotGuard::snapshotDue() const
{
    if (isFrozen() || !dirtySince)
        return std::nullopt;
    return *dirtySince + debounce;
}

SnapshotGuard::Take SnapshotGuard::take(Snapshot snapshot)
{
    // A refusal leaves dirtySince alone, so a later attempt can succeed: dirty at 10, a snapshot
    // taken at 11.9 is refused and one at 12 accepted.
    if (isFrozen() || !dirtySince || snapshot.taken < *dirtySince + debounce)
        return Take::refused;
    dirtySince.reset();

    const std::optional<Snapshot> compareWith = pending ? pending : history.latest(snapshot.config);
    if (compareWith && snapshot.sameFrames(*compareWith)) {
        // Same frames, maybe newer titles: the newer picture waits in its place.
        if (pending)
            pending = std::move(snapshot);
        return Take::unchanged;
    }
    // A differing picture replaces any earlier pending one, which then never reaches the history,
    // and commitDue counts from the new time.
    pending = std::move(snapshot);
    return Take::pending;
}

std::optional<base::Date> SnapshotGuard::commitDue() const
{
    if (!pending)
        return std::nullopt;
    return pending->taken + commitDelay;
}

std::optional<Snapshot> SnapshotGuard::commit(base::Date now)
{
    if (isFrozen() || !pending || now < pending->taken + commitDelay)
        return std::nullopt;
    Snapshot committed = std::move(*pending);
    // Moving the value out leaves the optional engaged, so without this reset commitDue would
    // still report a time.
    pending.reset();
    history.append(committed);
    return committed;
}

bool SnapshotGuard::saveNow(Snapshot snapshot)
{
    const bool refused = std::any_of(reasons.begin(), reasons.end(),
        [](FreezeReason r) { return r != FreezeReason::displayChange && r != FreezeReason::restoring; });
    if (refused)
        return false;
    // An older pending picture must go, or a later commit would append it after this one and
    // latest would return it.
    pending.reset();
    dirtySince.reset();
    history.append(std::move(snapshot));
    return true;
}

void PrintTo(SnapshotGuard::Take t, std::ostream* os)
{
    switch (t) {
    case SnapshotGuard::Take::refused:
        *os << "refused";
        return;
    case SnapshotGuard::Take::unchanged:
        *os << "unchanged";
        return;
    case SnapshotGuard::Take::pending:
        *os << "pending";
        return;
    }
}

} // namespace brantle
