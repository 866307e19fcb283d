#pragma once
// The user's settings store: values of a few kinds under text keys.
// Each value keeps its kind across a restart, so a reader can tell a value of
// the wrong kind (a number where a list belongs) and fall back to its default.
// A boolean is not a number; an integer and a real are different kinds. Dates
// are kept at full precision. Main thread only.

#include "Base/Date.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

struct DefaultsBytes {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const DefaultsBytes&, const DefaultsBytes&) = default;
};

class DefaultsValue {
public:
    using List = std::vector<DefaultsValue>;
    using Storage = std::variant<bool, std::int64_t, double, std::string, List, DefaultsBytes, base::Date>;

    DefaultsValue(bool value)
        : m_value(value)
    {
    }
    DefaultsValue(std::int64_t value)
        : m_value(value)
    {
    }
    DefaultsValue(int value)
        : m_value(std::int64_t { value })
    {
    }
    DefaultsValue(double value)
        : m_value(value)
    {
    }
    DefaultsValue(std::string value)
        : m_value(std::move(value))
    {
    }
    DefaultsValue(const char* value)
        : m_value(std::string(value))
    {
    }
    DefaultsValue(List value)
        : m_value(std::move(value))
    {
    }
    DefaultsValue(DefaultsBytes value)
        : m_value(std::move(value))
    {
    }
    DefaultsValue(base::Date value)
        : m_value(value)
    {
    }

    const Storage& storage() const { return m_value; }
    template <class T> const T* get() const { return std::get_if<T>(&m_value); }

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;

private:
    Storage m_value;
};

std::ostream& operator<<(std::ostream& os, const DefaultsValue& value);

class Defaults {
public:
    virtual ~Defaults() = default;

    virtual std::optional<DefaultsValue> object(std::string_view key) = 0;
    // Written to the store at once (a crash right after loses nothing).
    virtual void set(std::string_view key, const DefaultsValue& value) = 0;
    virtual void remove(std::string_view key) = 0;
};

} // namespace platform
