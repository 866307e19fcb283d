/*
 * Converts triggers to and from their case names and ranks them for the session gate's single
 * waiting slot.
 */
#include "BrantleCore/Restore/RestoreTrigger.h"

#include "Base/CaseNames.h"

namespace brantle {

std::optional<RestoreTrigger> RestoreTrigger::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<RestoreTrigger>(raw);
}

std::string_view RestoreTrigger::raw() const
{
    return base::caseName(*this);
}

// Wake and unlock tie, so whichever comes later replaces the other.
int RestoreTrigger::priority() const
{
    switch (m_case) {
    case wake:
    case unlock:
        return 0;
    case displayChange:
        return 1;
    case manual:
        return 2;
    }
    return 0;
}

} // namespace brantle
