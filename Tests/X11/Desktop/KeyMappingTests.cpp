/*
 * Checks the translation between the program's key codes and modifier bits and X11's keysyms and
 * modifier masks. The first test walks the KeyNames tables and demands a one-to-one round trip;
 * the second feeds keysyms of which several may collapse onto one code or onto none. The last two
 * cover the modifier bits both ways and the state bits that must be dropped.
 */
#include "Platform/KeyMapping.h"

#include "VelmorCore/Keys/KeyCombo.h"
#include "VelmorCore/Keys/KeyNames.h"

#include <gtest/gtest.h>

#include <map>

using platform::KeyMapping;
using velmor::KeyCodes;
using velmor::KeyCombo;
using velmor::KeyNames;

namespace {

TEST(KeyMapping, EveryNamedKeyHasItsOwnKeysym)
{
    std::map<std::uint32_t, std::uint32_t> codeOfKeysym;
    auto check = [&](std::uint32_t code) {
        SCOPED_TRACE(KeyNames::name(code));
        const auto keysym = KeyMapping::keysym(code);
        // The assertion leaves only the lambda, so a code without a keysym is reported and the
        // loops go on with the next one.
        ASSERT_TRUE(keysym);
        // A second code with the same keysym is not inserted, so the map still holds the earlier
        // code for the message to name.
        EXPECT_TRUE(codeOfKeysym.emplace(*keysym, code).second) << "shared with " << codeOfKeysym[*keysym];
        EXPECT_EQ(KeyMapping::keyCode(*keysym), code);
    };
    for (const auto& [code, name] : KeyNames::special())
        check(code);
    for (const auto& [code, name] : KeyNames::usCharacters())
        check(code);
    EXPECT_EQ(KeyMapping::keysym(10), std::nullopt) << "a code the program does not name";
}

TEST(KeyMapping, KeysymsOfTheSameKeyReadBackAsItsCode)
{
    struct Row {
        const char* name;
        std::uint32_t keysym;
        std::optional<std::uint32_t> code;
    };
    // The two keypad 1 rows, 0xffb1 and 0xff9c, must both read back as 83, since NumLock changes
    // the keysym but not the key.
    const Row rows[] = {
        { "lower-case letter", 'a', KeyCodes::a },
        { "upper-case letter (Shift held)", 'A', KeyCodes::a },
        { "digit", '1', KeyCodes::digits[0] },
        { "Shift+Tab", 0xfe20, KeyCodes::tab },
        { "keypad 1 with NumLock", 0xffb1, 83 },
        { "keypad 1 without NumLock (KP_End)", 0xff9c, 83 },
        { "keypad decimal without NumLock (KP_Delete)", 0xff9f, 65 },
        { "Insert stands for Help", 0xff63, 114 },
        { "left arrow", 0xff51, KeyCodes::left },
        { "F20", 0xffd1, 90 },
        { "a shifted symbol is no key of its own", '!', std::nullopt },
        { "a modifier key alone", 0xffe3 /* Control_L */, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyMapping::keyCode(row.keysym), row.code);
    }
}

TEST(KeyMapping, ModifiersMapAsQtMapsThemAcrossPlatforms)
{
    static_assert(KeyCombo::command == 0x100 && KeyCombo::shift == 0x200 && KeyCombo::option == 0x800
            && KeyCombo::control == 0x1000,
        "the mapping's bits are the key combinations' bits");
    struct Row {
        const char* name;
        std::uint32_t combo;
        std::uint16_t x;
    };
    const Row rows[] = {
        { "none", 0, 0 },
        { "command is Ctrl", KeyCombo::command, 0x04 },
        { "control is Super (Mod4)", KeyCombo::control, 0x40 },
        { "option is Alt (Mod1)", KeyCombo::option, 0x08 },
        { "shift is Shift", KeyCombo::shift, 0x01 },
        { "all four", KeyCombo::allModifiers, 0x4d },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyMapping::xModifiers(row.combo), row.x);
        EXPECT_EQ(KeyMapping::comboModifiers(row.x), row.combo);
    }
    // Bit 0x1 is Shift in X's mask but nothing in a combination: copying it through would give
    // 0x05 instead of 0x04.
    EXPECT_EQ(KeyMapping::xModifiers(KeyCombo::command | 0x1), 0x04) << "other bits are not modifiers";
}

TEST(KeyMapping, LockKeysAndButtonsAreNotModifiersOfAShortcut)
{
    const std::uint32_t state = 0x04 | KeyMapping::capsLockMask | KeyMapping::numLockMask | 0x100 /* Button1 */;
    EXPECT_EQ(KeyMapping::comboModifiers(state), KeyCombo::command);
}

} // namespace
