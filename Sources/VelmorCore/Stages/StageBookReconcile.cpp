// Reconciliation of the stage book with the owner's live windows.

#include "VelmorCore/Stages/StageBook.h"

#include "Base/Text.h"

#include <algorithm>

namespace velmor {

// Works in steps that build on each other: gone windows become pending entries, known ones get
// their signature refreshed, and new ones are matched against the pending lists. Because the gone
// come first, a window that returns under a new id in the same pass can claim the entry just made
// for the old id.
StageBook::ReconcileResult StageBook::reconcile(
    const std::map<WindowId, WindowSignature>& live, const std::set<std::string>& recentlyLaunched)
{
    ReconcileResult result;

    // Windows that went away are remembered in their stages, in ascending id.
    for (auto it = m_assignment.begin(); it != m_assignment.end();) {
        // A copy, not a reference: both values are needed after the map entry is erased below.
        const auto [window, stageID] = *it;
        if (live.contains(window)) {
            ++it;
            continue;
        }
        // A window placed through assign() has no signature until a pass has seen it alive; if it
        // goes before that, there is nothing to remember it by.
        if (const auto signature = m_signatures.find(window); signature != m_signatures.end()) {
            const auto frame = m_frames.find(window);
            remember(
                SavedWindow(signature->second, frame == m_frames.end() ? std::nullopt : std::optional(frame->second)),
                stageID);
        }
        it = m_assignment.erase(it);
        m_frames.erase(window);
        m_signatures.erase(window);
        std::erase(m_focusOrder, window);
        result.removed.push_back(window);
    }

    // The pointers refer to the caller's map, which outlives this call, and spare copying the
    // signatures.
    std::vector<std::pair<WindowId, const WindowSignature*>> newcomers; // ascending id
    for (const auto& [window, signature] : live) {
        if (m_assignment.contains(window))
            m_signatures[window] = signature;
        else
            newcomers.emplace_back(window, &signature);
    }

    // The first pass and recently launched applications accept a score from 40, any other window
    // needs 100. An entry scoring 60 is thus taken at launch but refused later.
    const auto minimumScore = [&](const WindowSignature& signature) {
        if (!m_launchReconcileDone)
            return looseMatch;
        const bool launched = std::any_of(recentlyLaunched.begin(), recentlyLaunched.end(),
            [&](const std::string& b) { return base::text::canonicallyEqual(b, signature.bundleID); });
        return launched ? looseMatch : strictMatch;
    };
    const auto takeFrame = [&](WindowId window, const SavedWindow& saved) {
        if (saved.frame)
            m_frames[window] = *saved.frame;
    };

    // Held back until every newcomer has had its stricter try. Placing them at once by application
    // alone could use up an entry that a later newcomer matches better.
    std::vector<std::pair<WindowId, const WindowSignature*>> unplaced;
    for (const auto& [window, signature] : newcomers) {
        const int minScore = minimumScore(*signature);
        if (const AppRule* rule = this->rule(signature->bundleID)) {
            // The rule decides the stage; a matching entry still gives its frame and is used up.
            place(window, *signature, rule->stageID, result);
            // The entry may come from any stage, not just the rule's; only its frame is used, and
            // its stage is ignored.
            if (const auto taken = takePending(*signature, AppOnly::refused, minScore))
                takeFrame(window, taken->second);
            continue;
        }
        if (const auto taken = takePending(*signature, AppOnly::refused, minScore)) {
            place(window, *signature, taken->first, result);
            takeFrame(window, taken->second);
            continue;
        }
        unplaced.emplace_back(window, signature);
    }

    for (const auto& [window, signature] : unplaced) {
        if (!m_launchReconcileDone) {
            // A minimum of 1 accepts any positive score, so sharing the application can be enough
            // to bring a window back to its stage.
            if (const auto taken = takePending(*signature, AppOnly::allowed, 1)) {
                place(window, *signature, taken->first, result);
                takeFrame(window, taken->second);
                continue;
            }
        }
        place(window, *signature, m_activeStageID, result);
    }

    // Set at the end because both loops above read it. A first pass with no live windows sets it
    // as well, so the looser matching is available just once.
    m_launchReconcileDone = true;
    return result;
}

// Leaves the frame to the caller, since only a matched pending entry supplies one.
void StageBook::place(WindowId window, const WindowSignature& signature, const Uuid& stageID, ReconcileResult& result)
{
    m_assignment[window] = stageID;
    m_signatures[window] = signature;
    result.assigned[window] = stageID;
    if (stageID != m_activeStageID)
        result.hide.push_back(window);
}

void StageBook::remember(SavedWindow saved, const Uuid& stageID)
{
    if (!hasStage(stageID))
        return;
    std::vector<SavedWindow>& list = m_pending[stageID];
    // An older entry with an equal signature goes whatever its frame, so the newest frame wins.
    // This has to run before the insertion, which moves `saved` away and would otherwise put the
    // new entry up for removal too.
    std::erase_if(list, [&](const SavedWindow& s) { return s.signature == saved.signature; });
    list.insert(list.begin(), std::move(saved));
    // New entries go in front, so the cut falls on the oldest: a full list of 60 grows to 61 and
    // loses its last.
    if (list.size() > maxPending)
        list.resize(maxPending);
}

std::optional<std::pair<Uuid, SavedWindow>> StageBook::takePending(
    const WindowSignature& signature, AppOnly appOnly, int minScore)
{
    struct Best {
        Uuid stage;
        std::size_t index;
        int score;
    };
    std::optional<Best> best;
    // Stages in list order, each list most recent first; a tie keeps the earlier.
    for (const Stage& stage : m_stages) {
        const auto list = m_pending.find(stage.id);
        if (list == m_pending.end())
            continue;
        for (std::size_t i = 0; i < list->second.size(); ++i) {
            const int score = list->second[i].signature.matchScore(signature, appOnly);
            if (score >= minScore && score > 0 && (!best || score > best->score))
                best = Best { stage.id, i, score };
        }
    }
    if (!best)
        return std::nullopt;
    std::vector<SavedWindow>& list = m_pending[best->stage];
    // Moved out before the erase, which shifts the later entries down. A list that becomes empty
    // stays in the map and simply offers no candidates.
    SavedWindow saved = std::move(list[best->index]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(best->index));
    return std::pair { best->stage, std::move(saved) };
}

} // namespace velmor
