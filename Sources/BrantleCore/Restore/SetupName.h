#pragma once
// A readable name for a set of displays, shown in the menu and in the restore
// prompt: "Studio + Built-in", "2x Studio + Built-in", "no display".

#include <string>
#include <vector>

namespace brantle {

struct SetupName {
    // `displayNames` in the display setup's order (primary first, the rest left to
    // right). Names are trimmed of blanks and tabs; equal names are counted once,
    // at their first place.
    static std::string name(const std::vector<std::string>& displayNames);
};

} // namespace brantle
