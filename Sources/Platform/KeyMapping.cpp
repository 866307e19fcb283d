#include "Platform/KeyMapping.h"

#include <map>

namespace platform {

namespace {

// The program's hot-key modifier bits (velmor::KeyCombo).
constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t option = 0x800;
constexpr std::uint32_t control = 0x1000;

// X's modifier bits.
constexpr std::uint16_t shiftMask = 0x01;
constexpr std::uint16_t controlMask = 0x04;
constexpr std::uint16_t mod1Mask = 0x08;
constexpr std::uint16_t mod4Mask = 0x40;

// Key code → keysym, for every key the program names. Letters are the
// lower-case keysyms: the ones a key types without Shift, which is what the
// server's keymap lists first.
const std::map<std::uint32_t, std::uint32_t>& keysyms()
{
    static const std::map<std::uint32_t, std::uint32_t> table {
        // Letters
        { 0, 'a' },
        { 11, 'b' },
        { 8, 'c' },
        { 2, 'd' },
        { 14, 'e' },
        { 3, 'f' },
        { 5, 'g' },
        { 4, 'h' },
        { 34, 'i' },
        { 38, 'j' },
        { 40, 'k' },
        { 37, 'l' },
        { 46, 'm' },
        { 45, 'n' },
        { 31, 'o' },
        { 35, 'p' },
        { 12, 'q' },
        { 15, 'r' },
        { 1, 's' },
        { 17, 't' },
        { 32, 'u' },
        { 9, 'v' },
        { 13, 'w' },
        { 7, 'x' },
        { 16, 'y' },
        { 6, 'z' },
        // Digits
        { 29, '0' },
        { 18, '1' },
        { 19, '2' },
        { 20, '3' },
        { 21, '4' },
        { 23, '5' },
        { 22, '6' },
        { 26, '7' },
        { 28, '8' },
        { 25, '9' },
        // Punctuation
        { 27, '-' },
        { 24, '=' },
        { 33, '[' },
        { 30, ']' },
        { 42, '\\' },
        { 41, ';' },
        { 39, '\'' },
        { 43, ',' },
        { 47, '.' },
        { 44, '/' },
        { 50, '`' },
        // Keypad
        { 65, 0xffae }, // KP_Decimal
        { 67, 0xffaa }, // KP_Multiply
        { 69, 0xffab }, // KP_Add
        { 75, 0xffaf }, // KP_Divide
        { 78, 0xffad }, // KP_Subtract
        { 81, 0xffbd }, // KP_Equal
        { 82, 0xffb0 }, // KP_0
        { 83, 0xffb1 },
        { 84, 0xffb2 },
        { 85, 0xffb3 },
        { 86, 0xffb4 },
        { 87, 0xffb5 },
        { 88, 0xffb6 },
        { 89, 0xffb7 },
        { 91, 0xffb8 },
        { 92, 0xffb9 }, // KP_9
        { 71, 0xff0b }, // Clear
        { 76, 0xff8d }, // KP_Enter
        // Named keys
        { 36, 0xff0d }, // Return
        { 48, 0xff09 }, // Tab
        { 49, ' ' },
        { 51, 0xff08 }, // BackSpace
        { 53, 0xff1b }, // Escape
        { 117, 0xffff }, // Delete
        { 114, 0xff63 }, // Insert: a PC keyboard's key where the "Help" key sits
        { 115, 0xff50 }, // Home
        { 119, 0xff57 }, // End
        { 116, 0xff55 }, // Prior (page up)
        { 121, 0xff56 }, // Next (page down)
        { 123, 0xff51 }, // Left
        { 124, 0xff53 }, // Right
        { 125, 0xff54 }, // Down
        { 126, 0xff52 }, // Up
        // F1 to F20 (consecutive keysyms)
        { 122, 0xffbe },
        { 120, 0xffbf },
        { 99, 0xffc0 },
        { 118, 0xffc1 },
        { 96, 0xffc2 },
        { 97, 0xffc3 },
        { 98, 0xffc4 },
        { 100, 0xffc5 },
        { 101, 0xffc6 },
        { 109, 0xffc7 },
        { 103, 0xffc8 },
        { 111, 0xffc9 },
        { 105, 0xffca },
        { 107, 0xffcb },
        { 113, 0xffcc },
        { 106, 0xffcd },
        { 64, 0xffce },
        { 79, 0xffcf },
        { 80, 0xffd0 },
        { 90, 0xffd1 },
    };
    return table;
}

// Keysym → key code: the table above reversed, plus what the same keys type
// with Shift or without NumLock.
const std::map<std::uint32_t, std::uint32_t>& keyCodes()
{
    static const std::map<std::uint32_t, std::uint32_t> table = [] {
        std::map<std::uint32_t, std::uint32_t> codes;
        for (const auto& [code, keysym] : keysyms()) {
            codes.emplace(keysym, code);
            if (keysym >= 'a' && keysym <= 'z')
                codes.emplace(keysym - 'a' + 'A', code);
        }
        codes.emplace(0xfe20, 48); // ISO_Left_Tab: Shift+Tab
        // The keypad without NumLock: KP_Insert, KP_End, KP_Down, KP_Next,
        // KP_Left, KP_Begin, KP_Right, KP_Home, KP_Up, KP_Prior, KP_Delete.
        const std::pair<std::uint32_t, std::uint32_t> keypad[] = {
            { 0xff9e, 82 },
            { 0xff9c, 83 },
            { 0xff99, 84 },
            { 0xff9b, 85 },
            { 0xff96, 86 },
            { 0xff9d, 87 },
            { 0xff98, 88 },
            { 0xff95, 89 },
            { 0xff97, 91 },
            { 0xff9a, 92 },
            { 0xff9f, 65 },
        };
        codes.insert(std::begin(keypad), std::end(keypad));
        return codes;
    }();
    return table;
}

} // namespace

const std::array<KeyMapping::Modifier, 4>& KeyMapping::modifiers()
{
    static const std::array<Modifier, 4> table { {
        { command, ModifierKey::ctrl, controlMask },
        { control, ModifierKey::super, mod4Mask },
        { option, ModifierKey::alt, mod1Mask },
        { shift, ModifierKey::shift, shiftMask },
    } };
    return table;
}

std::uint16_t KeyMapping::xModifiers(std::uint32_t comboModifiers)
{
    std::uint16_t mask = 0;
    for (const Modifier& modifier : modifiers()) {
        if (comboModifiers & modifier.comboBit)
            mask = static_cast<std::uint16_t>(mask | modifier.xMask);
    }
    return mask;
}

std::uint32_t KeyMapping::comboModifiers(std::uint32_t xState)
{
    std::uint32_t bits = 0;
    for (const Modifier& modifier : modifiers()) {
        if (xState & modifier.xMask)
            bits |= modifier.comboBit;
    }
    return bits;
}

std::optional<std::uint32_t> KeyMapping::keysym(std::uint32_t keyCode)
{
    const auto& table = keysyms();
    if (const auto it = table.find(keyCode); it != table.end())
        return it->second;
    return std::nullopt;
}

std::optional<std::uint32_t> KeyMapping::keyCode(std::uint32_t keysym)
{
    const auto& table = keyCodes();
    if (const auto it = table.find(keysym); it != table.end())
        return it->second;
    return std::nullopt;
}

std::optional<std::uint32_t> KeyMapping::pressedKeysym(
    std::uint32_t nativeKey, std::uint32_t keysym, std::uint32_t character, const BaseKeysym& base)
{
    if (base && nativeKey != 0) {
        if (const std::optional<std::uint32_t> unmodified = base(nativeKey))
            return unmodified;
    }
    if (keysym != 0)
        return keysym;
    if (character >= 0x20 && character <= 0xff)
        return character;
    return std::nullopt;
}

void PrintTo(KeyMapping::ModifierKey key, std::ostream* os)
{
    switch (key) {
    case KeyMapping::ModifierKey::ctrl:
        *os << "ctrl";
        return;
    case KeyMapping::ModifierKey::super:
        *os << "super";
        return;
    case KeyMapping::ModifierKey::alt:
        *os << "alt";
        return;
    case KeyMapping::ModifierKey::shift:
        *os << "shift";
        return;
    }
}

} // namespace platform
