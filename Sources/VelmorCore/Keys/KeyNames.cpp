/*
 * Maps key codes to display names through two tables, one of symbols and words and one of US
 * characters. The F-key array feeds both the special names and the function-key set, so the two
 * agree on which codes are function keys. name() tries the special table, then the US one, then
 * falls back to the number.
 */
#include "VelmorCore/Keys/KeyNames.h"

#include <cstddef>

namespace velmor {

namespace {
// F1 to F20 in order.
constexpr std::array<std::uint32_t, 20> functionKeyCodes {
    122,
    120,
    99,
    118,
    96,
    97,
    98,
    100,
    101,
    109,
    103,
    111,
    105,
    107,
    113,
    106,
    64,
    79,
    80,
    90,
};
} // namespace

const std::map<std::uint32_t, std::string>& KeyNames::special()
{
    static const std::map<std::uint32_t, std::string> table = [] {
        std::map<std::uint32_t, std::string> names {
            { 36, "↩" },
            { 48, "⇥" },
            { 49, "Space" },
            { 51, "⌫" },
            { 53, "⎋" },
            { 76, "⌤" },
            { 117, "⌦" },
            { 115, "↖" },
            { 119, "↘" },
            { 116, "⇞" },
            { 121, "⇟" },
            { 123, "←" },
            { 124, "→" },
            { 125, "↓" },
            { 126, "↑" },
            { 114, "Help" },
        };
        // The position in the array decides the name: index 0 (code 122) becomes "F1", index 4
        // (code 96) becomes "F5". Reordering the array would therefore rename keys. emplace()
        // leaves an existing entry alone, so a code already listed above would keep its first
        // name.
        for (std::size_t n = 0; n < functionKeyCodes.size(); ++n) {
            std::string name = "F";
            name += std::to_string(n + 1);
            names.emplace(functionKeyCodes[n], std::move(name));
        }
        return names;
    }();
    return table;
}

const std::map<std::uint32_t, std::string>& KeyNames::usCharacters()
{
    // The active layout plays no part: code 0 reads "A" whatever the key types. The "Keypad"
    // prefix keeps code 83 apart from the digit key 18, which also types 1.
    static const std::map<std::uint32_t, std::string> table {
        // Letters
        { 0, "A" },
        { 11, "B" },
        { 8, "C" },
        { 2, "D" },
        { 14, "E" },
        { 3, "F" },
        { 5, "G" },
        { 4, "H" },
        { 34, "I" },
        { 38, "J" },
        { 40, "K" },
        { 37, "L" },
        { 46, "M" },
        { 45, "N" },
        { 31, "O" },
        { 35, "P" },
        { 12, "Q" },
        { 15, "R" },
        { 1, "S" },
        { 17, "T" },
        { 32, "U" },
        { 9, "V" },
        { 13, "W" },
        { 7, "X" },
        { 16, "Y" },
        { 6, "Z" },
        // Digits
        { 29, "0" },
        { 18, "1" },
        { 19, "2" },
        { 20, "3" },
        { 21, "4" },
        { 23, "5" },
        { 22, "6" },
        { 26, "7" },
        { 28, "8" },
        { 25, "9" },
        // Punctuation
        { 27, "-" },
        { 24, "=" },
        { 33, "[" },
        { 30, "]" },
        { 42, "\\" },
        { 41, ";" },
        { 39, "'" },
        { 43, "," },
        { 47, "." },
        { 44, "/" },
        { 50, "`" },
        // Keypad
        { 65, "Keypad ." },
        { 67, "Keypad *" },
        { 69, "Keypad +" },
        { 75, "Keypad /" },
        { 78, "Keypad -" },
        { 81, "Keypad =" },
        { 82, "Keypad 0" },
        { 83, "Keypad 1" },
        { 84, "Keypad 2" },
        { 85, "Keypad 3" },
        { 86, "Keypad 4" },
        { 87, "Keypad 5" },
        { 88, "Keypad 6" },
        { 89, "Keypad 7" },
        { 91, "Keypad 8" },
        { 92, "Keypad 9" },
        { 71, "Clear" },
    };
    return table;
}

const std::set<std::uint32_t>& KeyNames::functionKeys()
{
    // The set is ordered by code, not by F number: iteration starts at 64, which is F17.
    static const std::set<std::uint32_t> keys(functionKeyCodes.begin(), functionKeyCodes.end());
    return keys;
}

std::string KeyNames::name(std::uint32_t keyCode)
{
    // The two tables share no code, so this order would matter only if a code were added to both.
    if (auto name = specialName(keyCode))
        return *name;
    const auto& characters = usCharacters();
    if (const auto it = characters.find(keyCode); it != characters.end())
        return it->second;
    // An unlisted code still gets a distinct text: 200 gives "Key 200".
    return "Key " + std::to_string(keyCode);
}

std::optional<std::string> KeyNames::specialName(std::uint32_t keyCode)
{
    const auto& names = special();
    if (const auto it = names.find(keyCode); it != names.end())
        return it->second;
    return std::nullopt;
}

bool KeyNames::isFunctionKey(std::uint32_t keyCode)
{
    return functionKeys().contains(keyCode);
}

} // namespace velmor
