/*
 * Starts a dbus-daemon on a configuration written into a temporary folder, reads the address it
 * prints, and opens named connections to it. Each failure on the way is recorded and leaves the
 * address empty, which is what isRunning() tests. The destructor first drops the connections
 * handed out, then ends the daemon.
 */
#include "PrivateBus.h"

#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Anyone may own any name and send anything; nothing is activated on demand.
constexpr const char* configuration
    = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::PrivateBus()
{
    if (!m_folder.isValid()) {
        ADD_FAILURE() << "no temporary folder for the bus";
        return;
    }
    const QString configPath = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << configPath.toStdString();
        return;
    }
    config.write(QString::fromUtf8(configuration).arg(m_folder.path()).toUtf8());
    config.close();

    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking the daemon stays the child process that m_daemon controls, so the
    // destructor's kill reaches it.
    m_daemon.setArguments({ QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
        QStringLiteral("--print-address") });
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000)) {
        ADD_FAILURE() << "dbus-daemon did not start: " << m_daemon.errorString().toStdString();
        return;
    }
    // The address may arrive in pieces, so reading goes on until a newline; one five-second limit
    // covers all the rounds together.
    const QDeadlineTimer deadline(5000);
    QByteArray output;
    while (!output.contains('\n') && !deadline.hasExpired() && m_daemon.waitForReadyRead(int(deadline.remainingTime())))
        output += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(output).trimmed();
    if (m_address.isEmpty())
        ADD_FAILURE() << "dbus-daemon printed no address";
}

PrivateBus::~PrivateBus()
{
    // Qt holds a named connection in a process-wide table until it is disconnected by name, even
    // after its QDBusConnection objects are gone.
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    // This runs before the members are destroyed, so the daemon is stopped while its configuration
    // and socket folder still exists.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    // Connection names are process-wide: make each one unique to this bus.
    const QString unique = name + QLatin1Char('@') + m_address;
    m_connections.append(unique);
    return QDBusConnection::connectToBus(m_address, unique);
}
