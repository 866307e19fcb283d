/*
 * Drives WindowWatcher against a simulated desktop with its own clock. A test sets how an
 * application answers through its knobs, calls watchAll or watchLaunched, then posts notifications
 * or advances time and compares what onChange delivered. The fixture keeps the callbacks in order,
 * so a missing, repeated or misplaced one fails the comparison. A posted notification waits until
 * the loop runs, which two tests use to stop watching while one is still under way.
 */
#include "WindowAccessFixture.h"

#include "Brantle/Windows/WindowWatcher.h"

#include <gtest/gtest.h>

using base::ProcessId;
using base::Rect;
using brantle::WindowWatcher;
using platform::sim::Answer;

namespace {

class Watcher : public brantle::testing::WindowAccessFixture {
protected:
    Watcher()
    {
        // Each callback becomes one string, such as "10 AXWindowMoved", with its time as an offset
        // from the start of the test. The two lists grow together, so equal indexes describe the
        // same callback.
        watcher->onChange = [this](ProcessId pid, const std::string& name) {
            heard.push_back(std::to_string(base::raw(pid)) + " " + name);
            heardAt.push_back(desktop.now() - start);
        };
    }

    // watchLaunched takes the workspace's RunningApp rather than a pid, so this looks the entry
    // up. A pid that is not listed throws, which fails the test at once instead of passing on an
    // invented application.
    platform::RunningApp running(ProcessId pid)
    {
        for (const auto& app : services.workspace.runningApplications())
            if (app.pid == pid)
                return app;
        throw std::out_of_range("not running");
    }

    // Posts a notification for the application's first window and lets the loop deliver it.
    void post(ProcessId pid, const std::string& name)
    {
        desktop.postNotification(pid, platform::ElementRef::window(pid, 1), name);
        desktop.runUntilIdle();
    }

    std::shared_ptr<WindowWatcher> watcher
        = WindowWatcher::create({ ax, backoff, services.observers, services.workspace, services.loop });
    std::vector<std::string> heard;
    std::vector<double> heardAt;
    // Taken while the fixture is built, before a test can advance the clock, so the values in
    // heardAt count from zero.
    base::Date start = desktop.now();
};

} // namespace

TEST_F(Watcher, WatchesOnlyRegularRunningApplicationsOtherThanItself)
{
    struct Row {
        const char* name;
        std::int32_t pid;
        platform::ActivationPolicy policy;
        bool terminated;
    };
    const Row rows[] = {
        { "this program", 99, platform::ActivationPolicy::regular, false },
        { "an accessory", 11, platform::ActivationPolicy::accessory, false },
        { "a background process", 12, platform::ActivationPolicy::prohibited, false },
        { "a terminated application", 13, platform::ActivationPolicy::regular, true },
    };
    // The applications stay on the desktop from row to row, so later calls to watchAll also meet
    // the earlier ones.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProcessId pid { row.pid };
        desktop.addApp({ .pid = pid, .bundleID = "com.example.other", .policy = row.policy });
        if (row.terminated)
            desktop.markTerminated(pid);
        watcher->watchAll();
        EXPECT_FALSE(watcher->isWatching(pid));
        EXPECT_EQ(desktop.observerCount(pid), 0u);
    }
}

TEST_F(Watcher, ReportsEveryNotificationOfAWatchedApplicationOnce)
{
    const ProcessId mail = app(10, "com.example.mail");
    window(mail, "Inbox", Rect(0, 25, 800, 600));
    watcher->watchAll();
    // The second call must leave the existing observer alone: another one would deliver each
    // notification below twice.
    watcher->watchAll();
    EXPECT_EQ(desktop.observerCount(mail), 1u);
    for (std::string_view name : WindowWatcher::notifications)
        post(mail, std::string(name));
    EXPECT_EQ(heard,
        (std::vector<std::string> { "10 AXWindowCreated", "10 AXUIElementDestroyed", "10 AXWindowMoved",
            "10 AXWindowResized", "10 AXWindowMiniaturized", "10 AXWindowDeminiaturized" }));
}

