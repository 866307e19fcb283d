#pragma once
// Short names of the platform's virtual key codes as shown to the user ("↩",
// "Space", "F1", "A", "Keypad 0"), and the key codes the program names. The
// tables are built once on first use and never change.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace velmor {

struct KeyNames {
    // Keys named by a symbol or a word, function keys included (36 entries).
    static const std::map<std::uint32_t, std::string>& special();
    // What each key types on a US layout (64 entries).
    static const std::map<std::uint32_t, std::string>& usCharacters();
    // F1 to F20.
    static const std::set<std::uint32_t>& functionKeys();

    // The special name, else the US character, else "Key " and the code; never empty.
    static std::string name(std::uint32_t keyCode);
    static std::optional<std::string> specialName(std::uint32_t keyCode);
    static bool isFunctionKey(std::uint32_t keyCode);
};

struct KeyCodes {
    static constexpr std::uint32_t a = 0;
    static constexpr std::uint32_t d = 2;
    static constexpr std::uint32_t f = 3;
    static constexpr std::uint32_t g = 5;
    static constexpr std::uint32_t e = 14;
    static constexpr std::uint32_t t = 17;
    static constexpr std::uint32_t u = 32;
    static constexpr std::uint32_t i = 34;
    static constexpr std::uint32_t j = 38;
    static constexpr std::uint32_t k = 40;
    static constexpr std::uint32_t tab = 48;
    static constexpr std::uint32_t space = 49;
    static constexpr std::uint32_t returnKey = 36;
    static constexpr std::uint32_t escape = 53;
    // "delete" is a C++ keyword.
    static constexpr std::uint32_t deleteKey = 51;
    static constexpr std::uint32_t forwardDelete = 117;
    static constexpr std::uint32_t left = 123;
    static constexpr std::uint32_t right = 124;
    static constexpr std::uint32_t down = 125;
    static constexpr std::uint32_t up = 126;
    // The digit keys 1 to 9, in that order.
    static constexpr std::array<std::uint32_t, 9> digits { 18, 19, 20, 21, 23, 22, 26, 28, 25 };
};

} // namespace velmor
