/*
 * Builds the homes model from the organizer's stored window facts and a plan made on the spot, or
 * gives none when organizing is not possible or no facts are stored.
 */
#include "QuorvelUI/OrganizerHomes.h"

#include "Brantle/App/Prefs.h"
#include "Brantle/Windows/DisplaySetup.h"

namespace quorvel {

std::optional<HomesModel> homesModel(const brantle::Organizer& organizer)
{
    brantle::Restorer& restorer = organizer.restorer();
    const std::optional<std::vector<brantle::OrganizeWindow>>& facts = organizer.homesFacts();
    if (!restorer.canOrganize() || !facts)
        return std::nullopt;
    // Planned now, so the areas follow the homes and settings as they are at this draw.
    const brantle::DisplaySetup setup = brantle::DisplaySetup::current(restorer.services().screens);
    // The plan and the display list below come from the same `setup`, so a display change in
    // between cannot make them disagree.
    const brantle::OrganizePlan plan = organizer.layout(*facts, setup);
    std::vector<HomesModel::SetupDisplay> displays;
    displays.reserve(setup.displays.size());
    for (const brantle::DisplaySetup::Display& display : setup.displays)
        displays.push_back({ display.id, display.name, display.frame, display.visible });
    const brantle::Prefs& prefs = restorer.prefs();
    return HomesModel::build(displays, plan.areas, *facts, prefs.organizeExcluded(), prefs.exclusions());
}

} // namespace quorvel
