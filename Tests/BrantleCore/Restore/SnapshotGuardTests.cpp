/*
 * Exercises the path from moved windows to stored snapshots. A call to framesChanged marks the
 * guard dirty, take accepts a snapshot once the frames have been quiet for two seconds and holds
 * it as pending, and commit moves it into the history three seconds after it was taken. Freeze
 * reasons stop this path, and some of them also roll back recent history; thaw lifts one reason at
 * a time. Times are passed in as Date values, so the tests never wait on a real clock.
 */
#include "BrantleCore/Restore/SnapshotGuard.h"

#include <gtest/gtest.h>

using base::Date;
using base::Rect;
using base::WindowId;
using brantle::FreezeReason;
using brantle::Snapshot;
using brantle::SnapshotGuard;
using brantle::SnapshotHistory;
using Live = velmor::DisplayMemory::Live;
using Take = SnapshotGuard::Take;

namespace {

// These strings are the keys of the history. The first display has the same place and size in
// both, yet the two count as separate configurations.
const std::string laptop = "A@0,0,1440x900";
const std::string desk = "A@0,0,1440x900|B@1440,0,2560x1440";
const Rect left(0, 0, 720, 900);
const Rect right(720, 0, 720, 900);

// A snapshot of one mail window at `frame` and one notes window at the right.
Snapshot snapshot(double taken, Rect frame = left, const std::string& config = laptop, const char* title = "Inbox")
{
    velmor::DisplayMemory::LiveWindows windows;
    windows.emplace(WindowId { 1 }, Live(velmor::WindowSignature("com.mail", title), frame));
    windows.emplace(WindowId { 2 }, Live(velmor::WindowSignature("com.notes", "Notes"), right));
    return Snapshot { config, std::move(windows), Date(taken) };
}

// A guard whose frames changed at `changedAt`.
SnapshotGuard dirtyAt(double changedAt)
{
    SnapshotGuard guard;
    guard.framesChanged(Date(changedAt));
    return guard;
}

// Appends in the order given; callers list times oldest first, so front is the oldest and latest
// the newest.
SnapshotHistory historyOf(std::initializer_list<double> taken, const std::string& config = laptop)
{
    SnapshotHistory history;
    for (double t : taken)
        history.append(snapshot(t, left, config));
    return history;
}

} // namespace

TEST(FreezeReason, RawValuesAreTheCaseNames)
{
    ASSERT_EQ(FreezeReason::allCases().size(), 8u);
    for (FreezeReason reason : FreezeReason::allCases()) {
        SCOPED_TRACE(reason.raw());
        EXPECT_EQ(FreezeReason::fromRaw(reason.raw()), reason);
    }
    EXPECT_EQ(FreezeReason::fromRaw("Paused"), std::nullopt);
}

TEST(FreezeReasonNames, OneCaseNamePerReason)
{
    using brantle::FreezeReason;
    // The reasons go in as locked, sleep and come out as sleep, locked, so the result does not
    // follow the order of the input.
    EXPECT_EQ(brantle::freezeReasonNames({ FreezeReason::locked, FreezeReason::sleep }),
        (std::vector<std::string> { "sleep", "locked" }));
    EXPECT_TRUE(brantle::freezeReasonNames({}).empty());
}

