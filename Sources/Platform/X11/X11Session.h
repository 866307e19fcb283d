#pragma once
// Session and power events of a Linux desktop (service M):
//  - sleep and wake: logind's PrepareForSleep on the system bus;
//  - lock and unlock: the own logind session (found by process id, else by
//    $XDG_SESSION_ID): its Lock and Unlock signals and its LockedHint property;
//  - session resign and become active: the session's Active property;
//  - screen saver start and stop: org.freedesktop.ScreenSaver's ActiveChanged on
//    the session bus.
// Lock, active and screen-saver changes are signalled once per change of state
// (a Lock request followed by LockedHint=true locks once). A source that is
// missing (no bus, no logind, no session) never fires, and `currentSession`
// then knows nothing. The constructor reads the session's state with short
// blocking calls; afterwards everything arrives as signals through the Qt event
// loop, on the main thread.

#include "Platform/Session.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace platform::x11 {

class X11Session final : public QObject, public Session {
    Q_OBJECT

public:
    struct Buses {
        QDBusConnection system;
        QDBusConnection session;
    };

    // `sessionId` is the fallback when logind does not know our process.
    // A bus that is not connected is a missing source.
    X11Session(Buses buses, std::optional<QString> sessionId);
    // The process's own buses and $XDG_SESSION_ID.
    static Buses standardBuses();
    static std::optional<QString> standardSessionId();

    SessionInfo currentSession() override;

    // The logind session object in use; empty when there is none.
    QString sessionPath() const { return m_sessionPath; }

private Q_SLOTS:
    void prepareForSleep(bool start);
    void lockRequested();
    void unlockRequested();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void screenSaverActiveChanged(bool active);

private:
    void findSession(const std::optional<QString>& sessionId);
    void readSessionProperties();
    void applySessionProperties(const QVariantMap& properties);
    void setLocked(bool locked);
    void setActive(bool active);
    // Signals a change of a two-state condition, once per change.
    static void change(std::optional<bool>& state, bool value, Signal<>& toTrue, Signal<>& toFalse);

    Buses m_buses;
    QString m_sessionPath;
    std::optional<bool> m_locked;
    std::optional<bool> m_active;
    std::optional<bool> m_screenSaverActive = false; // not running until it says so
};

} // namespace platform::x11
