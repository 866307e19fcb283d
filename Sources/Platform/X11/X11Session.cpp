#include "Platform/X11/X11Session.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cstdlib>
#include <unistd.h>

namespace platform::x11 {

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString lockedHint = QStringLiteral("LockedHint");
const QString active = QStringLiteral("Active");

// Start-up reads wait at most this long (ms): a hung bus must not hold up the
// program's start, and the signals that follow do not depend on these reads.
constexpr int startupCallTimeout = 1000;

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

} // namespace

X11Session::X11Session(Buses buses, std::optional<QString> sessionId)
    : m_buses(std::move(buses))
{
    if (m_buses.system.isConnected()) {
        m_buses.system.connect(login1, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
        findSession(sessionId);
    }
    if (m_buses.session.isConnected()) {
        // Any object path: desktops publish the interface at /ScreenSaver,
        // /org/freedesktop/ScreenSaver or both; repeats fold into one change.
        m_buses.session.connect(screenSaverService, QString(), screenSaverService, QStringLiteral("ActiveChanged"),
            this, SLOT(screenSaverActiveChanged(bool)));
    }
}

X11Session::Buses X11Session::standardBuses()
{
    return { QDBusConnection::systemBus(), QDBusConnection::sessionBus() };
}

std::optional<QString> X11Session::standardSessionId()
{
    const char* id = std::getenv("XDG_SESSION_ID");
    if (!id || !*id)
        return std::nullopt;
    return QString::fromLocal8Bit(id);
}

SessionInfo X11Session::currentSession()
{
    return { m_locked, m_active };
}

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
    auto* watcher = new QDBusPendingCallWatcher(m_buses.system.asyncCall(getAll), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QVariantMap> reply = *call;
        if (reply.isValid())
            applySessionProperties(reply.value());
        call->deleteLater();
    });
}

void X11Session::applySessionProperties(const QVariantMap& properties)
{
    if (const QVariant value = properties.value(lockedHint); value.typeId() == QMetaType::Bool)
        setLocked(value.toBool());
    if (const QVariant value = properties.value(active); value.typeId() == QMetaType::Bool)
        setActive(value.toBool());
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
    if (state == value)
        return;
    state = value;
    (value ? toTrue : toFalse).emit();
}

} // namespace platform::x11
