/*
 * Picks the data folder from two candidate values: the overload without arguments reads them from
 * the environment and hands them to the other, which decides on its arguments alone.
 */
#include "Base/DataHome.h"

#include <cstdlib>

namespace base {

namespace fs = std::filesystem;

std::optional<fs::path> dataHome(std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home)
{
    if (xdgDataHome && !xdgDataHome->empty() && fs::path(*xdgDataHome).is_absolute())
        return fs::path(*xdgDataHome);
    if (home && !home->empty() && fs::path(*home).is_absolute())
        return fs::path(*home) / ".local" / "share";
    return std::nullopt;
}

std::optional<fs::path> dataHome()
{
    // The views borrow the environment's storage; the returned path owns its text, so nothing
    // borrowed leaves this call.
    const auto variable = [](const char* name) -> std::optional<std::string_view> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string_view>(value) : std::nullopt;
    };
    return dataHome(variable("XDG_DATA_HOME"), variable("HOME"));
}

} // namespace base
