/*
 * Checks how a shortcut set is written to a property list and how a damaged or partial list is
 * read back. Reading does not fail as a whole: a part of the wrong shape falls back to its
 * default, an action entry to its default or to no key, and a bad snap entry is dropped. The tests
 * start from the defaults' list and change one part of it, so a difference in the result comes
 * from that part.
 */
#include "VelmorCore/Keys/KeyNames.h"
#include "VelmorCore/Stages/ShortcutSet.h"

#include <gtest/gtest.h>

#include <cmath>

using velmor::HotKeyAction;
using velmor::KeyCodes;
using velmor::KeyCombo;
using velmor::PropertyList;
using velmor::ShortcutSet;
using velmor::SnapTarget;
using velmor::StageKeyFamily;
using Dictionary = PropertyList::Dictionary;

namespace {

// The defaults' property list with `key` replaced (or removed when `value` is none).
Dictionary defaultsWith(const std::string& key, std::optional<PropertyList> value)
{
    Dictionary d = ShortcutSet::defaults().propertyList();
    if (value)
        d.insert_or_assign(key, *value);
    else
        d.erase(key);
    return d;
}

// The defaults' property list with the "keys" entry of `action` replaced or removed.
Dictionary defaultsWithKey(HotKeyAction action, std::optional<PropertyList> entry)
{
    // dictionary() points into the list it is called on, so the entries are copied within this
    // statement, before a temporary list could go away.
    Dictionary keys = *ShortcutSet::defaults().propertyList().at("keys").dictionary();
    if (entry)
        keys.insert_or_assign(std::string(action.raw()), *entry);
    else
        keys.erase(std::string(action.raw()));
    // Only "keys" is exchanged; version, families and snap bindings stay as the defaults write
    // them.
    return defaultsWith("keys", keys);
}

ShortcutSet read(const Dictionary& d)
{
    // The reader takes a pointer because null is a valid input that stands for no list at all.
    return ShortcutSet::fromPropertyList(&d);
}

} // namespace

TEST(ShortcutSetPropertyList, WritesEveryActionAndEverySnapBinding)
{
    ShortcutSet set = ShortcutSet::defaults();
    // Clearing an action that has a default makes the round trip below prove that a cleared key
    // does not come back.
    set.set(HotKeyAction::drawer, std::nullopt);
    // The arguments are the grid's columns and rows, then column, row, width and height, which
    // gives the name g4x2:c0r1w2h1. The modifiers 0x1900 are written as the decimal number 6400.
    set.set(*SnapTarget::make(4, 2, 0, 1, 2, 1), KeyCombo(KeyCodes::a, 0x1900));
    const Dictionary written = set.propertyList();

    EXPECT_EQ(written.at("version"), PropertyList(2));
    EXPECT_EQ(written.at("stageSwitch"), PropertyList("option"));
    const Dictionary& keys = *written.at("keys").dictionary();
    // Cleared actions are counted too, since they are written as empty dictionaries.
    EXPECT_EQ(keys.size(), 21u);
    EXPECT_EQ(keys.at("switcher"), PropertyList(Dictionary { { "key", 48 }, { "mods", 2048 } }));
    // The empty entry is what records a cleared key. If it were left out, reading would bring the
    // default back.
    EXPECT_EQ(keys.at("drawer"), PropertyList(Dictionary {}));
    EXPECT_EQ(keys.at("curtain"), PropertyList(Dictionary {}));
    EXPECT_EQ(*written.at("snap").dictionary(),
        (Dictionary { { "g4x2:c0r1w2h1", Dictionary { { "key", 0 }, { "mods", 6400 } } } }));

    EXPECT_EQ(read(written), set);
    EXPECT_EQ(read(ShortcutSet::defaults().propertyList()), ShortcutSet::defaults());
    EXPECT_EQ(ShortcutSet::fromPropertyList(nullptr), ShortcutSet::defaults());
    EXPECT_EQ(read(Dictionary {}), ShortcutSet::defaults());
}

