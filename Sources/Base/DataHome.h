#pragma once
// The user's data folder, under which the program and the stage core keep their
// state folders: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. Relative values are invalid by the XDG rules and ignored.

#include <filesystem>
#include <optional>
#include <string_view>

namespace base {

// None when neither variable gives an absolute folder.
std::optional<std::filesystem::path> dataHome(
    std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home);
// The same, from this process's environment.
std::optional<std::filesystem::path> dataHome();

} // namespace base
