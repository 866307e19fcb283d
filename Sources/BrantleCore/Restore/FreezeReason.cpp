/*
 * Converts freeze reasons to and from their raw names through the shared case-name helpers, so
 * both directions use the one `names` table.
 */
#include "BrantleCore/Restore/FreezeReason.h"

#include "Base/CaseNames.h"

namespace brantle {

std::optional<FreezeReason> FreezeReason::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<FreezeReason>(raw);
}

std::string_view FreezeReason::raw() const
{
    return base::caseName(*this);
}

std::vector<std::string> freezeReasonNames(const std::set<FreezeReason>& reasons)
{
    std::vector<std::string> names;
    names.reserve(reasons.size());
    // The set orders by case value, so {paused, sleep} gives "sleep", "paused".
    for (FreezeReason reason : reasons)
        names.emplace_back(reason.raw());
    return names;
}

} // namespace brantle
