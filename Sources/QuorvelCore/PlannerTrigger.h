#pragma once
// Decides whether an organize request organizes at once or opens the planner:
// the planner opens for a user who has neither seen it nor made a home, and on
// a second press of the organize hot key within `doubleInterval`. A plain value:
// the organize controller keeps one and hands in the time of every request.

#include "Base/Date.h"

#include <optional>
#include <ostream>

namespace quorvel {

struct PlannerTrigger {
    // Longest gap, in seconds, between two hot-key presses that makes a double
    // press (strictly shorter gaps count).
    static constexpr double doubleInterval = 0.6;

    enum class Action { organize, planner };

    struct Request {
        bool shortcut = false; // from the organize hot key (false: from the menu)
        bool seen = false; // the planner has been shown before
        bool hasHomes = false; // at least one application home or legacy pin exists
    };

    // The time of the last hot-key request that organized and may still get its
    // second press; none while nothing is pending.
    std::optional<base::Date> lastPress;

    Action organize(base::Date now, Request request);

    friend bool operator==(const PlannerTrigger&, const PlannerTrigger&) = default;
};

void PrintTo(PlannerTrigger::Action action, std::ostream* os);

} // namespace quorvel
