#pragma once
// The result of an operation that can fail: a value or an error message.
// Used where a failure is data for the caller (decoding, file access), never
// across module boundaries as an exception.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

struct Error {
    std::string message;
};

template <class T> class Result {
public:
    Result(T value)
        : m_value(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : m_value(std::in_place_index<1>, std::move(error))
    {
    }

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_value); }
    T& value() & { return std::get<0>(m_value); }
    T&& value() && { return std::get<0>(std::move(m_value)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(m_value).message; }

    std::optional<T> asOptional() const& { return ok() ? std::optional<T>(value()) : std::nullopt; }

private:
    std::variant<T, Error> m_value;
};

} // namespace base

namespace base {

// The result of an operation that returns nothing but can fail.
using Status = Result<std::monostate>;
inline Status success()
{
    return std::monostate {};
}

} // namespace base
