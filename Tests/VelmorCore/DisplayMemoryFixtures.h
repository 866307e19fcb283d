#pragma once
// Small builders that speak the display memory's domain in its tests.

#include "Base/Json.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

using base::Date;
using base::Rect;
using base::WindowId;
using velmor::DisplayMemory;
using velmor::WindowSignature;

inline WindowId id(std::uint64_t n)
{
    return WindowId { n };
}

inline DisplayMemory::Live live(
    const char* bundleID, const char* title, std::optional<Rect> frame, std::optional<std::string> path = std::nullopt)
{
    return DisplayMemory::Live(WindowSignature(bundleID, title, std::move(path)), frame);
}

inline DisplayMemory::Entry entry(const char* bundleID, const char* title, Rect frame, double seen = 0,
    std::optional<std::string> path = std::nullopt)
{
    return DisplayMemory::Entry(WindowSignature(bundleID, title, std::move(path)), frame, Date(seen), std::nullopt);
}

// A memory as read from the state file: every entry unbound. Keys that do not
// read back as screens keep all their entries.
inline DisplayMemory stored(
    const std::vector<std::pair<std::string, std::vector<DisplayMemory::Entry>>>& configurations)
{
    base::json::Value list = base::json::Value::array();
    for (const auto& [key, entries] : configurations) {
        base::json::Value windows = base::json::Value::array();
        for (const auto& e : entries)
            windows.push_back({ { "signature", e.signature.toJson() }, { "frame", base::json::encode(e.frame) },
                { "seen", base::json::encode(e.seen) } });
        list.push_back({ { "key", key }, { "windows", windows } });
    }
    auto memory = DisplayMemory::fromJson(base::json::Value { { "configurations", list } });
    EXPECT_TRUE(memory.ok());
    return memory.ok() ? *memory : DisplayMemory();
}

} // namespace fixtures
