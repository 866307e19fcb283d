/*
 * Checks how X11Session turns D-Bus signals, the X server's screen saver and polled screen power
 * into events and a current session state. Fake logind and screen-saver services run on private
 * buses, a test makes them signal, and the watcher's events are recorded by name in one shared
 * list that is then compared whole. Services and session entries are set up before the watcher is
 * made, because it takes its starting state from them silently. Tests expecting silence either
 * send a later signal and wait for it, or let a fixed time pass. The last tests use a real X
 * display.
 */
#include "FakeLogin.h"
#include "PrivateBus.h"
#include "QtTestPrinting.h"
#include "X11TestHelpers.h"

#include "Platform/X11/X11Session.h"

#include <gtest/gtest.h>

#include <QDBusMessage>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::SessionInfo;
using platform::x11::X11Session;

namespace {

const QString ourSession = QStringLiteral("/org/freedesktop/login1/session/c1");
const QString otherSession = QStringLiteral("/org/freedesktop/login1/session/c2");

// A session watcher that writes down, by name, every event it signals.
class SessionWatching {
protected:
    // Recording begins only after the constructor returns, so a starting state shows in
    // currentSession() and not in `events`.
    void watch(X11Session::Sources from)
    {
        session = std::make_unique<X11Session>(std::move(from));
        const std::pair<platform::Signal<>*, const char*> signals[] = {
            { &session->willSleep, "willSleep" },
            { &session->didWake, "didWake" },
            { &session->screensDidSleep, "screensDidSleep" },
            { &session->screensDidWake, "screensDidWake" },
            { &session->sessionDidResignActive, "sessionDidResignActive" },
            { &session->sessionDidBecomeActive, "sessionDidBecomeActive" },
            { &session->screenLocked, "screenLocked" },
            { &session->screenUnlocked, "screenUnlocked" },
            { &session->screenSaverDidStart, "screenSaverDidStart" },
            { &session->screenSaverDidStop, "screenSaverDidStop" },
        };
        // Each callback owns a copy of its name and appends to the one shared list, so `events`
        // keeps the order across different signals.
        for (const auto& [signal, name] : signals)
            m_connections.push_back(signal->connect([this, name = std::string(name)] { events.push_back(name); }));
    }

    std::unique_ptr<X11Session> session;
    std::vector<std::string> events;

private:
    // Declared last and so destroyed first: the callbacks are disconnected while `events` and the
    // session they refer to still exist.
    std::vector<platform::Connection> m_connections;
};

// The defaults leave out the display and the probe, and poll every 10 ms so that tests of polling
// finish quickly.
X11Session::Sources sources(X11Session::Buses buses, std::optional<QString> sessionId,
    platform::x11::X11Connection* display = nullptr, X11Session::ScreensProbe probe = {}, int pollMilliseconds = 10)
{
    return { .buses = std::move(buses),
        .sessionId = std::move(sessionId),
        .display = display,
        .screensAsleep = std::move(probe),
        .pollMilliseconds = pollMilliseconds };
}

X11Session::Buses noBuses()
{
    // Looking up a QDBusConnection by a name nobody registered gives a disconnected one, which
    // stands for a bus that is not there.
    return { QDBusConnection(QStringLiteral("no system bus")), QDBusConnection(QStringLiteral("no session bus")) };
}

// Two private buses with the fake services on them, and a session watcher on
// connections of its own that writes down every event it signals.
class SessionTest : public ::testing::Test, public SessionWatching {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running. The fixture is built anew for
        // each test, so no bus state carries over.
        ASSERT_TRUE(m_systemBus.isRunning());
        ASSERT_TRUE(m_sessionBus.isRunning());
    }

    void startServices()
    {
        // The watcher is made after this in the tests that need a starting state, since it can
        // only read what the services already hold. Until this runs both pointers are null, and
        // flush() needs `login`.
        login = std::make_unique<FakeLogin>(m_systemBus.connect(QStringLiteral("logind")));
        screenSaver = std::make_unique<FakeScreenSaver>(m_sessionBus.connect(QStringLiteral("screensaver")));
        ASSERT_TRUE(login->owned());
        ASSERT_TRUE(screenSaver->owned());
    }

    X11Session::Buses buses()
    {
        return { m_systemBus.connect(QStringLiteral("watcher")), m_sessionBus.connect(QStringLiteral("watcher")) };
    }

    using SessionWatching::watch;
    // With no id the session can only be found through the process. The using-declaration above
    // keeps the base overload visible, which this one would otherwise hide and which it calls.
    void watch(std::optional<QString> sessionId = std::nullopt) { watch(sources(buses(), std::move(sessionId))); }

