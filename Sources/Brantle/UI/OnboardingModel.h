#pragma once
// Whether the program has the window access it needs (`platform::Trust`; on X11: an
// EWMH window manager runs), read when the model is made and then once a
// second for as long as the model lives. `onGranted` runs each time access
// arrives (never for access the model started with).
//
// Parent the model to its window: its poll and anything it arms end with it,
// so an old model can never act on a newer window. Main thread only.

// Qt's headers first: moc cannot read the standard library's <compare> before them.
#include <QObject>

#include "Brantle/Windows/MainTimer.h"

#include <functional>

namespace platform {
class Clock;
class Trust;
} // namespace platform

namespace brantle {

class OnboardingModel final : public QObject {
    Q_OBJECT

public:
    static constexpr double pollInterval = 1; // seconds
    static constexpr double pollTolerance = 0.2;

    OnboardingModel(platform::Trust& trust, const platform::Clock& clock, MainTimer timer, QObject* parent = nullptr);
    ~OnboardingModel() override;

    bool granted() const { return m_granted; }
    void setOnGranted(std::function<void()> onGranted) { m_onGranted = std::move(onGranted); }

    // Runs `action` once after `seconds`, unless the model is gone or stopped by then.
    void after(double seconds, double tolerance, std::function<void()> action);
    // Asks the platform for access and opens whatever helps the user grant it.
    void requestAccess();
    // Ends the poll and anything armed with `after`.
    void stop();

Q_SIGNALS:
    void grantedChanged();

private:
    void poll();

    platform::Trust& m_trust;
    const platform::Clock& m_clock;
    MainTimer m_timer;
    bool m_granted;
    std::function<void()> m_onGranted;
    platform::TimerRef m_poll;
    platform::TimerRef m_later;
};

} // namespace brantle
