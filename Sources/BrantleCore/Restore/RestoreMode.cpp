/*
 * Maps restore modes to their raw values and titles, and decides what a due restore does from the
 * mode, its trigger and the number of moves.
 */
#include "BrantleCore/Restore/RestoreMode.h"

#include "Base/CaseNames.h"

namespace brantle {

std::optional<RestoreMode> RestoreMode::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<RestoreMode>(raw);
}

std::string_view RestoreMode::raw() const
{
    return base::caseName(*this);
}

std::string_view RestoreMode::title() const
{
    static constexpr auto titles
        = std::to_array<base::CaseName<Case>>({ { automatic, "Automatic" }, { ask, "Ask" }, { off, "Off" } });
    static_assert(base::namesEveryCase<RestoreMode>(titles));
    return base::caseText(titles, m_case);
}

ModeDecision ModeDecision::decide(RestoreMode mode, RestoreTrigger trigger, int moves)
{
    // Tested before the move count and the mode, so a manual trigger restores even with `off` and
    // 0 moves.
    if (trigger == RestoreTrigger::manual)
        return restore;
    if (moves <= 0)
        return nothing;
    switch (mode) {
    case RestoreMode::automatic:
        return restore;
    case RestoreMode::ask:
        return ask;
    case RestoreMode::off:
        return nothing;
    }
    // Reached only by a value outside the enum; it leaves the windows alone.
    return nothing;
}

std::string_view ModeDecision::raw() const
{
    return base::caseName(*this);
}

} // namespace brantle
