#pragma once
// The names of freeze reasons as the save-now trace writes them: each reason's
// case name, one per member, in the set's order (the trace sorts them).

#include "BrantleCore/Restore/FreezeReason.h"

#include <set>
#include <string>
#include <vector>

namespace brantle {

inline std::vector<std::string> freezeReasonNames(const std::set<FreezeReason>& reasons)
{
    std::vector<std::string> names;
    names.reserve(reasons.size());
    for (FreezeReason reason : reasons)
        names.emplace_back(reason.raw());
    return names;
}

} // namespace brantle
