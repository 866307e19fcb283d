#pragma once
// User-defaults values as tests plant and expect them.

#include "Platform/Defaults.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// A list of integers, as a shortcut is stored.
inline platform::DefaultsValue integers(std::initializer_list<std::int64_t> numbers)
{
    platform::DefaultsValue::List list;
    for (std::int64_t n : numbers)
        list.emplace_back(n);
    return list;
}

// Data holding a text, as the homes and pins are stored.
inline platform::DefaultsValue data(const std::string& text)
{
    return platform::DefaultsBytes { std::vector<std::uint8_t>(text.begin(), text.end()) };
}