    // Waits until `count` events in all have been signalled.
    bool waitForEvents(std::size_t count)
    {
        // Returns as soon as the count is reached and does not reject extra events; callers
        // compare the whole list afterwards to catch those.
        return x11test::waitUntil([&] { return events.size() >= count; });
    }

    // Sends a sleep and its wake from logind and waits for the wake: whatever
    // logind sent before has been delivered by then. Leaves out both events.
    void flush()
    {
        // This works because D-Bus keeps the order of messages from one sender. It says nothing
        // about the screen saver, which signals on another bus. `events` must not already hold a
        // didWake, or the wait would end at once.
        login->prepareForSleep(true);
        login->prepareForSleep(false);
        ASSERT_TRUE(x11test::waitUntil([&] { return std::ranges::find(events, "didWake") != events.end(); }));
        std::erase(events, "willSleep");
        std::erase(events, "didWake");
    }

    PrivateBus m_systemBus;
    PrivateBus m_sessionBus;
    std::unique_ptr<FakeLogin> login;
    std::unique_ptr<FakeScreenSaver> screenSaver;
};

TEST_F(SessionTest, EachSourceSignalMapsToItsEvent)
{
    startServices();
    login->setSessionForProcesses(ourSession);
    login->addSession(QStringLiteral("c1"), ourSession, { .lockedHint = false, .active = true });
    watch();
    ASSERT_EQ(session->sessionPath(), ourSession);

    struct Row {
        const char* name;
        std::function<void()> act;
        const char* event;
        SessionInfo after;
    };
    // The rows run in order on one session, each starting from the state the previous one left:
    // the locked hint can signal a lock only because the row before it unlocked. In `after` the
    // first value is locked, the second active.
    const Row rows[] = {
        { "logind prepares for sleep", [&] { login->prepareForSleep(true); }, "willSleep", { false, true } },
        { "logind is back from sleep", [&] { login->prepareForSleep(false); }, "didWake", { false, true } },
        { "the session is told to lock", [&] { login->lock(ourSession); }, "screenLocked", { true, true } },
        { "the session is told to unlock", [&] { login->unlock(ourSession); }, "screenUnlocked", { false, true } },
        { "the locker sets the locked hint", [&] { login->setLockedHint(ourSession, true); }, "screenLocked",
            { true, true } },
        { "the locker clears the locked hint", [&] { login->setLockedHint(ourSession, false); }, "screenUnlocked",
            { false, true } },
        { "another session takes the seat", [&] { login->setActive(ourSession, false); }, "sessionDidResignActive",
            { false, false } },
        { "our session is back on the seat", [&] { login->setActive(ourSession, true); }, "sessionDidBecomeActive",
            { false, true } },
        { "the screen saver starts", [&] { screenSaver->activeChanged(true); }, "screenSaverDidStart",
            { false, true } },
        { "the screen saver stops", [&] { screenSaver->activeChanged(false); }, "screenSaverDidStop", { false, true } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing for each row makes the exact comparison below cover that row alone; a late
        // duplicate would turn up in a following row or after the final flush.
        events.clear();
        row.act();
        ASSERT_TRUE(waitForEvents(1));
        EXPECT_EQ(events, std::vector<std::string> { row.event });
        EXPECT_EQ(session->currentSession(), row.after);
    }
    events.clear();
    flush();
    EXPECT_TRUE(events.empty()) << "one event per change";
}

TEST_F(SessionTest, StartsFromTheSessionsStateWithoutSignalling)
{
    startServices();
    login->setSessionForProcesses(ourSession);
    // Locked and inactive, so a watcher that reported its starting state as changes would leave
    // events behind after the flush.
    login->addSession(QStringLiteral("c1"), ourSession, { .lockedHint = true, .active = false });
    watch();
    EXPECT_EQ(session->currentSession(), (SessionInfo { true, false }));
    flush();
    EXPECT_TRUE(events.empty());
}

TEST_F(SessionTest, ALockAndItsHintLockOnce)
{
    startServices();
    login->setSessionForProcesses(ourSession);
    login->addSession(QStringLiteral("c1"), ourSession, {});
    watch();
    // Four messages make two changes: the lock sets locked, the true hint finds it so already, the
    // unlock clears it, and the false hint again changes nothing.
    login->lock(ourSession);
    login->setLockedHint(ourSession, true);
    login->unlock(ourSession);
    login->setLockedHint(ourSession, false);
    flush();
    EXPECT_EQ(events, (std::vector<std::string> { "screenLocked", "screenUnlocked" }));
}

TEST_F(SessionTest, APropertyAnnouncedByNameOnlyIsReadAgain)
{
    startServices();
    login->setSessionForProcesses(ourSession);
    login->addSession(QStringLiteral("c1"), ourSession, {});
    watch();
    // The announcement carries no new value, so the watcher can report the session as inactive
    // only after asking logind for it.
    login->setActive(ourSession, false, FakeLogin::Announce::nameOnly);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events, std::vector<std::string> { "sessionDidResignActive" });
    EXPECT_EQ(session->currentSession(), (SessionInfo { false, false }));
}

