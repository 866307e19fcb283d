/*
 * Turns an organize area into display text: its slot on the screen, its title, and its place,
 * which joins the display's name with the slot. The wording of a slot depends on the display's
 * orientation, so the place is built by finding the display first and then naming the slot for it.
 */
#include "Brantle/UI/Planner/AreaNames.h"

#include "Brantle/App/Names/AppNames.h"
#include "Brantle/UI/Planner/HomeNames.h"
#include "TolvaL10n/TolvaL10n.h"

#include <type_traits>
#include <variant>

namespace brantle::AreaNames {

namespace {

using tolva::TolvaL10n;

// First is top or left.
std::string quarter(AreaSide vertical, AreaSide horizontal)
{
    const bool top = vertical == AreaSide::first;
    const bool left = horizontal == AreaSide::first;
    if (top)
        return TolvaL10n::string(left ? "top left quarter" : "top right quarter");
    return TolvaL10n::string(left ? "bottom left quarter" : "bottom right quarter");
}

} // namespace

std::string slot(const AreaSlot& slot, Orientation orientation)
{
    const bool portrait = orientation == Orientation::portrait;
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // `half` is the side of the first split and `part` the side within it, so their roles
            // swap with orientation. With half second and part first, landscape gives the top
            // right quarter and portrait the bottom left.
            if constexpr (std::is_same_v<T, AreaSlot::Half>) {
                if (v.side == AreaSide::first)
                    return TolvaL10n::string(portrait ? "top half" : "left half");
                return TolvaL10n::string(portrait ? "bottom half" : "right half");
            } else if constexpr (std::is_same_v<T, AreaSlot::Quarter>) {
                // A landscape display is halved side by side, a portrait one top and bottom.
                return portrait ? quarter(v.half, v.part) : quarter(v.part, v.half);
            } else {
                // Any other alternative is named by its rectangle, so it must have a `rect` member
                // to compile.
                return HomeNames::size(v.rect, std::nullopt);
            }
        },
        slot.value());
}

std::string title(const OrganizeArea& area, platform::Workspace& workspace)
{
    // Tested first, so a shared area gets this title whatever its list holds.
    if (area.shared)
        return TolvaL10n::format("Everything else (%lld apps)", area.apps.size());
    if (area.apps.empty())
        return {};
    return AppNames::name(workspace, area.apps.front());
}

std::string place(const OrganizeArea& area, const DisplaySetup& setup)
{
    // An index that matches no display gives an empty place.
    if (area.display < 0 || static_cast<std::size_t>(area.display) >= setup.displays.size())
        return {};
    const DisplaySetup::Display& display = setup.displays[static_cast<std::size_t>(area.display)];
    // A square display counts as landscape.
    const Orientation orientation
        = display.frame.height() > display.frame.width() ? Orientation::portrait : Orientation::landscape;
    return TolvaL10n::format("%1$@, %2$@", display.name, slot(area.slot, orientation));
}

} // namespace brantle::AreaNames
