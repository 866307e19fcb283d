#pragma once
// The one translation between the program's key combinations (virtual key codes
// and the hot-key modifier bits of GlobalHotKeys.h) and X11's keys: the global
// hot keys grab with it and the shortcut recorder reads key events back through
// it, so a recorded shortcut is the one that is grabbed. Plain numbers, so that
// Qt code can use it without the X headers.
//
// Keys are keysyms: a shortcut follows the character on the user's layout, as
// the recorder shows it (on a German layout the code of "Z" grabs the key that
// types "z"). Modifiers map as Qt maps them across platforms: command is the
// Ctrl key, control the Super key (Mod4), option Alt (Mod1), shift Shift.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>

namespace platform {

struct KeyMapping {
    // The modifier keys of a PC keyboard.
    enum class ModifierKey : std::uint8_t { ctrl, super, alt, shift };

    struct Modifier {
        std::uint32_t comboBit; // in the program's modifier mask
        ModifierKey key;
        std::uint16_t xMask; // in an X event's state and a grab's modifiers
    };

    // X's bits for the lock keys: a grab must hold whatever their state.
    static constexpr std::uint16_t capsLockMask = 0x02; // Lock
    static constexpr std::uint16_t numLockMask = 0x10; // Mod2

    static const std::array<Modifier, 4>& modifiers();

    // The X modifier mask of a combination's modifiers; bits outside the four are ignored.
    static std::uint16_t xModifiers(std::uint32_t comboModifiers);
    // The program's modifier bits of an X state; lock keys and buttons are ignored.
    static std::uint32_t comboModifiers(std::uint32_t xState);

    // The keysym a native key (an X keycode) types without modifiers on the
    // current layout; none for a key the layout leaves empty.
    using BaseKeysym = std::function<std::optional<std::uint32_t>(std::uint32_t nativeKey)>;

    // The keysym a key code stands for; none for a code the program does not name.
    static std::optional<std::uint32_t> keysym(std::uint32_t keyCode);
    // The key code of a keysym: letters in either case; keypad keys with or
    // without NumLock; none for a key the program has no code for.
    static std::optional<std::uint32_t> keyCode(std::uint32_t keysym);

    // The keysym of a key press, as the grab looks keys up: the one its native
    // key types without modifiers where `base` knows it (a press names the
    // keysym with the modifiers applied: Shift+1 types "!"), else the press's
    // own keysym, else its character when that is Latin-1 (0x20 to 0xff: the
    // keysym of such a character is its code point). 0 stands for a value the
    // press lacks (a synthesized press carries no native key nor keysym).
    static std::optional<std::uint32_t> pressedKeysym(
        std::uint32_t nativeKey, std::uint32_t keysym, std::uint32_t character, const BaseKeysym& base);
};

void PrintTo(KeyMapping::ModifierKey key, std::ostream* os);

} // namespace platform
