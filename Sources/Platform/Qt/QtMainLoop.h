#pragma once
// The main loop over Qt's event loop on the GUI thread. Timers are Qt timers of
// one host object, so they fire in any event loop of the thread, menus' and
// dialogs' nested loops included. Wall-clock dates become delays when the timer
// is armed; a one-shot timer that wakes before its date on the clock's wall time
// waits out the rest, so its callback never sees a `now()` earlier than the date
// it asked for. A tolerance of at least 5 % of the delay lets Qt coalesce the
// wake-up (a coarse timer); a smaller one asks for a precise timer. `post` is a
// queued call that any thread may make; posted work runs in posting order.
//
// Create it on the GUI thread once a QCoreApplication exists; everything but
// `post` is called on that thread. Timer handles may outlive the loop.

#include "Platform/Clock.h"
#include "Platform/MainLoop.h"

#include <Qt>

#include <memory>
#include <optional>
#include <unordered_map>

class QObject;

namespace platform::qt {

class QtMainLoop final : public MainLoop {
public:
    explicit QtMainLoop(const Clock& clock);
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    TimerRef once(base::Date at, double tolerance, Callback callback) override;
    TimerRef repeating(double every, double tolerance, Callback callback) override;
    void post(Callback callback) override;
    bool onMainThread() const override;

    // Coarse when the tolerance is at least 5 % of a positive delay.
    static Qt::TimerType timerType(double delay, double tolerance);
    // Whole milliseconds, rounded up so a timer never fires before its date;
    // none past what a Qt timer can wait (the timer then waits that long and re-arms).
    static std::optional<int> milliseconds(double seconds);

private:
    class Host;
    class QtTimer;
    friend class Host;

    void arm(const std::shared_ptr<QtTimer>& timer, double delay);
    void fired(int timerId);
    void kill(QtTimer& timer);

    const Clock& m_clock;
    std::unique_ptr<Host> m_host;
    // The armed timers by Qt timer id: the loop keeps them, not the handles.
    std::unordered_map<int, std::shared_ptr<QtTimer>> m_timers;
};

} // namespace platform::qt
