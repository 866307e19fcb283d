#pragma once
// A universally unique identifier, the identity of a stage. Written in the
// standard 36-character form with upper-case hexadecimal digits
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); read in that form in any case.
// A plain value, ordered and hashed by its bytes.

#include "Base/Json.h"
#include "Base/Result.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace velmor {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero).
    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes)
        : m_bytes(bytes)
    {
    }

    // A new version-4 identifier from the system's random source.
    static Uuid random();
    // None unless `text` is exactly the 8-4-4-4-12 hexadecimal form.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;
    const Bytes& bytes() const { return m_bytes; }

    // A JSON string in `text` form.
    base::json::Value toJson() const { return text(); }
    static base::Result<Uuid> fromJson(const base::json::Value& value);

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    Bytes m_bytes {};
};

std::size_t hashValue(const Uuid& uuid);
std::ostream& operator<<(std::ostream& os, const Uuid& uuid);

// Reads a UUID inside a `base::json::decode` function; throws `DecodeError`.
Uuid asUuid(const base::json::Value& value);

} // namespace velmor

template <> struct std::hash<velmor::Uuid> {
    std::size_t operator()(const velmor::Uuid& uuid) const noexcept { return velmor::hashValue(uuid); }
};
