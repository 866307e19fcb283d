#pragma once
// Stable display ids from what a monitor says of itself. Pure: no X calls.
//
// A monitor's EDID names its maker, model and (often) serial number. The id is a
// name-based UUID (version 5, SHA-1, in Brantle's own namespace) over a seed text:
//  - "edid:<vendor>:<product>:<serial>" when the EDID has a serial number that no
//    other monitor shares (or ever shared, see below): the id follows the
//    monitor from one connector to another;
//  - the same with "@<connector>" appended when the EDID has no serial, or when
//    its vendor, product and serial are those of a twin: another connected
//    monitor reports them now, or one did at some time before (`twins`, which
//    the caller remembers, across runs too: X11DisplayTwins.h). Two identical
//    monitors must not share an id, and each keeps its own, with its twin
//    attached or not, as long as it stays on its connector;
//  - "connector:<connector>" when there is no valid EDID (virtual outputs, or a
//    monitor defined without outputs).
// The text is the UUID's standard 8-4-4-4-12 form in upper case. A monitor that
// gained its connector because its EDID became known as a twin's keeps its former
// id too (`formerSeeds`), so that what was remembered under it can be found.

#include <cstdint>
#include <optional>
#include <set>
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
    // Maker, model and serial as the id names them: "edid:<vendor>:<product>:<serial>",
    // the product in four upper-case hexadecimal digits.
    std::string idText() const;

    // None unless the block has the EDID header, a valid checksum and a valid vendor.
    static std::optional<Edid> parse(std::span<const std::uint8_t> bytes);

    friend bool operator==(const Edid&, const Edid&) = default;
};

struct MonitorIdentity {
    std::string connector; // the output's name ("DP-1"), or the monitor's own name
    std::optional<Edid> edid;
};

// The EDIDs with a serial (by `Edid::idText`) that more than one of these
// monitors reports: the twins seen now.
std::set<std::string> sharedEdids(std::span<const MonitorIdentity> monitors);
// One seed per monitor, in order (see the rules above); `twins`: EDIDs (by
// `Edid::idText`) seen shared before.
std::vector<std::string> identitySeeds(
    std::span<const MonitorIdentity> monitors, const std::set<std::string>& twins = {});
// The seed each monitor had before its EDID was remembered as a twin's (the
// plain "edid:..." seed) where that differs from its seed now: a monitor alone
// on its EDID whose twin was seen before. None for every other monitor; two
// twins attached together had their connectors in their seeds all along.
std::vector<std::optional<std::string>> formerSeeds(
    std::span<const MonitorIdentity> monitors, const std::set<std::string>& twins);
// The upper-case UUID text of a seed.
std::string uuidFromSeed(std::string_view seed);

} // namespace platform::x11
