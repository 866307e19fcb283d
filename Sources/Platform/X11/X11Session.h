#pragma once
// Session and power events of a Linux desktop (`platform::Session`):
//  - sleep and wake: logind's PrepareForSleep on the system bus;
//  - lock and unlock: the own logind session (found by process id, else by
//    $XDG_SESSION_ID): its Lock and Unlock signals and its LockedHint property;
//  - session resign and become active: the session's Active property;
//  - screen saver start and stop: org.freedesktop.ScreenSaver's ActiveChanged on
//    the session bus; while no such service runs, the X server's own screen
//    saver (MIT-SCREEN-SAVER);
//  - screens asleep and awake: the DPMS power level, polled every 2 s.
// Lock, active, screen-saver and screen changes are signalled once per change of
// state (a Lock request followed by LockedHint=true locks once). A source that
// is missing (no bus, no logind, no session, no DPMS) never fires, and
// `currentSession` then knows nothing. The constructor reads the session's state
// with short blocking calls; afterwards everything arrives through the Qt event
// loop and the X connection's event dispatch, on the main thread.

#include "Platform/Session.h"
#include "Platform/Signal.h"

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace platform::x11 {

class X11Connection;

class X11Session final : public QObject, public Session {
    Q_OBJECT

public:
    struct Buses {
        QDBusConnection system;
        QDBusConnection session;
    };

    // How often the screens' power state is asked (ms).
    static constexpr int screensPollMilliseconds = 2000;
    // Whether the screens sleep now; none where it cannot be told.
    using ScreensProbe = std::function<std::optional<bool>()>;

    struct Sources {
        // A bus that is not connected is a missing source.
        Buses buses;
        // The fallback when logind does not know our process.
        std::optional<QString> sessionId;
        // The main connection (events dispatched), for the X server's screen
        // saver; none: no X sources. It outlives the session object.
        X11Connection* display = nullptr;
        // Asked at start and then every `pollMilliseconds` when it knew the
        // first time. Unset: DPMS over `display`.
        ScreensProbe screensAsleep;
        int pollMilliseconds = screensPollMilliseconds;
    };

    explicit X11Session(Sources sources);
    ~X11Session() override;
    // The process's own buses, $XDG_SESSION_ID and DPMS over `display`.
    static Sources standardSources(X11Connection* display);
    // The screens' DPMS state: none when the server has no DPMS or does not answer.
    static std::optional<bool> dpmsScreensAsleep(X11Connection& display);

    SessionInfo currentSession() override;

    // The logind session object in use; empty when there is none.
    QString sessionPath() const { return m_sessionPath; }
    // Whether the screens' power state is being polled.
    bool watchesScreens() const { return m_poll != nullptr; }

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
    void watchScreenSaver(X11Connection& display);
    void handleDisplayEvent(const xcb_generic_event_t& event);
    bool hasScreenSaverService();
    void pollScreens();
    // Signals a change of a two-state condition, once per change.
    static void change(std::optional<bool>& state, bool value, Signal<>& toTrue, Signal<>& toFalse);

    Buses m_buses;
    ScreensProbe m_screensProbe;
    std::unique_ptr<QTimer> m_poll;
    std::uint8_t m_screenSaverEvent = 0; // MIT-SCREEN-SAVER's notify event; 0 without it
    platform::Connection m_displayEvents;
    QString m_sessionPath;
    std::optional<bool> m_locked;
    std::optional<bool> m_active;
    std::optional<bool> m_screenSaverActive = false; // not running until it says so
    std::optional<bool> m_screensAsleep;
};

} // namespace platform::x11
