/*
 * Checks the simulated main loop and scan queue, where time moves just when a test or a callback
 * moves it. Work is posted or armed first, then advance() or runUntilIdle() runs it, and the log
 * tells what ran, in which order and at which simulated second. Since no real time is involved,
 * the times are compared exactly. The scan queue is a separate source of work: by default the test
 * runs its jobs by hand, and in one mode the loop drains it.
 */
#include "Platform/Sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using platform::TimerRef;
using platform::sim::SimDesktop;
using platform::sim::SimLoop;
using platform::sim::SimQueue;

namespace {

// A loop with a log of what ran, and when (seconds after the start).
struct LoopFixture : ::testing::Test {
    SimDesktop desktop;
    SimLoop& loop = desktop.loop();
    const base::Date start = desktop.now();
    std::vector<std::string> ran;

    platform::MainLoop::Callback note(std::string name)
    {
        return [this, name] { ran.push_back(name + "@" + std::to_string(desktop.now() - start)); };
    }
    base::Date at(double seconds) const { return start + seconds; }
};

TEST_F(LoopFixture, RunsByDateThenInSchedulingOrder)
{
    loop.once(at(2), 0, note("c"));
    loop.once(at(1), 0, note("a"));
    loop.once(at(1), 0, note("b"));
    loop.post(note("posted"));
    loop.advance(3);
    EXPECT_EQ(ran, (std::vector<std::string> { "posted@0.000000", "a@1.000000", "b@1.000000", "c@2.000000" }));
    // The clock ends at the full 3 s, not at the last timer's date of 2 s.
    EXPECT_EQ(desktop.now(), at(3));
}

TEST_F(LoopFixture, APastDateFiresAtTheNextTurnAfterTheWorkAlreadyWaiting)
{
    loop.post([&] {
        loop.once(at(-60), 0, note("past"));
        ran.push_back("armed");
    });
    loop.post(note("posted before"));
    // Counts what ran: two posted callbacks and the timer that the first of them armed.
    EXPECT_EQ(loop.runUntilIdle(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string> { "armed", "posted before@0.000000", "past@0.000000" }));
}

TEST_F(LoopFixture, NothingRunsUntilTheLoopTurns)
{
    loop.once(at(0), 0, note("now"));
    loop.post(note("posted"));
    EXPECT_TRUE(ran.empty());
    loop.runUntilIdle();
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(LoopFixture, ATimerFiresExactlyAtItsDate)
{
    loop.once(at(1.5), 0.2, note("due"));
    loop.advance(1.4999);
    EXPECT_TRUE(ran.empty());
    // 1.4999 and 0.0001 add up to the date of 1.5. The tolerance of 0.2 s does not delay the
    // firing.
    loop.advance(0.0001);
    EXPECT_EQ(ran, (std::vector<std::string> { "due@1.500000" }));
}

TEST_F(LoopFixture, RepeatingFirstFiresOneIntervalLaterThenKeepsItsGrid)
{
    const TimerRef timer = loop.repeating(600, 30, note("summary"));
    loop.advance(599.9);
    EXPECT_TRUE(ran.empty());
    // Brings the clock from 599.9 to 1800, so one call crosses the dates 600, 1200 and 1800.
    loop.advance(1200.1);
    EXPECT_EQ(ran, (std::vector<std::string> { "summary@600.000000", "summary@1200.000000", "summary@1800.000000" }));
    EXPECT_TRUE(timer->isValid());
    ASSERT_EQ(loop.armedTimers().size(), 1u);
    // The next date on the grid, the tolerance and the interval.
    EXPECT_EQ(loop.armedTimers()[0], (SimLoop::ArmedTimer { at(2400), 30, 600.0 }));
}

TEST_F(LoopFixture, ARepeatingTimerLateByACallFiresOnceAndKeepsToItsGrid)
{
    // A callback that blocks the loop for 25 s (a hung call) makes the timer miss two dates.
    loop.once(at(5), 0, [&] { desktop.clock().advance(25); });
    // The callback at 5 moves the clock to 30, so the dates 10, 20 and 30 are all due at once.
    // They are served by one firing at 30, and the next comes at 40, still a multiple of the
    // interval.
    loop.repeating(10, 0, note("tick"));
    loop.advance(40);
    EXPECT_EQ(ran, (std::vector<std::string> { "tick@30.000000", "tick@40.000000" }));
}

TEST_F(LoopFixture, DroppingTheHandleDoesNotStopATimerInvalidatingDoes)
{
    loop.once(at(1), 0, note("dropped"));
    TimerRef kept = loop.once(at(1), 0, note("invalidated"));
    EXPECT_EQ(loop.armedTimerCount(), 2u);
    // The free function also clears the handle, unlike the member function, which leaves the
    // caller holding an invalid timer.
    platform::invalidate(kept);
    EXPECT_EQ(kept, nullptr);
    loop.advance(2);
    EXPECT_EQ(ran, (std::vector<std::string> { "dropped@1.000000" }));
    EXPECT_EQ(loop.armedTimerCount(), 0u);
}

TEST_F(LoopFixture, ARepeatingTimerStopsFromInsideItsOwnCallback)
{
    int fired = 0;
    TimerRef timer;
    timer = loop.repeating(1, 0, [&] {
        if (++fired == 3)
            timer->invalidate();
    });
    loop.advance(10);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(LoopFixture, AOneShotTimerIsSpentOnceItFired)
{
    TimerRef timer = loop.once(at(1), 0, [] {});
    EXPECT_TRUE(timer->isValid());
    loop.advance(1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(LoopFixture, TheLoopHoldsNoOwnerAndACallbackOfAGoneOwnerDoesNothing)
{
    struct Owner {
        int fired = 0;
    };
    auto owner = std::make_shared<Owner>();
    int ranWithoutOwner = 0;
    for (double seconds : { 1.0, 2.0 }) {
        // Captures a weak pointer, so an armed timer does not keep its owner alive and has to
        // check for it when it fires.
        loop.once(at(seconds), 0, [weak = std::weak_ptr<Owner>(owner), &ranWithoutOwner] {
            if (auto strong = weak.lock())
                ++strong->fired;
            else
                ++ranWithoutOwner;
        });
    }
    loop.advance(1);
    EXPECT_EQ(owner->fired, 1);
    const std::weak_ptr<Owner> watch = owner;
    owner.reset();
    // The second timer is still armed here, so an expired pointer shows that the loop holds no
    // strong reference.
    EXPECT_TRUE(watch.expired());
    loop.advance(1);
    EXPECT_EQ(ranWithoutOwner, 1);
}

TEST_F(LoopFixture, HandlesOutliveTheirLoop)
{
    TimerRef timer;
    {
        SimDesktop other;
        // The handle is kept beyond the block, at whose end the desktop and its loop are
        // destroyed.
        timer = other.loop().repeating(1, 0, [] {});
    }
    // Must work with no loop left to tell about it.
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
}

// MARK: - The scan queue

TEST_F(LoopFixture, AScanStaysInFlightWhileTheLoopDeliversEvents)
{
    SimQueue& queue = desktop.scanQueue();
    EXPECT_EQ(queue.label(), "org.brantle.Brantle.scan");
    bool onMainInScan = true;
    queue.async([&] {
        onMainInScan = loop.onMainThread();
        ran.push_back("scan");
        loop.post(note("completion"));
    });
    loop.once(at(1), 0, note("timer"));
    loop.advance(2);
    // Two seconds of loop time did not touch the queue: the scan is still pending, and so its
    // completion has not been posted.
    EXPECT_EQ(ran, (std::vector<std::string> { "timer@1.000000" }));
    EXPECT_EQ(queue.pendingCount(), 1u);
    // Runs the job right here in the test's call, yet onMainThread() answers false for as long as
    // the job lasts.
    EXPECT_TRUE(queue.runNext());
    EXPECT_FALSE(onMainInScan);
    EXPECT_TRUE(loop.onMainThread());
    loop.runUntilIdle();
    // The completion carries 2 s because running the scan took no simulated time.
    EXPECT_EQ(ran.back(), "completion@2.000000");
}

TEST_F(LoopFixture, SyncRunsEverythingQueuedFirst)
{
    SimQueue& queue = desktop.scanQueue();
    queue.async([&] { ran.push_back("first"); });
    queue.async([&] { ran.push_back("second"); });
    queue.sync([&] { ran.push_back("sync"); });
    // sync() first runs the two waiting jobs and then its own, all before it returns.
    EXPECT_EQ(ran, (std::vector<std::string> { "first", "second", "sync" }));
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(LoopFixture, AQueueThatDrainsWithTheLoopRunsWhenTheLoopIsIdle)
{
    SimQueue& queue = desktop.scanQueue();
    queue.setDrainMode(SimQueue::Drain::withLoop);
    queue.async([&] {
        ran.push_back("scan");
        loop.post(note("completion"));
    });
    loop.post(note("posted"));
    loop.runUntilIdle();
    // The job had to wait until the posted work was done. The completion it posts still runs
    // within the same runUntilIdle() call.
    EXPECT_EQ(ran, (std::vector<std::string> { "posted@0.000000", "scan", "completion@0.000000" }));
}

using LoopDeathTest = LoopFixture;

TEST_F(LoopDeathTest, SyncFromTheQueueItselfIsADeadlock)
{
    SimQueue& queue = desktop.scanQueue();
    queue.async([&] { queue.sync([] {}); });
    // The nested sync() would wait for a job that cannot end before it, so the queue aborts with
    // this message.
    EXPECT_DEATH(queue.runNext(), "sync called from the queue itself");
}

} // namespace