TEST(Snapshot, SameFramesIgnoresSignaturesAndTime)
{
    const Snapshot base = snapshot(10);
    struct Row {
        const char* name;
        Snapshot other;
        bool same;
    };
    Snapshot fewer = snapshot(10);
    fewer.windows.erase(WindowId { 2 });
    Snapshot unread = snapshot(10);
    unread.windows.at(WindowId { 1 }).frame.reset();
    const Row rows[] = {
        { "other title and time", snapshot(99, left, laptop, "Sent"), true },
        { "other configuration", snapshot(10, left, desk), false },
        { "moved half a point", snapshot(10, left.offsetBy(0.5, 0)), false },
        { "a window fewer", fewer, false },
        { "a frame unread", unread, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(base.sameFrames(row.other), row.same);
        // Compared in both directions, because a check that walked only one side's windows could
        // miss the extra window in the "a window fewer" row.
        EXPECT_EQ(row.other.sameFrames(base), row.same);
    }
    // Two unread frames count as the same, although an unread frame differs from a known one.
    EXPECT_TRUE(unread.sameFrames(unread));
}

TEST(SnapshotHistory, KeepsTheNewestFivePerConfiguration)
{
    SnapshotHistory history = historyOf({ 1, 2, 3, 4, 5, 6 });
    history.append(snapshot(7, left, desk));
    // Six were appended, so the one taken at 1 falls out and 2 to 6 remain. The limit is counted
    // per configuration: the desk snapshot pushes out no laptop one.
    EXPECT_EQ(history.count(laptop), 5u);
    EXPECT_EQ(history.snapshots.at(laptop).front().taken, Date(2));
    EXPECT_EQ(history.latest(laptop)->taken, Date(6));
    EXPECT_EQ(history.count(desk), 1u);
    EXPECT_EQ(history.count("elsewhere"), 0u);
    EXPECT_EQ(history.latest("elsewhere"), std::nullopt);
}

TEST(SnapshotHistory, LatestBeforeAndDropSplitAtTheGivenTime)
{
    SnapshotHistory history = historyOf({ 10, 20, 30 });
    EXPECT_EQ(history.latest(laptop, Date(30))->taken, Date(20)) << "strictly before";
    EXPECT_EQ(history.latest(laptop, Date(30.5))->taken, Date(30));
    EXPECT_EQ(history.latest(laptop, Date(10)), std::nullopt);

    // Removes what was taken at or after the time, here 20 and 30. It splits at the same point as
    // latest with a time, which therefore returns the newest snapshot a drop at that time would
    // keep.
    history.drop(laptop, Date(20));
    EXPECT_EQ(history.count(laptop), 1u) << "taken at the time counts as since";
    // Dropping from a configuration without history must neither fail nor leave an empty entry
    // behind, which the final check would notice.
    history.drop("elsewhere", Date(0));
    history.drop(laptop, Date(0));
    EXPECT_TRUE(history.snapshots.empty()) << "an emptied configuration goes";
}

TEST(SnapshotGuard, ASnapshotNeedsTheFramesQuietForTheDebounce)
{
    SnapshotGuard guard = dirtyAt(100);
    // The change at 100 plus two quiet seconds gives 102, and the bound is inclusive: 101.9 is
    // refused, 102 is accepted.
    EXPECT_EQ(guard.snapshotDue(), Date(102));
    EXPECT_EQ(guard.take(snapshot(101.9)), Take::refused);
    // A take that comes too early keeps the dirty mark, so a later one can still succeed.
    EXPECT_EQ(guard.dirtySince, Date(100));
    EXPECT_EQ(guard.take(snapshot(102)), Take::pending);
    EXPECT_EQ(guard.dirtySince, std::nullopt);
    EXPECT_EQ(guard.snapshotDue(), std::nullopt);
    // The frame differs from the pending one, so this refusal comes from the missing dirty mark
    // and not from equal frames.
    EXPECT_EQ(guard.take(snapshot(110, right)), Take::refused) << "no change since the last take";
}

TEST(SnapshotGuard, EveryChangeRestartsTheDebounce)
{
    SnapshotGuard guard = dirtyAt(100);
    guard.framesChanged(Date(101));
    // 102.5 lies past the first change's due time of 102 but before the second one's, 103.
    EXPECT_EQ(guard.take(snapshot(102.5)), Take::refused);
    EXPECT_EQ(guard.take(snapshot(103)), Take::pending);
}

TEST(SnapshotGuard, APendingSnapshotIsCommittedAfterTheDelay)
{
    SnapshotGuard guard = dirtyAt(0);
    ASSERT_EQ(guard.take(snapshot(10)), Take::pending);
    // The delay runs from the time the snapshot was taken, 10 + 3, not from the change at 0.
    EXPECT_EQ(guard.commitDue(), Date(13));
    EXPECT_EQ(guard.commit(Date(12.9)), std::nullopt);
    EXPECT_TRUE(guard.pending);
    EXPECT_EQ(guard.commit(Date(13)), snapshot(10));
    EXPECT_EQ(guard.pending, std::nullopt);
    EXPECT_EQ(guard.history.latest(laptop), snapshot(10));
    EXPECT_EQ(guard.commit(Date(20)), std::nullopt);
}

TEST(SnapshotGuard, UnchangedFramesStoreNothingNew)
{
    SnapshotGuard guard;
    guard.history = historyOf({ 1 });
    guard.framesChanged(Date(5));
    // Only the title and time differ, which sameFrames ignores, so the stored snapshot keeps its
    // old title and time.
    EXPECT_EQ(guard.take(snapshot(8, left, laptop, "Sent")), Take::unchanged);
    EXPECT_EQ(guard.pending, std::nullopt);
    EXPECT_EQ(guard.history, historyOf({ 1 }));
}

TEST(SnapshotGuard, SameFramesAsThePendingOneReplaceItAndMoveTheCommit)
{
    SnapshotGuard guard = dirtyAt(0);
    ASSERT_EQ(guard.take(snapshot(2)), Take::pending);
    guard.framesChanged(Date(3));
    // The result is unchanged here too, but a pending snapshot is replaced by the newer one, so
    // its title is current and the commit moves from 5 to 8.
    EXPECT_EQ(guard.take(snapshot(5, left, laptop, "Sent")), Take::unchanged);
    EXPECT_EQ(guard.pending, snapshot(5, left, laptop, "Sent"));
    EXPECT_EQ(guard.commitDue(), Date(8));
}

TEST(SnapshotGuard, ASnapshotOfOtherDisplaysReplacesThePendingOne)
{
    SnapshotGuard guard = dirtyAt(0);
    ASSERT_EQ(guard.take(snapshot(2)), Take::pending);
    guard.framesChanged(Date(3));
    // The window frames are equal, but the other configuration makes this a different snapshot, so
    // the result is pending and not unchanged.
    EXPECT_EQ(guard.take(snapshot(5, left, desk)), Take::pending);
    EXPECT_EQ(guard.pending->config, desk);
}

TEST(SnapshotGuard, FreezingDropsThePendingSnapshotAndTheDirtyMark)
{
    SnapshotGuard guard = dirtyAt(0);
    ASSERT_EQ(guard.take(snapshot(2)), Take::pending);
    // Makes the guard dirty again while a snapshot is pending, so the freeze has both to clear.
    guard.framesChanged(Date(3));

    const auto first = guard.freeze(FreezeReason::restoring, laptop, Date(4));
    EXPECT_TRUE(first.droppedPending);
    EXPECT_EQ(guard.pending, std::nullopt);
    EXPECT_EQ(guard.dirtySince, std::nullopt);
    EXPECT_FALSE(guard.freeze(FreezeReason::restoring, laptop, Date(5)).droppedPending);

    guard.framesChanged(Date(6));
    EXPECT_EQ(guard.dirtySince, std::nullopt) << "changes while frozen are ignored";
    EXPECT_EQ(guard.snapshotDue(), std::nullopt);

    // One thaw is enough after two freezes for the same reason, since reasons are kept as a set
    // and not counted.
    guard.thaw(FreezeReason::restoring);
    EXPECT_FALSE(guard.isFrozen());
    EXPECT_EQ(guard.take(snapshot(20)), Take::refused) << "nothing is dirty after a thaw";
    guard.framesChanged(Date(20));
    EXPECT_EQ(guard.take(snapshot(22)), Take::pending);
}

TEST(SnapshotGuard, WhileFrozenNothingIsTakenOrCommitted)
{
    SnapshotGuard guard = dirtyAt(0);
    ASSERT_EQ(guard.take(snapshot(2)), Take::pending);
    guard.reasons.insert(FreezeReason::locked); // as if frozen without the freeze's clean-up
    EXPECT_EQ(guard.commitDue(), Date(5)) << "the due date stays while frozen";
    EXPECT_EQ(guard.commit(Date(9)), std::nullopt);
    // Set by hand, because framesChanged ignores changes while frozen.
    guard.dirtySince = Date(0);
    EXPECT_EQ(guard.snapshotDue(), std::nullopt);
    EXPECT_EQ(guard.take(snapshot(9, right)), Take::refused);
    guard.thaw(FreezeReason::screenSaver);
    EXPECT_TRUE(guard.isFrozen()) << "thawing another reason changes nothing";
}

TEST(SnapshotGuard, ADisplayChangeOrSleepRollsBackTheSuspectSnapshots)
{
    const Date now(1000);
    struct Row {
        const char* name;
        FreezeReason::Case reason;
        std::vector<double> takenAgo;
        std::vector<double> keptAgo;
        std::optional<double> rollbackAgo;
    };
    // Ages are in seconds before now. A display change or either kind of sleep drops snapshots
    // less than five seconds old: of 10, 4 and 1 only 10 stays, and it is returned as the
    // rollback. The rollback is empty when nothing was dropped or nothing is left.
    const Row rows[] = {
        { "display change drops the last two", FreezeReason::displayChange, { 10, 4, 1 }, { 10 }, 10 },
        { "all suspect: the configuration goes", FreezeReason::sleep, { 4, 1 }, {}, std::nullopt },
        { "newest exactly at the window: kept", FreezeReason::sleep, { 10, 5 }, { 10, 5 }, std::nullopt },
        { "newest just inside the window", FreezeReason::screensAsleep, { 10, 5.5, 4.99 }, { 10, 5.5 }, 5.5 },
        { "locking never touches the history", FreezeReason::locked, { 10, 4, 1 }, { 10, 4, 1 }, std::nullopt },
        { "nor does a restore", FreezeReason::restoring, { 10, 1 }, { 10, 1 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SnapshotGuard guard;
        for (double ago : row.takenAgo)
            guard.history.append(snapshot((now - ago).secondsSinceReference));
        // At one second old this would be dropped too if the freeze reached beyond the
        // configuration it was given.
        guard.history.append(snapshot((now - 1).secondsSinceReference, left, desk));

        const auto result = guard.freeze(row.reason, laptop, now);

        std::vector<double> kept;
        // An emptied configuration has no entry, and at would throw for it.
        if (guard.history.snapshots.contains(laptop)) {
            for (const Snapshot& s : guard.history.snapshots.at(laptop))
                kept.push_back(now - s.taken);
        }
        EXPECT_EQ(kept, row.keptAgo);
        EXPECT_EQ(guard.history.count(desk), 1u) << "other configurations are left alone";
        // Must be an ASSERT, since the lines below dereference the rollback.
        ASSERT_EQ(result.rollback.has_value(), row.rollbackAgo.has_value());
        if (row.rollbackAgo) {
            EXPECT_EQ(result.rollback->taken, now - *row.rollbackAgo);
        }
    }
}

TEST(SnapshotGuard, SaveNowIsRefusedOnlyWhileTheSessionIsAwayOrPaused)
{
    for (FreezeReason reason : FreezeReason::allCases()) {
        SCOPED_TRACE(reason.raw());
        SnapshotGuard guard = dirtyAt(0);
        ASSERT_EQ(guard.take(snapshot(2)), Take::pending);
        // Inserted directly because freeze would drop the pending snapshot, whose fate is checked
        // below.
        guard.reasons.insert(reason);
        const bool allowed = reason == FreezeReason::displayChange || reason == FreezeReason::restoring;
        EXPECT_EQ(guard.saveNow(snapshot(3, right)), allowed);
        EXPECT_EQ(guard.history.count(laptop), allowed ? 1u : 0u);
        // A successful save discards the older pending snapshot, so it cannot be committed after
        // the newer one. A refused save leaves it waiting.
        EXPECT_EQ(guard.pending.has_value(), !allowed);
    }
    SnapshotGuard clean;
    clean.framesChanged(Date(0));
    // Half a second after the change is inside the debounce, which saveNow does not wait for.
    EXPECT_TRUE(clean.saveNow(snapshot(0.5)));
    EXPECT_EQ(clean.dirtySince, std::nullopt);
    EXPECT_EQ(clean.history.latest(laptop), snapshot(0.5));
}
