/*
 * Maps each skip reason to its case name, which can be read back, and to separate menu wording,
 * which has no reverse lookup here.
 */
#include "BrantleCore/Restore/SkipReason.h"

#include "Base/CaseNames.h"

namespace brantle {

std::optional<SkipReason> SkipReason::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<SkipReason>(raw);
}

std::string_view SkipReason::raw() const
{
    return base::caseName(*this);
}

std::string_view SkipReason::text() const
{
    static constexpr auto texts
        = std::to_array<base::CaseName<Case>>({ { minimized, "minimized" }, { fullScreen, "full screen" },
            { otherSpace, "on another Space" }, { refusedSize, "app refused size" }, { excluded, "excluded" },
            { noMemory, "no memory" }, { waitingForDisplay, "minimized until its monitor returns" } });
    // Stops the build if a case is added to the enum and listed in allCases without a text here.
    static_assert(base::namesEveryCase<SkipReason>(texts));
    return base::caseText(texts, m_case);
}

} // namespace brantle
