#pragma once
// Small hashing helpers for value types: combine hashes, hash a double so that
// 0.0 and -0.0 (which compare equal) hash alike.

#include <cstddef>
#include <functional>

namespace base {

inline std::size_t hashCombine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

inline std::size_t hashDouble(double d)
{
    return std::hash<double> {}(d == 0 ? 0.0 : d);
}

} // namespace base