TEST_F(SessionTest, FindsItsSessionByIdWhenLogindDoesNotKnowTheProcess)
{
    startServices();
    login->setSessionForProcesses(std::nullopt);
    // The session starts locked so that the unlock below is a real change, showing that signals
    // are followed on the path found through the id.
    login->addSession(QStringLiteral("7"), otherSession, { .lockedHint = true, .active = true });
    watch(QStringLiteral("7"));
    EXPECT_EQ(session->sessionPath(), otherSession);
    EXPECT_EQ(session->currentSession(), (SessionInfo { true, true }));
    login->unlock(otherSession);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events, std::vector<std::string> { "screenUnlocked" });
}

TEST_F(SessionTest, WithoutASessionOnlySleepAndTheScreenSaverFire)
{
    startServices();
    login->setSessionForProcesses(std::nullopt);
    login->addSession(QStringLiteral("c1"), ourSession, {});
    watch(std::nullopt);
    EXPECT_TRUE(session->sessionPath().isEmpty());
    EXPECT_EQ(session->currentSession(), SessionInfo {});
    // A session does exist in logind, but it was not matched to this process; these two calls
    // would add events if the watcher picked it anyway.
    login->lock(ourSession);
    login->setActive(ourSession, false);
    screenSaver->activeChanged(true);
    flush();
    // The flush settles only what logind sent. The screen saver's signal travels on the session
    // bus and needs its own wait.
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events, std::vector<std::string> { "screenSaverDidStart" });
}

TEST_F(SessionTest, AnotherSessionsSignalsAreIgnored)
{
    startServices();
    login->setSessionForProcesses(ourSession);
    login->addSession(QStringLiteral("c1"), ourSession, {});
    login->addSession(QStringLiteral("c2"), otherSession, {});
    watch();
    login->lock(otherSession);
    login->setActive(otherSession, false);
    flush();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(session->currentSession(), (SessionInfo { false, true }));
}

TEST_F(SessionTest, TheScreenSaverOnEitherPathStartsOnce)
{
    startServices();
    watch();
    // On, on, off across the two paths: the second "on" finds the saver already started, and the
    // "off" from one path is enough to stop it.
    screenSaver->activeChanged(true, QStringLiteral("/ScreenSaver"));
    screenSaver->activeChanged(true, QStringLiteral("/org/freedesktop/ScreenSaver"));
    screenSaver->activeChanged(false, QStringLiteral("/ScreenSaver"));
    ASSERT_TRUE(waitForEvents(2));
    // Leaves time for a third event to show itself, since the wait above ends at the second.
    x11test::spin(0.1);
    EXPECT_EQ(events, (std::vector<std::string> { "screenSaverDidStart", "screenSaverDidStop" }));
}

TEST_F(SessionTest, NothingFiresFromASenderThatDoesNotOwnTheServiceName)
{
    // Buses but no logind and no screen saver: a stray client's look-alike
    // signals are not theirs.
    watch();
    EXPECT_EQ(session->currentSession(), SessionInfo {});
    QDBusConnection systemStray = m_systemBus.connect(QStringLiteral("stray"));
    QDBusConnection sessionStray = m_sessionBus.connect(QStringLiteral("stray"));
    // Path, interface and member match the real signal; only the sender differs, as it does not
    // own the service's name.
    auto sleep = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"), "PrepareForSleep");
    sleep << true;
    systemStray.send(sleep);
    systemStray.send(QDBusMessage::createSignal(ourSession, QStringLiteral("org.freedesktop.login1.Session"), "Lock"));
    auto saver = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), "ActiveChanged");
    saver << true;
    sessionStray.send(saver);
    // There is no fake logind here to flush with, so silence is judged after a fixed time.
    x11test::spin(0.3);
    EXPECT_TRUE(events.empty());
}

