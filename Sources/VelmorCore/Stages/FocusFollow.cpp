/*
 * Judges from recorded times whether the user caused a focus change, then picks the action; the
 * caller copies the first answer into the Situation.
 */
#include "VelmorCore/Stages/FocusFollow.h"

namespace velmor {

using Action = FocusFollow::Action;

bool FocusFollow::userCaused(base::Date now, const Moments& m)
{
    const bool recentInput = now - m.lastUserInput < recent && m.lastUserInput > m.lastHideRequest;
    // With a hide at 10.0, an activation at 11.4 is ignored (1.4 after it), while one at 11.6
    // counts until 12.6.
    const bool recentActivation
        = now - m.lastActivation < recent && m.lastActivation - m.lastHideRequest > handoffWindow;
    return recentInput || recentActivation;
}

Action FocusFollow::decide(const Situation& s)
{
    if (s.onManagedDisplay && s.userCaused && !s.closedRecently)
        return s.prefersGoThere ? Action::goThere : Action::bringHere;
    return s.onManagedDisplay ? Action::refocus : Action::leave;
}

void PrintTo(Action action, std::ostream* os)
{
    switch (action) {
    case Action::leave:
        *os << "leave";
        return;
    case Action::refocus:
        *os << "refocus";
        return;
    case Action::bringHere:
        *os << "bringHere";
        return;
    case Action::goThere:
        *os << "goThere";
        return;
    }
}

} // namespace velmor
