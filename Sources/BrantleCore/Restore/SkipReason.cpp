#include "BrantleCore/Restore/SkipReason.h"

#include "Base/CaseNames.h"

namespace brantle {

std::optional<SkipReason> SkipReason::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<SkipReason>(raw);
}

std::string_view SkipReason::raw() const
{
    switch (m_case) {
    case minimized:
        return "minimized";
    case fullScreen:
        return "fullScreen";
    case otherSpace:
        return "otherSpace";
    case refusedSize:
        return "refusedSize";
    case excluded:
        return "excluded";
    case noMemory:
        return "noMemory";
    case waitingForDisplay:
        return "waitingForDisplay";
    }
    return "minimized";
}

std::string_view SkipReason::text() const
{
    switch (m_case) {
    case minimized:
        return "minimized";
    case fullScreen:
        return "full screen";
    case otherSpace:
        return "on another Space";
    case refusedSize:
        return "app refused size";
    case excluded:
        return "excluded";
    case noMemory:
        return "no memory";
    case waitingForDisplay:
        return "minimized until its monitor returns";
    }
    return "minimized";
}

} // namespace brantle
