/*
 * Runs the Qt main loop, the system clock and the thread queue against real time and real threads.
 * Tests arm timers or post work, then turn the Qt event loop until a condition holds, with a limit
 * of five seconds so that a failure does not hang. Because real delays vary, the timer checks use
 * lower bounds and order, not exact times. The queue tests wait with sync() before they read what
 * the worker wrote.
 */
#include "Platform/Qt/QtMainLoop.h"
#include "Platform/Qt/SystemClock.h"
#include "Platform/Qt/ThreadQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using platform::TimerRef;
using platform::qt::QtMainLoop;
using platform::qt::SystemClock;
using platform::qt::ThreadQueue;

namespace {

struct QtLoopFixture : ::testing::Test {
    SystemClock clock;
    // Built from the clock, so the clock has to be declared before it.
    QtMainLoop loop { clock };
    std::vector<std::string> ran;

    // Runs the event loop until `done` holds or 5 s passed; false on the time-out.
    template <class Done> bool spinUntil(Done done)
    {
        // The steady clock keeps the time-out independent of changes to the wall time.
        const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give)
                return false;
            // Handles pending events for at most 10 ms, after which the condition is read again.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // Turns the loop for a fixed time, for tests that must show something does not happen.
    void spinFor(int ms)
    {
        QEventLoop wait;
        QTimer::singleShot(ms, &wait, &QEventLoop::quit);
        wait.exec();
    }
};

TEST_F(QtLoopFixture, AOneShotTimerFiresOnTheMainThreadNotBeforeItsDate)
{
    const base::Date due = clock.now() + 0.05;
    base::Date firedAt;
    bool onMain = false;
    TimerRef timer = loop.once(due, 0.01, [&] {
        firedAt = clock.now();
        onMain = loop.onMainThread();
    });
    // A one-shot timer turns invalid when it fires, so its own validity serves as the signal that
    // it is done.
    ASSERT_TRUE(spinUntil([&] { return !timer->isValid(); }));
    EXPECT_GE(firedAt, due);
    EXPECT_TRUE(onMain);
}

// The system clock with a wall time that can be made to lag behind the uptime,
// as a wall clock slewed by time synchronisation does.
class LaggingClock final : public platform::Clock {
public:
    // Holds back the wall time alone. The uptime below passes through unchanged, so the two drift
    // apart by `lag`.
    base::Date now() const override { return m_system.now() - lag; }
    std::uint64_t uptimeNanos() const override { return m_system.uptimeNanos(); }

    std::atomic<double> lag = 0;

private:
    SystemClock m_system;
};

TEST(QtMainLoop, AOneShotTimerWaitsForItsDateWhenTheWallClockLagsBehindTheUptime)
{
    // Callers compare the wall clock with the date they armed for (a snapshot's
    // commit does): a timer that runs on its uptime deadline alone runs early.
    struct Row {
        const char* name;
        double lag;
    };
    const Row rows[] = {
        { "a lag of a tenth of a millisecond", 0.0001 },
        { "a lag of 5 ms", 0.005 },
        { "a lag of 30 ms, longer than the delay", 0.03 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LaggingClock clock;
        QtMainLoop loop(clock);
        const base::Date due = clock.now() + 0.02;
        std::optional<base::Date> firedAt;
        loop.once(due, 0, [&] { firedAt = clock.now(); });
        // Set after arming, so the timer was planned without the lag. With 5 ms of lag, 20 ms of
        // uptime bring the wall clock just to 5 ms before the date, and firing then would fail the
        // check below.
        clock.lag = row.lag;
        const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!firedAt && std::chrono::steady_clock::now() < give)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(firedAt);
        // The 30 ms lag exceeds the 20 ms delay. For that row the test asks just that the timer
        // fires at all, not that it waits for the date.
        if (row.lag <= 0.02) {
            EXPECT_GE(*firedAt, due);
        }
    }
}

TEST_F(QtLoopFixture, APastDateFiresAtTheNextTurnNotInsideTheCall)
{
    bool fired = false;
    loop.once(clock.now() - 60, 0, [&] { fired = true; });
    EXPECT_FALSE(fired);
    ASSERT_TRUE(spinUntil([&] { return fired; }));
}

TEST_F(QtLoopFixture, DroppingTheHandleKeepsATimerInvalidatingStopsIt)
{
    int dropped = 0;
    int kept = 0;
    loop.repeating(0.01, 0, [&] { ++dropped; });
    TimerRef timer = loop.repeating(0.01, 0, [&] { ++kept; });
    timer->invalidate();
    // Both timers have the same 10 ms interval, so three firings of the dropped one leave time in
    // which the invalidated one would have fired.
    ASSERT_TRUE(spinUntil([&] { return dropped >= 3; }));
    EXPECT_EQ(kept, 0);
}

TEST_F(QtLoopFixture, ARepeatingTimerStopsFromInsideItsCallback)
{
    int fired = 0;
    TimerRef timer;
    timer = loop.repeating(0.005, 0, [&] {
        if (++fired == 2)
            timer->invalidate();
    });
    ASSERT_TRUE(spinUntil([&] { return !timer->isValid(); }));
    // Six intervals of 5 ms, long enough for a timer that had not stopped to fire again.
    spinFor(30);
    EXPECT_EQ(fired, 2);
}

TEST_F(QtLoopFixture, TimersFireWhileANestedLoopRuns)
{
    // A menu runs its own event loop; the program's timers must not wait for it to close.
    QEventLoop menu;
    bool fired = false;
    loop.once(clock.now() + 0.02, 0, [&] {
        fired = true;
        menu.quit();
    });
    // A fallback that closes the nested loop after 5 s, so a timer that does not fire fails the
    // test instead of blocking it.
    QTimer::singleShot(5000, &menu, &QEventLoop::quit);
    loop.post([&] { menu.exec(); });
    ASSERT_TRUE(spinUntil([&] { return fired; }));
}

TEST_F(QtLoopFixture, WorkPostedFromAnyThreadRunsOnTheMainThreadInOrder)
{
    std::atomic<bool> allOnMain = true;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            loop.post([&, i] {
                allOnMain = allOnMain && loop.onMainThread();
                ran.push_back(std::to_string(i));
            });
    });
    // Posting is finished here, yet nothing has run, because the main loop has not turned since.
    poster.join();
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string> { "0", "1", "2" }));
    EXPECT_TRUE(allOnMain);
}

