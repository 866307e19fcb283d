/*
 * Supplies layouts from a fixed table, from grid ids parsed on demand, and from per-class lists of
 * ids. Lookup by id tries the table first and only then reads the id as a grid, so "grid-3x2"
 * yields the table entry named "Grid 3x2", not the generated "Grid 3 x 2". The per-class lists
 * hold only ids and are resolved through that same lookup, and the first one resolved is the
 * default. The only shared state is function-local statics that are constant once built. The
 * memory keys are built separately from a display id, its size and the screen class.
 */
#include "VelmorCore/Geometry/LayoutCatalogue.h"

#include "Base/Hashing.h"
#include "Base/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <set>

namespace velmor {

namespace {

constexpr double third = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;
constexpr std::string_view gridPrefix = "grid-";

// Cells of `columns` × `rows`, row by row, with the same cell size throughout.
std::vector<UnitRect> cells(int columns, int rows, double w, double h)
{
    // In a 3x2 grid, k = 4 gives column 1 and row 1, so that zone starts at (w, h).
    std::vector<UnitRect> zones;
    for (int k = 0; k < columns * rows; ++k)
        zones.push_back({ (k % columns) * w, (k / columns) * h, w, h });
    return zones;
}

// Accepts the text only when the number uses up all of it: "3a", " 3", "+3" and a value too large
// for int give none. A minus sign is read, so "-1" comes back as -1 and the caller's range check
// has to reject it.
std::optional<int> readDecimal(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The number of distinct values to a thousandth; values that are not finite are not counted.
int distinctThousandths(const std::vector<UnitRect>& zones, double UnitRect::*field)
{
    // Rounding first makes edges that differ only by floating-point error count once: 0, 1/3 and
    // 2/3 become 0, 333 and 667, three values however many zones share them.
    std::set<std::int64_t> seen;
    for (const UnitRect& zone : zones) {
        if (const auto v = base::toInteger<std::int64_t>(base::roundHalfAwayFromZero(zone.*field * 1000)))
            seen.insert(*v);
    }
    return static_cast<int>(std::min<std::size_t>(seen.size(), std::numeric_limits<int>::max()));
}

// The position in a list matters: the order is the one offered, and the first id becomes the
// default layout. An id that cannot be resolved would be dropped by `ordered` without any error,
// so a renamed catalogue entry must be renamed here too.
const std::vector<std::string_view>& orderedIds(ScreenClass screenClass)
{
    static const std::vector<std::string_view> vertical { "rows-2", "rows-3", "rows-two-thirds-top", "grid-2x3",
        "quarters" };
    static const std::vector<std::string_view> standard { "halves", "two-thirds-left", "two-thirds-right", "main-stack",
        "quarters", "thirds" };
    static const std::vector<std::string_view> wide { "thirds", "center-sides", "two-thirds-left", "two-thirds-right",
        "halves", "grid-3x2", "main-stack" };
    static const std::vector<std::string_view> superWide { "columns-4", "center-sides", "center-stacked-sides",
        "thirds", "grid-4x2", "grid-3x2", "halves" };
    switch (screenClass.value()) {
    case ScreenClass::vertical:
        return vertical;
    case ScreenClass::standard:
        return standard;
    case ScreenClass::wide:
        return wide;
    case ScreenClass::superWide:
        return superWide;
    }
    // Reached only for a value outside the four cases.
    return standard;
}

} // namespace

std::size_t hashValue(const Layout& layout)
{
    // Covers the same three fields that equality compares, so equal layouts hash alike; a field
    // added to only one of the two needs thought.
    std::size_t seed = base::hashCombine(std::hash<std::string> {}(layout.id), std::hash<std::string> {}(layout.name));
    for (const UnitRect& zone : layout.zones)
        seed = base::hashCombine(seed, hashValue(zone));
    return seed;
}

std::ostream& operator<<(std::ostream& os, const Layout& layout)
{
    return os << "Layout(" << layout.id << ", \"" << layout.name << "\", " << layout.zones.size() << " zones)";
}

std::ostream& operator<<(std::ostream& os, const Layouts::GridSize& size)
{
    return os << size.columns << "x" << size.rows;
}

const std::vector<Layout>& Layouts::all()
{
    // Initialised on the first call, which the language makes thread-safe, and alive until the
    // program ends, so callers may keep the reference. Ids here are also named in `orderedIds`.
    static const std::vector<Layout> catalogue {
        { "halves", "Halves", { { 0, 0, 0.5, 1 }, { 0.5, 0, 0.5, 1 } } },
        { "two-thirds-left", "Two thirds + one", { { 0, 0, twoThirds, 1 }, { twoThirds, 0, third, 1 } } },
        { "two-thirds-right", "One + two thirds", { { 0, 0, third, 1 }, { third, 0, twoThirds, 1 } } },
        { "main-stack", "Main + stack", { { 0, 0, 0.6, 1 }, { 0.6, 0, 0.4, 0.5 }, { 0.6, 0.5, 0.4, 0.5 } } },
        { "quarters", "Quarters (2x2)",
            { { 0, 0, 0.5, 0.5 }, { 0.5, 0, 0.5, 0.5 }, { 0, 0.5, 0.5, 0.5 }, { 0.5, 0.5, 0.5, 0.5 } } },
        { "thirds", "Thirds", { { 0, 0, third, 1 }, { third, 0, third, 1 }, { twoThirds, 0, third, 1 } } },
        { "center-sides", "Wide center + sides", { { 0, 0, 0.25, 1 }, { 0.25, 0, 0.5, 1 }, { 0.75, 0, 0.25, 1 } } },
        { "columns-4", "Four columns",
            { { 0, 0, 0.25, 1 }, { 0.25, 0, 0.25, 1 }, { 0.5, 0, 0.25, 1 }, { 0.75, 0, 0.25, 1 } } },
        { "center-stacked-sides", "Center + stacked sides",
            { { 0, 0, 0.25, 0.5 }, { 0, 0.5, 0.25, 0.5 }, { 0.25, 0, 0.5, 1 }, { 0.75, 0, 0.25, 0.5 },
                { 0.75, 0.5, 0.25, 0.5 } } },
        { "grid-3x2", "Grid 3x2", cells(3, 2, third, 0.5) },
        { "rows-2", "Top + bottom", { { 0, 0, 1, 0.5 }, { 0, 0.5, 1, 0.5 } } },
        { "rows-3", "Three rows", { { 0, 0, 1, third }, { 0, third, 1, third }, { 0, twoThirds, 1, third } } },
        { "rows-two-thirds-top", "Big top + bottom", { { 0, 0, 1, twoThirds }, { 0, twoThirds, 1, third } } },
        { "grid-2x3", "Grid 2x3", cells(2, 3, 0.5, third) },
        { "grid-4x2", "Grid 4x2", cells(4, 2, 0.25, 0.5) },
    };
    return catalogue;
}

std::optional<Layout> Layouts::layout(std::string_view id)
{
    const auto& catalogue = all();
    const auto it = std::find_if(catalogue.begin(), catalogue.end(), [&](const Layout& l) { return l.id == id; });
    // The caller gets its own copy, so changing it leaves the catalogue as it was.
    if (it != catalogue.end())
        return *it;
    if (const auto size = gridSize(id))
        return grid(size->columns, size->rows);
    return std::nullopt;
}

Layout Layouts::grid(int columns, int rows)
{
    // The id and name are built from the clamped counts, so they match the zones: grid(10, 0)
    // yields "grid-8x1" with eight zones, and `gridSize` can read that id back.
    const int c = gridColumns.clamp(columns);
    const int r = gridRows.clamp(rows);
    const double cd = c;
    const double rd = r;
    Layout layout {
        "grid-" + std::to_string(c) + "x" + std::to_string(r),
        "Grid " + std::to_string(c) + " x " + std::to_string(r),
        {},
    };
    for (int i = 0; i < c * r; ++i) {
        // For 5 columns and 3 rows, i = 7 gives u = 2 and v = 1, so the cell starts at x = 2/5 and
        // y = 1/3.
        const int u = i % c;
        const int v = i / c;
        // Each edge is its own quotient, so the last cell ends exactly at 1.
        layout.zones.push_back({ u / cd, v / rd, (u + 1) / cd - u / cd, (v + 1) / rd - v / rd });
    }
    return layout;
}

std::optional<Layouts::GridSize> Layouts::gridSize(std::string_view id)
{
    if (!id.starts_with(gridPrefix))
        return std::nullopt;
    const std::string_view rest = id.substr(gridPrefix.size());
    const auto x = rest.find('x');
    // Exactly two pieces: one "x", and none after it.
    if (x == std::string_view::npos || rest.find('x', x + 1) != std::string_view::npos)
        return std::nullopt;
    const auto columns = readDecimal(rest.substr(0, x));
    const auto rows = readDecimal(rest.substr(x + 1));
    // Counts out of range are refused here, not clamped as in `grid`: "grid-9x2" names no layout
    // at all.
    if (!columns || !rows || !gridColumns.contains(*columns) || !gridRows.contains(*rows))
        return std::nullopt;
    return GridSize { *columns, *rows };
}

Layouts::GridSize Layouts::nearestGridSize(const Layout& layout)
{
    // A grid id wins over the zones, so they are counted only for other layouts.
    // "center-stacked-sides" has left edges 0, 0.25 and 0.75 and top edges 0 and 0.5, which gives
    // 3x2. With no zones both counts are 0 and the clamp raises them to 1x1.
    if (const auto size = gridSize(layout.id))
        return *size;
    return {
        gridColumns.clamp(distinctThousandths(layout.zones, &UnitRect::x)),
        gridRows.clamp(distinctThousandths(layout.zones, &UnitRect::y)),
    };
}

std::vector<Layout> Layouts::ordered(ScreenClass screenClass)
{
    std::vector<Layout> layouts;
    for (std::string_view id : orderedIds(screenClass)) {
        if (auto l = layout(id))
            layouts.push_back(std::move(*l));
    }
    return layouts;
}

Layout Layouts::defaultLayout(ScreenClass screenClass)
{
    // `front` needs a list that is not empty, which holds because the ids in `orderedIds` are in
    // the catalogue. A vertical screen gets "rows-2", a superwide one "columns-4".
    return ordered(screenClass).front();
}

void PrintTo(LayoutMemory::Scope scope, std::ostream* os)
{
    *os << (scope == LayoutMemory::Scope::perDisplay ? "perDisplay" : "allDisplays");
}

std::vector<std::string> LayoutMemory::keys(
    const std::optional<std::string>& display, double width, double height, ScreenClass screenClass, Scope scope)
{
    std::vector<std::string> keys;
    // A missing or empty display id falls back to the screen class key alone, even with a
    // per-display scope.
    if (scope == Scope::perDisplay && display && !display->empty()) {
        // Rounded to whole numbers so that the key text is stable: 1919.6 by 1080.2 gives
        // "@1920x1080".
        const auto w = base::toInteger<std::int64_t>(base::roundHalfAwayFromZero(width));
        const auto h = base::toInteger<std::int64_t>(base::roundHalfAwayFromZero(height));
        // A size that is no number has no key of its own.
        if (w && h)
            keys.push_back("display:" + *display + "@" + std::to_string(*w) + "x" + std::to_string(*h));
        // Without the size, this key still matches the display after its resolution changes.
        keys.push_back("display:" + *display);
    }
    // Added in every case, so the result is never empty.
    keys.emplace_back(screenClass.raw());
    return keys;
}

} // namespace velmor
