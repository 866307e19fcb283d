/*
 * Drives MainTimer with a simulated loop and clock: a test arms a timer, advances the desktop by a
 * number of seconds and checks when and how often the callback ran.
 */
#include "Brantle/Windows/MainTimer.h"

#include "Platform/Sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using brantle::MainTimer;
using platform::sim::SimDesktop;
using platform::sim::SimLoop;

namespace {

struct MainTimerFixture : ::testing::Test {
    // Declared before the timers, which use its loop, so it is also destroyed after them.
    SimDesktop desktop;
    MainTimer timers { desktop.loop() };
};

TEST_F(MainTimerFixture, APastDateFiresOnceAtTheNextTurn)
{
    int fired = 0;
    timers.once(desktop.now() - 10, 0.2, [&] { ++fired; });
    EXPECT_EQ(fired, 0);
    desktop.runUntilIdle();
    EXPECT_EQ(fired, 1);
    desktop.advance(60);
    EXPECT_EQ(fired, 1);
}

TEST_F(MainTimerFixture, ARepeatingSummaryFirstFiresAfterItsIntervalNotAtOnce)
{
    std::vector<double> firedAfter;
    const base::Date start = desktop.now();
    timers.repeating(600, 30, [&] { firedAfter.push_back(desktop.now() - start); });
    EXPECT_EQ(desktop.loop().armedTimers().front(), (SimLoop::ArmedTimer { start + 600, 30, 600.0 }));
    desktop.advance(599);
    EXPECT_TRUE(firedAfter.empty());
    // 599 + 601 = 1200, so the second firing falls exactly on the end of the advance and counts.
    desktop.advance(601);
    EXPECT_EQ(firedAfter, (std::vector<double> { 600, 1200 }));
}

TEST_F(MainTimerFixture, ADroppedHandleKeepsTheTimerAndAGoneOwnerMakesItDoNothing)
{
    struct Owner {
        int fired = 0;
    };
    auto owner = std::make_shared<Owner>();
    timers.repeating(1, 0, MainTimer::weakly(owner, [](Owner& o) { ++o.fired; }));
    desktop.advance(2);
    EXPECT_EQ(owner->fired, 2);
    const std::weak_ptr<Owner> watch = owner;
    owner.reset();
    EXPECT_TRUE(watch.expired()); // the timer never kept it
    desktop.advance(2);
    // The timer stays armed after its owner is gone; just the callback does nothing.
    EXPECT_EQ(desktop.loop().armedTimerCount(), 1u);
}

#ifndef NDEBUG
TEST_F(MainTimerFixture, ArmingOffTheMainThreadIsAProgrammingError)
{
    // Queues the job without running it; it runs inside EXPECT_DEATH below, so the abort happens
    // in the child process.
    desktop.scanQueue().async([&] { timers.once(desktop.now() + 1, 0, [] {}); });
    EXPECT_DEATH(desktop.scanQueue().runNext(), "main thread");
}
#endif

} // namespace
