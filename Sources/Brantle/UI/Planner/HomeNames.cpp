/*
 * Turns bundle identifiers, homes and areas into display text, and looks up application icons.
 * Lookups try a cache first and then the workspace installed by the living Installation. Area
 * texts build on each other: home calls area, and area calls size for a home given as a free
 * rectangle. Numbers and names are put into whole phrases through L, so a phrase can order its
 * parts through numbered placeholders.
 */
#include "Brantle/UI/Planner/HomeNames.h"

#include "Brantle/App/Names/AppNames.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"
#include "QuorvelCore/BundleMap.h"
#include "QuorvelCore/HomeSizeName.h"

#include <type_traits>
#include <variant>

namespace brantle::HomeNames {

namespace {

// Null until an Installation is made; not owned, so the workspace must outlive the Installation
// that points to it.
platform::Workspace* installedWorkspace = nullptr;

quorvel::BundleMap<std::string>& nameCache()
{
    static quorvel::BundleMap<std::string> cache;
    return cache;
}

quorvel::BundleMap<QIcon>& iconCache()
{
    static quorvel::BundleMap<QIcon> cache;
    return cache;
}

std::string word(std::string_view key)
{
    return OrganizeUIText::string(key);
}

// The numbers are shown as they come, without adding one: 2 and 2 give "Column 2", 2 and 3 give
// "Columns 2 to 3".
std::string columnsText(int first, int last)
{
    return first == last ? L("Column %lld", first) : L("Columns %1$lld to %2$lld", first, last);
}

std::string rowsText(int first, int last)
{
    return first == last ? L("row %lld", first) : L("rows %1$lld to %2$lld", first, last);
}

} // namespace

// Remembers the workspace that was in place, so installations can nest. They must end in reverse
// order, or an older pointer is put back too early. The caches are left alone, so names already
// found stay in use under a new workspace.
Installation::Installation(platform::Workspace& workspace)
    : m_previous(installedWorkspace)
{
    installedWorkspace = &workspace;
}

Installation::~Installation()
{
    installedWorkspace = m_previous;
}

std::string app(std::string_view bundleID)
{
    auto& cache = nameCache();
    // The cache is asked before the workspace is checked, so a name found earlier is still
    // returned after its Installation has ended.
    if (const auto it = cache.find(std::string(bundleID)); it != cache.end())
        return it->second;
    // Not put in the cache, so the real name can still be found once a workspace is installed.
    if (!installedWorkspace)
        return std::string(bundleID);
    std::string name = AppNames::name(*installedWorkspace, bundleID);
    cache.emplace(std::string(bundleID), name);
    return name;
}

std::optional<QIcon> icon(std::string_view bundleID)
{
    auto& cache = iconCache();
    if (const auto it = cache.find(std::string(bundleID)); it != cache.end())
        return it->second;
    if (!installedWorkspace)
        return std::nullopt;
    auto found = AppNames::icon(*installedWorkspace, bundleID);
    // Only a found icon is stored; storing an empty result would hide an icon that becomes
    // available later.
    if (found)
        cache.emplace(std::string(bundleID), *found);
    return found;
}

std::string size(const quorvel::HomeRect& rect, const std::optional<quorvel::HomeGrid>& grid)
{
    using N = quorvel::HomeSizeName;
    // The branches pick the phrase at compile time from the kind of name chosen for the rectangle.
    // A kind that matches no test falls through to the last branch and reads "1/4".
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, N::Columns>)
                return columnsText(v.first, v.last);
            else if constexpr (std::is_same_v<T, N::Cells>)
                return L("%1$@, %2$@", columnsText(v.firstColumn, v.lastColumn), rowsText(v.firstRow, v.lastRow));
            else if constexpr (std::is_same_v<T, N::ColumnsPart>)
                return L("%1$@, %2$@ high", columnsText(v.first, v.last), v.height);
            else if constexpr (std::is_same_v<T, N::FullHeight>)
                return L("%@, full height", v.width);
            else if constexpr (std::is_same_v<T, N::FullWidth>)
                return L("Full width, %@ height", v.height);
            else if constexpr (std::is_same_v<T, N::Size>)
                return L("%1$@ wide, %2$@ high", v.width, v.height);
            else if constexpr (std::is_same_v<T, N::FullScreen>)
                return word("Full screen");
            else
                return word("1/4");
        },
        quorvel::HomeSizeName::of(rect, grid).name);
}

std::string area(const quorvel::HomeArea& area, Orientation orientation, const std::optional<quorvel::HomeGrid>& grid)
{
    const bool portrait = orientation == Orientation::portrait;
    const auto vertical = [](quorvel::HomeSide s) { return word(s == quorvel::HomeSide::first ? "top" : "bottom"); };
    const auto horizontal = [](quorvel::HomeSide s) { return word(s == quorvel::HomeSide::first ? "left" : "right"); };
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, quorvel::HomeArea::Half>) {
                if (v.side == quorvel::HomeSide::first)
                    return word(portrait ? "top half" : "left half");
                return word(portrait ? "bottom half" : "right half");
            } else if constexpr (std::is_same_v<T, quorvel::HomeArea::Quarter>) {
                // A landscape display is split into left and right halves first, a portrait one into top and bottom.
                if (portrait)
                    return L("%1$@ %2$@ quarter", vertical(v.half), horizontal(v.part));
                // With half first and part second this gives "bottom left quarter", while the
                // portrait line above gives "top right quarter" for the same values.
                return L("%1$@ %2$@ quarter", vertical(v.part), horizontal(v.half));
            } else if constexpr (std::is_same_v<T, quorvel::HomeArea::Column>) {
                // Columns and rows of an area count from 0 but are shown from 1, so column 0 reads
                // "Column 1".
                return L("Column %lld", v.column + 1);
            } else if constexpr (std::is_same_v<T, quorvel::HomeArea::Cell>) {
                return L("Column %1$lld, row %2$lld", v.column + 1, v.row + 1);
            } else if constexpr (std::is_same_v<T, quorvel::HomeArea::ColumnHalf>) {
                return L("Column %1$lld, half %2$lld", v.column + 1, v.part == quorvel::HomeSide::first ? 1 : 2);
            } else {
                // The remaining kind is a rectangle, the only one that needs the grid.
                return size(v, grid);
            }
        },
        area.value());
}

std::string home(const quorvel::AppHome& home, const HomesModel& model)
{
    const auto index = model.displayIndex(home);
    // Without a matching display in the model, the name stored with the home itself is used, and
    // its area is not mentioned.
    if (!index)
        return L("%@ (not connected)", home.display.name);
    const HomesModel::Display& display = model.displays[static_cast<std::size_t>(*index)];
    if (!home.area)
        return display.name;
    return L("%1$@, %2$@", display.name, area(*home.area, orientation(display), display.grid));
}

std::string title(const HomesModel::Area& area)
{
    if (area.shared)
        return L("Everything else (%lld apps)", area.apps.size());
    // Stays empty for an area that is not shared and has no applications.
    std::string joined;
    for (std::size_t i = 0; i < area.apps.size(); ++i) {
        if (i > 0)
            joined += " + ";
        joined += app(area.apps[i]);
    }
    return joined;
}

} // namespace brantle::HomeNames
