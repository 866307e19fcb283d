#pragma once
// Stable display ids from what a monitor says of itself. Pure: no X calls.
//
// A monitor's EDID names its maker, model and (often) serial number. The id is a
// name-based UUID (version 5, SHA-1, in Brantle's own namespace) over a seed text:
//  - "edid:<vendor>:<product>:<serial>" when the EDID has a serial number that no
//    other connected monitor shares: the id follows the monitor from one
//    connector to another;
//  - the same with "@<connector>" appended when the EDID has no serial, or when
//    another connected monitor has the same vendor, product and serial (two
//    identical monitors must not share an id; each keeps its own as long as it
//    stays on its connector);
//  - "connector:<connector>" when there is no valid EDID (virtual outputs, or a
//    monitor defined without outputs).
// The text is the UUID's standard 8-4-4-4-12 form in upper case.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

struct Edid {
    std::string vendor; // three letters, the PNP id
    std::uint16_t product = 0;
    std::uint32_t serialNumber = 0; // 0: none given
    std::string serialText; // the serial-number descriptor, printable ASCII
    std::string name; // the monitor-name descriptor, printable ASCII

    // The serial as the id uses it: the descriptor text, else the number; empty: none.
    std::string serial() const;

    // None unless the block has the EDID header, a valid checksum and a valid vendor.
    static std::optional<Edid> parse(std::span<const std::uint8_t> bytes);

    friend bool operator==(const Edid&, const Edid&) = default;
};

struct MonitorIdentity {
    std::string connector; // the output's name ("DP-1"), or the monitor's own name
    std::optional<Edid> edid;
};

// One seed per monitor, in order (see the rules above).
std::vector<std::string> identitySeeds(std::span<const MonitorIdentity> monitors);
// The upper-case UUID text of a seed.
std::string uuidFromSeed(std::string_view seed);

} // namespace platform::x11
