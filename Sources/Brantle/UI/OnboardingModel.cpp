/*
 * Polls the platform's access state and turns a change into a signal and, when access arrives, a
 * callback; the constructor takes the first reading, so only later changes are reported.
 */
#include "Brantle/UI/OnboardingModel.h"

#include "Platform/Accessibility.h"
#include "Platform/Clock.h"

namespace brantle {

OnboardingModel::OnboardingModel(platform::Trust& trust, const platform::Clock& clock, MainTimer timer, QObject* parent)
    : QObject(parent)
    , m_trust(trust)
    , m_clock(clock)
    , m_timer(timer)
    , m_granted(trust.isTrusted(platform::Trust::Prompt::no))
{
    // The timers die with the model (stop), so they may hold it directly.
    m_poll = m_timer.repeating(pollInterval, pollTolerance, [this] { poll(); });
}

OnboardingModel::~OnboardingModel()
{
    stop();
}

void OnboardingModel::after(double seconds, double tolerance, std::function<void()> action)
{
    // There is one slot: arming a new action drops the one still waiting.
    platform::invalidate(m_later);
    m_later = m_timer.once(m_clock.now() + seconds, tolerance, std::move(action));
}

void OnboardingModel::requestAccess()
{
    // The result is not used; the next poll picks up a change.
    m_trust.isTrusted(platform::Trust::Prompt::yes);
    m_trust.openAccessibilitySettings();
}

void OnboardingModel::stop()
{
    platform::invalidate(m_poll);
    platform::invalidate(m_later);
}

void OnboardingModel::poll()
{
    const bool granted = m_trust.isTrusted(platform::Trust::Prompt::no);
    if (granted == m_granted)
        return;
    // Stored before the signal, so a listener that calls granted() sees the new state.
    m_granted = granted;
    Q_EMIT grantedChanged();
    if (granted && m_onGranted)
        m_onGranted();
}

} // namespace brantle
