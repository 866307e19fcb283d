#include "VelmorCore/Displays/DisplayPlacement.h"

#include "Base/CaseNames.h"

namespace velmor {

std::optional<PlacementSource> PlacementSource::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<PlacementSource>(raw);
}

std::string_view PlacementSource::raw() const
{
    switch (m_case) {
    case tied:
        return "tied";
    case title:
        return "title";
    case arrangement:
        return "arrangement";
    case proportional:
        return "proportional";
    case grid:
        return "grid";
    }
    return "proportional";
}

} // namespace velmor
