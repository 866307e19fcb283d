/*
 * Checks how a stored key code and its modifier bits become the text shown for a shortcut, and the
 * Qt key for the same code. The name of the Super key is an input to text(); superName() chooses
 * it from the desktop's colon-separated list. The cases call the functions directly and share no
 * state, so they can run in any order.
 */
#include "Brantle/App/Settings/QtKeyText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using brantle::QtKeyText;
using SuperName = QtKeyText::SuperName;

namespace {

// The program's modifier bits: command is Ctrl, control Super, option Alt.
constexpr std::uint32_t ctrl = 0x100;
// Each modifier is a separate bit, so a combination is their bitwise or: ctrl | alt is 0x900.
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t alt = 0x800;
constexpr std::uint32_t super = 0x1000;

// Key codes of the program's table.
constexpr std::uint32_t codeR = 15;
constexpr std::uint32_t keyY = 16;
constexpr std::uint32_t key1 = 18;
constexpr std::uint32_t comma = 43;
constexpr std::uint32_t space = 49;
constexpr std::uint32_t returnKey = 36;
constexpr std::uint32_t escape = 53;
constexpr std::uint32_t left = 123;
constexpr std::uint32_t f5 = 96;
constexpr std::uint32_t f20 = 90;
constexpr std::uint32_t keypad0 = 82;
constexpr std::uint32_t keypadEnter = 76;

// The modifiers come out in a fixed order whatever the bits' values: Ctrl, Alt, Shift, Super, then
// the key. Under the name Meta the same bit moves to the front, so one set of bits gives
// Ctrl+Alt+Super+R or Meta+Ctrl+Alt+R.
TEST(QtKeyText, WritesCombinationsAsTheDesktopDoes)
{
    struct Row {
        const char* name;
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        SuperName superName;
        std::string text;
    };
    // The last two rows hold the fallbacks. Code 200 has no key name and still gives a readable
    // "Key 200", and 0x10100 gives just Ctrl+R because the unknown bit 0x10000 adds nothing.
    const Row rows[] = {
        { "the three hold keys, Super after Ctrl and Alt", codeR, ctrl | alt | super, SuperName::super,
            "Ctrl+Alt+Super+R" },
        { "KDE calls it Meta and writes it first", codeR, ctrl | alt | super, SuperName::meta, "Meta+Ctrl+Alt+R" },
        { "a recorded Ctrl+Alt+Y", keyY, ctrl | alt, SuperName::super, "Ctrl+Alt+Y" },
        { "all four", codeR, ctrl | alt | shift | super, SuperName::super, "Ctrl+Alt+Shift+Super+R" },
        { "Super alone", key1, super, SuperName::super, "Super+1" },
        { "a function key alone", f5, 0, SuperName::super, "F5" },
        { "shift and the last function key", f20, shift, SuperName::super, "Shift+F20" },
        { "space", space, alt, SuperName::super, "Alt+Space" },
        { "punctuation", comma, ctrl, SuperName::super, "Ctrl+," },
        { "return", returnKey, ctrl, SuperName::super, "Ctrl+Return" },
        { "escape", escape, alt, SuperName::super, "Alt+Esc" },
        { "an arrow", left, ctrl | super, SuperName::super, "Ctrl+Super+Left" },
        { "a keypad digit", keypad0, ctrl | super, SuperName::super, "Ctrl+Super+Num+0" },
        { "keypad enter", keypadEnter, ctrl, SuperName::super, "Ctrl+Num+Enter" },
        { "a code without a key", 200, ctrl | super, SuperName::super, "Ctrl+Super+Key 200" },
        { "bits outside the four are ignored", codeR, ctrl | 0x10000, SuperName::super, "Ctrl+R" },
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the trace puts the row's name in the
    // failure message.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QtKeyText::text(row.keyCode, row.modifiers, row.superName).toStdString(), row.text);
    }
}

TEST(QtKeyText, NamesSuperAsTheCurrentDesktopDoes)
{
    struct Row {
        const char* name;
        const char* desktop;
        SuperName superName;
    };
    // Entries are compared whole: X-Generic:KDE contains the entry KDE and gives Meta, while
    // KDEish merely starts with it and stays Super.
    const Row rows[] = {
        { "unset", "", SuperName::super },
        { "GNOME", "GNOME", SuperName::super },
        { "Ubuntu's list", "ubuntu:GNOME", SuperName::super },
        { "KDE", "KDE", SuperName::meta },
        { "KDE later in the list", "X-Generic:KDE", SuperName::meta },
        { "only a whole entry counts", "KDEish", SuperName::super },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QtKeyText::superName(row.desktop), row.superName);
    }
}

TEST(QtKeyText, KnowsAQtKeyForEveryNamedCode)
{
    EXPECT_EQ(QtKeyText::qtKey(codeR), std::optional<int>(Qt::Key_R));
    // The keypad flag is part of the expected value, which keeps keypad 0 apart from the 0 of the
    // main row.
    EXPECT_EQ(QtKeyText::qtKey(keypad0), std::optional<int>(Qt::Key_0 | Qt::KeypadModifier));
    // A code without a key gives no value here, although text() still writes a fallback for it.
    EXPECT_EQ(QtKeyText::qtKey(200), std::nullopt);
}

} // namespace
