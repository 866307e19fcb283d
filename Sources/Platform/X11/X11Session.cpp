/*
 * Turns logind and screen saver messages on D-Bus, X screen saver events and a polled screen probe
 * into the signals of a desktop session. The constructor subscribes to the sources that are
 * present and stores the starting values directly, so starting up emits nothing. Later reports run
 * through small handlers into `change`, which compares them with a remembered optional value and
 * emits only on a difference. Sleep and wake skip that step and are emitted as they arrive. The
 * logind object path has to be found before the session's own signals can be subscribed to.
 */
#include "Platform/X11/X11Session.h"

#include "Platform/X11/X11Connection.h"

#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <cstdlib>
#include <unistd.h>

namespace platform::x11 {

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Serves as both the bus name and the interface name in the subscription below.
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString lockedHint = QStringLiteral("LockedHint");
const QString active = QStringLiteral("Active");

// Start-up reads wait at most this long (ms): a hung bus must not hold up the
// program's start, and the signals that follow do not depend on these reads.
constexpr int startupCallTimeout = 1000;
// Replies from the X server while polling (seconds): a late one is skipped.
constexpr double displayReplySeconds = 0.5;

// An error reply, a timeout, an unexpected argument or an empty path all come out as none, so
// `findSession` needs a single test before it tries its fallback.
std::optional<QString> objectPath(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    const QVariant value = reply.arguments().constFirst();
    if (!value.canConvert<QDBusObjectPath>())
        return std::nullopt;
    const QString path = value.value<QDBusObjectPath>().path();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// A variable that is set but empty counts as unset, so no lookup is made with an empty id.
std::optional<QString> standardSessionId()
{
    const char* id = std::getenv("XDG_SESSION_ID");
    if (!id || !*id)
        return std::nullopt;
    return QString::fromLocal8Bit(id);
}

} // namespace

X11Session::X11Session(Sources sources)
    : m_buses(std::move(sources.buses))
    , m_screensProbe(std::move(sources.screensAsleep))
{
    if (m_buses.system.isConnected()) {
        // SLOT() names the method as text that Qt resolves at run time. Renaming the slot or
        // changing its parameter types still compiles but breaks the subscription.
        m_buses.system.connect(login1, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
        findSession(sources.sessionId);
    }
    if (m_buses.session.isConnected()) {
        // Any object path: desktops publish the interface at /ScreenSaver,
        // /org/freedesktop/ScreenSaver or both; repeats fold into one change.
        m_buses.session.connect(screenSaverService, QString(), screenSaverService, QStringLiteral("ActiveChanged"),
            this, SLOT(screenSaverActiveChanged(bool)));
    }
    if (sources.display) {
        watchScreenSaver(*sources.display);
        if (!m_screensProbe)
            m_screensProbe = [display = sources.display] { return dpmsScreensAsleep(*display); };
    }
    if (m_screensProbe) {
        // The state at start is taken silently. Without a first answer there is
        // nothing to poll: the screens never sleep.
        m_screensAsleep = m_screensProbe();
        // Tests whether the probe answered, not what it said: a first answer of false starts the
        // timer too.
        if (m_screensAsleep) {
            m_poll = std::make_unique<QTimer>();
            // Qt may shift a coarse timer by up to 5%, about 100 ms at an interval of 2000 ms, to
            // group wake-ups.
            m_poll->setTimerType(Qt::CoarseTimer);
            connect(m_poll.get(), &QTimer::timeout, this, [this] { pollScreens(); });
            m_poll->start(sources.pollMilliseconds);
        }
    }
}

// Defined here because the header only forward-declares QTimer, and destroying the unique_ptr
// needs the complete type.
X11Session::~X11Session() = default;

X11Session::Sources X11Session::standardSources(X11Connection* display)
{
    // DPMS over the display is the default probe.
    return { .buses = { QDBusConnection::systemBus(), QDBusConnection::sessionBus() },
        .sessionId = standardSessionId(),
        .display = display,
        .screensAsleep = {},
        .pollMilliseconds = screensPollMilliseconds };
}

std::optional<bool> X11Session::dpmsScreensAsleep(X11Connection& display)
{
    if (!display.extension(xcb_dpms_id))
        return std::nullopt;
    // Both requests go out before either reply is awaited, so the two answers cost one round trip.
    const auto capable = xcb_dpms_capable(display.get());
    const auto info = xcb_dpms_info(display.get());
    // One deadline covers both replies: together they get 0.5 s, not 0.5 s each.
    const Deadline deadline = Deadline::after(displayReplySeconds);
    const auto capableReply = display.reply<xcb_dpms_capable_reply_t>(capable.sequence, deadline);
    const auto infoReply = display.reply<xcb_dpms_info_reply_t>(info.sequence, deadline);
    if (!capableReply.ok() || !capableReply->capable || !infoReply.ok())
        return std::nullopt;
    // With DPMS switched off the screens never go to sleep by themselves.
    if (!infoReply->state)
        return false;
    // Standby, suspend and off all count as asleep.
    return infoReply->power_level != XCB_DPMS_DPMS_MODE_ON;
}

// Answers from the remembered values without a bus call. Either one is none until a read or a
// signal has supplied it.
SessionInfo X11Session::currentSession()
{
    return { m_locked, m_active };
}

// Makes up to three blocking calls of at most 1000 ms each, so it can hold up the constructor for
// about 3 s: the lookup by process id, the fallback by session id, and the property read.
void X11Session::findSession(const std::optional<QString>& sessionId)
{
    auto byPid
        = QDBusMessage::createMethodCall(login1, managerPath, managerInterface, QStringLiteral("GetSessionByPID"));
    byPid << static_cast<quint32>(::getpid());
    auto path = objectPath(m_buses.system.call(byPid, QDBus::Block, startupCallTimeout));
    if (!path && sessionId) {
        auto byId = QDBusMessage::createMethodCall(login1, managerPath, managerInterface, QStringLiteral("GetSession"));
        byId << *sessionId;
        path = objectPath(m_buses.system.call(byId, QDBus::Block, startupCallTimeout));
    }
    if (!path)
        return;
    m_sessionPath = *path;
    // Subscribing comes before the property read, so a change made after the read still arrives as
    // a signal. In the opposite order, one falling between the two would be lost.
    m_buses.system.connect(
        login1, m_sessionPath, sessionInterface, QStringLiteral("Lock"), this, SLOT(lockRequested()));
    m_buses.system.connect(
        login1, m_sessionPath, sessionInterface, QStringLiteral("Unlock"), this, SLOT(unlockRequested()));
    m_buses.system.connect(login1, m_sessionPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
        SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));

    auto getAll = QDBusMessage::createMethodCall(login1, m_sessionPath, propertiesInterface, QStringLiteral("GetAll"));
    getAll << sessionInterface;
    const QDBusMessage reply = m_buses.system.call(getAll, QDBus::Block, startupCallTimeout);
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
        // The initial state is taken silently: nothing changed.
        const auto properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        // A missing key gives an invalid QVariant, which fails the type test. The member then
        // stays none instead of turning into false.
        if (const QVariant value = properties.value(lockedHint); value.typeId() == QMetaType::Bool)
            m_locked = value.toBool();
        if (const QVariant value = properties.value(active); value.typeId() == QMetaType::Bool)
            m_active = value.toBool();
    }
}

