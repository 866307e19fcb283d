#pragma once
// What the stage product exchanges between the user's devices: the four sync
// domains and their store keys, the envelope that wraps one domain's payload
// with the time and device of the change (and the rule that decides whether a
// received envelope replaces local data), and the synced part of a stage. No
// transport: whatever store carries the envelopes lies outside the core.

#include "Base/Date.h"
#include "Base/Json.h"
#include "Base/Result.h"
#include "VelmorCore/Stages/PropertyList.h"
#include "VelmorCore/Stages/Stage.h"
#include "VelmorCore/Stages/Uuid.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace velmor {

class SyncDomain {
public:
    enum Case : std::uint8_t { stages, rules, shortcuts, settings };

    static const std::array<SyncDomain, 4> allCases;
    static constexpr std::string_view keyPrefix = "dravik.v1.";

    constexpr SyncDomain(Case c)
        : m_case(c)
    {
    }
    constexpr Case value() const { return m_case; }

    static std::optional<SyncDomain> fromRaw(std::string_view raw);
    std::string_view raw() const;
    // The store key: "dravik.v1." and the raw value.
    std::string key() const;
    // The domain whose key is exactly `key` (case-sensitive); none otherwise.
    static std::optional<SyncDomain> fromKey(std::string_view key);

    friend bool operator==(SyncDomain, SyncDomain) = default;
    friend void PrintTo(SyncDomain d, std::ostream* os) { *os << d.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << SyncDomain(c).raw(); }

private:
    Case m_case;
};

inline constexpr std::array<SyncDomain, 4> SyncDomain::allCases { SyncDomain::stages, SyncDomain::rules,
    SyncDomain::shortcuts, SyncDomain::settings };

// One domain's payload as sent by one device.
struct SyncEnvelope {
    base::Date modifiedAt;
    std::string device;
    PropertyList::Bytes payload;

    // {"t": modifiedAt in seconds since 1 January 1970 (a real), "d": device,
    // "p": payload (bytes)}.
    PropertyList::Dictionary dictionary() const;
    // None without a dictionary, or when "t" is no number (integer or real; a
    // boolean is none), "d" no string or "p" no bytes. Other entries are ignored.
    static std::optional<SyncEnvelope> fromDictionary(const PropertyList::Dictionary* dictionary);

    // Whether this envelope replaces the local data of its domain: never when it
    // comes from `localDevice` itself, always when no local change time is
    // known, else only when it is strictly newer.
    bool shouldApply(std::optional<base::Date> localModifiedAt, std::string_view localDevice) const;

    // {"modifiedAt": seconds since 1 January 2001, "device", "payload": base64}, all required.
    base::json::Value toJson() const;
    static base::Result<SyncEnvelope> fromJson(const base::json::Value& value);

    friend bool operator==(const SyncEnvelope&, const SyncEnvelope&) = default;
};

std::ostream& operator<<(std::ostream& os, const SyncEnvelope& envelope);

// The part of a stage that travels between devices: no windows, no wallpaper.
struct StageIdentity {
    Uuid id;
    std::string name;
    StageColor color = StageColor::blue;
    std::string symbol;
    std::optional<std::string> layoutID;

    static StageIdentity of(const Stage& stage);

    // {"id", "name", "color", "symbol"} always, "layoutID" when present. An
    // unknown colour name reads as blue; the symbol is taken as it is.
    base::json::Value toJson() const;
    static base::Result<StageIdentity> fromJson(const base::json::Value& value);

    friend bool operator==(const StageIdentity&, const StageIdentity&) = default;
};

std::ostream& operator<<(std::ostream& os, const StageIdentity& identity);

} // namespace velmor
