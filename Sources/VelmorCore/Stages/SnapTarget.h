#pragma once
// One place on an even grid laid over a screen: a cell, or a span of two
// columns and/or two rows, on a grid of 1 to 8 columns and 1 to 4 rows. Users
// bind key combinations to snap targets; the shortcut set keys its bindings by
// target and stores them under the target's `key` ("g4x2:c0r1w2h1"). Only the
// validating constructor and the key parser make targets, so every target is
// valid. Columns and rows are zero-based; unit rectangles are fractions of the
// screen, origin top left. A plain value, totally ordered (grid size, kind,
// row, column).

#include "VelmorCore/Geometry/LayoutCatalogue.h"
#include "VelmorCore/Geometry/UnitRect.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class SnapTarget {
public:
    // Derived from the spans; in sorting order.
    enum class Kind { cell, tall, wide, block };

    static constexpr double matchTolerance = 0.0001; // per edge, strictly less

    // None unless columns 1 to 8, rows 1 to 4, spans 1 or 2, column and row not
    // negative and the span inside the grid.
    static std::optional<SnapTarget> make(int columns, int rows, int column, int row, int columnSpan, int rowSpan);
    // The target a key names; none for anything but the exact key form (leading
    // zeros allowed) of a valid target.
    static std::optional<SnapTarget> parse(std::string_view key);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int column() const { return m_column; }
    int row() const { return m_row; }
    int columnSpan() const { return m_columnSpan; }
    int rowSpan() const { return m_rowSpan; }

    Kind kind() const;
    bool isCell() const { return m_columnSpan == 1 && m_rowSpan == 1; }
    // Edges as quotients (column / columns ...), width and height as their
    // differences, so neighbouring targets meet exactly.
    UnitRect unitRect() const;
    // A cell's number in reading order from 1; none for other kinds.
    std::optional<int> cellNumber() const;
    // "Cell 6 (column 2, row 2)", "Columns 1 and 2, row 2".
    std::string title() const;
    // The title and " in the 4 x 2 grid".
    std::string longTitle() const;
    // "g4x2:c0r1w2h1".
    std::string key() const;

    // Every target of a grid: cells, then tall, wide and block targets, each
    // group in reading order; empty for a grid outside the limits.
    static std::vector<SnapTarget> all(int columns, int rows);
    // The first target of the grid whose unit rectangle is within `matchTolerance` of `rect`.
    static std::optional<SnapTarget> matching(const UnitRect& rect, int columns, int rows);
    // The grid size of a layout that is exactly an even grid (in any zone order).
    static std::optional<Layouts::GridSize> evenGridSize(const Layout& layout);

    friend bool operator==(const SnapTarget&, const SnapTarget&) = default;
    friend std::strong_ordering operator<=>(const SnapTarget& a, const SnapTarget& b);

private:
    SnapTarget(int columns, int rows, int column, int row, int columnSpan, int rowSpan)
        : m_columns(columns)
        , m_rows(rows)
        , m_column(column)
        , m_row(row)
        , m_columnSpan(columnSpan)
        , m_rowSpan(rowSpan)
    {
    }

    int m_columns;
    int m_rows;
    int m_column;
    int m_row;
    int m_columnSpan;
    int m_rowSpan;
};

// 0 to 3 in case order; none otherwise.
std::optional<SnapTarget::Kind> snapTargetKind(int raw);

std::size_t hashValue(const SnapTarget& target);
std::ostream& operator<<(std::ostream& os, const SnapTarget& target);
inline void PrintTo(const SnapTarget& target, std::ostream* os)
{
    *os << target;
}
void PrintTo(SnapTarget::Kind kind, std::ostream* os);

} // namespace velmor

template <> struct std::hash<velmor::SnapTarget> {
    std::size_t operator()(const velmor::SnapTarget& t) const noexcept { return velmor::hashValue(t); }
};
