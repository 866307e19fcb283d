/*
 * Checks when scans may start and how the baseline repeats its reads. ScanGate lets one scan run
 * at a time: a request that returns true obliges the caller to scan and then report the end, and a
 * true answer to that report means the next scan is already due. BaselinePlan holds the
 * applications that did not answer and hands out at most two retries, fed with the outcome of
 * each.
 */
#include "BrantleCore/Scan/BaselinePlan.h"
#include "BrantleCore/Scan/ScanGate.h"

#include <gtest/gtest.h>

using base::Date;
using base::ProcessId;
using brantle::BaselinePlan;
using brantle::ScanGate;
using brantle::ScanMode;

// Two requests arrive while the first scan runs, but only one more scan follows: the finish at 10
// uses up both, and the one at 11 finds nothing queued.
TEST(ScanGate, RequestsDuringAScanBecomeOneMoreScan)
{
    ScanGate gate;
    EXPECT_TRUE(gate.request());
    EXPECT_FALSE(gate.request());
    EXPECT_FALSE(gate.request());
    EXPECT_TRUE(gate.finished(Date(10))) << "the queued requests start one scan at once";
    EXPECT_TRUE(gate.inFlight);
    EXPECT_FALSE(gate.finished(Date(11)));
    EXPECT_EQ(gate, (ScanGate { false, false, Date(11) }));
    EXPECT_TRUE(gate.request());
}

// The age limit is one second and excludes its end: a result from 100 is fresh at 100.999 and
// stale at 101.
TEST(ScanGate, ResultIsFreshForLessThanItsMaxAge)
{
    ScanGate gate;
    EXPECT_FALSE(gate.isFresh(Date(0), ScanGate::freshFor)) << "no result yet";
    gate.request();
    gate.finished(Date(100));
    EXPECT_TRUE(gate.isFresh(Date(100), ScanGate::freshFor));
    EXPECT_TRUE(gate.isFresh(Date(100.999), ScanGate::freshFor));
    EXPECT_FALSE(gate.isFresh(Date(101), ScanGate::freshFor));

    gate.request();
    // The result is only half a second old here, so age alone would still make it fresh.
    EXPECT_FALSE(gate.isFresh(Date(100.5), ScanGate::freshFor)) << "a scan in flight replaces it";
    gate.finished(Date(102));
    gate.invalidate();
    // Asked at the very moment the scan finished, so only the invalidation can make it stale.
    EXPECT_FALSE(gate.isFresh(Date(102), ScanGate::freshFor));
}

TEST(BaselinePlan, RetriesTwiceTheSecondTimeFinal)
{
    const ProcessId mail { 310 }, notes { 422 };
    BaselinePlan plan { .missing = { mail, notes }, .windows = 12 };
    EXPECT_FALSE(plan.isComplete());
    // The first retry is not final because a second may follow; only the last one is marked so.
    EXPECT_EQ(plan.nextRetry(), (BaselinePlan::Retry { 2.0, { mail, notes }, ScanMode::Final::no }));

    plan.retryFinished({ mail, notes }, { notes }, 15);
    // Mail answered, so just notes stays missing while both count as retried. The window count of
    // 15 replaces the earlier 12 and is not added to it.
    EXPECT_EQ(plan, (BaselinePlan { { notes }, { mail, notes }, 1, 15 }));
    EXPECT_FALSE(plan.isComplete());
    EXPECT_EQ(plan.nextRetry(), (BaselinePlan::Retry { 6.0, { notes }, ScanMode::Final::yes }));
    EXPECT_EQ(plan.line(), "baseline: 15 windows, 2 apps retried, 1 apps still missing");

    plan.retryFinished({ notes }, { notes }, 16);
    EXPECT_TRUE(plan.isComplete()) << "two attempts, whatever is still missing";
    EXPECT_EQ(plan.nextRetry(), std::nullopt);
    // Notes was retried twice but counts once, so the line still says 2 apps.
    EXPECT_EQ(plan.line(), "baseline: 16 windows, 2 apps retried, 1 apps still missing");
}

TEST(BaselinePlan, NothingMissingNeedsNoRetry)
{
    BaselinePlan plan { .missing = {}, .windows = 9 };
    EXPECT_TRUE(plan.isComplete());
    EXPECT_EQ(plan.nextRetry(), std::nullopt);
    EXPECT_EQ(plan.line(), "baseline: 9 windows, 0 apps retried, 0 apps still missing");
}

TEST(BaselinePlan, OnlyProcessesStillMissingStayMissing)
{
    const ProcessId mail { 310 }, notes { 422 }, late { 500 };
    BaselinePlan plan { .missing = { mail, notes }, .windows = 3 };
    // A process that timed out in the retry without having been missing does not join.
    plan.retryFinished({ mail, notes }, { notes, late }, 4);
    EXPECT_EQ(plan.missing, (std::set<ProcessId> { notes }));

    // Dropping takes the process out of the retried set as well as the missing one. With nothing
    // missing, the plan is complete after a single retry.
    plan.drop({ notes });
    EXPECT_EQ(plan.missing, (std::set<ProcessId> {}));
    EXPECT_EQ(plan.retried, (std::set<ProcessId> { mail }));
    EXPECT_TRUE(plan.isComplete());
}
