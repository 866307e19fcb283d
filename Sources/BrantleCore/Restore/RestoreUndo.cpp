/*
 * Records where one restore moved each window, then splits those windows into ones to put back and
 * ones the user has moved since. The calls run begin, note for each move, plan, then keepOnly or
 * clear.
 */
#include "BrantleCore/Restore/RestoreUndo.h"

#include "VelmorCore/Displays/DisplaySettle.h"

namespace brantle {

void RestoreUndo::begin(base::Date now)
{
    moves.clear();
    at = now;
}

void RestoreUndo::note(base::WindowId id, const base::Rect& from, const base::Rect& to)
{
    // An existing entry is left alone here, so A to B followed by B to C is kept as A to C.
    const auto [entry, inserted] = moves.try_emplace(id, Move { from, to });
    if (!inserted)
        entry->second.to = to;
}

RestoreUndo::Plan RestoreUndo::plan(const std::map<base::WindowId, base::Rect>& current) const
{
    Plan plan;
    for (const auto& [id, move] : moves) {
        const auto present = current.find(id);
        if (present == current.end())
            continue;
        if (velmor::DisplaySettle::moved(present->second, move.to))
            plan.userMoved.push_back(id);
        else
            plan.back.emplace(id, move.from);
    }
    return plan;
}

void RestoreUndo::keepOnly(const std::set<base::WindowId>& ids)
{
    // An empty set drops every move, and the start time with them.
    std::erase_if(moves, [&](const auto& entry) { return !ids.contains(entry.first); });
    if (moves.empty())
        clear();
}

void RestoreUndo::clear()
{
    moves.clear();
    at.reset();
}

} // namespace brantle
