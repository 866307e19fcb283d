#pragma once
// The welcome window: explains what the program does and whether it has the
// window access it needs (OnboardingView over an OnboardingModel that polls
// it). It closes itself 2 s after access arrives. `close()` (its Done or Later
// button, or that timer) removes the window and announces `closed`, which the
// program connects to mark onboarding completed; the window's own close button only
// hides it, and the next `show` brings the same window back. Quiet windows
// (the demo run) show without taking the focus. Main thread only.

#include "Brantle/UI/ScreenPlacement.h"
#include "Brantle/Windows/MainTimer.h"
#include "Platform/Signal.h"

#include <QPointer>

class QWidget;

namespace platform {
class Clock;
class Trust;
} // namespace platform

namespace brantle {

class OnboardingWindow {
public:
    static constexpr int width = 460;
    static constexpr double closeDelay = 2; // seconds after access arrived
    static constexpr double closeTolerance = 0.2;

    struct Services {
        platform::Trust& trust;
        const platform::Clock& clock;
        MainTimer timer;
        ScreenProvider screen;
    };

    explicit OnboardingWindow(Services services);
    ~OnboardingWindow();
    OnboardingWindow(const OnboardingWindow&) = delete;
    OnboardingWindow& operator=(const OnboardingWindow&) = delete;

    bool quiet() const { return m_quiet; }
    void setQuiet(bool quiet) { m_quiet = quiet; }

    // Shows the window, making it when there is none; an existing window only
    // comes to the front and keeps the note it was made with.
    void show(bool mirelleRunning);
    // Removes the window, if any, then announces `closed`.
    void close();
    platform::Signal<> closed;

    // None before the first `show` and after `close`.
    QWidget* window() const { return m_window; }

private:
    void bringForward();

    Services m_services;
    bool m_quiet = false;
    QPointer<QWidget> m_window;
};

} // namespace brantle
