/*
 * Delegates conversion between placement sources and their raw names, both ways, to shared
 * case-name templates.
 */
#include "VelmorCore/Displays/DisplayPlacement.h"

#include "Base/CaseNames.h"

namespace velmor {

std::optional<PlacementSource> PlacementSource::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<PlacementSource>(raw);
}

std::string_view PlacementSource::raw() const
{
    return base::caseName(*this);
}

} // namespace velmor
