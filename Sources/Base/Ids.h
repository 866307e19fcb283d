#pragma once
// Strong integer types for the numbers that name windows and processes, so one
// cannot be passed for another.
//  - WindowId: the scanner's number of a window, stable while the window lives.
//  - WindowNumber: the window server's number of a window.
//  - ProcessId: an operating-system process id.
// Enumerations compare and hash as their unsigned/signed underlying value.

#include <cstdint>
#include <ostream>

namespace base {

enum class WindowId : std::uint64_t {};
enum class WindowNumber : std::uint32_t {};
enum class ProcessId : std::int32_t {};

constexpr std::uint64_t raw(WindowId id)
{
    return static_cast<std::uint64_t>(id);
}
constexpr std::uint32_t raw(WindowNumber n)
{
    return static_cast<std::uint32_t>(n);
}
constexpr std::int32_t raw(ProcessId p)
{
    return static_cast<std::int32_t>(p);
}

inline std::ostream& operator<<(std::ostream& os, WindowId id)
{
    return os << "window#" << raw(id);
}
inline std::ostream& operator<<(std::ostream& os, WindowNumber n)
{
    return os << "number#" << raw(n);
}
inline std::ostream& operator<<(std::ostream& os, ProcessId p)
{
    return os << "pid#" << raw(p);
}

} // namespace base
