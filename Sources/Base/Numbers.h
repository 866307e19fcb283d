#pragma once
// Rounding and guarded floating-point to integer conversion. Frames come from
// other applications and can be huge or not finite: no double reaches an
// integer cast without going through `toInteger`.

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

namespace base {

// To the nearest whole number, halves away from zero: 2.5 gives 3, -2.5 gives -3.
inline double roundHalfAwayFromZero(double v)
{
    return std::round(v);
}

// The value truncated toward zero as an Int, when `v` is finite and the result
// fits; none otherwise.
template <std::integral Int> std::optional<Int> toInteger(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double t = std::trunc(v);
    // 2^digits is exactly representable and is the first value past the maximum.
    // (Doubling, not std::ldexp: that is not constexpr everywhere.)
    constexpr double limit = [] {
        double power = 1;
        for (int i = 0; i < std::numeric_limits<Int>::digits; ++i)
            power *= 2;
        return power;
    }();
    constexpr double lowest = std::numeric_limits<Int>::is_signed ? -limit : 0.0;
    if (t < lowest || t >= limit)
        return std::nullopt;
    return static_cast<Int>(t);
}

} // namespace base
