/*
 * Checks a gate that either lets a restore run at once or holds its trigger for later. The tests
 * set the gate's public flags directly, call request, and then read pending or call clear to see
 * which trigger comes out. The gate holds a single waiting trigger, so a second request must
 * either replace the first or give way to it. Several tests start from lockedGate, because one
 * closed flag is enough to make request store the trigger and return false.
 */
#include "BrantleCore/Restore/SessionGate.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

using brantle::RestoreTrigger;
using brantle::SessionGate;

namespace {

SessionGate lockedGate()
{
    SessionGate gate;
    gate.locked = true;
    return gate;
}

} // namespace

TEST(RestoreTrigger, RawValuesAreTheCaseNamesExactly)
{
    for (RestoreTrigger trigger : RestoreTrigger::allCases()) {
        SCOPED_TRACE(trigger.raw());
        EXPECT_EQ(RestoreTrigger::fromRaw(trigger.raw()), trigger);
    }
    // Parsing is exact: a capital letter, a trailing blank and an empty string each give no
    // trigger instead of the nearest match.
    EXPECT_EQ(RestoreTrigger::fromRaw("Manual"), std::nullopt);
    EXPECT_EQ(RestoreTrigger::fromRaw("manual "), std::nullopt);
    EXPECT_EQ(RestoreTrigger::fromRaw(""), std::nullopt);
}

TEST(SessionGate, ANewGateLetsARestoreRunAtOnce)
{
    SessionGate gate;
    EXPECT_TRUE(gate.isClear());
    EXPECT_EQ(gate.blockedBy(), std::nullopt);
    EXPECT_TRUE(gate.request(RestoreTrigger::manual));
    EXPECT_EQ(gate.pending, std::nullopt);
}

TEST(SessionGate, EachFlagClosesTheGate)
{
    struct Row {
        const char* name;
        void (*close)(SessionGate&);
    };
    const Row rows[] = {
        { "locked", [](SessionGate& g) { g.locked = true; } },
        { "asleep", [](SessionGate& g) { g.asleep = true; } },
        { "screens asleep", [](SessionGate& g) { g.screensAsleep = true; } },
        { "screen saver", [](SessionGate& g) { g.screenSaver = true; } },
        { "session inactive", [](SessionGate& g) { g.sessionActive = false; } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new gate, so exactly one flag is responsible for the refusal. The last
        // row closes it by setting its flag to false, the others by setting theirs to true.
        SessionGate gate;
        row.close(gate);
        EXPECT_FALSE(gate.isClear());
        EXPECT_NE(gate.blockedBy(), std::nullopt);
        // A refused request is not lost: it returns false and leaves its trigger in pending.
        EXPECT_FALSE(gate.request(RestoreTrigger::displayChange));
        EXPECT_EQ(gate.pending, RestoreTrigger::displayChange);
    }
}

TEST(SessionGate, AWaitingTriggerGivesWayOnlyToEqualOrHigherPriority)
{
    struct Row {
        const char* name;
        std::vector<RestoreTrigger> requests;
        RestoreTrigger pending;
    };
    // Wake and unlock replace each other, so they rank equal and the later one stays. Display
    // change outranks both, and manual outranks display change. For example, unlock then display
    // change leaves display change, and a wake arriving after that would not replace it.
    const Row rows[] = {
        { "wake then unlock", { RestoreTrigger::wake, RestoreTrigger::unlock }, RestoreTrigger::unlock },
        { "unlock then wake", { RestoreTrigger::unlock, RestoreTrigger::wake }, RestoreTrigger::wake },
        { "manual then display change", { RestoreTrigger::manual, RestoreTrigger::displayChange },
            RestoreTrigger::manual },
        { "display change then wake", { RestoreTrigger::displayChange, RestoreTrigger::wake },
            RestoreTrigger::displayChange },
        { "display change then display change", { RestoreTrigger::displayChange, RestoreTrigger::displayChange },
            RestoreTrigger::displayChange },
        { "unlock then display change", { RestoreTrigger::unlock, RestoreTrigger::displayChange },
            RestoreTrigger::displayChange },
        { "display change then manual", { RestoreTrigger::displayChange, RestoreTrigger::manual },
            RestoreTrigger::manual },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SessionGate gate = lockedGate();
        for (RestoreTrigger trigger : row.requests)
            EXPECT_FALSE(gate.request(trigger));
        EXPECT_EQ(gate.pending, row.pending);
    }
}

TEST(SessionGate, ClearHandsOutTheWaitingTriggerOnceTheGateOpens)
{
    SessionGate gate = lockedGate();
    gate.request(RestoreTrigger::displayChange);
    // A second obstacle appears while the trigger waits, so unlocking alone must not open the
    // gate.
    gate.screenSaver = true;

    gate.locked = false;
    // Calling clear on a closed gate has to leave pending untouched, or the trigger would be gone
    // by the time the last obstacle ends.
    EXPECT_EQ(gate.clear(), std::nullopt) << "the screen saver still runs";
    EXPECT_EQ(gate.pending, RestoreTrigger::displayChange);

    gate.screenSaver = false;
    EXPECT_EQ(gate.clear(), RestoreTrigger::displayChange);
    EXPECT_EQ(gate.pending, std::nullopt);
    // Handing the trigger out empties pending, so a second call cannot start the same restore
    // twice.
    EXPECT_EQ(gate.clear(), std::nullopt);
}

TEST(SessionGate, AWaitingWakeComesOutAsUnlock)
{
    const RestoreTrigger::Case cases[]
        = { RestoreTrigger::wake, RestoreTrigger::unlock, RestoreTrigger::manual, RestoreTrigger::displayChange };
    // Paired with cases by index; only wake changes. The priority test still finds wake in
    // pending, so the change belongs to clear and not to request.
    const RestoreTrigger::Case expected[]
        = { RestoreTrigger::unlock, RestoreTrigger::unlock, RestoreTrigger::manual, RestoreTrigger::displayChange };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(RestoreTrigger(cases[i]).raw());
        SessionGate gate = lockedGate();
        gate.request(cases[i]);
        gate.locked = false;
        EXPECT_EQ(gate.clear(), expected[i]);
    }
}