TEST(ShortcutSetPropertyList, ActionEntriesFallBackOneByOne)
{
    const KeyCombo optionSpace(KeyCodes::space, KeyCombo::option);
    struct Row {
        const char* name;
        std::optional<PropertyList> entry; // none: the entry is missing
        // None means that the action ends up without a key, not that reading failed.
        std::optional<KeyCombo> drawer;
    };
    // An entry that is missing or no dictionary gives the default, but a dictionary with an
    // unusable key or modifiers clears the action. Keys run from 0 to 65535 and modifiers from 0
    // to 4294967295. Of the modifiers only the bits in 0x1B00 are kept: 6401 is 0x1901 and becomes
    // 0x1900. Reals are cut off, so 49.9 and 2048.5 read as 49 and 2048, while a NaN has no
    // integer part to use.
    const Row rows[] = {
        { "missing: the default", std::nullopt, optionSpace },
        { "a string: the default", PropertyList("option space"), optionSpace },
        { "a number: the default", PropertyList(49), optionSpace },
        { "empty dictionary: cleared", Dictionary {}, std::nullopt },
        { "key -1: cleared", Dictionary { { "key", -1 }, { "mods", 2048 } }, std::nullopt },
        { "key 65536: cleared", Dictionary { { "key", 65536 }, { "mods", 2048 } }, std::nullopt },
        { "key 65535", Dictionary { { "key", 65535 }, { "mods", 2048 } }, KeyCombo(65535, 2048) },
        { "mods missing: cleared", Dictionary { { "key", 49 } }, std::nullopt },
        { "mods negative: cleared", Dictionary { { "key", 49 }, { "mods", -1 } }, std::nullopt },
        { "mods above 32 bits: cleared", Dictionary { { "key", 49 }, { "mods", std::int64_t { 4294967296 } } },
            std::nullopt },
        { "mods at 32 bits", Dictionary { { "key", 49 }, { "mods", std::int64_t { 4294967295 } } },
            KeyCombo(49, 0x1B00) },
        { "stray modifier bits are dropped", Dictionary { { "key", 0 }, { "mods", 6401 } }, KeyCombo(0, 0x1900) },
        { "reals count by their integer part", Dictionary { { "key", 49.9 }, { "mods", 2048.5 } }, optionSpace },
        { "a boolean is no number", Dictionary { { "key", 49 }, { "mods", true } }, std::nullopt },
        { "key as text", Dictionary { { "key", "49" }, { "mods", 2048 } }, std::nullopt },
        { "a real that is no number", Dictionary { { "key", std::nan("") }, { "mods", 2048 } }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ShortcutSet set = read(defaultsWithKey(HotKeyAction::drawer, row.entry));
        EXPECT_EQ(set.combo(HotKeyAction::drawer), row.drawer);
        // A bad entry for one action must leave the others untouched, so the switcher still has
        // its default.
        EXPECT_EQ(set.combo(HotKeyAction::switcher), HotKeyAction(HotKeyAction::switcher).defaultCombo());
    }
}

TEST(ShortcutSetPropertyList, WholePartsOfTheWrongShapeReadAsDefaults)
{
    struct Row {
        const char* name;
        std::string key;
        std::optional<PropertyList> value;
    };
    // Family names have to match exactly, including their case. A wrong type is treated like a
    // missing part.
    const Row rows[] = {
        { "keys as an array", "keys", PropertyList::Array { 1, 2 } },
        { "keys missing", "keys", std::nullopt },
        { "snap as a string", "snap", PropertyList("g4x2:c0r0w1h1") },
        { "version 7", "version", PropertyList(7) },
        { "version missing", "version", std::nullopt },
        { "family as a number", "stageSwitch", PropertyList(1) },
        { "family not a case name", "stageSwitch", PropertyList("ctrl") },
        { "family with a capital letter", "stageSwitch", PropertyList("Option") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read(defaultsWith(row.key, row.value)), ShortcutSet::defaults());
    }
    // A valid name is taken over, which shows that the fallbacks above do not come from ignoring
    // the families.
    EXPECT_EQ(read(defaultsWith("stageSend", PropertyList("off"))).stageSend, StageKeyFamily::off);
}

TEST(ShortcutSetPropertyList, SnapEntriesAreReadOrDropped)
{
    const Dictionary combo { { "key", 12 }, { "mods", 6144 } };
    // Two entries survive. The others are dropped one by one: a span of 3 columns, a name that is
    // no target, a dictionary without a key, and a string in place of a dictionary. Unlike
    // actions, targets have no default to fall back to.
    const Dictionary snap {
        { "g4x2:c0r0w1h1", combo },
        { "g4x2:c0r0w3h1", combo }, // span 3
        { "cell-1", combo },
        { "g4x2:c1r0w1h1", Dictionary { { "mods", 6144 } } },
        { "g4x2:c2r0w1h1", PropertyList("Q") },
        { "g3x1:c0r0w1h1", Dictionary { { "key", 13 }, { "mods", 6144 } } },
    };
    const ShortcutSet set = read(defaultsWith("snap", snap));
    EXPECT_EQ(set.snapTargets,
        (std::map<SnapTarget, KeyCombo> { { *SnapTarget::parse("g3x1:c0r0w1h1"), KeyCombo(13, 6144) },
            { *SnapTarget::parse("g4x2:c0r0w1h1"), KeyCombo(12, 6144) } }));
}

// Keys that differ only by leading zeros name one target: they are read in key
// order ("g04..." before "g4...") and the last one read wins.
TEST(ShortcutSetPropertyList, OfTwoKeysForOneTargetTheLastInKeyOrderWins)
{
    // The entries are listed against their key order on purpose. '0' sorts before '4', so key 2 is
    // read first and key 1 then replaces it. Modifiers of 0 are accepted here.
    const Dictionary snap {
        { "g4x2:c0r0w1h1", Dictionary { { "key", 1 }, { "mods", 0 } } },
        { "g04x2:c0r0w1h1", Dictionary { { "key", 2 }, { "mods", 0 } } },
    };
    const ShortcutSet set = read(defaultsWith("snap", snap));
    // With an empty map, begin() below could not be followed, so the test stops here first.
    ASSERT_EQ(set.snapTargets.size(), 1u);
    EXPECT_EQ(set.snapTargets.begin()->second, KeyCombo(1, 0));
}