TEST_F(Watcher, AnApplicationThatRegistersOnlyAtItsFirstRetryIsReportedWatchedAtEachRetry)
{
    const ProcessId mail = app(10, "com.example.mail");
    desktop.appKnobs(mail).observable = false;
    watcher->watchLaunched(running(mail));
    EXPECT_FALSE(watcher->isWatching(mail));
    // Time is now 0.3, still before the first retry at 0.5. The attempt made at launch has failed,
    // and the one at 0.5 is the first that can succeed.
    desktop.advance(0.3);
    desktop.appKnobs(mail).observable = true;
    desktop.advance(5);
    // The first retry registers, yet the two later ones still run and report "watched" again. They
    // add no observer, as the count of one below shows.
    EXPECT_EQ(heard, (std::vector<std::string> { "10 watched", "10 watched", "10 watched" }));
    // The retries come 0.5, 1 and 2.5 seconds after one another, which puts them at 0.5, 1.5 and
    // 4.0 from the launch. The clock stops at 5.3, so a fourth retry before then would show up
    // here.
    EXPECT_EQ(heardAt, (std::vector<double> { 0.5, 1.5, 4.0 }));
    EXPECT_EQ(desktop.observerCount(mail), 1u);
}

TEST_F(Watcher, AnApplicationThatQuitsBeforeItsRetriesIsNotWatched)
{
    const ProcessId mail = app(10, "com.example.mail");
    desktop.appKnobs(mail).observable = false;
    watcher->watchLaunched(running(mail));
    // Registering would work from here on, so only the quit can explain why the retries do
    // nothing.
    desktop.appKnobs(mail).observable = true;
    desktop.quit(mail);
    desktop.advance(5);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(watcher->isWatching(mail));
}

TEST_F(Watcher, RetriesOfAWatcherThatIsGoneDoNothing)
{
    const ProcessId mail = app(10, "com.example.mail");
    desktop.appKnobs(mail).observable = false;
    watcher->watchLaunched(running(mail));
    desktop.appKnobs(mail).observable = true;
    // Drops the fixture's reference while the retries are still scheduled. They must neither keep
    // the watcher alive nor register through it when their time comes.
    watcher.reset();
    desktop.advance(5);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(desktop.observerCount(mail), 0u);
}

TEST_F(Watcher, APartlyRegisteredApplicationCountsAsWatchedAndIsBackedOffForRegistering)
{
    const ProcessId mail = app(10, "com.example.mail");
    window(mail, "Inbox", Rect(0, 25, 800, 600));
    // Registration follows the order of WindowWatcher::notifications, where windowMoved is third.
    // The two before it succeed, then the hang ends the attempt.
    desktop.appKnobs(mail).notificationAnswers = { { platform::ax::notification::windowMoved, Answer::hangs } };
    watcher->watchAll();
    EXPECT_TRUE(watcher->isWatching(mail));
    EXPECT_TRUE(watcher->registerBackoff().isSkipped(mail, desktop.now()));
    // Registering has a back-off of its own. A hang there must not make the shared back-off skip
    // the application for other work.
    EXPECT_FALSE(backoff.isSkipped(mail));
    post(mail, platform::ax::notification::windowCreated);
    post(mail, platform::ax::notification::uiElementDestroyed);
    post(mail, platform::ax::notification::windowMoved);
    post(mail, platform::ax::notification::windowResized);
    // windowResized would have answered, but it comes after the one that hung and was never
    // registered, so its post goes unheard like that of windowMoved.
    EXPECT_EQ(heard, (std::vector<std::string> { "10 AXWindowCreated", "10 AXUIElementDestroyed" }));
}

