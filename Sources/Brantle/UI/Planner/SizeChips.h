#pragma once
// The size chips of the selection bar, as data: for one application, which
// display its size refers to, its rect home on a shown display (the live rect),
// which preset that is, and each chip's title, help, accessible name and
// state; and the edit a chip makes. No widget code.

#include "Brantle/UI/Planner/HomeMenus.h"
#include "Brantle/UI/Planner/HomesModel.h"
#include "QuorvelCore/AppHomes.h"
#include "QuorvelCore/HomePreset.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

struct SizeChips {
    // Chip order.
    static constexpr auto presets = quorvel::HomePreset::allCases();

    // "Auto", "Full", "1/2", "1/3", "2/3", "1/4", "Grid" (the fractions as they stand).
    static std::string title(quorvel::HomePreset preset);
    static std::string help(quorvel::HomePreset preset);
    // The title, or "Size <title>" for the fractions.
    static std::string accessibleName(quorvel::HomePreset preset);

    struct Chip {
        quorvel::HomePreset preset = quorvel::HomePreset::automatic;
        std::string title;
        std::string accessibleName;
        std::string help; // the tooltip, which explains why when the chip is disabled
        bool on = false; // shows the current size
        bool enabled = true;

        friend bool operator==(const Chip&, const Chip&) = default;
    };

    struct Values {
        int display = 0; // the size display
        std::optional<HomesModel::SizedHome> live; // the rect home on a shown display
        // None when the live rect matches no preset.
        std::optional<quorvel::HomePreset> current;
        std::vector<Chip> chips;
        // The live rect's size text.
        std::optional<std::string> sizeText;
    };

    // The model must show at least one display.
    static Values values(std::string_view app, const HomesModel& model, const quorvel::AppHomes& homes);

    // The edit of the chip for `preset` on the size display `display`: a rect
    // from the top-left corner there; for auto (or a grid chip without a grid)
    // the application's home without area on its own display; none when that
    // changes nothing.
    static std::optional<HomeEdit> apply(quorvel::HomePreset preset, int display, std::string_view app,
        const HomesModel& model, const quorvel::AppHomes& homes);
};

} // namespace brantle
