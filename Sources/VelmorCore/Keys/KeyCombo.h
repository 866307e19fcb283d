#pragma once
// A global shortcut: a virtual key code (a key position, independent of the
// keyboard layout) and a modifier mask in the hot-key bits below. The values are
// kept in the settings as they are, so they must not change.

#include "Base/JsonValue.h"
#include "Base/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace velmor {

struct KeyCombo {
    static constexpr std::uint32_t command = 0x100;
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800;
    static constexpr std::uint32_t control = 0x1000;
    static constexpr std::uint32_t allModifiers = command | shift | option | control;

    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    // Keeps only the four modifier bits.
    KeyCombo(std::uint32_t keyCode, std::uint32_t modifiers)
        : keyCode(keyCode)
        , modifiers(modifiers & allModifiers)
    {
    }

    // True when `modifiers` and `modifier` share a bit.
    bool has(std::uint32_t modifier) const { return (modifiers & modifier) != 0; }
    // Command, option or control; shift alone does not hold a shortcut apart from typing.
    bool hasHoldModifier() const { return has(command | option | control); }
    // A global shortcut needs a hold modifier, unless its key is a function key.
    bool isValidGlobal() const;
    // Without command and control the combination can type text into a field.
    bool mayTypeText() const { return !has(command | control); }

    // Modifier glyphs in the fixed order control, option, shift, command; other bits ignored.
    static std::string glyphs(std::uint32_t modifiers);
    std::string modifierGlyphs() const { return glyphs(modifiers); }
    // "Control-Option-Shift-Command" for the bits that are set; empty for none.
    static std::string words(std::uint32_t modifiers);
    // Glyphs followed by the key name, no separator: "⌃⌥⌘R".
    std::string display() const;

    // {"keyCode": n, "modifiers": n}; decoding keeps the numbers as they stand.
    base::json::Value toJson() const;
    static base::Result<KeyCombo> fromJson(const base::json::Value& value);

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

std::size_t hashValue(const KeyCombo& combo);
std::ostream& operator<<(std::ostream& os, const KeyCombo& combo);

} // namespace velmor

template <> struct std::hash<velmor::KeyCombo> {
    std::size_t operator()(const velmor::KeyCombo& combo) const noexcept { return velmor::hashValue(combo); }
};