TEST_F(Watcher, ANotificationThatFailsQuicklyIsSkippedAndTheOthersAreRegistered)
{
    const ProcessId mail = app(10, "com.example.mail");
    window(mail, "Inbox", Rect(0, 25, 800, 600));
    // A quick failure costs no waiting time, so unlike a hang it neither ends the attempt nor
    // starts a back-off. Only this one notification is lost.
    desktop.appKnobs(mail).notificationAnswers
        = { { platform::ax::notification::windowMiniaturized, Answer::failsQuickly } };
    watcher->watchAll();
    EXPECT_FALSE(watcher->registerBackoff().isSkipped(mail, desktop.now()));
    post(mail, platform::ax::notification::windowMiniaturized);
    post(mail, platform::ax::notification::windowDeminiaturized);
    EXPECT_EQ(heard, std::vector<std::string> { "10 AXWindowDeminiaturized" });
}

TEST_F(Watcher, AnApplicationWithNoRegisteredNotificationIsNotWatched)
{
    const ProcessId mail = app(10, "com.example.mail");
    // With each name refused there is nothing to listen to, and the application must not count as
    // watched merely because it was tried.
    for (std::string_view name : WindowWatcher::notifications)
        desktop.appKnobs(mail).notificationAnswers.emplace(std::string(name), Answer::failsQuickly);
    watcher->watchAll();
    EXPECT_FALSE(watcher->isWatching(mail));
}

TEST_F(Watcher, ABackedOffApplicationIsNotRegisteredUntilItsTimeIsOver)
{
    const ProcessId mail = app(10, "com.example.mail");
    // windowCreated is the first name registered, so a hang there leaves nothing registered, in
    // contrast to the partly registered case.
    desktop.appKnobs(mail).notificationAnswers = { { platform::ax::notification::windowCreated, Answer::hangs } };
    watcher->watchAll();
    EXPECT_FALSE(watcher->isWatching(mail));
    desktop.appKnobs(mail).notificationAnswers.clear();
    // The application would answer now, but its back-off is still running, so this call must not
    // even try.
    watcher->watchAll();
    EXPECT_FALSE(watcher->isWatching(mail));
    desktop.advance(5);
    watcher->watchAll();
    EXPECT_TRUE(watcher->isWatching(mail));

    const ProcessId notes = app(20, "org.example.notes");
    // A timeout noted in the shared back-off holds registration off too, although this application
    // has never been tried by the watcher.
    backoff.timedOut(notes);
    watcher->watchAll();
    EXPECT_FALSE(watcher->isWatching(notes));
}

TEST_F(Watcher, NothingIsHeardAfterStopAllUntilWatchAllRegistersAgain)
{
    const ProcessId mail = app(10, "com.example.mail");
    window(mail, "Inbox", Rect(0, 25, 800, 600));
    watcher->watchAll();
    // On its way when everything stops.
    desktop.postNotification(mail, platform::ElementRef::window(mail, 1), platform::ax::notification::windowMoved);
    // The notification posted above has not been delivered yet. Stopping must discard it as well
    // as prevent later ones.
    watcher->stopAll();
    desktop.runUntilIdle();
    post(mail, platform::ax::notification::windowResized);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(desktop.observerCount(mail), 0u);

    watcher->watchAll();
    post(mail, platform::ax::notification::windowResized);
    EXPECT_EQ(heard, std::vector<std::string> { "10 AXWindowResized" });
}

TEST_F(Watcher, AnUnwatchedApplicationIsNoLongerHeard)
{
    const ProcessId mail = app(10, "com.example.mail");
    const ProcessId notes = app(20, "org.example.notes");
    window(mail, "Inbox", Rect(0, 25, 800, 600));
    window(notes, "Shopping", Rect(0, 25, 800, 600));
    watcher->watchAll();
    desktop.postNotification(mail, platform::ElementRef::window(mail, 1), platform::ax::notification::windowMoved);
    watcher->unwatch(mail);
    desktop.runUntilIdle();
    // Only mail was unwatched. Hearing this one shows that notes kept its observer, while mail's
    // pending notification was dropped.
    post(notes, platform::ax::notification::windowMoved);
    EXPECT_EQ(heard, std::vector<std::string> { "20 AXWindowMoved" });
}
