#pragma once
// A rectangle in fractions of a screen or area, so that one description of a
// window's place fits every display: x and w are fractions of the width, y and
// h of the height, origin at the top-left corner, y down. A plain value.

#include "Base/JsonValue.h"
#include "Base/Result.h"

#include <cstddef>
#include <functional>
#include <ostream>

namespace velmor {

struct UnitRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    static const UnitRect full;

    // {"x", "y", "w", "h"}, all four required when reading.
    base::json::Value toJson() const;
    static base::Result<UnitRect> fromJson(const base::json::Value& value);

    friend bool operator==(const UnitRect&, const UnitRect&) = default;
};

inline constexpr UnitRect UnitRect::full { 0, 0, 1, 1 };

std::size_t hashValue(const UnitRect& u);
std::ostream& operator<<(std::ostream& os, const UnitRect& u);

} // namespace velmor

template <> struct std::hash<velmor::UnitRect> {
    std::size_t operator()(const velmor::UnitRect& u) const noexcept { return velmor::hashValue(u); }
};
