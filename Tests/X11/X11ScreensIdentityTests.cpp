/*
 * Checks how monitors get their display ids, with no X server involved: an EDID block is parsed,
 * the parsed EDIDs and connector names become seed strings, and a seed becomes a UUID. A seed
 * names the monitor by its EDID and adds the connector where the EDID cannot tell it from another.
 * The shared EDIDs that one step returns have the same form as the remembered twins that the seed
 * functions take, and these keep a twin on its connector's id even when it is alone.
 */
#include "Platform/X11/X11ScreensIdentity.h"

#include "X11EdidHelpers.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using platform::x11::Edid;
using platform::x11::MonitorIdentity;
using testsupport::EdidSpec;
using testsupport::makeEdid;

namespace {

// The result is dereferenced unchecked, so `wanted` must describe a block that parses.
Edid edid(const EdidSpec& wanted)
{
    return *Edid::parse(makeEdid(wanted));
}

TEST(X11Edid, ReadsMakerModelSerialAndName)
{
    const auto parsed = Edid::parse(makeEdid({ "GSM", 0x5B7F, 123456, "", "LG ULTRAFINE" }));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->vendor, "GSM");
    EXPECT_EQ(parsed->product, 0x5B7F);
    EXPECT_EQ(parsed->serial(), "123456");
    EXPECT_EQ(parsed->name, "LG ULTRAFINE");
    // The serial descriptor wins over the number.
    EXPECT_EQ(edid({ "GSM", 1, 99, "  SN-42  ", "X" }).serial(), "SN-42");
    // A serial number of 0 with no text means no serial; the tables below build their monitors
    // without a serial this way.
    EXPECT_EQ(edid({ "GSM", 1, 0, "", "X" }).serial(), "");
}

TEST(X11Edid, RejectsBlocksThatAreNotEdid)
{
    auto good = makeEdid({});
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    auto badSum = good;
    // The 128 bytes of a block add up to 0 modulo 256, so one flipped bit in the last byte breaks
    // the sum.
    badSum[127] ^= 1;
    auto badHeader = good;
    badHeader[1] = 0;
    auto badVendor = good;
    badVendor[8] = 0;
    badVendor[9] = 0; // letters of 0 are not letters
    // The last byte takes over what bytes 8 and 9 lost, so the sum still comes to 0 modulo 256 and
    // the missing letters are the one reason left to reject the block.
    badVendor[127] = static_cast<std::uint8_t>(badVendor[127] + good[8] + good[9]);
    const Row rows[] = {
        { "empty", {} },
        { "too short", std::vector<std::uint8_t>(good.begin(), good.begin() + 127) },
        { "wrong checksum", badSum },
        { "wrong header", badHeader },
        { "no vendor letters", badVendor },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(Edid::parse(row.bytes));
    }
}