TEST(QtMainLoop, ToleranceOfFivePercentMakesACoarseTimer)
{
    struct Row {
        const char* name;
        double delay;
        double tolerance;
        Qt::TimerType type;
    };
    // The share is tolerance divided by delay: 30 / 600 is exactly 5 % and already coarse, 29.99 /
    // 600 falls just short. A delay of 0 is precise whatever the tolerance.
    const Row rows[] = {
        { "a 600 s summary with 30 s", 600, 30, Qt::CoarseTimer },
        { "just under 5 %", 600, 29.99, Qt::PreciseTimer },
        { "a 2 s retry with 0.2 s", 2, 0.2, Qt::CoarseTimer },
        { "no tolerance", 2, 0, Qt::PreciseTimer },
        { "a date that has passed", 0, 0.2, Qt::PreciseTimer },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QtMainLoop::timerType(row.delay, row.tolerance), row.type);
    }
    // Rounds up, so 10.1 ms becomes 11 and a timer does not run early. Negative delays become 0,
    // and 1e10 s, which is 1e13 ms and more than a 32-bit int holds, gives no value.
    EXPECT_EQ(QtMainLoop::milliseconds(0.0101), 11);
    EXPECT_EQ(QtMainLoop::milliseconds(-5), 0);
    EXPECT_EQ(QtMainLoop::milliseconds(1e10), std::nullopt);
}

TEST(SystemClock, WallTimeCountsFromTheReferenceDateAndUptimeOnlyGrows)
{
    SystemClock clock;
    const double unix = static_cast<double>(std::time(nullptr));
    // std::time() counts whole seconds and can be almost one behind, hence the margin of 2 s.
    EXPECT_NEAR(clock.now().secondsSinceReference, unix - base::unixToReferenceOffset, 2.0);
    const std::uint64_t first = clock.uptimeNanos();
    EXPECT_LE(first, clock.uptimeNanos());
}

// MARK: - The scan queue's thread

TEST(ThreadQueue, RunsWorkInOrderOnItsOwnNamedThread)
{
    ThreadQueue queue("org.brantle.Brantle.scan");
    std::vector<int> order;
    std::string name;
    std::thread::id worker;
    // The vector needs no lock: the jobs run one after another on the queue's thread, and the test
    // reads it after sync() has returned.
    for (int i = 0; i < 3; ++i)
        queue.async([&, i] { order.push_back(i); });
    queue.sync([&] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        worker = std::this_thread::get_id();
    });
    // sync returned: everything before it ran.
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    // Linux limits a thread name to 15 bytes and a terminating zero, so the system shows a cut
    // name while label() keeps the full one.
    EXPECT_EQ(name, "org.brantle.Bra");
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(queue.label(), "org.brantle.Brantle.scan");
}

TEST(ThreadQueue, ThreadNamesAreCutAtWholeCharacters)
{
    EXPECT_EQ(ThreadQueue::threadName("short.scan"), "short.scan");
    EXPECT_EQ(ThreadQueue::threadName("org.brantle.Brantle.scan"), "org.brantle.Bra");
    // "é" takes bytes 15 and 16: it goes whole.
    EXPECT_EQ(ThreadQueue::threadName("org.brantle.Br\xC3\xA9.scan"), "org.brantle.Br");
}

TEST(ThreadQueueDeathTest, SyncFromTheQueueItselfIsADeadlock)
{
    // The queue is built inside the statement because a death test may fork, and a worker thread
    // started earlier would not exist in the child process.
    EXPECT_DEATH(
        {
            ThreadQueue queue("test.scan");
            queue.sync([&] { queue.sync([] {}); });
        },
        "sync called from the queue itself");
}

} // namespace
