#include "BrantleCore/Restore/FreezeReason.h"

#include "Base/CaseNames.h"

namespace brantle {

std::optional<FreezeReason> FreezeReason::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<FreezeReason>(raw);
}

std::string_view FreezeReason::raw() const
{
    switch (m_case) {
    case displayChange:
        return "displayChange";
    case sleep:
        return "sleep";
    case screensAsleep:
        return "screensAsleep";
    case locked:
        return "locked";
    case screenSaver:
        return "screenSaver";
    case sessionInactive:
        return "sessionInactive";
    case restoring:
        return "restoring";
    case paused:
        return "paused";
    }
    return "paused";
}

} // namespace brantle
