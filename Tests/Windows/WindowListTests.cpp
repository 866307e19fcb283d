/*
 * Drives a WindowList over the simulated desktop and checks it from three sides: the gate that
 * tells whether a scan runs or waits, the completions, and the lines written to the trace log. A
 * refresh puts its scan on a simulated queue, where it waits until runScan runs it, or until the
 * loop runs if the queue drains with the loop. Results reach the callers once the loop runs
 * afterwards. Simulated time moves when a test advances it or when a read waits for an answer, so
 * retry times and read counts can be compared exactly.
 */
#include "ScanFixture.h"

#include "Brantle/Windows/Trace.h"
#include "Brantle/Windows/WindowList.h"
#include "Support/TraceMessages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

using base::ProcessId;
using brantle::ScanMode;
using brantle::ScannedWindows;
using brantle::WindowList;
using platform::sim::Answer;
using platform::sim::SimQueue;
using Force = WindowList::Force;
namespace fs = std::filesystem;

namespace {

class WindowListTest : public brantle::testing::ScanFixture {
protected:
    ~WindowListTest() override
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // The trace lines without their time stamps.
    std::vector<std::string> traced() const
    {
        // The log is read from its start on each call, so a test can compare the line count before
        // and after a wait. A log that cannot be opened gives an empty list.
        std::vector<std::string> lines;
        std::ifstream file(m_root / "trace.log");
        for (std::string line; std::getline(file, line);)
            lines.push_back(traceMessage(line));
        return lines;
    }

    // A completion that notes the window count under a name.
    WindowList::Completion note(std::string name)
    {
        // The name is copied into the completion, which runs long after this call has returned.
        return [this, name](
                   const ScannedWindows& windows) { served.push_back(name + " " + std::to_string(windows.size())); };
    }

    SimQueue& queue() { return desktop.scanQueue(); }
    // Runs the waiting scan and delivers its result.
    void runScan()
    {
        // A failed assertion here ends this helper, not the test that called it.
        ASSERT_TRUE(queue().runNext());
        desktop.runUntilIdle();
    }