void X11Session::readSessionProperties()
{
    auto getAll = QDBusMessage::createMethodCall(login1, m_sessionPath, propertiesInterface, QStringLiteral("GetAll"));
    getAll << sessionInterface;
    // Asynchronous, because this runs from a signal handler on the event loop. As a child of this
    // object, the watcher is destroyed with it if the reply is still pending.
    auto* watcher = new QDBusPendingCallWatcher(m_buses.system.asyncCall(getAll), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QVariantMap> reply = *call;
        if (reply.isValid())
            applySessionProperties(reply.value());
        // The watcher is the sender of the signal being handled, so its deletion waits for the
        // event loop.
        call->deleteLater();
    });
}

// Takes partial maps: with only Active in the map, the lock state stays as it was.
void X11Session::applySessionProperties(const QVariantMap& properties)
{
    if (const QVariant value = properties.value(lockedHint); value.typeId() == QMetaType::Bool)
        setLocked(value.toBool());
    if (const QVariant value = properties.value(active); value.typeId() == QMetaType::Bool)
        setActive(value.toBool());
}

void X11Session::watchScreenSaver(X11Connection& display)
{
    const xcb_query_extension_reply_t* extension = display.extension(xcb_screensaver_id);
    if (!extension)
        return;
    // The server assigns the extension's first event number at run time, so the code to compare
    // with has to be computed.
    m_screenSaverEvent = static_cast<std::uint8_t>(extension->first_event + XCB_SCREENSAVER_NOTIFY);
    xcb_screensaver_select_input(display.get(), display.root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    // xcb buffers requests; without the flush the selection could stay unsent until something else
    // flushes.
    display.flush();
    m_displayEvents = display.events.connect([this](const xcb_generic_event_t& event) { handleDisplayEvent(event); });
}

void X11Session::handleDisplayEvent(const xcb_generic_event_t& event)
{
    // The top bit marks events sent by another client. Masking it makes 220 (92 + 128) match an
    // event code of 92.
    if ((event.response_type & 0x7f) != m_screenSaverEvent)
        return;
    const auto& notify = reinterpret_cast<const xcb_screensaver_notify_event_t&>(event);
    // Cycling keeps it running; "disabled" says nothing about its state.
    if (notify.state != XCB_SCREENSAVER_STATE_ON && notify.state != XCB_SCREENSAVER_STATE_OFF)
        return;
    // A desktop with a screen saver service of its own speaks for itself on the
    // bus; the X server's blanking is then not the screen saver the user sees.
    if (hasScreenSaverService())
        return;
    screenSaverActiveChanged(notify.state == XCB_SCREENSAVER_STATE_ON);
}

// Asked again for each on or off event, so a service that starts or quits later is taken into
// account. No bus or a failed call gives false, and the X server's event is then used.
bool X11Session::hasScreenSaverService()
{
    if (!m_buses.session.isConnected())
        return false;
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    call << screenSaverService;
    const QDBusMessage reply = m_buses.session.call(call, QDBus::Block, startupCallTimeout);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
        && reply.arguments().constFirst().toBool();
}

void X11Session::pollScreens()
{
    // An answer of none leaves the remembered state and the timer alone. Asleep, none, awake
    // therefore emits one wake, on the third poll.
    if (const auto asleep = m_screensProbe())
        change(m_screensAsleep, *asleep, screensDidSleep, screensDidWake);
}

void X11Session::prepareForSleep(bool start)
{
    if (start)
        willSleep.emit();
    else
        didWake.emit();
}

void X11Session::lockRequested()
{
    setLocked(true);
}

void X11Session::unlockRequested()
{
    setLocked(false);
}

void X11Session::sessionPropertiesChanged(
    const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    if (interface != sessionInterface)
        return;
    applySessionProperties(changed);
    // A property announced without its value is read again.
    if (invalidated.contains(lockedHint) || invalidated.contains(active))
        readSessionProperties();
}

// Reached from both the bus signal and the X event, which share one remembered state. That state
// starts as false, so a first report of "not active" emits nothing.
void X11Session::screenSaverActiveChanged(bool isActive)
{
    change(m_screenSaverActive, isActive, screenSaverDidStart, screenSaverDidStop);
}

void X11Session::setLocked(bool locked)
{
    change(m_locked, locked, screenLocked, screenUnlocked);
}

void X11Session::setActive(bool isActive)
{
    change(m_active, isActive, sessionDidBecomeActive, sessionDidResignActive);
}

void X11Session::change(std::optional<bool>& state, bool value, Signal<>& toTrue, Signal<>& toFalse)
{
    // An empty optional equals neither true nor false, so the first report of an unknown state is
    // emitted even when it is false.
    if (state == value)
        return;
    // Stored before emitting, so a listener that calls `currentSession` sees the new value and a
    // nested report of the same value stops at the test above.
    state = value;
    (value ? toTrue : toFalse).emit();
}

} // namespace platform::x11