TEST(X11DisplayIds, IdenticalMonitorsGetDifferentStableIds)
{
    // The three differ in the serial number alone, so only 1001, 1002 or the lack of a serial can
    // separate them.
    const Edid unique = edid({ "DEL", 0xA0B1, 1001, "", "U2720Q" });
    const Edid other = edid({ "DEL", 0xA0B1, 1002, "", "U2720Q" });
    const Edid noSerial = edid({ "DEL", 0xA0B1, 0, "", "U2720Q" });
    struct Row {
        const char* name;
        std::vector<MonitorIdentity> monitors;
        std::vector<std::string> seeds;
    };
    // The product code is written in hexadecimal and the serial follows it: DEL, 0xA0B1 and 1001
    // give edid:DEL:A0B1:1001. The connector is added after an @ when the serial is missing or
    // another monitor in the list has the same one.
    const Row rows[] = {
        { "a serial follows the monitor, whatever its connector", { { "DP-1", unique }, { "DP-2", other } },
            { "edid:DEL:A0B1:1001", "edid:DEL:A0B1:1002" } },
        { "no serial: the connector tells two of them apart", { { "DP-1", noSerial }, { "DP-2", noSerial } },
            { "edid:DEL:A0B1:@DP-1", "edid:DEL:A0B1:@DP-2" } },
        { "a lone monitor without serial still names its connector", { { "HDMI-1", noSerial } },
            { "edid:DEL:A0B1:@HDMI-1" } },
        { "two monitors claiming one serial", { { "DP-1", unique }, { "DP-2", unique } },
            { "edid:DEL:A0B1:1001@DP-1", "edid:DEL:A0B1:1001@DP-2" } },
        { "no EDID: the connector alone", { { "VIRT-1", std::nullopt } }, { "connector:VIRT-1" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::x11::identitySeeds(row.monitors), row.seeds);
    }
}

TEST(X11DisplayIds, TwinsKeepTheirConnectorWhenAlone)
{
    const Edid twin = edid({ "DEL", 0xA0B1, 1001, "", "U2720Q" });
    const Edid other = edid({ "DEL", 0xA0B1, 1002, "", "U2720Q" });
    // A remembered twin is kept as a seed without its connector, so this one entry covers the
    // monitor on DP-1 and on DP-2.
    const std::set<std::string> remembered { "edid:DEL:A0B1:1001" };
    using Former = std::vector<std::optional<std::string>>;
    struct Row {
        const char* name;
        std::vector<MonitorIdentity> monitors;
        std::set<std::string> twins;
        std::vector<std::string> seeds;
        // The seeds they had before their twin was known, where that differs.
        Former former;
    };
    // A former seed is given only where the remembered set changes the outcome. A lone twin would
    // be edid:DEL:A0B1:1001 without the set and ends in @DP-1 with it, so the old seed is
    // reported. With both twins connected the connector is in the seed either way, and there is
    // nothing to report.
    const Row rows[] = {
        { "a twin seen before, alone", { { "DP-1", twin } }, remembered, { "edid:DEL:A0B1:1001@DP-1" },
            { "edid:DEL:A0B1:1001" } },
        { "a twin seen before, alone on the other connector", { { "DP-2", twin } }, remembered,
            { "edid:DEL:A0B1:1001@DP-2" }, { "edid:DEL:A0B1:1001" } },
        { "both twins", { { "DP-1", twin }, { "DP-2", twin } }, remembered,
            { "edid:DEL:A0B1:1001@DP-1", "edid:DEL:A0B1:1001@DP-2" }, { std::nullopt, std::nullopt } },
        { "a monitor never seen with a twin keeps its id", { { "DP-1", other } }, remembered, { "edid:DEL:A0B1:1002" },
            { std::nullopt } },
        { "nothing remembered: alone, the id follows the monitor", { { "DP-1", twin } }, {}, { "edid:DEL:A0B1:1001" },
            { std::nullopt } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::x11::identitySeeds(row.monitors, row.twins), row.seeds);
        EXPECT_EQ(platform::x11::formerSeeds(row.monitors, row.twins), row.former);
    }
}

TEST(X11DisplayIds, TwinsAreMonitorsThatShareAnEdidWithASerial)
{
    const Edid twin = edid({ "DEL", 0xA0B1, 1001, "", "U2720Q" });
    const Edid other = edid({ "DEL", 0xA0B1, 1002, "", "U2720Q" });
    const Edid noSerial = edid({ "DEL", 0xA0B1, 0, "", "U2720Q" });
    const Edid serialText = edid({ "GSM", 0x5B7F, 0, "SN-42", "LG" });
    struct Row {
        const char* name;
        std::vector<MonitorIdentity> monitors;
        std::set<std::string> twins;
    };
    // The result is a set of seeds without connectors, so two monitors with serial 1001 give one
    // entry, and a third with 1002 adds none.
    const Row rows[] = {
        { "one monitor", { { "DP-1", twin } }, {} },
        { "two of one model with different serials", { { "DP-1", twin }, { "DP-2", other } }, {} },
        { "two with one serial", { { "DP-1", twin }, { "DP-2", twin }, { "HDMI-1", other } },
            { "edid:DEL:A0B1:1001" } },
        { "a serial in the descriptor", { { "DP-1", serialText }, { "DP-2", serialText } }, { "edid:GSM:5B7F:SN-42" } },
        { "without serials: always told apart by connector anyway", { { "DP-1", noSerial }, { "DP-2", noSerial } },
            {} },
        { "without EDIDs", { { "VIRT-1", std::nullopt }, { "VIRT-2", std::nullopt } }, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::x11::sharedEdids(row.monitors), row.twins);
    }
}

TEST(X11DisplayIds, AreUpperCaseUuidsThatDependOnlyOnTheSeed)
{
    const std::string a = platform::x11::uuidFromSeed("edid:DEL:A0B1:1001");
    // The fixed 5 and the 8, 9, A or B mark a version 5 UUID, the kind made by hashing a name, so
    // equal seeds give equal ids.
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << a;
    EXPECT_EQ(a, platform::x11::uuidFromSeed("edid:DEL:A0B1:1001"));
    EXPECT_NE(a, platform::x11::uuidFromSeed("edid:DEL:A0B1:1002"));
    // Pinned: a change here orphans every remembered display configuration.
    EXPECT_EQ(platform::x11::uuidFromSeed("connector:DP-1"), "C451DDB2-4030-550E-8E46-02193643F4FC");
    EXPECT_EQ(a, "93BA90AA-B195-5447-9F09-51BF77215F11");
}

} // namespace
