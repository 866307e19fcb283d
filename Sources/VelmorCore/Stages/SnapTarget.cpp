/*
 * Builds, names, orders and recognises places on a small grid. `parse` and `all` both go through
 * `make`, which holds the range checks, so the other methods compute from the six stored integers
 * without checking them again. `key` and `parse` are inverses for storage, while `title` words the
 * same integers, counted from 1, for people. `matching` and `evenGridSize` go the other way, from
 * fractional rectangles back to grid terms, and compare edges with a tolerance because the
 * fractions are rounded.
 */
#include "VelmorCore/Stages/SnapTarget.h"

#include "Base/Hashing.h"
#include "VelmorCore/Stages/StageTexts.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace velmor {

namespace {

// Spans in the order `all` walks them: cells, tall, wide, blocks.
constexpr std::pair<int, int> spansInOrder[] = { { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 } };

// Compares position and size, each strictly within the tolerance; a NaN in either rectangle makes
// the answer false.
bool within(const UnitRect& a, const UnitRect& b)
{
    const auto near = [](double x, double y) { return std::abs(x - y) < SnapTarget::matchTolerance; };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.w, b.w) && near(a.h, b.h);
}

// One to three ASCII digits at the front of `text`, taken off it; the whole
// run of digits must be that short.
std::optional<int> takeNumber(std::string_view& text)
{
    std::size_t length = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9')
        ++length;
    // The cap keeps the value at 999 or less, so the sum below can't overflow. Leading zeros count
    // as digits: "004" is read as 4, "0004" is rejected. On failure `text` is left as it was.
    if (length < 1 || length > 3)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value = value * 10 + (text[i] - '0');
    text.remove_prefix(length);
    return value;
}

// A whole piece that is one to three digits.
std::optional<int> wholeNumber(std::string_view text)
{
    const auto number = takeNumber(text);
    return number && text.empty() ? number : std::nullopt;
}

// The pieces between `separator`s, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    // There is one more piece than there are separators, and an empty text gives one empty piece,
    // so a caller that checks for two pieces has checked for exactly one separator.
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return pieces;
        start = at + 1;
    }
}

} // namespace

std::optional<SnapTarget> SnapTarget::make(int columns, int rows, int column, int row, int columnSpan, int rowSpan)
{
    // The last two tests keep the span inside the grid: on 4 columns a span of 2 may start at
    // column 2 at the latest, since 2 + 2 <= 4.
    const bool valid = Layouts::gridColumns.contains(columns) && Layouts::gridRows.contains(rows)
        && (columnSpan == 1 || columnSpan == 2) && (rowSpan == 1 || rowSpan == 2) && column >= 0 && row >= 0
        && column + columnSpan <= columns && row + rowSpan <= rows;
    if (!valid)
        return std::nullopt;
    return SnapTarget(columns, rows, column, row, columnSpan, rowSpan);
}

// "g4x2:c0r1w2h1" splits into "g4x2" and "c0r1w2h1"; the first gives 4 and 2, the second fills
// `values` with 0, 1, 2, 1. "g04x2:c0r1w2h1" gives an equal target, whose `key` is written without
// the zero.
std::optional<SnapTarget> SnapTarget::parse(std::string_view key)
{
    const auto halves = split(key, ':');
    if (halves.size() != 2 || !halves[0].starts_with('g'))
        return std::nullopt;
    const auto grid = split(halves[0].substr(1), 'x');
    if (grid.size() != 2)
        return std::nullopt;
    const auto columns = wholeNumber(grid[0]);
    const auto rows = wholeNumber(grid[1]);
    if (!columns || !rows)
        return std::nullopt;

    std::string_view fields = halves[1];
    int values[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        // The letters must come in this order, which is also the order in which `make` takes the
        // values.
        if (!fields.starts_with("crwh"[i]))
            return std::nullopt;
        fields.remove_prefix(1);
        const auto number = takeNumber(fields);
        if (!number)
            return std::nullopt;
        values[i] = *number;
    }
    // Text left after the fourth number makes the whole key invalid.
    if (!fields.empty())
        return std::nullopt;
    // The syntax is right at this point but the numbers may still lie outside the grid; `make`
    // decides that.
    return make(*columns, *rows, values[0], values[1], values[2], values[3]);
}

SnapTarget::Kind SnapTarget::kind() const
{
    if (m_columnSpan == 1)
        return m_rowSpan == 1 ? Kind::cell : Kind::tall;
    return m_rowSpan == 1 ? Kind::wide : Kind::block;
}

UnitRect SnapTarget::unitRect() const
{
    // Held as doubles so that the divisions below are not integer divisions. For g4x2:c0r1w2h1 the
    // result is x 0, y 0.5, width 0.5, height 0.5.
    const double c = m_columns;
    const double r = m_rows;
    const double x = m_column / c;
    const double y = m_row / r;
    return UnitRect { x, y, (m_column + m_columnSpan) / c - x, (m_row + m_rowSpan) / r - y };
}

std::optional<int> SnapTarget::cellNumber() const
{
    // On 4 columns, row 1 and column 1 give 1 * 4 + 1 + 1 = 6.
    return isCell() ? std::optional(m_row * m_columns + m_column + 1) : std::nullopt;
}

