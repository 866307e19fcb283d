#pragma once
// What a rectangle home is called in the planner's size label: a run of grid
// columns, a block of grid cells, a full-height or full-width strip, a quarter,
// the full screen, or plain width and height. The texts are fractions ("1/3")
// or percentages ("40%"); columns and rows count from 1.

#include "QuorvelCore/HomeRect.h"

#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace quorvel {

struct HomeSizeName {
    // A full-height run of grid columns.
    struct Columns {
        int first = 0;
        int last = 0;
        friend bool operator==(const Columns&, const Columns&) = default;
    };
    // A block of grid cells.
    struct Cells {
        int firstColumn = 0;
        int lastColumn = 0;
        int firstRow = 0;
        int lastRow = 0;
        friend bool operator==(const Cells&, const Cells&) = default;
    };
    // A run of grid columns over part of the height.
    struct ColumnsPart {
        int first = 0;
        int last = 0;
        std::string height;
        friend bool operator==(const ColumnsPart&, const ColumnsPart&) = default;
    };
    struct FullHeight {
        std::string width;
        friend bool operator==(const FullHeight&, const FullHeight&) = default;
    };
    struct FullWidth {
        std::string height;
        friend bool operator==(const FullWidth&, const FullWidth&) = default;
    };
    struct Size {
        std::string width;
        std::string height;
        friend bool operator==(const Size&, const Size&) = default;
    };
    struct FullScreen {
        friend bool operator==(const FullScreen&, const FullScreen&) = default;
    };
    // Half the width and half the height, wherever it lies.
    struct Quarter {
        friend bool operator==(const Quarter&, const Quarter&) = default;
    };

    std::variant<Columns, Cells, ColumnsPart, FullHeight, FullWidth, Size, FullScreen, Quarter> name;

    // "1/4", "1/3", "1/2", "2/3", "3/4", "1/5", "1/6" or "1/8" within the
    // tolerance, else the rounded percentage ("40%").
    static std::string fraction(double value);
    static HomeSizeName of(const HomeRect& rect, const std::optional<HomeGrid>& grid);

    friend bool operator==(const HomeSizeName&, const HomeSizeName&) = default;
};

std::ostream& operator<<(std::ostream& os, const HomeSizeName& n);

} // namespace quorvel
