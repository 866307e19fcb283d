#pragma once
// A private message bus for one test: its own dbus-daemon on a socket in a
// fresh folder, with no activatable services, stopped (by its process id) when
// the object goes. Two of them stand in for the session and the system bus.
// Failing to start is a test failure, never a skip.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }
    // A new connection of its own (each a separate client with its own unique
    // name), closed when the bus object goes.
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
