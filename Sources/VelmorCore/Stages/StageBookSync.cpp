// The stage book's ways out and in: synced identities, received rules and the
// record for the state file.

#include "VelmorCore/Stages/StageBook.h"

#include "Base/Text.h"

#include <algorithm>

namespace velmor {

namespace text = base::text;

// Keeps the order of m_stages. That order matters, because mergeSynced rebuilds its list in the
// order of the identities it is given.
std::vector<StageIdentity> StageBook::identities() const
{
    std::vector<StageIdentity> result;
    for (const Stage& stage : m_stages)
        result.push_back(StageIdentity::of(stage));
    return result;
}

// Rebuilds the stage list in the order of `identities`, then appends the local stages that matched
// none but are still in use. Returns the ids of the stages that were let go. An empty list changes
// nothing, so it cannot wipe the book.
std::vector<Uuid> StageBook::mergeSynced(const std::vector<StageIdentity>& identities)
{
    if (identities.empty())
        return {};
    // Each match is taken out of this copy, so a local stage can serve one identity at most, and
    // what is left over at the end had no match.
    std::vector<Stage> remaining = m_stages;
    std::vector<Stage> merged;
    std::set<Uuid> seen;

    for (const StageIdentity& identity : identities) {
        if (!seen.insert(identity.id).second)
            continue; // the first identity with an id wins

        auto found
            = std::find_if(remaining.begin(), remaining.end(), [&](const Stage& s) { return s.id == identity.id; });
        std::optional<Stage> stage;
        if (found == remaining.end()) {
            // Only when no id matches does the name decide, ignoring case: a local "work" takes
            // over the id of a synced "Work" and keeps its windows.
            found = std::find_if(remaining.begin(), remaining.end(),
                [&](const Stage& s) { return text::equalIgnoringCase(s.name, identity.name); });
            if (found != remaining.end()) {
                // Must run before the id is overwritten on the next line, because it looks for the
                // old id in the assignments, pending windows, rules and active stage.
                reassignStageID(found->id, identity.id);
                found->id = identity.id;
            }
        }
        if (found != remaining.end()) {
            stage = std::move(*found);
            remaining.erase(found);
        } else {
            stage.emplace(identity.id, identity.name, std::nullopt, std::vector<SavedWindow> {}, identity.color);
        }

        // A blank name or symbol leaves the local one standing, while color and layoutID are taken
        // over as they come.
        if (!text::trimmed(identity.name, text::Trim::whitespaceAndNewlines).empty())
            stage->name = identity.name;
        stage->color = identity.color;
        if (!text::trimmed(identity.symbol, text::Trim::spacesAndTabs).empty())
            stage->symbol = identity.symbol;
        stage->layoutID = identity.layoutID;
        merged.push_back(std::move(*stage));
    }

    std::vector<Uuid> dropped;
    for (Stage& stage : remaining) {
        // An unmatched stage survives if a window is assigned to it, if it has pending windows, or
        // if it is the active one.
        const bool hasWindows = std::any_of(
            m_assignment.begin(), m_assignment.end(), [&](const auto& entry) { return entry.second == stage.id; });
        const auto pending = m_pending.find(stage.id);
        const bool hasPending = pending != m_pending.end() && !pending->second.empty();
        if (hasWindows || hasPending || stage.id == m_activeStageID) {
            merged.push_back(std::move(stage));
        } else {
            dropped.push_back(stage.id);
            // Only an empty pending entry can still exist here; it goes along with its stage.
            m_pending.erase(stage.id);
        }
    }
    m_stages = std::move(merged);
    // Has to follow the swap of m_stages, so that rules of the dropped stages are judged against
    // the new list.
    dropRulesWithoutStage();
    // front() is valid because at least one identity was given, and the first one always yields a
    // stage.
    if (!hasStage(m_activeStageID))
        m_activeStageID = m_stages.front().id;
    return dropped;
}

// Moves everything that refers to `from` over to `to`. The id inside the Stage itself is left to
// the caller.
void StageBook::reassignStageID(const Uuid& from, const Uuid& to)
{
    if (from == to)
        return;
    for (auto& [window, stage] : m_assignment) {
        if (stage == from)
            stage = to;
    }
    if (auto it = m_pending.find(from); it != m_pending.end()) {
        // The list is moved out before its entry is erased, then appended behind what `to` already
        // holds: [c] joining [a, b] gives [a, b, c].
        std::vector<SavedWindow> moving = std::move(it->second);
        m_pending.erase(it);
        std::vector<SavedWindow>& into = m_pending[to];
        into.insert(into.end(), std::make_move_iterator(moving.begin()), std::make_move_iterator(moving.end()));
    }
    for (AppRule& rule : m_rules) {
        if (rule.stageID == from)
            rule.stageID = to;
    }
    if (m_activeStageID == from)
        m_activeStageID = to;
}

void StageBook::dropRulesWithoutStage()
{
    std::erase_if(m_rules, [&](const AppRule& rule) { return !hasStage(rule.stageID); });
}

// The first acceptable rule for a bundle id wins. A rule whose stage does not exist is never kept,
// so it does not block a later rule for the same bundle id.
void StageBook::replaceRules(const std::vector<AppRule>& rules)
{
    std::vector<AppRule> kept;
    for (const AppRule& rule : rules) {
        const bool repeated = std::any_of(kept.begin(), kept.end(),
            [&](const AppRule& k) { return text::canonicallyEqual(k.bundleID, rule.bundleID); });
        if (hasStage(rule.stageID) && !repeated)
            kept.push_back(rule);
    }
    m_rules = std::move(kept);
}

PersistedState StageBook::snapshot() const
{
    PersistedState state;
    state.version = PersistedState::currentVersion;
    state.activeStageID = m_activeStageID;
    state.rules = m_rules;
    // Iterates by value on purpose: savedWindows is filled in on the copy and the book stays
    // unchanged.
    for (Stage stage : m_stages) {
        std::vector<SavedWindow> saved;
        for (WindowId window : windows(stage.id)) {
            const auto signature = m_signatures.find(window);
            // A window without a signature is left out of the record; one without a frame is saved
            // with no frame.
            if (signature == m_signatures.end())
                continue;
            const auto frame = m_frames.find(window);
            saved.emplace_back(
                signature->second, frame == m_frames.end() ? std::nullopt : std::optional(frame->second));
        }
        // Pending windows follow the assigned ones, and an entry whose signature is already listed
        // is skipped, so the assigned window's entry wins.
        if (const auto pending = m_pending.find(stage.id); pending != m_pending.end()) {
            for (const SavedWindow& entry : pending->second) {
                const bool known = std::any_of(
                    saved.begin(), saved.end(), [&](const SavedWindow& s) { return s.signature == entry.signature; });
                if (!known)
                    saved.push_back(entry);
            }
        }
        // Cuts from the end, so pending entries are lost before assigned windows.
        if (saved.size() > maxPending)
            saved.resize(maxPending);
        stage.savedWindows = std::move(saved);
        state.stages.push_back(std::move(stage));
    }
    return state;
}

} // namespace velmor
