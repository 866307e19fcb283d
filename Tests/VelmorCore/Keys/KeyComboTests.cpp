/*
 * These tests fix how a key code with its modifier bits is stored, shown, judged and saved.
 * Display text joins modifier glyphs in a fixed order with a key name, which is looked up first
 * among special keys, then among US characters, and otherwise built from the number. The
 * constructor drops foreign modifier bits, whereas JSON decoding keeps the numbers as they are, so
 * a combination's modifiers may hold more than the four known bits.
 */
#include "VelmorCore/Keys/KeyCombo.h"

#include "Base/Json.h"
#include "VelmorCore/Keys/KeyNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_set>

using velmor::KeyCodes;
using velmor::KeyCombo;
using velmor::KeyNames;

namespace {
// Codes are positions in the key tables, not characters: 15 is shown as "R" and 96 as "F5".
constexpr std::uint32_t keyR = 15;
constexpr std::uint32_t keyF5 = 96;
} // namespace

TEST(KeyCombo, ConstructorKeepsOnlyTheFourModifierBits)
{
    // 0x1B00 is 0x0100 + 0x0200 + 0x0800 + 0x1000. The gap at 0x0400 means that a mask over a
    // range of bits would be wrong. The key code is not masked at all.
    EXPECT_EQ(KeyCombo(keyR, 0xFFFFFFFF).modifiers, 0x1B00u);
    EXPECT_EQ(KeyCombo(keyR, 0x00FF).modifiers, 0u);
    EXPECT_EQ(KeyCombo(keyR, 0x0400 | KeyCombo::shift).modifiers, KeyCombo::shift); // 0x400 lies between the bits
    EXPECT_EQ(KeyCombo(0xFFFFFFFF, 0).keyCode, 0xFFFFFFFFu);
}

// The order is control, option, shift, command, however the bits were combined: command with shift
// still reads "⇧⌘".
TEST(KeyCombo, GlyphsAndWordsFollowTheFixedOrder)
{
    struct Row {
        const char* name;
        std::uint32_t modifiers;
        const char* glyphs;
        const char* words;
    };
    // These functions take a raw number that has not been through the constructor, so they must
    // skip foreign bits themselves. 0xFFFF without the four modifiers is 0xE4FF and gives an empty
    // text.
    const Row rows[] = {
        { "none", 0, "", "" },
        { "control option command", KeyCombo::command | KeyCombo::option | KeyCombo::control, "⌃⌥⌘",
            "Control-Option-Command" },
        { "all four", KeyCombo::allModifiers, "⌃⌥⇧⌘", "Control-Option-Shift-Command" },
        { "shift alone", KeyCombo::shift, "⇧", "Shift" },
        { "command shift", KeyCombo::command | KeyCombo::shift, "⇧⌘", "Shift-Command" },
        { "foreign bits ignored", 0xFFFF & ~KeyCombo::allModifiers, "", "" },
        { "foreign bits beside option", 0x00FF | KeyCombo::option, "⌥", "Option" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyCombo::glyphs(row.modifiers), row.glyphs);
        EXPECT_EQ(KeyCombo::words(row.modifiers), row.words);
    }
}

TEST(KeyCombo, DisplayIsGlyphsThenKeyName)
{
    EXPECT_EQ(KeyCombo(keyR, KeyCombo::control | KeyCombo::option | KeyCombo::command).display(), "⌃⌥⌘R");
    EXPECT_EQ(KeyCombo(KeyCodes::space, KeyCombo::option).display(), "⌥Space");
    EXPECT_EQ(KeyCombo(keyF5, 0).display(), "F5");
    EXPECT_EQ(KeyCombo(200, KeyCombo::command).display(), "⌘Key 200");
}

