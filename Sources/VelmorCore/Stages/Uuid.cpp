/*
 * Makes, reads and writes 16-byte identifiers. text and parse are inverses, and JSON and stream
 * output both use the text form. asUuid turns a failed parse into an exception, and fromJson runs
 * it inside base::json::decode to return a Result instead.
 */
#include "VelmorCore/Stages/Uuid.h"

#include "Base/Hashing.h"

#include <random>

namespace velmor {

namespace {

// Where the hyphens of the text form stand.
constexpr bool isHyphenAt(std::size_t i)
{
    // These are positions in the text, whereas text() counts bytes: byte 4 follows eight digits,
    // and byte 6 follows twelve digits and one hyphen, at 13.
    return i == 8 || i == 13 || i == 18 || i == 23;
}

std::optional<std::uint8_t> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

} // namespace

Uuid Uuid::random()
{
    std::random_device source;
    Bytes bytes {};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Each draw supplies four bytes, so four draws fill the identifier.
        const std::uint32_t word = source();
        for (std::size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    // Must follow the random fill, which would overwrite the fixed bits. A random 0xAB becomes
    // 0x4B here.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    // With the length fixed and four places taken by hyphens, exactly 32 digits remain, so the
    // byte index below stays under 16.
    if (text.size() != 36)
        return std::nullopt;
    Bytes bytes {};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenAt(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const auto digit = hexDigit(text[i]);
        if (!digit)
            return std::nullopt;
        std::uint8_t& byte = bytes[nibble / 2];
        // The first digit of a pair sets the high half and the second fills the low half: "E6"
        // gives 0xE0, then 0xE6.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? *digit << 4 : byte | *digit);
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::text() const
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += digits[m_bytes[i] >> 4];
        out += digits[m_bytes[i] & 0x0F];
    }
    return out;
}

base::Result<Uuid> Uuid::fromJson(const base::json::Value& value)
{
    return base::json::decode([&] { return asUuid(value); });
}

Uuid asUuid(const base::json::Value& value)
{
    const auto uuid = Uuid::parse(base::json::asString(value));
    if (!uuid)
        throw base::json::DecodeError("expected a UUID");
    return *uuid;
}

std::size_t hashValue(const Uuid& uuid)
{
    std::size_t seed = 0;
    for (std::uint8_t byte : uuid.bytes())
        seed = base::hashCombine(seed, byte);
    return seed;
}

std::ostream& operator<<(std::ostream& os, const Uuid& uuid)
{
    return os << uuid.text();
}

} // namespace velmor
