/*
 * Stands in for the login and screen saver services on a D-Bus connection. FakeLogin answers
 * method calls on a thread of its own, so a test that blocks on a reply still gets one, while the
 * test changes sessions and sends signals from outside. The session tables are shared between the
 * two sides and guarded by m_mutex. FakeScreenSaver only owns its name and sends a signal, so it
 * needs neither thread nor lock.
 */
#include "FakeLogin.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Takes the name over from an owner that permits it and then refuses to give it up. Being queued
// behind another owner does not count as success, since calls would still go there.
bool ownName(QDBusConnection& connection, const char* name)
{
    const auto reply = connection.interface()->registerService(QString::fromLatin1(name),
        QDBusConnectionInterface::ReplaceExistingService, QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

} // namespace

FakeLogin::FakeLogin(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    // SubPath sends calls for paths below the manager's to handleMessage too, so sessions added
    // later need no registration of their own.
    m_connection.registerVirtualObject(QString::fromLatin1(managerPath), this, QDBusConnection::SubPath);
    m_thread.start();
    moveToThread(&m_thread);
    // The name comes last: a client that sees it appear can call at once and finds the object
    // registered and its thread running.
    m_owned = ownName(m_connection, service);
}

FakeLogin::~FakeLogin()
{
    // Stops new calls first, then ends the thread and waits for it. Destroying a QThread that is
    // still running would abort the program.
    m_connection.unregisterObject(QString::fromLatin1(managerPath));
    m_thread.quit();
    m_thread.wait();
}

// An empty path makes GetSessionByPID answer with an error, as for a process outside any session.
void FakeLogin::setSessionForProcesses(std::optional<QString> path)
{
    const std::lock_guard lock(m_mutex);
    m_sessionForProcesses = std::move(path);
}

void FakeLogin::addSession(const QString& id, const QString& path, SessionState state)
{
    // Two tables are filled together: GetSession finds a path by id, and property calls find the
    // state by path.
    const std::lock_guard lock(m_mutex);
    m_sessionIds.insert(id, path);
    m_sessions.insert(path, state);
}

void FakeLogin::prepareForSleep(bool start)
{
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(managerPath), managerInterface, "PrepareForSleep");
    signal << start;
    m_connection.send(signal);
}

// Sends the request signal only. LockedHint keeps its value until setLockedHint changes it, so a
// test can set the two apart.
void FakeLogin::lock(const QString& path)
{
    m_connection.send(QDBusMessage::createSignal(path, sessionInterface, "Lock"));
}

void FakeLogin::unlock(const QString& path)
{
    m_connection.send(QDBusMessage::createSignal(path, sessionInterface, "Unlock"));
}

void FakeLogin::setLockedHint(const QString& path, bool value, Announce how)
{
    {
        // The new value is stored before it is announced, so a client that asks on receiving the
        // signal gets it. The lock is released before sending. A path not added before gets a new
        // entry here.
        const std::lock_guard lock(m_mutex);
        m_sessions[path].lockedHint = value;
    }
    announce(path, QStringLiteral("LockedHint"), value, how);
}

void FakeLogin::setActive(const QString& path, bool value, Announce how)
{
    {
        const std::lock_guard lock(m_mutex);
        m_sessions[path].active = value;
    }
    announce(path, QStringLiteral("Active"), value, how);
}

void FakeLogin::announce(const QString& path, const QString& name, bool value, Announce how)
{
    QVariantMap changed;
    QStringList invalidated;
    // PropertiesChanged can carry the new value or merely name the property as invalidated. In the
    // second form the client has to fetch the value itself, which ends up in handleMessage.
    if (how == Announce::withValue)
        changed.insert(name, value);
    else
        invalidated.append(name);
    auto signal = QDBusMessage::createSignal(path, propertiesInterface, "PropertiesChanged");
    signal << sessionInterface << changed << invalidated;
    m_connection.send(signal);
}

bool FakeLogin::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // Held until the reply is sent, so one answer never mixes states from before and after a
    // change.
    const std::lock_guard lock(m_mutex);
    auto reply = [&](const QVariant& value) {
        connection.send(message.createReply(value));
        return true;
    };
    auto error = [&](const char* name) {
        connection.send(message.createErrorReply(QString::fromLatin1(name), QStringLiteral("fake")));
        return true;
    };

    // The pid in the call is not looked at: every process gets the same session.
    if (message.interface() == managerInterface && member == "GetSessionByPID") {
        if (!m_sessionForProcesses)
            return error("org.freedesktop.login1.NoSessionForPID");
        return reply(QVariant::fromValue(QDBusObjectPath(*m_sessionForProcesses)));
    }
    if (message.interface() == managerInterface && member == "GetSession" && args.size() == 1) {
        const auto it = m_sessionIds.constFind(args[0].toString());
        if (it == m_sessionIds.constEnd())
            return error("org.freedesktop.login1.NoSuchSession");
        return reply(QVariant::fromValue(QDBusObjectPath(*it)));
    }
    // Only paths with a stored session answer. The interface named in the first argument is not
    // compared, just the property name in the second.
    if (message.interface() == propertiesInterface && m_sessions.contains(message.path())) {
        const SessionState state = m_sessions.value(message.path());
        const QVariantMap all { { QStringLiteral("LockedHint"), state.lockedHint },
            { QStringLiteral("Active"), state.active } };
        if (member == "GetAll")
            return reply(all);
        // Get returns its value wrapped in a D-Bus variant, unlike GetAll, whose map wraps each
        // value already.
        if (member == "Get" && args.size() == 2 && all.contains(args[1].toString()))
            return reply(QVariant::fromValue(QDBusVariant(all.value(args[1].toString()))));
    }
    // Tells Qt that the call was not handled, so unknown members and paths are not answered as if
    // they existed.
    return false;
}

QString FakeLogin::introspect(const QString&) const
{
    return {};
}

FakeScreenSaver::FakeScreenSaver(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    // No object is registered, as this fake sends signals but answers no calls.
    m_owned = ownName(m_connection, service);
}

void FakeScreenSaver::activeChanged(bool active, const QString& path)
{
    // The service name serves as the interface name too. The path is the caller's choice, so a
    // test can send the signal from different object paths.
    auto signal = QDBusMessage::createSignal(path, QString::fromLatin1(service), "ActiveChanged");
    signal << active;
    m_connection.send(signal);
}
