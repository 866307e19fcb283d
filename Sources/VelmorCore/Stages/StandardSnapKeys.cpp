/*
 * Works out which standard key combination each snap target of a grid gets, and plans and applies
 * them to a ShortcutSet. The grid is laid over rows of the keyboard: a cell's position picks the
 * key, and added modifiers tell larger targets from single cells. standardKeysPlan sorts the
 * targets into kept, skipped and assigned and lists the owners that lose a key, without changing
 * anything. applyStandardKeys then carries that plan out and returns it.
 */
#include "VelmorCore/Stages/StandardSnapKeys.h"

#include "VelmorCore/Stages/ShortcutSet.h"

#include <algorithm>

namespace velmor {

std::vector<StandardSnapKeys::KeyRow> StandardSnapKeys::keyRows(int rows)
{
    // Grids of one to three rows start at qRow; from four rows on, numberRow goes on top and
    // shifts the rest down. Row 1 is thus on aRow in a three-row grid but on qRow in a four-row
    // one.
    if (rows < 4)
        return { qRow, aRow, zRow };
    return { numberRow, qRow, aRow, zRow };
}

std::optional<std::uint32_t> StandardSnapKeys::cellKey(int column, int row, int rows)
{
    const auto keyRowList = keyRows(rows);
    // The limits are those of the key rows, not of the grid. In a five-row grid, row 4 is past the
    // last key row and gets no key.
    if (row < 0 || column < 0 || row >= static_cast<int>(keyRowList.size())
        || column >= static_cast<int>(KeyRow {}.size()))
        return std::nullopt;
    return keyRowList[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::vector<StandardSnapKeys::Assignment> StandardSnapKeys::mapping(int columns, int rows)
{
    std::vector<Assignment> result;
    for (const SnapTarget& target : SnapTarget::all(columns, rows)) {
        std::optional<std::uint32_t> key;
        // All four kinds draw on the same keys and differ by modifiers: the cell at column 1, row
        // 0 and the tall target there share a key, and the tall one adds `taller`.
        std::uint32_t modifiers = base;
        switch (target.kind()) {
        case SnapTarget::Kind::cell:
            key = cellKey(target.column(), target.row(), rows);
            break;
        case SnapTarget::Kind::tall:
            modifiers |= taller;
            // Only a target that starts in the top row gets a key; for other rows `key` stays
            // empty and the target is left out of the mapping.
            if (target.row() == 0)
                key = cellKey(target.column(), 0, rows);
            break;
        case SnapTarget::Kind::wide:
            modifiers |= wider;
            key = cellKey(target.column(), target.row(), rows);
            break;
        case SnapTarget::Kind::block:
            modifiers |= taller | wider;
            if (target.row() == 0)
                key = cellKey(target.column(), 0, rows);
            break;
        }
        if (key)
            result.push_back({ target, KeyCombo(*key, modifiers) });
    }
    return result;
}

StandardSnapKeys::Plan ShortcutSet::standardKeysPlan(int columns, int rows) const
{
    using Plan = StandardSnapKeys::Plan;
    const auto mapping = StandardSnapKeys::mapping(columns, rows);
    // True for a combination that is standard for some target of this grid, not necessarily for
    // the one at hand.
    const auto isStandard = [&](const KeyCombo& combo) {
        return std::any_of(mapping.begin(), mapping.end(), [&](const auto& m) { return m.combo == combo; });
    };

    Plan plan;
    for (const StandardSnapKeys::Assignment& entry : mapping) {
        const SnapTarget& target = entry.target;
        const KeyCombo& standard = entry.combo;
        if (const auto current = combo(target)) {
            if (*current == standard)
                continue;
            // A combination outside the standard set is treated as the user's own choice and is
            // left alone.
            if (!isStandard(*current)) {
                plan.kept.push_back({ target, *current });
                continue;
            }
            // Another target's standard key: it moves to its own.
        }

        const ShortcutOwner self = ShortcutOwner::snapTarget(target);
        std::vector<ShortcutOwner> others;
        for (const ShortcutOwner& owner : owners(standard)) {
            // Targets of other grid sizes may share the combination.
            if (owner != self && !owner.coexists(self))
                others.push_back(owner);
        }
        // A single owner for which ownsExactly is false is enough to skip the target, and the
        // first one found is recorded as the reason.
        const auto blocker = std::find_if(
            others.begin(), others.end(), [&](const ShortcutOwner& o) { return !ownsExactly(o, standard); });
        if (blocker != others.end()) {
            plan.skipped.push_back({ target, standard, *blocker });
            continue;
        }
        for (const ShortcutOwner& owner : others) {
            // Lists each owner once, even if several of the targets take a combination from it.
            const bool already = std::any_of(
                plan.takenOver.begin(), plan.takenOver.end(), [&](const auto& t) { return t.owner == owner; });
            if (!already)
                plan.takenOver.push_back({ owner, standard });
        }
        plan.assignments.push_back({ target, standard });
    }

    // A target that gets its own standard key is not merely losing one.
    std::erase_if(plan.takenOver, [&](const StandardSnapKeys::Takeover& t) {
        // Done after the loop because a later target may still receive its key. If two targets
        // hold each other's standard keys, both are assigned and neither is listed as losing one.
        // Owners that are not snap targets always stay listed.
        const auto target = t.owner.target();
        return target && std::any_of(plan.assignments.begin(), plan.assignments.end(), [&](const auto& a) {
            return a.target == *target;
        });
    });
    return plan;
}

StandardSnapKeys::Plan ShortcutSet::applyStandardKeys(int columns, int rows)
{
    // The whole plan is made before the first change, since it depends on who owns what now.
    StandardSnapKeys::Plan plan = standardKeysPlan(columns, rows);
    // Old owners let go before the combinations are handed out. Kept and skipped targets are not
    // touched.
    for (const auto& taken : plan.takenOver)
        clear(taken.owner);
    for (const auto& assignment : plan.assignments)
        set(assignment.target, assignment.combo);
    return plan;
}

std::ostream& operator<<(std::ostream& os, const StandardSnapKeys::Assignment& a)
{
    return os << a.target << " = " << a.combo;
}

std::ostream& operator<<(std::ostream& os, const StandardSnapKeys::Takeover& t)
{
    return os << t.owner << " loses " << t.combo;
}

std::ostream& operator<<(std::ostream& os, const StandardSnapKeys::Skip& s)
{
    return os << s.target << " skipped: " << s.combo << " held by " << s.owner;
}

} // namespace velmor
