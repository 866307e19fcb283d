#include "Brantle/UI/Planner/OrganizerHomes.h"

#include "Brantle/App/Settings/Prefs.h"
#include "Brantle/Windows/DisplaySetup.h"

namespace brantle {

std::optional<HomesModel> homesModel(const Organizer& organizer)
{
    const std::optional<std::vector<OrganizeWindow>>& facts = organizer.homesFacts();
    if (!organizer.canOrganize() || !facts)
        return std::nullopt;
    // Planned now, so the areas follow the homes and settings as they are at this draw.
    const DisplaySetup setup = organizer.currentSetup();
    const OrganizePlan plan = organizer.layout(*facts, setup);
    const Prefs& prefs = organizer.prefs();
    return HomesModel::build(setup, plan.areas, *facts, prefs.organizeExcluded(), prefs.exclusions());
}

} // namespace brantle
