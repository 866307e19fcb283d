#pragma once
// Sleep, wake, screens asleep, lock, screen saver and session switches.
// Where a source is missing (no bus, no login manager, no power
// management) its signals never fire. Main thread only.

#include "Platform/Signal.h"

#include <optional>

namespace platform {

struct SessionInfo {
    std::optional<bool> screenIsLocked; // none when the platform cannot tell
    std::optional<bool> onConsole; // the session is the active one on its seat

    friend bool operator==(const SessionInfo&, const SessionInfo&) = default;
};

class Session {
public:
    virtual ~Session() = default;

    virtual SessionInfo currentSession() = 0;

    Signal<> willSleep;
    Signal<> didWake;
    Signal<> screensDidSleep;
    Signal<> screensDidWake;
    Signal<> sessionDidResignActive;
    Signal<> sessionDidBecomeActive;
    Signal<> screenLocked;
    Signal<> screenUnlocked;
    Signal<> screenSaverDidStart;
    Signal<> screenSaverDidStop;
};

} // namespace platform
