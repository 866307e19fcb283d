#pragma once
// What to do when a window of another stage receives focus, and whether the
// focus change was the user's doing. Pure: the caller passes the moments it
// recorded (dates in seconds) and carries out the action.

#include "Base/Date.h"

#include <ostream>

namespace velmor {

struct FocusFollow {
    // An activation this soon after a hide request is the hide's echo, not the user.
    static constexpr double handoffWindow = 1.5;
    // How long an input or an activation counts as just now (strictly less).
    static constexpr double recent = 1.0;

    enum class Action { leave, refocus, bringHere, goThere };

    struct Moments {
        base::Date lastUserInput;
        base::Date lastActivation;
        base::Date lastHideRequest;
    };

    struct Situation {
        bool onManagedDisplay = false;
        bool userCaused = false;
        bool closedRecently = false;
        bool prefersGoThere = false;
    };

    // A recent input that came after the last hide request, or a recent
    // activation that came more than `handoffWindow` after it.
    static bool userCaused(base::Date now, const Moments& moments);
    static Action decide(const Situation& situation);
};

void PrintTo(FocusFollow::Action action, std::ostream* os);

} // namespace velmor
