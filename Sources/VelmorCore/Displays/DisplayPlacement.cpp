#include "VelmorCore/Displays/DisplayPlacement.h"

namespace velmor {

std::optional<PlacementSource> PlacementSource::fromRaw(std::string_view raw)
{
    for (PlacementSource candidate : allCases())
        if (candidate.raw() == raw)
            return candidate;
    return std::nullopt;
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
