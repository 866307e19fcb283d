#include "BrantleCore/Restore/RestoreVerdict.h"

#include "VelmorCore/Displays/DisplaySettle.h"

namespace brantle {

namespace {

// Where a window went instead of its target counts as settled only as its
// nearest size, and not when it was maximized (a frame read then may be one
// the window manager passes through).
std::optional<base::Rect> takenInstead(RestoreOutcome outcome, const std::optional<base::Rect>& actual,
    const base::Rect& target, RestoreVerdict::Maximized maximized)
{
    if (maximized != RestoreVerdict::Maximized::no || outcome != RestoreOutcome::nearestSize || !actual
        || !velmor::DisplaySettle::moved(*actual, target))
        return std::nullopt;
    return actual;
}

// One move whose write went through.
void judgeLanded(RestoreVerdict& verdict, const WindowFacts& facts, const base::Rect& target,
    const RestoreVerdict::Landing& landing, bool unminimized)
{
    using Maximized = RestoreVerdict::Maximized;
    const std::optional<base::Rect>& actual = landing.actual;
    const RestoreOutcome outcome = RestoreOutcome::check(target, actual,
        landing.maximized == Maximized::kept ? RestoreOutcome::Maximized::yes : RestoreOutcome::Maximized::no);
    if (facts.frame)
        verdict.undo.push_back({ facts.id, *facts.frame, actual.value_or(target) });
    verdict.judged.push_back({ facts.id, facts.bundleID, facts.frame, target, outcome, actual });
    // The settle checks guard what was asked for. A window its window manager
    // refused stays refused for the run: they guard it where it stayed, and
    // write it again only once it moves from there (a tiling window manager
    // would refuse every write again).
    verdict.settleTargets[facts.id] = target;
    // A window just shown again for its display counts as placed, whatever its size.
    if (outcome == RestoreOutcome::refused && !unminimized) {
        verdict.skipped.push_back({ facts.bundleID, SkipReason::refusedSize });
        verdict.refused.emplace(
            facts.id, RestoreVerdict::Refused { facts.bundleID, facts.frame, target, landing.maximized });
        // Not read back, it is where it was: its application did not take the write.
        if (const std::optional<base::Rect> stayed = actual ? actual : facts.frame)
            verdict.settleTaken[facts.id] = *stayed;
        return;
    }
    ++verdict.placed;
    if (landing.maximized != Maximized::no)
        verdict.settleMaximized.insert(facts.id);
    else if (const auto taken = takenInstead(outcome, actual, target, landing.maximized))
        verdict.settleTaken[facts.id] = *taken;
}

} // namespace

RestoreVerdict RestoreVerdict::judge(const Moves& moves)
{
    RestoreVerdict verdict;
    for (const auto& [facts, decision] : moves.decisions) {
        if (decision.kind() == RestoreDecision::Kind::skip) {
            if (decision.reason() == SkipReason::otherSpace) {
                if (const auto target = moves.targets.find(facts.id); target != moves.targets.end())
                    verdict.otherSpace.insert(*target);
            }
            verdict.skipped.push_back({ facts.bundleID, *decision.reason() });
            continue;
        }
        if (decision.kind() != RestoreDecision::Kind::move || !moves.scanned.contains(facts.id))
            continue;
        const base::Rect target = *decision.target();
        if (moves.closed.contains(facts.id)) {
            verdict.closed.push_back({ facts.id, facts.bundleID, facts.frame, target });
            continue;
        }
        const auto landing = moves.landed.find(facts.id);
        if (landing == moves.landed.end()) {
            verdict.judged.push_back({ facts.id, facts.bundleID, facts.frame, target, std::nullopt, std::nullopt });
            continue;
        }
        judgeLanded(verdict, facts, target, landing->second, moves.unminimized.contains(facts.id));
    }
    return verdict;
}

std::vector<RestoreVerdict::Landed> RestoreVerdict::landedLate(const std::map<base::WindowId, Refused>& refused,
    const std::map<base::WindowId, base::Rect>& live, const std::set<base::WindowId>& liveMaximized)
{
    std::vector<Landed> landed;
    for (const auto& [id, move] : refused) {
        const auto frame = live.find(id);
        if (frame == live.end())
            continue;
        const bool maximized = move.maximized != Maximized::no && liveMaximized.contains(id);
        const RestoreOutcome outcome = RestoreOutcome::check(
            move.target, frame->second, maximized ? RestoreOutcome::Maximized::yes : RestoreOutcome::Maximized::no);
        if (outcome == RestoreOutcome::refused)
            continue;
        std::optional<UndoNote> undo;
        if (move.before)
            undo = UndoNote { id, *move.before, frame->second };
        landed.push_back({ id, move.bundleID, frame->second, outcome, undo,
            takenInstead(outcome, frame->second, move.target, move.maximized) });
    }
    return landed;
}

void PrintTo(RestoreVerdict::Maximized maximized, std::ostream* os)
{
    switch (maximized) {
    case RestoreVerdict::Maximized::no:
        *os << "no";
        return;
    case RestoreVerdict::Maximized::asked:
        *os << "asked";
        return;
    case RestoreVerdict::Maximized::kept:
        *os << "kept";
        return;
    }
}

void PrintTo(const RestoreVerdict::Judged& judged, std::ostream* os)
{
    *os << base::raw(judged.id) << " " << judged.bundleID << " -> " << judged.target << ": ";
    if (judged.outcome)
        *os << judged.outcome->raw();
    else
        *os << "not answering";
}

void PrintTo(const RestoreVerdict::Landed& landed, std::ostream* os)
{
    *os << base::raw(landed.id) << " " << landed.bundleID << " at " << landed.actual << ": " << landed.outcome.raw();
}

} // namespace brantle
