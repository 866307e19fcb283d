#pragma once
// User-facing texts of the stage core that no stored format fixes, kept in one
// place so that wording changes (and later translation) touch one file.

#include <string_view>

namespace velmor {

struct StageTexts {
    // Begins the title of a single grid cell: "Cell 6 (column 2, row 2)".
    static constexpr std::string_view cellWord = "Cell ";
    // Titles of the two column snap actions.
    static constexpr std::string_view snapLeftTitle = "Left column";
    static constexpr std::string_view snapRightTitle = "Right column";
};

} // namespace velmor
