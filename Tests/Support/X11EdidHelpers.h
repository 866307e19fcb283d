#pragma once
// EDIDs for tests: a valid 128-byte base block with a chosen maker, model,
// serial and monitor name, and an output of the server that reports it (the
// EDID output property, as a monitor's driver sets it).

#include "X11TestClient.h"

#include "Base/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct EdidSpec {
    std::string vendor = "DEL";
    std::uint16_t product = 0xA0B1;
    std::uint32_t serialNumber = 0;
    std::string serialText; // empty: no serial descriptor
    std::string name = "TEST MONITOR";
};

inline std::vector<std::uint8_t> makeEdid(const EdidSpec& wanted)
{
    std::vector<std::uint8_t> e(128, 0);
    const std::uint8_t header[] = { 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00 };
    std::copy(std::begin(header), std::end(header), e.begin());
    const unsigned v = (unsigned(wanted.vendor[0] - 'A' + 1) << 10) | (unsigned(wanted.vendor[1] - 'A' + 1) << 5)
        | unsigned(wanted.vendor[2] - 'A' + 1);
    e[8] = static_cast<std::uint8_t>(v >> 8);
    e[9] = static_cast<std::uint8_t>(v & 0xFF);
    e[10] = static_cast<std::uint8_t>(wanted.product & 0xFF);
    e[11] = static_cast<std::uint8_t>(wanted.product >> 8);
    for (int i = 0; i < 4; ++i)
        e[static_cast<std::size_t>(12 + i)] = static_cast<std::uint8_t>(wanted.serialNumber >> (8 * i));
    e[18] = 1;
    e[19] = 4;
    auto descriptor = [&](std::size_t offset, std::uint8_t tag, const std::string& text) {
        e[offset + 3] = tag;
        std::size_t i = 0;
        for (; i < text.size() && i < 13; ++i)
            e[offset + 5 + i] = static_cast<std::uint8_t>(text[i]);
        if (i < 13)
            e[offset + 5 + i++] = 0x0A;
        for (; i < 13; ++i)
            e[offset + 5 + i] = 0x20;
    };
    descriptor(72, 0xFC, wanted.name);
    if (!wanted.serialText.empty())
        descriptor(90, 0xFF, wanted.serialText);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i)
        sum += e[i];
    e[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    return e;
}

// Sets (with no bytes: removes) the EDID of the output named `output`; an error
// when the server has no such output.
base::Status setOutputEdid(TestClient& client, const std::string& output, const std::vector<std::uint8_t>& bytes);

} // namespace testsupport
