/*
 * Turns a monitor's raw EDID bytes and connector name into a UUID text in three stages: the block
 * is checked and decoded, a seed text is chosen, and the seed is hashed. Seeds are chosen over the
 * whole list of monitors, because whether an EDID is shared depends on the others. Current and
 * former seeds both rest on the same sharing test, so they agree when given the same monitors and
 * twins. No state is kept between calls; twins seen earlier come in as an argument.
 */
#include "Platform/X11/X11ScreensIdentity.h"

#include <QByteArray>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace platform::x11 {

namespace {

constexpr std::size_t blockSize = 128;
constexpr std::uint8_t header[] = { 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00 };
// Each descriptor is 18 bytes, so the last ends at 108 + 18 = 126, inside the block whose size
// `parse` checks first.
constexpr std::size_t descriptorOffsets[] = { 54, 72, 90, 108 };
constexpr std::uint8_t serialTag = 0xFF;
constexpr std::uint8_t nameTag = 0xFC;

// Brantle's namespace for display ids. Never change it: every remembered
// display configuration is keyed by ids made in it.
const QUuid displayNamespace("{6a1c3e2b-9f4d-4b7a-8e21-4c0d7f9a3b15}");

// A descriptor's 13 text bytes: printable ASCII up to the line feed, trimmed.
std::string descriptorText(std::span<const std::uint8_t> text)
{
    std::string out;
    for (const std::uint8_t b : text) {
        if (b == 0x0A || b == 0x00)
            break;
        // Other bytes are dropped, not replaced: 'A', 0x80, 'B' gives "AB".
        if (b >= 0x20 && b < 0x7F)
            out.push_back(static_cast<char>(b));
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    const std::size_t first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first);
}

} // namespace

std::string Edid::serial() const
{
    // The order matters to `idText`: a monitor giving both would get another id if the number came
    // first.
    if (!serialText.empty())
        return serialText;
    return serialNumber ? std::to_string(serialNumber) : std::string();
}

std::string Edid::idText() const
{
    char productText[8];
    std::snprintf(productText, sizeof productText, "%04X", static_cast<unsigned>(product));
    return "edid:" + vendor + ":" + productText + ":" + serial();
}

std::optional<Edid> Edid::parse(std::span<const std::uint8_t> bytes)
{
    // The size is tested first, as `std::equal` reads eight bytes unchecked. Bytes past the first
    // block are ignored.
    if (bytes.size() < blockSize || !std::equal(std::begin(header), std::end(header), bytes.begin()))
        return std::nullopt;
    unsigned sum = 0;
    for (std::size_t i = 0; i < blockSize; ++i)
        sum += bytes[i];
    if (sum % 256 != 0)
        return std::nullopt;

    Edid edid;
    // Three 5-bit letters, high byte first, unlike the fields below: 0x04 0x43 gives 1, 2, 3, so
    // "ABC".
    const unsigned vendor = (unsigned(bytes[8]) << 8) | bytes[9];
    for (const unsigned shift : { 10u, 5u, 0u }) {
        const unsigned letter = (vendor >> shift) & 0x1F;
        if (letter < 1 || letter > 26)
            return std::nullopt;
        edid.vendor.push_back(static_cast<char>('A' + letter - 1));
    }
    edid.product = static_cast<std::uint16_t>(bytes[10] | (bytes[11] << 8));
    edid.serialNumber = std::uint32_t(bytes[12]) | (std::uint32_t(bytes[13]) << 8) | (std::uint32_t(bytes[14]) << 16)
        | (std::uint32_t(bytes[15]) << 24);
    for (const std::size_t offset : descriptorOffsets) {
        const auto d = bytes.subspan(offset, 18);
        if (d[0] != 0 || d[1] != 0 || d[2] != 0)
            continue; // a detailed timing, not a text descriptor
        if (d[3] == serialTag)
            edid.serialText = descriptorText(d.subspan(5, 13));
        else if (d[3] == nameTag)
            edid.name = descriptorText(d.subspan(5, 13));
    }
    return edid;
}

std::set<std::string> sharedEdids(std::span<const MonitorIdentity> monitors)
{
    std::set<std::string> seen;
    std::set<std::string> shared;
    for (const MonitorIdentity& m : monitors) {
        // Without a serial, `identitySeeds` appends the connector anyway, so sharing need not be
        // recorded.
        if (!m.edid || m.edid->serial().empty())
            continue;
        std::string text = m.edid->idText();
        if (!seen.insert(text).second)
            shared.insert(std::move(text));
    }
    return shared;
}

std::vector<std::string> identitySeeds(std::span<const MonitorIdentity> monitors, const std::set<std::string>& twins)
{
    const std::set<std::string> sharedNow = sharedEdids(monitors);
    std::vector<std::string> seeds;
    for (const MonitorIdentity& m : monitors) {
        if (!m.edid) {
            seeds.push_back("connector:" + m.connector);
            continue;
        }
        std::string seed = m.edid->idText();
        // Two monitors with "edid:ABC:0A2F:7" on DP-1 and DP-2 get that text plus "@DP-1" and
        // "@DP-2".
        if (m.edid->serial().empty() || sharedNow.contains(seed) || twins.contains(seed))
            seed += "@" + m.connector;
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

std::vector<std::optional<std::string>> formerSeeds(
    std::span<const MonitorIdentity> monitors, const std::set<std::string>& twins)
{
    const std::set<std::string> sharedNow = sharedEdids(monitors);
    std::vector<std::optional<std::string>> seeds;
    for (const MonitorIdentity& m : monitors) {
        std::optional<std::string> former;
        if (m.edid && !m.edid->serial().empty()) {
            std::string seed = m.edid->idText();
            if (twins.contains(seed) && !sharedNow.contains(seed))
                former = std::move(seed);
        }
        // Pushed even when empty, so that indexes match those of `monitors`.
        seeds.push_back(std::move(former));
    }
    return seeds;
}

std::string uuidFromSeed(std::string_view seed)
{
    // The seed's exact bytes are hashed, so any change to its format changes the ids.
    const QUuid uuid
        = QUuid::createUuidV5(displayNamespace, QByteArray(seed.data(), static_cast<qsizetype>(seed.size())));
    return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace platform::x11
