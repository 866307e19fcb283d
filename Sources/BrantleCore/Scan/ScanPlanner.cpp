/*
 * Chooses the cheapest reading that still gives a correct picture of one application. action() is
 * a chain of early returns whose order sets the priority: back-off beats force, force and age beat
 * the detected change, and only a pure move gets as far as comparing window numbers.
 */
#include "BrantleCore/Scan/ScanPlanner.h"

#include <algorithm>
#include <iterator>

namespace brantle {

std::ostream& operator<<(std::ostream& os, AppAction::Kind kind)
{
    switch (kind) {
    case AppAction::Kind::frames:
        return os << "frames";
    case AppAction::Kind::reuse:
        return os << "reuse";
    case AppAction::Kind::full:
        return os << "full";
    case AppAction::Kind::skip:
        return os << "skip";
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const AppAction& action)
{
    os << action.kind();
    return action.kind() == AppAction::Kind::frames ? os << " " << action.windows() : os;
}

AppAction ScanPlanner::action(const App& app, base::Date now)
{
    if (app.backedOff)
        return AppAction::skip();
    if (app.forced || app.dirty)
        return AppAction::full();
    // An application never read in full has nothing to reuse. At an age of exactly 60 seconds the
    // full read is already due.
    if (!app.lastFull || now - *app.lastFull >= fullEvery)
        return AppAction::full();
    switch (app.change.kind()) {
    case AppChange::Kind::none:
        return AppAction::reuse();
    case AppChange::Kind::structure:
        return AppAction::full();
    case AppChange::Kind::moved:
        break;
    }
    const std::set<base::WindowNumber>& moved = app.change.movedWindows();
    std::set<base::WindowNumber> tiedMoved;
    // Both inputs are sets in the same order, as set_intersection requires. With tied {5, 7} and
    // moved {5, 6} the result is {5}: a full read if some window is untied, otherwise frames {5}.
    std::set_intersection(
        app.tied.begin(), app.tied.end(), moved.begin(), moved.end(), std::inserter(tiedMoved, tiedMoved.end()));
    // A moved window without an accessibility window tied to it can only be found by a full read.
    if (!app.allTied && tiedMoved.size() != moved.size())
        return AppAction::full();
    // Empty here means that no moved window belongs to a tied accessibility window, so no known
    // frame has changed.
    return tiedMoved.empty() ? AppAction::reuse() : AppAction::frames(std::move(tiedMoved));
}

} // namespace brantle