// Control, option and command count as hold modifiers; shift does not. A combination is valid
// globally with a hold modifier or with a function key. It may type text unless control or command
// is held, and this goes by modifiers alone, so F5 passes too.
TEST(KeyCombo, WhichCombinationsHoldAndWhichMayType)
{
    struct Row {
        const char* name;
        KeyCombo combo;
        bool hold;
        bool validGlobal;
        bool mayType;
    };
    const Row rows[] = {
        { "letter alone", KeyCombo(keyR, 0), false, false, true },
        { "shift and a letter", KeyCombo(keyR, KeyCombo::shift), false, false, true },
        { "option and a letter", KeyCombo(keyR, KeyCombo::option), true, true, true },
        { "control and a letter", KeyCombo(keyR, KeyCombo::control), true, true, false },
        { "command and a letter", KeyCombo(keyR, KeyCombo::command), true, true, false },
        { "function key alone", KeyCombo(keyF5, 0), false, true, true },
        { "shift and a function key", KeyCombo(keyF5, KeyCombo::shift), false, true, true },
        { "F20 alone", KeyCombo(90, 0), false, true, true },
        { "Help alone is not a function key", KeyCombo(114, 0), false, false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.combo.hasHoldModifier(), row.hold);
        EXPECT_EQ(row.combo.isValidGlobal(), row.validGlobal);
        EXPECT_EQ(row.combo.mayTypeText(), row.mayType);
    }
    // has() asks for any of the given bits, not all: command is enough here although control is
    // missing.
    EXPECT_TRUE(KeyCombo(keyR, KeyCombo::shift | KeyCombo::command).has(KeyCombo::command | KeyCombo::control));
    EXPECT_FALSE(KeyCombo(keyR, KeyCombo::shift).has(KeyCombo::command | KeyCombo::control));
}

TEST(KeyCombo, EqualityAndHashUseBothFields)
{
    const KeyCombo a(keyR, KeyCombo::command);
    // Equal because the constructor has already removed 0x00FF.
    EXPECT_EQ(a, KeyCombo(keyR, KeyCombo::command | 0x00FF));
    EXPECT_NE(a, KeyCombo(keyR, KeyCombo::control));
    EXPECT_NE(a, KeyCombo(keyF5, KeyCombo::command));
    // The entries share a key code or a modifier with the first one, so an equality that ignored
    // either field would leave fewer than three.
    const std::unordered_set<KeyCombo> set { a, KeyCombo(keyR, KeyCombo::control), KeyCombo(keyF5, KeyCombo::command) };
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains(KeyCombo(keyR, KeyCombo::command)));
}

// Decoding bypasses the constructor's mask: 65535 stays 65535, where the constructor would leave
// 6912 (0x1B00).
TEST(KeyCombo, JsonKeepsTheNumbersAsTheyStand)
{
    namespace json = base::json;
    const auto decoded = KeyCombo::fromJson(*json::parse(R"({"keyCode": 15, "modifiers": 65535, "extra": true})"));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->keyCode, 15u);
    EXPECT_EQ(decoded->modifiers, 65535u);

    const KeyCombo combo(keyR, KeyCombo::command | KeyCombo::shift);
    // 768 is command (256) plus shift (512).
    EXPECT_EQ(json::write(combo.toJson()), "{\n  \"keyCode\": 15,\n  \"modifiers\": 768\n}\n");
    const auto roundTrip = KeyCombo::fromJson(combo.toJson());
    ASSERT_TRUE(roundTrip.ok());
    EXPECT_EQ(*roundTrip, combo);

    // Both fields must be present as whole numbers that fit 32 unsigned bits; 4294967296 is one
    // more than the largest. Each text is well-formed JSON, so the parse result can be
    // dereferenced and the refusal comes from fromJson.
    for (const char* bad : {
             R"({"keyCode": 15})",
             R"({"modifiers": 256})",
             R"({"keyCode": "15", "modifiers": 256})",
             R"({"keyCode": -1, "modifiers": 256})",
             R"({"keyCode": 15, "modifiers": 4294967296})",
             R"({"keyCode": 15.5, "modifiers": 256})",
             R"([15, 256])",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(KeyCombo::fromJson(*json::parse(bad)).ok());
    }
}

