/*
 * Picks the start-up guide and the state of the screen-recording row by ordered tests on plain
 * flags, where the first match decides.
 */
#include "VelmorCore/Stages/LaunchGuide.h"

namespace velmor {

using Guide = LaunchGuide::Guide;
using State = ScreenRecordingRow::State;

Guide LaunchGuide::decide(const Launch& launch)
{
    // Either flag alone rules out a first launch. On a first launch the Accessibility access is
    // not consulted.
    if (!launch.onboardingDone && !launch.hasSavedState)
        return Guide::fullGuide;
    return launch.accessibilityTrusted ? Guide::none : Guide::accessibilityPage;
}

State ScreenRecordingRow::state(const Permission& p)
{
    // Unwanted previews read as off even when permission is granted.
    if (!p.previewsWanted)
        return State::off;
    if (p.granted)
        return State::on;
    // A permission never asked for is off, not refused.
    return p.asked ? State::notAllowed : State::off;
}

void PrintTo(Guide guide, std::ostream* os)
{
    switch (guide) {
    case Guide::none:
        *os << "none";
        return;
    case Guide::fullGuide:
        *os << "fullGuide";
        return;
    case Guide::accessibilityPage:
        *os << "accessibilityPage";
        return;
    }
}

void PrintTo(State state, std::ostream* os)
{
    switch (state) {
    case State::on:
        *os << "on";
        return;
    case State::off:
        *os << "off";
        return;
    case State::notAllowed:
        *os << "notAllowed";
        return;
    }
}

} // namespace velmor
