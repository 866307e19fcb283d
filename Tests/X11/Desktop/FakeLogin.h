#pragma once
// Stand-ins for the desktop services the session watcher listens to, each on
// its own connection and owning the real name, so that subscriptions filtered
// by sender see them: logind (the manager and sessions) on the system bus, the
// screen saver on the session bus. Tests set their state and make them emit.
// logind answers method calls on a thread of its own, so that the watcher's
// blocking start-up calls from the test's thread get their replies.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QThread>

#include <mutex>
#include <optional>

class FakeLogin final : public QDBusVirtualObject {
public:
    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* managerPath = "/org/freedesktop/login1";

    struct SessionState {
        bool lockedHint = false;
        bool active = true;
    };

    // Registers the objects and takes the name; check `owned()`.
    explicit FakeLogin(QDBusConnection connection);
    ~FakeLogin() override;

    bool owned() const { return m_owned; }

    // The session answered for any process id; none: "no session for this process".
    void setSessionForProcesses(std::optional<QString> path);
    // A session known by its id (GetSession).
    void addSession(const QString& id, const QString& path, SessionState state);

    void prepareForSleep(bool start);
    void lock(const QString& path);
    void unlock(const QString& path);
    // Changes a property and announces it with its value, or only by name.
    enum class Announce { withValue, nameOnly };
    void setLockedHint(const QString& path, bool value, Announce announce = Announce::withValue);
    void setActive(const QString& path, bool value, Announce announce = Announce::withValue);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    void announce(const QString& path, const QString& name, bool value, Announce announce);

    QDBusConnection m_connection;
    QThread m_thread;
    bool m_owned = false;
    mutable std::mutex m_mutex;
    std::optional<QString> m_sessionForProcesses;
    QMap<QString, QString> m_sessionIds;
    QMap<QString, SessionState> m_sessions;
};

class FakeScreenSaver {
public:
    static constexpr const char* service = "org.freedesktop.ScreenSaver";

    explicit FakeScreenSaver(QDBusConnection connection);
    bool owned() const { return m_owned; }
    void activeChanged(bool active, const QString& path = QStringLiteral("/org/freedesktop/ScreenSaver"));

private:
    QDBusConnection m_connection;
    bool m_owned = false;
};
