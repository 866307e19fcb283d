#include "BrantleCore/Restore/RestoreTrigger.h"

#include "Base/CaseNames.h"

namespace brantle {

std::optional<RestoreTrigger> RestoreTrigger::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<RestoreTrigger>(raw);
}

std::string_view RestoreTrigger::raw() const
{
    switch (m_case) {
    case displayChange:
        return "displayChange";
    case wake:
        return "wake";
    case unlock:
        return "unlock";
    case manual:
        return "manual";
    }
    return "displayChange";
}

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