std::string SnapTarget::title() const
{
    if (const auto number = cellNumber()) {
        std::string title = std::string(StageTexts::cellWord) + std::to_string(*number);
        std::vector<std::string> parts;
        // A direction with a single column or row is left out; on a 1 x 1 grid both are, which
        // leaves the whole screen.
        if (m_columns >= 2)
            parts.push_back("column " + std::to_string(m_column + 1));
        if (m_rows >= 2)
            parts.push_back("row " + std::to_string(m_row + 1));
        if (parts.empty())
            return title + " (whole screen)";
        return title + " (" + (parts.size() == 2 ? parts[0] + ", " + parts[1] : parts[0]) + ")";
    }

    std::string title = m_columnSpan == 1
        ? "Column " + std::to_string(m_column + 1)
        : "Columns " + std::to_string(m_column + 1) + " and " + std::to_string(m_column + 2);
    // A span covering all rows needs no row numbers. On a one-row grid nothing is added, so a wide
    // target there reads just "Columns 1 and 2".
    if (m_rowSpan == m_rows) {
        if (m_rowSpan == 2)
            title += ", full height";
    } else if (m_rowSpan == 1) {
        title += ", row " + std::to_string(m_row + 1);
    } else {
        // Reached only by a span of two rows on a grid of three or four, such as "Column 3, rows 2
        // and 3".
        title += ", rows " + std::to_string(m_row + 1) + " and " + std::to_string(m_row + 2);
    }
    return title;
}

std::string SnapTarget::longTitle() const
{
    return title() + " in the " + std::to_string(m_columns) + " x " + std::to_string(m_rows) + " grid";
}

std::string SnapTarget::key() const
{
    return "g" + std::to_string(m_columns) + "x" + std::to_string(m_rows) + ":c" + std::to_string(m_column) + "r"
        + std::to_string(m_row) + "w" + std::to_string(m_columnSpan) + "h" + std::to_string(m_rowSpan);
}

std::vector<SnapTarget> SnapTarget::all(int columns, int rows)
{
    std::vector<SnapTarget> targets;
    if (!Layouts::gridColumns.contains(columns) || !Layouts::gridRows.contains(rows))
        return targets;
    // Starts that would overrun the grid are tried too and dropped by `make`. A 4 x 2 grid yields
    // 8 cells, 4 tall, 6 wide and 3 blocks, 21 in all, already in the order of `<=>`.
    for (const auto& [columnSpan, rowSpan] : spansInOrder) {
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                if (auto target = make(columns, rows, column, row, columnSpan, rowSpan))
                    targets.push_back(*target);
            }
        }
    }
    return targets;
}

// Different targets of one grid differ by at least 1/8 in position or size, far more than the
// tolerance, so at most one can match.
std::optional<SnapTarget> SnapTarget::matching(const UnitRect& rect, int columns, int rows)
{
    for (const SnapTarget& target : all(columns, rows)) {
        if (within(target.unitRect(), rect))
            return target;
    }
    return std::nullopt;
}

std::optional<Layouts::GridSize> SnapTarget::evenGridSize(const Layout& layout)
{
    const Layouts::GridSize size = Layouts::nearestGridSize(layout);
    const Layout grid = Layouts::grid(size.columns, size.rows);
    // Equal counts are needed because the loop below only looks for a partner for each grid zone;
    // surplus zones in the layout would otherwise go unnoticed.
    if (grid.zones.size() != layout.zones.size())
        return std::nullopt;
    for (const UnitRect& zone : grid.zones) {
        const bool partnered = std::any_of(
            layout.zones.begin(), layout.zones.end(), [&](const UnitRect& other) { return within(zone, other); });
        if (!partnered)
            return std::nullopt;
    }
    return size;
}

// The spans need no place of their own: each is 1 or 2, so the kind fixes both, and two targets
// order as equal exactly when `==` holds.
std::strong_ordering operator<=>(const SnapTarget& a, const SnapTarget& b)
{
    return std::tuple(a.columns(), a.rows(), a.kind(), a.row(), a.column())
        <=> std::tuple(b.columns(), b.rows(), b.kind(), b.row(), b.column());
}

std::optional<SnapTarget::Kind> snapTargetKind(int raw)
{
    // Checked before the cast; 3 is the last kind, so this limit must grow if a kind is added.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<SnapTarget::Kind>(raw);
}

// Takes in the same six fields that `==` compares, so equal targets get equal hashes.
std::size_t hashValue(const SnapTarget& t)
{
    std::size_t seed = 0;
    for (int field : { t.columns(), t.rows(), t.column(), t.row(), t.columnSpan(), t.rowSpan() })
        seed = base::hashCombine(seed, std::hash<int> {}(field));
    return seed;
}

std::ostream& operator<<(std::ostream& os, const SnapTarget& target)
{
    return os << target.key();
}

void PrintTo(SnapTarget::Kind kind, std::ostream* os)
{
    // In the order the kinds are declared, since the value is the index.
    constexpr const char* names[] = { "cell", "tall", "wide", "block" };
    *os << names[static_cast<int>(kind)];
}

} // namespace velmor