TEST_F(SessionTest, NothingFiresWithoutABus)
{
    startServices();
    login->setSessionForProcesses(ourSession);
    login->addSession(QStringLiteral("c1"), ourSession, {});
    // The services are up and the id is a known one, so the missing buses alone account for the
    // silence.
    watch(sources(noBuses(), QStringLiteral("c1")));
    EXPECT_EQ(session->currentSession(), SessionInfo {});
    login->prepareForSleep(true);
    login->lock(ourSession);
    screenSaver->activeChanged(true);
    x11test::spin(0.3);
    EXPECT_TRUE(events.empty());
}

TEST_F(SessionTest, ScreensFollowThePolledPowerState)
{
    // Asleep at start is taken silently; an unanswered poll changes nothing.
    const std::vector<std::optional<bool>> answers { true, false, std::nullopt, false, true, true, false };
    std::size_t asked = 0;
    watch(sources(noBuses(), std::nullopt, nullptr, [&] { return answers[std::min(asked++, answers.size() - 1)]; }));
    EXPECT_TRUE(session->watchesScreens());
    // The counter rises before the watcher gets the answer, so polls beyond the seventh show that
    // the seventh was dealt with. Those extra polls repeat the last answer and add no event.
    ASSERT_TRUE(x11test::waitUntil([&] { return asked >= answers.size() + 2; }));
    EXPECT_EQ(events, (std::vector<std::string> { "screensDidWake", "screensDidSleep", "screensDidWake" }));
}

TEST_F(SessionTest, ScreensThatCannotBeToldAreNeverPolled)
{
    int asked = 0;
    watch(sources(noBuses(), std::nullopt, nullptr, [&]() -> std::optional<bool> {
        ++asked;
        return std::nullopt;
    }));
    // At 10 ms a poll, this is time for several more questions; the count stays at the one asked
    // at the start.
    x11test::spin(0.1);
    EXPECT_FALSE(session->watchesScreens());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(events.empty());
}

// The session watcher on the real X server: its own screen saver stands in
// where the desktop runs no screen-saver service.
class X11SessionDisplayTest : public x11test::X11Test, public SessionWatching {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so its failure has to be
        // checked before going on.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(m_sessionBus.isRunning());
    }
    void TearDown() override
    {
        // Turns the server's saver off again while the fixture can still run commands. The session
        // then goes before the base teardown because it was given a bare pointer to the
        // connection.
        fixture->run({ "xset", "s", "reset" });
        session.reset();
        X11Test::TearDown();
    }

    void watchDisplay()
    {
        // Without a system bus or a session id logind has no part here, leaving the screen saver
        // as what these tests exercise.
        watch(sources(
            { QDBusConnection(QStringLiteral("no system bus")), m_sessionBus.connect(QStringLiteral("watcher")) },
            std::nullopt, connection.get(), {}, X11Session::screensPollMilliseconds));
    }

    PrivateBus m_sessionBus;
};

TEST_F(X11SessionDisplayTest, TheServersScreenSaverCountsWithoutADesktopService)
{
    watchDisplay();
    ASSERT_EQ(fixture->run({ "xset", "s", "activate" }), 0);
    // Waiting for the start before resetting keeps the two changes apart, so both are seen in
    // order.
    ASSERT_TRUE(x11test::waitUntil([&] { return events.size() >= 1; }));
    ASSERT_EQ(fixture->run({ "xset", "s", "reset" }), 0);
    ASSERT_TRUE(x11test::waitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (std::vector<std::string> { "screenSaverDidStart", "screenSaverDidStop" }));
}

TEST_F(X11SessionDisplayTest, TheDesktopsServiceSpeaksForTheScreenSaver)
{
    // The service owns its name before the watcher is made, so the watcher finds it there from the
    // start.
    FakeScreenSaver service(m_sessionBus.connect(QStringLiteral("screensaver")));
    ASSERT_TRUE(service.owned());
    watchDisplay();
    ASSERT_EQ(fixture->run({ "xset", "s", "activate" }), 0);
    x11test::spin(0.3);
    EXPECT_TRUE(events.empty());
    // The server's saver is already on and stayed unreported; only the service's own signal brings
    // the event, and just one.
    service.activeChanged(true);
    ASSERT_TRUE(x11test::waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string> { "screenSaverDidStart" });
}

TEST_F(X11SessionDisplayTest, AServerWithoutDpmsIsNotPolled)
{
    // Xvfb has no DPMS: the screens never count as asleep.
    EXPECT_EQ(X11Session::dpmsScreensAsleep(*connection), std::nullopt);
    watchDisplay();
    EXPECT_FALSE(session->watchesScreens());
}

} // namespace
