/*
 * Turns sync envelopes and stage identities into stored forms and back, and decides whether a
 * received envelope replaces local data. An envelope has two forms: a property-list dictionary,
 * which holds the payload as bytes, and a JSON object, which holds it as base64 text. Reading is
 * all or nothing: fromDictionary returns none at the first unusable entry, while the JSON readers
 * throw inside json::decode and report through its Result. A receiver first reads an envelope,
 * then asks shouldApply with its own change time and device. No state is kept between calls.
 */
#include "VelmorCore/Stages/Sync.h"

#include "Base/CaseNames.h"
#include "Base/Json.h"
#include "Base/Text.h"

namespace velmor {

namespace json = base::json;

namespace {

// Must stay in the order of SyncDomain::Case, since raw() uses the case value as the index: rules
// is 1 and finds "rules".
constexpr std::array<std::string_view, 4> domainNames { "stages", "rules", "shortcuts", "settings" };

constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard alphabet with padding, the JSON coders' form of bytes.
std::string base64(const PropertyList::Bytes& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        // One to three bytes fill a 24-bit group from the top, and missing bytes stay zero. The
        // single byte 0x4D gives 0x4D0000, whose first two six-bit pieces are 19 and 16. With n =
        // 1 only those two are written, then two padding characters: "TQ==".
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1)
            group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2)
            group |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? base64Digits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// The inverse of base64Digits, so the ranges must follow its order: 'a' comes after 26 capitals
// and is 26, '0' comes after 52 letters and is 52. The padding character has no value here.
std::optional<std::uint32_t> base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<std::uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<std::uint32_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<std::uint32_t>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return std::nullopt;
}

// Strict: a length that is a multiple of four, at most two padding
// characters and only at the end, nothing outside the alphabet.
std::optional<PropertyList::Bytes> fromBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    // The longer ending is tested first, because text ending in "==" also ends in "=".
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    const std::size_t digits = text.size() - padding;
    PropertyList::Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            // Positions in the final padding count as zero bits. A padding character anywhere
            // earlier still goes through base64Value and makes the whole text fail.
            const auto value = k < digits ? base64Value(text[k]) : std::optional<std::uint32_t>(0);
            if (!value)
                return std::nullopt;
            group = (group << 6) | *value;
        }
        // Only the last group can be short. "TQ==" has padding 2, so one byte is kept from
        // 0x4D0000, which is 0x4D again.
        const std::size_t keep = i + 4 == text.size() ? 3 - padding : 3;
        for (std::size_t k = 0; k < keep; ++k)
            out.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * k)));
    }
    return out;
}

} // namespace

std::optional<SyncDomain> SyncDomain::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<SyncDomain>(raw);
}

std::string_view SyncDomain::raw() const
{
    return domainNames[m_case];
}

std::string SyncDomain::key() const
{
    return std::string(keyPrefix) + std::string(raw());
}

std::optional<SyncDomain> SyncDomain::fromKey(std::string_view key)
{
    // Tested before the cut, so that substr never starts past the end of a short key.
    // "dravik.v1.rules" leaves "rules" for fromRaw.
    if (!key.starts_with(keyPrefix))
        return std::nullopt;
    return fromRaw(key.substr(keyPrefix.size()));
}

PropertyList::Dictionary SyncEnvelope::dictionary() const
{
    // Date counts from its own reference, so the offset moves the time to the 1970 scale.
    // fromDictionary subtracts the same offset; the two must change together.
    return { { "t", modifiedAt.secondsSinceReference + base::unixToReferenceOffset }, { "d", device },
        { "p", payload } };
}

std::optional<SyncEnvelope> SyncEnvelope::fromDictionary(const PropertyList::Dictionary* dictionary)
{
    if (!dictionary)
        return std::nullopt;
    // Gives a pointer into the caller's dictionary, or null for a missing key, so each use below
    // tests the pointer before asking for a type.
    const auto entry = [&](std::string_view key) -> const PropertyList* {
        const auto it = dictionary->find(key);
        return it == dictionary->end() ? nullptr : &it->second;
    };
    const PropertyList* t = entry("t");
    const std::optional<double> seconds = t ? t->number() : std::nullopt;
    if (!seconds)
        return std::nullopt;
    const PropertyList* d = entry("d");
    if (!d || !d->string())
        return std::nullopt;
    const PropertyList* p = entry("p");
    if (!p || !p->bytes())
        return std::nullopt;
    return SyncEnvelope { base::Date(*seconds - base::unixToReferenceOffset), *d->string(), *p->bytes() };
}

bool SyncEnvelope::shouldApply(std::optional<base::Date> localModifiedAt, std::string_view localDevice) const
{
    // Comes before the time checks, so a device's own envelope is refused even when no local
    // change time is known.
    if (base::text::canonicallyEqual(device, localDevice))
        return false;
    if (!localModifiedAt)
        return true;
    // Equal times keep the local data. With a local time of 100, an envelope of 100 is refused and
    // one of 101 is applied, so repeating an envelope whose time was recorded changes nothing.
    return modifiedAt > *localModifiedAt;
}

json::Value SyncEnvelope::toJson() const
{
    return json::Value { { "modifiedAt", json::encode(modifiedAt) }, { "device", device },
        { "payload", base64(payload) } };
}

base::Result<SyncEnvelope> SyncEnvelope::fromJson(const json::Value& value)
{
    return json::decode([&] {
        SyncEnvelope envelope;
        envelope.modifiedAt = json::asDate(json::required(value, "modifiedAt"));
        envelope.device = json::asString(json::required(value, "device"));
        const auto payload = fromBase64(json::asString(json::required(value, "payload")));
        // fromBase64 reports failure by an empty result, which is turned into the exception that
        // json::decode expects.
        if (!payload)
            throw json::DecodeError("payload: expected base64 text");
        envelope.payload = *payload;
        return envelope;
    });
}

std::ostream& operator<<(std::ostream& os, const SyncEnvelope& envelope)
{
    // Prints the payload's size instead of its bytes, which keeps the line short.
    return os << "SyncEnvelope(" << envelope.modifiedAt << ", " << envelope.device << ", " << envelope.payload.size()
              << " bytes)";
}

StageIdentity StageIdentity::of(const Stage& stage)
{
    // The values are matched to the fields by position, so this list must follow the declaration
    // order in StageIdentity.
    return StageIdentity { stage.id, stage.name, stage.color, stage.symbol, stage.layoutID };
}

json::Value StageIdentity::toJson() const
{
    json::Value v { { "id", id.toJson() }, { "name", name }, { "color", color.raw() }, { "symbol", symbol } };
    // An absent layout leaves the key out instead of writing a null.
    if (layoutID)
        v["layoutID"] = *layoutID;
    return v;
}

base::Result<StageIdentity> StageIdentity::fromJson(const json::Value& value)
{
    return json::decode([&] {
        StageIdentity identity;
        identity.id = asUuid(json::required(value, "id"));
        identity.name = json::asString(json::required(value, "name"));
        // Only an unknown name falls back to blue. A missing colour, or one that is not a string,
        // still fails the whole identity.
        identity.color = StageColor::fromRaw(json::asString(json::required(value, "color"))).value_or(StageColor::blue);
        identity.symbol = json::asString(json::required(value, "symbol"));
        identity.layoutID = base::json::optionalString(value, "layoutID");
        return identity;
    });
}

std::ostream& operator<<(std::ostream& os, const StageIdentity& identity)
{
    return os << "StageIdentity(" << identity.id << " \"" << identity.name << "\" " << identity.color.raw() << " "
              << identity.symbol << ")";
}

} // namespace velmor
