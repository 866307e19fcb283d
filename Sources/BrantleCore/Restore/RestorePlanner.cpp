#include "BrantleCore/Restore/RestorePlanner.h"

#include "VelmorCore/Displays/DisplaySettle.h"

#include "Base/Text.h"

#include <algorithm>

namespace brantle {

bool operator==(const WindowFacts& a, const WindowFacts& b)
{
    return a.id == b.id && base::text::canonicallyEqual(a.bundleID, b.bundleID) && a.frame == b.frame
        && a.minimized == b.minimized && a.fullScreen == b.fullScreen && a.otherSpace == b.otherSpace
        && a.remembered == b.remembered;
}

void PrintTo(const WindowFacts& facts, std::ostream* os)
{
    *os << facts.id << " " << facts.bundleID << " frame ";
    if (facts.frame)
        *os << *facts.frame;
    else
        *os << "unknown";
    if (facts.minimized)
        *os << " minimized";
    if (facts.fullScreen)
        *os << " fullScreen";
    if (facts.otherSpace)
        *os << " otherSpace";
    if (facts.remembered)
        *os << " remembered";
}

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
    const WindowFacts& facts, const std::optional<base::Rect>& target, bool excluded, Unknowns unknowns)
{
    if (!target) {
        if (unknowns == Unknowns::report && !excluded && !facts.remembered)
            return RestoreDecision::skip(SkipReason::noMemory);
        return RestoreDecision::none();
    }
    if (excluded)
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
    if (velmor::DisplaySettle::moved(*facts.frame, *target))
        return RestoreDecision::move(*target);
    return RestoreDecision::inPlace();
}

std::vector<std::pair<WindowFacts, RestoreDecision>> RestorePlanner::decide(std::vector<WindowFacts> windows,
    const std::map<base::WindowId, base::Rect>& targets, const std::set<std::string>& excluded, Unknowns unknowns)
{
    std::set<std::string> excludedNFC;
    for (const std::string& id : excluded)
        excludedNFC.insert(base::text::nfc(id));

    std::stable_sort(windows.begin(), windows.end(),
        [](const WindowFacts& a, const WindowFacts& b) { return base::raw(a.id) < base::raw(b.id); });
    std::vector<std::pair<WindowFacts, RestoreDecision>> decisions;
    decisions.reserve(windows.size());
    for (WindowFacts& facts : windows) {
        const auto target = targets.find(facts.id);
        const std::optional<base::Rect> targetFrame
            = target == targets.end() ? std::nullopt : std::optional(target->second);
        const bool isExcluded = excludedNFC.contains(base::text::nfc(facts.bundleID));
        RestoreDecision decision = decide(facts, targetFrame, isExcluded, unknowns);
        decisions.emplace_back(std::move(facts), decision);
    }
    return decisions;
}

} // namespace brantle
