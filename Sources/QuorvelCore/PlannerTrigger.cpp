#include "QuorvelCore/PlannerTrigger.h"

namespace quorvel {

PlannerTrigger::Action PlannerTrigger::organize(base::Date now, Request request)
{
    if (!request.seen && !request.hasHomes) {
        lastPress.reset();
        return Action::planner;
    }
    // A menu request neither arms nor spends a pending press.
    if (!request.shortcut)
        return Action::organize;
    if (lastPress) {
        const double gap = now - *lastPress;
        // A clock that went backwards does not make a double press.
        if (gap >= 0 && gap < doubleInterval) {
            lastPress.reset();
            return Action::planner;
        }
    }
    lastPress = now;
    return Action::organize;
}

void PrintTo(PlannerTrigger::Action action, std::ostream* os)
{
    *os << (action == PlannerTrigger::Action::planner ? "planner" : "organize");
}

} // namespace quorvel