TEST(SessionGate, CancelDropsTheWaitingTrigger)
{
    SessionGate gate = lockedGate();
    gate.request(RestoreTrigger::manual);
    gate.cancelPending();
    // The gate must be open here: a locked gate would return nothing from clear even if the cancel
    // had failed.
    gate.locked = false;
    EXPECT_EQ(gate.clear(), std::nullopt);
}

TEST(SessionGate, BlockedByNamesTheFirstObstacle)
{
    struct Row {
        const char* name;
        bool locked, asleep, screensAsleep, screenSaver, sessionActive;
        const char* text;
    };
    // Rows that close two or more flags show which one is named: an inactive session before a
    // lock, either kind of sleep before a lock or the screen saver, and a lock before the screen
    // saver.
    const Row rows[] = {
        { "inactive and locked", true, false, false, false, false, "your session" },
        { "asleep and locked", true, true, false, false, true, "wake" },
        { "screens asleep and screen saver", false, false, true, true, true, "wake" },
        { "locked and screen saver", true, false, false, true, true, "unlock" },
        { "only the screen saver", false, false, false, true, true, "the screen saver to end" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SessionGate gate;
        gate.locked = row.locked;
        gate.asleep = row.asleep;
        gate.screensAsleep = row.screensAsleep;
        gate.screenSaver = row.screenSaver;
        gate.sessionActive = row.sessionActive;
        EXPECT_EQ(gate.blockedBy(), row.text);
    }
}

TEST(RestoreTrigger, HashesByCase)
{
    const std::unordered_set<RestoreTrigger> seen
        = { RestoreTrigger::wake, RestoreTrigger::wake, RestoreTrigger::unlock };
    // Three entries give two elements, which needs equal triggers to hash alike as well as compare
    // equal.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.contains(RestoreTrigger::unlock));
}
