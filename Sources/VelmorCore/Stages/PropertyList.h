#pragma once
// A property-list value, the form in which the stage core hands its records to
// whatever stores them (settings, a property-list file, a sync store): shortcut
// sets, tuck records, sync envelopes. One of: boolean, signed 64-bit integer,
// real (double), string (UTF-8), bytes, date, array, or dictionary with string
// keys. A plain value; two values are equal when they have the same kind and
// equal content, so the integer 1 and the real 1.0 are different values.
//
// A boolean is not a number. `integer()` and `number()` give nothing for a
// boolean, and readers of stored records never take true or false where a
// number is expected (a stored flag must not read as a key code or a count).
// Integers and reals are both numbers for `number()`.

#include "Base/Date.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmor {

class PropertyList {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList, std::less<>>;

    enum class Kind { boolean, integer, real, string, bytes, date, array, dictionary };

    // An empty dictionary.
    PropertyList()
        : m_value(Dictionary {})
    {
    }

    // Only a real bool: a pointer or a number never becomes a boolean.
    template <std::same_as<bool> B>
    PropertyList(B value)
        : m_value(value)
    {
    }
    // Any integer type whose values all fit a signed 64-bit integer.
    template <std::integral I>
    requires(!std::same_as<I, bool> && (std::is_signed_v<I> || sizeof(I) < sizeof(std::int64_t))) PropertyList(I value)
        : m_value(static_cast<std::int64_t>(value))
    {
    }
    template <std::floating_point F>
    PropertyList(F value)
        : m_value(static_cast<double>(value))
    {
    }
    PropertyList(std::string value)
        : m_value(std::move(value))
    {
    }
    PropertyList(std::string_view value)
        : m_value(std::string(value))
    {
    }
    PropertyList(const char* value)
        : m_value(std::string(value))
    {
    }
    PropertyList(Bytes value)
        : m_value(std::move(value))
    {
    }
    PropertyList(base::Date value)
        : m_value(value)
    {
    }
    PropertyList(Array value)
        : m_value(std::move(value))
    {
    }
    PropertyList(Dictionary value)
        : m_value(std::move(value))
    {
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }

    std::optional<bool> boolean() const;
    // Integers only: a real, even a whole one, is not an integer here.
    std::optional<std::int64_t> integer() const;
    // Reals only.
    std::optional<double> real() const;
    // An integer or a real as a double; nothing for any other kind, booleans included.
    std::optional<double> number() const;
    const std::string* string() const { return std::get_if<std::string>(&m_value); }
    const Bytes* bytes() const { return std::get_if<Bytes>(&m_value); }
    std::optional<base::Date> date() const;
    const Array* array() const { return std::get_if<Array>(&m_value); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&m_value); }

    // The value under `key` when this is a dictionary that has it; else none.
    const PropertyList* value(std::string_view key) const;

    friend bool operator==(const PropertyList&, const PropertyList&) = default;

private:
    // Alternatives in the order of `Kind`.
    std::variant<bool, std::int64_t, double, std::string, Bytes, base::Date, Array, Dictionary> m_value;
};

std::ostream& operator<<(std::ostream& os, const PropertyList& value);
inline void PrintTo(const PropertyList& value, std::ostream* os)
{
    *os << value;
}
void PrintTo(PropertyList::Kind kind, std::ostream* os);

} // namespace velmor