TEST(KeyNames, NameFallsBackFromSpecialToUsCharacterToNumber)
{
    struct Row {
        const char* name;
        std::uint32_t keyCode;
        const char* expected;
    };
    // The keypad digits do not run on without a gap: 0 is code 82, but 8 is 91, because 90 belongs
    // to F20. Computing the code from the digit would therefore go wrong.
    const Row rows[] = {
        { "return", 36, "↩" },
        { "space", 49, "Space" },
        { "F1", 122, "F1" },
        { "F10", 109, "F10" },
        { "F11", 103, "F11" },
        { "F20", 90, "F20" },
        { "help", 114, "Help" },
        { "up arrow", 126, "↑" },
        { "letter A", 0, "A" },
        { "letter Z", 6, "Z" },
        { "digit 0", 29, "0" },
        { "backslash", 42, "\\" },
        { "apostrophe", 39, "'" },
        { "grave", 50, "`" },
        { "keypad 0", 82, "Keypad 0" },
        { "keypad 8 skips 90", 91, "Keypad 8" },
        { "clear", 71, "Clear" },
        { "unknown", 200, "Key 200" },
        { "unnamed code inside the letter range", 10, "Key 10" },
        { "largest code", 0xFFFFFFFF, "Key 4294967295" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyNames::name(row.keyCode), row.expected);
    }
}

// Returns std::nullopt where name() would fall back, so a caller can tell a special key from a
// letter or an unknown code.
TEST(KeyNames, SpecialNameOnlyForSpecialKeys)
{
    EXPECT_EQ(KeyNames::specialName(0), std::nullopt);
    EXPECT_EQ(KeyNames::name(0), "A");
    EXPECT_EQ(KeyNames::specialName(53), "⎋");
    EXPECT_EQ(KeyNames::specialName(200), std::nullopt);
}

// With no code in both tables, the special name can never hide a character. The sizes make an
// entry that was added or dropped by accident show up.
TEST(KeyNames, TablesHaveTheirSizesAndAreDisjoint)
{
    EXPECT_EQ(KeyNames::special().size(), 36u);
    EXPECT_EQ(KeyNames::usCharacters().size(), 64u);
    EXPECT_EQ(KeyNames::functionKeys().size(), 20u);
    for (const auto& [code, name] : KeyNames::usCharacters()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(KeyNames::special().contains(code));
    }
    for (std::uint32_t code : KeyNames::functionKeys()) {
        SCOPED_TRACE(code);
        // The name is dereferenced on the next line, so a function key without a special name must
        // stop the test.
        ASSERT_TRUE(KeyNames::specialName(code).has_value());
        EXPECT_EQ(KeyNames::specialName(code)->front(), 'F');
    }
    EXPECT_FALSE(KeyNames::isFunctionKey(114));
    EXPECT_FALSE(KeyNames::isFunctionKey(0));
}

TEST(KeyCodes, NameTheKeysTheirNamesSay)
{
    EXPECT_EQ(KeyNames::name(KeyCodes::a), "A");
    EXPECT_EQ(KeyNames::name(KeyCodes::k), "K");
    EXPECT_EQ(KeyNames::name(KeyCodes::returnKey), "↩");
    EXPECT_EQ(KeyNames::name(KeyCodes::deleteKey), "⌫");
    EXPECT_EQ(KeyNames::name(KeyCodes::forwardDelete), "⌦");
    // Index 0 holds the key for 1, so a digit is found at its value minus one. The 0 key cannot
    // simply be appended, as this loop would expect "10" there.
    for (std::size_t n = 0; n < KeyCodes::digits.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(KeyNames::name(KeyCodes::digits[n]), std::to_string(n + 1));
    }
}