    // The process id and a random number keep test processes that run side by side from sharing a
    // log.
    fs::path m_root = fs::path(::testing::TempDir())
        / ("window-list-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device {}()));
    // Members are built in the order of declaration: the trace needs m_root, and the list below
    // needs the trace.
    brantle::Trace trace { desktop.defaults(), desktop.clock(), m_root / "trace.log" };
    std::shared_ptr<WindowList> list = WindowList::create({ access, services.windowServer, services.scanQueue, trace });
    std::vector<std::string> served;
};

} // namespace

TEST_F(WindowListTest, ThreeRequestsDuringAScanGetOneFollowUpThatIsForcedWhenAnyAsked)
{
    standardDesktop();
    list->refresh(Force::no, {}, [this](const ScannedWindows& windows) {
        // The follow-up is on its way before the callers hear of this scan.
        served.push_back(
            "first " + std::to_string(windows.size()) + ", next waiting " + std::to_string(queue().pendingCount()));
    });
    // The first scan is still waiting, so these three requests share one follow-up. The third asks
    // for force and the fourth does not; the follow-up stays forced.
    list->refresh(Force::no, {}, note("second"));
    list->refresh(Force::yes, {}, note("third"));
    list->refresh(Force::no, {}, note("fourth"));
    // The queue holds the first scan alone. The follow-up is noted in the gate and goes to the
    // queue when the first scan has ended.
    EXPECT_EQ(queue().pendingCount(), 1u);
    EXPECT_TRUE(list->gate.inFlight);
    EXPECT_TRUE(list->gate.queued);

    runScan();
    EXPECT_EQ(served, std::vector<std::string> { "first 3, next waiting 1" });
    EXPECT_TRUE(list->gate.inFlight);
    EXPECT_FALSE(list->gate.queued);

    runScan();
    EXPECT_EQ(served, (std::vector<std::string> { "first 3, next waiting 1", "second 3", "third 3", "fourth 3" }));
    EXPECT_EQ(queue().pendingCount(), 0u);
    EXPECT_FALSE(list->gate.inFlight);
    EXPECT_EQ(list->gate.finishedAt, desktop.now());
    EXPECT_EQ(list->latest.size(), 3u);
    // The second scan finds nothing changed but is forced, so it reads both applications again,
    // with 20 reads against the 44 of the first scan.
    EXPECT_EQ(traced(),
        (std::vector<std::string> {
            "scan: 3 windows, 2 apps, 0 ms, 44 AX reads, 2 apps read",
            "scan: 3 windows, 2 apps, 0 ms, 20 AX reads, 2 apps read, full",
        }));
}

TEST_F(WindowListTest, AQueuedBaselineOutranksLaterPlainRequestsButNotALaterRetry)
{
    standardDesktop();
    // This request starts a scan at once, so the two after it compete for the one follow-up.
    list->refresh(Force::no, {}, {});
    list->refresh(Force::no, { ScanMode::baseline(), std::nullopt }, {});
    list->refresh(Force::no, {}, {});
    runScan();
    runScan();
    EXPECT_EQ(traced().back(), "baseline: 3 windows, 0 apps retried, 0 apps still missing");

    list->refresh(Force::no, {}, {});
    list->refresh(Force::no, { ScanMode::baseline(), std::nullopt }, {});
    // The retry replaces the queued baseline together with its set of applications, so the
    // follow-up reads notes alone.
    list->refresh(Force::yes, { ScanMode::retry(ScanMode::Final::yes), std::set<ProcessId> { notes } }, {});
    runScan();
    runScan();
    // A retry without a baseline plan merges nothing; it read one application.
    EXPECT_EQ(traced().back(), "scan: 3 windows, 1 apps, 0 ms, 7 AX reads, 1 apps read, full");
}

TEST_F(WindowListTest, ABaselineScanInWhichEveryApplicationAnsweredEndsAtOnce)
{
    standardDesktop();
    // From here on scans run with the loop, and runUntilIdle takes a request through to its
    // delivery.
    queue().setDrainMode(SimQueue::Drain::withLoop);
    list->refresh(Force::no, { ScanMode::baseline(), std::nullopt }, {});
    desktop.runUntilIdle();
    EXPECT_EQ(traced().back(), "baseline: 3 windows, 0 apps retried, 0 apps still missing");
    const auto before = traced().size();
    // Ten seconds would cover the waits of 2 s and 6 s, so a retry that was planned after all
    // would show up as a new line.
    desktop.advance(10);
    EXPECT_EQ(traced().size(), before);
}

TEST_F(WindowListTest, SilentApplicationsAreRetriedAfterTwoAndAFurtherSixSecondsWithStrikesOnlyTheLastTime)
{
    standardDesktop();
    const ProcessId slow = silentApp(30, "com.example.slow");
    const ProcessId stuck = silentApp(31, "com.example.stuck");
    queue().setDrainMode(SimQueue::Drain::withLoop);
    const base::Date start = desktop.now();
    std::vector<double> mergedAt;
    list->onBaselineMerged = [&](const ScannedWindows&) {
        mergedAt.push_back(desktop.now() - start);
        // The time is noted first, so a size of 2 means the second merge. By then the strikes must
        // already be given, and at the first merge there must be none.
        EXPECT_EQ(backoff.isSkipped(slow), mergedAt.size() == 2);
    };

    list->refresh(Force::no, { ScanMode::baseline(), std::nullopt }, {});
    desktop.runUntilIdle();
    // Two calls waited for the baseline's full second each.
    EXPECT_DOUBLE_EQ(desktop.now() - start, 2.0);
    EXPECT_FALSE(backoff.isSkipped(slow));
    EXPECT_FALSE(backoff.isSkipped(stuck));

    // The baseline ended at 2.0 s and this goes to 3.9 s, just short of the first retry at 4.0 s.
    desktop.advance(1.9);
    EXPECT_TRUE(mergedAt.empty());
    desktop.advance(0.2);
    ASSERT_EQ(mergedAt.size(), 1u);
    // The retry waited 2 s, then two calls took a normal limit each.
    EXPECT_NEAR(mergedAt[0], 2.0 + 2.0 + 0.5, 1e-6);
    EXPECT_FALSE(backoff.isSkipped(slow));

    desktop.advance(6);
    ASSERT_EQ(mergedAt.size(), 2u);
    // The second merge comes at 4.5 + 6.0 + 0.5 = 11.0 s after the start.
    EXPECT_NEAR(mergedAt[1], mergedAt[0] + 6.0 + 0.5, 1e-6);
    EXPECT_TRUE(backoff.isSkipped(slow));
    EXPECT_TRUE(backoff.isSkipped(stuck));
    // Both applications were tried twice, yet the line says 2: it counts applications, not
    // attempts.
    EXPECT_EQ(traced().back(), "baseline: 3 windows, 2 apps retried, 2 apps still missing");

    const auto before = traced().size();
    desktop.advance(30);
    EXPECT_EQ(traced().size(), before);
    EXPECT_EQ(mergedAt.size(), 2u);
}

TEST_F(WindowListTest, ASilentApplicationThatQuitsBeforeItsRetryIsDropped)
{
    standardDesktop();
    const ProcessId slow = silentApp(30, "com.example.slow");
    const ProcessId gone = silentApp(31, "com.example.gone");
    queue().setDrainMode(SimQueue::Drain::withLoop);
    int merges = 0;
    list->onBaselineMerged = [&](const ScannedWindows&) { ++merges; };
    list->refresh(Force::no, { ScanMode::baseline(), std::nullopt }, {});
    desktop.runUntilIdle();

    // One application quits and the other starts to answer, both before the retry that is due 2 s
    // after the baseline.
    desktop.quit(gone);
    desktop.appKnobs(slow).answer = Answer::normally;
    desktop.advance(2.5);
    EXPECT_EQ(merges, 1);
    // Nothing is missing after the first retry: no second one.
    EXPECT_EQ(traced().back(), "baseline: 4 windows, 1 apps retried, 0 apps still missing");
    // Long enough for the second retry, which would come 6 s after the first.
    desktop.advance(7);
    EXPECT_EQ(merges, 1);
}

TEST_F(WindowListTest, TheSummaryReportsTheLastTenMinutesOnlyWhenScansRan)
{
    standardDesktop();
    queue().setDrainMode(SimQueue::Drain::withLoop);
    list->refresh(Force::no, {}, {});
    desktop.runUntilIdle();
    list->refresh(Force::no, {}, {});
    desktop.runUntilIdle();
    desktop.advance(600);
    // The first scan made 44 reads and the second, with nothing changed, made none, so the sum is
    // 44.
    EXPECT_EQ(traced().back(), "last 10 min scans: 2, avg 0 ms, slowest 0 ms, 44 AX reads, 0 timeouts");
    const auto before = traced().size();
    // Ten more minutes without a scan add no line.
    desktop.advance(600);
    EXPECT_EQ(traced().size(), before);
}

TEST_F(WindowListTest, ABlockingScanReadsEverythingAndLeavesTheGateAlone)
{
    standardDesktop();
    const ScannedWindows windows = list->refreshBlocking();
    EXPECT_EQ(windows.size(), 3u);
    EXPECT_EQ(list->latest, windows);
    // The blocking scan updates latest but not the gate: finishedAt stays empty, as if no queued
    // scan had ended.
    EXPECT_FALSE(list->gate.inFlight);
    EXPECT_FALSE(list->gate.finishedAt.has_value());
    EXPECT_EQ(traced(), std::vector<std::string> { "scan: 3 windows, 2 apps, 0 ms, 44 AX reads, 2 apps read, full" });
    ASSERT_NE(list->find(windows.begin()->first), nullptr);
    EXPECT_EQ(list->find(base::WindowId { 999 }), nullptr);
}

TEST_F(WindowListTest, DirtyApplicationsAreReadInFullByTheNextScanOnly)
{
    standardDesktop();
    queue().setDrainMode(SimQueue::Drain::withLoop);
    list->refresh(Force::no, {}, {});
    desktop.runUntilIdle();
    list->dirty.insert(notes);
    list->refresh(Force::no, {}, {});
    // The marks are gone before the loop has run the scan: they are handed over with the request,
    // not cleared at its end.
    EXPECT_TRUE(list->dirty.empty());
    desktop.runUntilIdle();
    list->refresh(Force::no, {}, {});
    desktop.runUntilIdle();
    const auto lines = traced();
    ASSERT_EQ(lines.size(), 3u);
    // The marked application is read although nothing on the desktop changed. The line after it
    // shows that the mark does not last into a third scan.
    EXPECT_EQ(lines[1], "scan: 3 windows, 2 apps, 0 ms, 7 AX reads, 1 apps read");
    EXPECT_EQ(lines[2], "scan: 3 windows, 2 apps, 0 ms, 0 AX reads, 0 apps read");
}

TEST_F(WindowListTest, AListDroppedWhileItsScanRunsStillDeliversAndItsTimersThenDoNothing)
{
    standardDesktop();
    list->refresh(Force::no, {}, note("served"));
    std::weak_ptr<WindowList> weak = list;
    // The waiting scan still holds the list, so the weak pointer stays valid until the result is
    // delivered.
    list.reset();
    EXPECT_FALSE(weak.expired());
    runScan();
    EXPECT_EQ(served, std::vector<std::string> { "served 3" });
    EXPECT_TRUE(weak.expired());
    // Ten minutes is when the summary would be due. With the list gone, the scan's own line stays
    // the only one.
    desktop.advance(600);
    EXPECT_EQ(traced().size(), 1u);
}
