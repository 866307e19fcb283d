/*
 * Computes chip states and chip edits from its arguments alone and keeps nothing between calls.
 * `values` goes from a home to the matching preset and describes each chip; `apply` goes from a
 * preset back to a home and returns the edit for the caller to carry out. Both ask the preset with
 * the display's grid and orientation, so `apply` should get the display and model that `values`
 * worked with.
 */
#include "Brantle/UI/Planner/SizeChips.h"

#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"

#include <algorithm>

namespace brantle {

namespace {

bool isFraction(quorvel::HomePreset preset)
{
    return preset == quorvel::HomePreset::half || preset == quorvel::HomePreset::third
        || preset == quorvel::HomePreset::twoThirds || preset == quorvel::HomePreset::quarter;
}

// An index out of range takes the nearest display: of three, 5 gives the last and -1 the first.
// `std::max` keeps the bounds of `std::clamp` in order, but an empty list still has no element 0,
// so callers check for that first. The reference lives as long as the model.
const HomesModel::Display& displayAt(const HomesModel& model, int index)
{
    const auto last = static_cast<int>(model.displays.size()) - 1;
    return model.displays[static_cast<std::size_t>(std::clamp(index, 0, std::max(0, last)))];
}

} // namespace

std::string SizeChips::title(quorvel::HomePreset preset)
{
    switch (preset) {
    case quorvel::HomePreset::automatic:
        return OrganizeUIText::string("Auto");
    case quorvel::HomePreset::full:
        return OrganizeUIText::string("Full");
    case quorvel::HomePreset::half:
        return "1/2";
    case quorvel::HomePreset::third:
        return "1/3";
    case quorvel::HomePreset::twoThirds:
        return "2/3";
    case quorvel::HomePreset::quarter:
        return "1/4";
    case quorvel::HomePreset::grid:
        return OrganizeUIText::string("Grid");
    }
    // Reached by a preset without a case above, which would give a chip with an empty title.
    return {};
}

std::string SizeChips::help(quorvel::HomePreset preset)
{
    switch (preset) {
    case quorvel::HomePreset::automatic:
        return OrganizeUIText::string("No set size: Auto-Organize picks the area.");
    case quorvel::HomePreset::full:
        return OrganizeUIText::string("The whole display.");
    case quorvel::HomePreset::half:
        return OrganizeUIText::string("Half the display, on the left, full height.");
    case quorvel::HomePreset::third:
        return OrganizeUIText::string("A third of the display, on the left, full height.");
    case quorvel::HomePreset::twoThirds:
        return OrganizeUIText::string("Two thirds of the display, on the left, full height.");
    case quorvel::HomePreset::quarter:
        return OrganizeUIText::string("A quarter of the display, top left.");
    case quorvel::HomePreset::grid:
        return OrganizeUIText::string("The first column of the display's grid (one cell when the grid has rows).");
    }
    return {};
}

std::string SizeChips::accessibleName(quorvel::HomePreset preset)
{
    // A fraction read out alone does not say what it measures, so half becomes "Size 1/2", while
    // full stays "Full".
    return isFraction(preset) ? L("Size %@", title(preset)) : title(preset);
}

SizeChips::Values SizeChips::values(std::string_view app, const HomesModel& model, const quorvel::AppHomes& homes)
{
    Values v;
    if (model.displays.empty())
        return v;
    v.display = model.sizeDisplay(app, homes);
    v.live = model.size(app, homes);
    if (v.live) {
        const HomesModel::Display& display = displayAt(model, v.live->display);
        // A rect that matches no preset leaves `current` empty, and then no chip is on.
        v.current = quorvel::HomePreset::matching(v.live->rect, display.grid, HomeNames::orientation(display));
        v.sizeText = HomeNames::size(v.live->rect, display.grid);
    } else {
        // Without a live rect, whatever the reason, the automatic chip is the one that is on.
        v.current = quorvel::HomePreset::automatic;
    }
    const HomesModel::Display& sizeDisplay = displayAt(model, v.display);
    // The same question `apply` asks, so an enabled grid chip gets a rect there for the same
    // display.
    const bool gridUsable = quorvel::HomePreset(quorvel::HomePreset::grid)
                                .rect(sizeDisplay.grid, HomeNames::orientation(sizeDisplay))
                                .has_value();
    for (const quorvel::HomePreset preset : presets) {
        Chip chip;
        chip.preset = preset;
        chip.title = title(preset);
        chip.accessibleName = accessibleName(preset);
        chip.on = v.current == preset;
        chip.enabled = preset != quorvel::HomePreset::grid || gridUsable;
        // A disabled grid chip gives its reason instead; `noGridHelp`, when set, replaces the
        // built-in sentence.
        if (chip.enabled)
            chip.help = help(preset);
        else
            chip.help = OrganizeUIText::noGridHelp ? OrganizeUIText::noGridHelp()
                                                   : OrganizeUIText::string("This display has no grid.");
        v.chips.push_back(std::move(chip));
    }
    return v;
}

std::optional<HomeEdit> SizeChips::apply(quorvel::HomePreset preset, int display, std::string_view app,
    const HomesModel& model, const quorvel::AppHomes& homes)
{
    if (model.displays.empty())
        return std::nullopt;
    const HomesModel::Display& target = displayAt(model, display);
    // The rect goes to the size display, even when the home was on another one.
    if (const auto rect = preset.rect(target.grid, HomeNames::orientation(target)))
        return HomeEdit { std::string(app), target.identity, quorvel::HomeArea::rect(*rect) };
    // A preset without a rect only drops the area. The edit names the home's own display, not
    // `display`, so a home on the second display stays there even if `display` is 0. With no home
    // there is no area to drop.
    const auto home = homes.home(app);
    if (!home)
        return std::nullopt;
    return HomeEdit { std::string(app), home->display, std::nullopt };
}

} // namespace brantle
