#pragma once
// A point in time: seconds since 1 January 2001 00:00:00 UTC as a double.
// Intervals are plain doubles in seconds. Core code never reads a clock: the
// current Date is always an argument.

#include <compare>
#include <ostream>

namespace base {

struct Date {
    double secondsSinceReference = 0;

    constexpr Date() = default;
    constexpr explicit Date(double seconds)
        : secondsSinceReference(seconds)
    {
    }

    constexpr Date operator+(double seconds) const { return Date(secondsSinceReference + seconds); }
    constexpr Date operator-(double seconds) const { return Date(secondsSinceReference - seconds); }
    constexpr double operator-(Date other) const { return secondsSinceReference - other.secondsSinceReference; }
    constexpr Date& operator+=(double seconds)
    {
        secondsSinceReference += seconds;
        return *this;
    }

    friend constexpr auto operator<=>(const Date&, const Date&) = default;
    friend constexpr bool operator==(const Date&, const Date&) = default;
};

// Seconds between the Unix epoch and the reference date.
inline constexpr double unixToReferenceOffset = 978307200.0;

inline std::ostream& operator<<(std::ostream& os, Date d)
{
    return os << "Date(" << d.secondsSinceReference << ")";
}

} // namespace base
