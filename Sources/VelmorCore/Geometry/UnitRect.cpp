/*
 * Converts unit rectangles to and from JSON, and gives them a hash and a printed form for use as
 * keys and in output.
 */
#include "VelmorCore/Geometry/UnitRect.h"

#include "Base/Hashing.h"
#include "Base/Json.h"

namespace velmor {

namespace json = base::json;

json::Value UnitRect::toJson() const
{
    // These names are the stored format, and `fromJson` reads the same four.
    return json::Value { { "x", x }, { "y", y }, { "w", w }, { "h", h } };
}

base::Result<UnitRect> UnitRect::fromJson(const json::Value& value)
{
    return json::decode([&] {
        return UnitRect {
            json::asDouble(json::required(value, "x")),
            json::asDouble(json::required(value, "y")),
            json::asDouble(json::required(value, "w")),
            json::asDouble(json::required(value, "h")),
        };
    });
}

std::size_t hashValue(const UnitRect& u)
{
    using base::hashCombine;
    using base::hashDouble;
    // Takes in all four fields that equality compares, so a new field belongs here too.
    return hashCombine(hashCombine(hashCombine(hashDouble(u.x), hashDouble(u.y)), hashDouble(u.w)), hashDouble(u.h));
}

std::ostream& operator<<(std::ostream& os, const UnitRect& u)
{
    return os << "UnitRect(" << u.x << ", " << u.y << ", " << u.w << ", " << u.h << ")";
}

} // namespace velmor
