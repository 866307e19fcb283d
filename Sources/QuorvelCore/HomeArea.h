#pragma once
// Where on its display an application's home lies: a half, a quarter, a grid
// column, cell or column half, or a free rectangle of the unit square. Its
// one-line descriptor ("half:first", "cell:2,1", "rect:0.0,0.0,0.5,1.0") is also
// its stored form.

#include "Base/JsonValue.h"
#include "QuorvelCore/HomeRect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel {

// One of the two parts of a split: `first` is the left or top part, `second`
// the right or bottom part. The raw value is the case name.
class HomeSide {
public:
    enum Case : std::uint8_t { first, second };

    constexpr HomeSide(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<HomeSide, 2> allCases() { return { first, second }; }
    static std::optional<HomeSide> fromRaw(std::string_view raw);
    std::string_view raw() const { return m_case == first ? "first" : "second"; }

    friend void PrintTo(HomeSide s, std::ostream* os) { *os << s.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << HomeSide(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, HomeSide s) { return os << s.raw(); }

private:
    Case m_case;
};

class HomeArea {
public:
    struct Half {
        HomeSide side;
        friend bool operator==(const Half&, const Half&) = default;
    };
    // The half, then the part of that half.
    struct Quarter {
        HomeSide half;
        HomeSide part;
        friend bool operator==(const Quarter&, const Quarter&) = default;
    };
    // Grid positions count from 0.
    struct Column {
        std::int64_t column;
        friend bool operator==(const Column&, const Column&) = default;
    };
    struct Cell {
        std::int64_t column;
        std::int64_t row;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct ColumnHalf {
        std::int64_t column;
        HomeSide part;
        friend bool operator==(const ColumnHalf&, const ColumnHalf&) = default;
    };
    using Value = std::variant<Half, Quarter, Column, Cell, ColumnHalf, HomeRect>;

    static HomeArea half(HomeSide side) { return HomeArea(Half { side }); }
    static HomeArea quarter(HomeSide half, HomeSide part) { return HomeArea(Quarter { half, part }); }
    static HomeArea column(std::int64_t column) { return HomeArea(Column { column }); }
    static HomeArea cell(std::int64_t column, std::int64_t row) { return HomeArea(Cell { column, row }); }
    static HomeArea columnHalf(std::int64_t column, HomeSide part) { return HomeArea(ColumnHalf { column, part }); }
    static HomeArea rect(const HomeRect& r) { return HomeArea(r); }

    const Value& value() const { return m_value; }
    // The rectangle of a `rect` area; none for every other case.
    std::optional<HomeRect> rect() const;

    std::string descriptor() const;
    // None for a text that does not name an area (unknown or mis-cased kind,
    // wrong number of arguments, a negative grid position, an invalid rectangle).
    static std::optional<HomeArea> fromDescriptor(std::string_view text);

    // The JSON form is the descriptor string. `decode` throws
    // base::json::DecodeError "unknown area <text>" for a text that does not read.
    base::json::Value encode() const;
    static HomeArea decode(const base::json::Value& value);

    // Exact: a rectangle compares its four numbers without tolerance.
    friend bool operator==(const HomeArea&, const HomeArea&) = default;
    friend void PrintTo(const HomeArea& a, std::ostream* os) { *os << a.descriptor(); }
    friend std::ostream& operator<<(std::ostream& os, const HomeArea& a) { return os << a.descriptor(); }

private:
    explicit HomeArea(Value value)
        : m_value(value)
    {
    }

    Value m_value;
};

std::size_t hashValue(const HomeArea& a);

} // namespace quorvel

template <> struct std::hash<quorvel::HomeArea> {
    std::size_t operator()(const quorvel::HomeArea& a) const noexcept { return quorvel::hashValue(a); }
};
