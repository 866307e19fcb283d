/*
 * Decides for each window whether to move it, skip it with a reason, count it as in place or say
 * nothing. The list overload sorts the windows by id, looks up each one's target and exclusion,
 * and passes them to the single-window overload, which applies its tests in a fixed order. A
 * decision carries a target or a reason only for the kind that uses it, and the accessors enforce
 * that.
 */
#include "BrantleCore/Restore/RestorePlanner.h"

#include "VelmorCore/Displays/DisplaySettle.h"

#include "Base/Text.h"

#include <algorithm>

namespace brantle {

std::optional<base::Rect> RestoreDecision::target() const
{
    return m_kind == Kind::move ? std::optional(m_target) : std::nullopt;
}

std::optional<SkipReason> RestoreDecision::reason() const
{
    return m_kind == Kind::skip ? std::optional(m_reason) : std::nullopt;
}

bool operator==(const RestoreDecision& a, const RestoreDecision& b)
{
    // Compared through the accessors, so a target or reason that the kind does not use cannot make
    // two decisions differ.
    return a.m_kind == b.m_kind && a.target() == b.target() && a.reason() == b.reason();
}

void PrintTo(const RestoreDecision& d, std::ostream* os)
{
    switch (d.m_kind) {
    case RestoreDecision::Kind::move:
        *os << "move to " << d.m_target;
        return;
    case RestoreDecision::Kind::skip:
        *os << "skip (" << d.m_reason.raw() << ")";
        return;
    case RestoreDecision::Kind::inPlace:
        *os << "inPlace";
        return;
    case RestoreDecision::Kind::none:
        *os << "none";
        return;
    }
}

RestoreDecision RestorePlanner::decide(
    const WindowFacts& facts, const std::optional<base::Rect>& target, Excluded excluded, Unknowns unknowns)
{
    // Without a target nothing can move. The window is reported as noMemory only if unknowns are
    // wanted and it is neither excluded nor remembered; otherwise the decision is none, not a
    // skip.
    if (!target) {
        if (unknowns == Unknowns::report && excluded == Excluded::no && !facts.remembered)
            return RestoreDecision::skip(SkipReason::noMemory);
        return RestoreDecision::none();
    }
    // The first matching reason wins: a window both excluded and minimized is reported as
    // excluded, one both minimized and on another Space as minimized.
    if (excluded == Excluded::yes)
        return RestoreDecision::skip(SkipReason::excluded);
    if (facts.minimized)
        return RestoreDecision::skip(SkipReason::minimized);
    if (facts.fullScreen)
        return RestoreDecision::skip(SkipReason::fullScreen);
    if (facts.otherSpace)
        return RestoreDecision::skip(SkipReason::otherSpace);
    // A frame that is not finite was not really read: the moved test would take
    // it for a window already in place.
    if (!facts.frame || !facts.frame->isFinite())
        return RestoreDecision::skip(SkipReason::refusedSize);
    // The same moved test decides both ways: a window it does not see as moved from its target is
    // left in place and gets no move.
    if (velmor::DisplaySettle::moved(*facts.frame, *target))
        return RestoreDecision::move(*target);
    return RestoreDecision::inPlace();
}

std::vector<std::pair<WindowFacts, RestoreDecision>> RestorePlanner::decide(std::vector<WindowFacts> windows,
    const std::map<base::WindowId, base::Rect>& targets, const std::set<std::string>& excluded, Unknowns unknowns)
{
    // Both sides of the lookup are brought to NFC, so the set's plain byte comparison also finds
    // an equivalent spelling.
    std::set<std::string> excludedNFC;
    for (const std::string& id : excluded)
        excludedNFC.insert(base::text::nfc(id));

    // Makes the result order depend on the ids, not on the order the windows came in; windows
    // sharing an id keep their given order.
    std::stable_sort(windows.begin(), windows.end(),
        [](const WindowFacts& a, const WindowFacts& b) { return base::raw(a.id) < base::raw(b.id); });
    std::vector<std::pair<WindowFacts, RestoreDecision>> decisions;
    decisions.reserve(windows.size());
    for (WindowFacts& facts : windows) {
        const auto target = targets.find(facts.id);
        const std::optional<base::Rect> targetFrame
            = target == targets.end() ? std::nullopt : std::optional(target->second);
        const Excluded isExcluded
            = excludedNFC.contains(base::text::nfc(facts.bundleID)) ? Excluded::yes : Excluded::no;
        // Decided before the next line moves `facts` into the result, after which its contents can
        // no longer be relied on.
        RestoreDecision decision = decide(facts, targetFrame, isExcluded, unknowns);
        decisions.emplace_back(std::move(facts), decision);
    }
    return decisions;
}

} // namespace brantle
