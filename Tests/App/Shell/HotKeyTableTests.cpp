/*
 * Checks how a hot key table is planned from a set of conditions and a lookup of each command's
 * combination. Test settings sit in a map, which the local plan helper wraps as that lookup, so a
 * command missing from the map counts as one without a combination. The tests compare the returned
 * entries, their order and the reason for being off.
 */
#include "Brantle/App/Settings/HotKeyTable.h"

#include <gtest/gtest.h>

#include <map>

using brantle::HotKeyTable;
using brantle::ShortcutKey;
using velmor::KeyCombo;
using Off = HotKeyTable::Off;

namespace {

// The named combinations below share these three modifiers and differ only in key code, so two of
// them clash only when a row uses the same one twice.
constexpr std::uint32_t hold = KeyCombo::control | KeyCombo::option | KeyCombo::command;
const KeyCombo keyR { 15, hold };
const KeyCombo keyS { 1, hold };
const KeyCombo keyO { 31, hold };
const KeyCombo keyP { 35, hold };
const KeyCombo keyV { 9, hold };

using Settings = std::map<ShortcutKey, KeyCombo>;

// Callers that pass only settings expect the plan to be on, so default conditions must not turn it
// off.
HotKeyTable::Plan plan(const Settings& settings, HotKeyTable::Conditions conditions = {})
{
    return HotKeyTable::plan(conditions, [&settings](ShortcutKey key) -> std::optional<KeyCombo> {
        const auto it = settings.find(key);
        // The explicit optional gives both branches a common type; nullopt and a bare KeyCombo
        // have none.
        return it == settings.end() ? std::nullopt : std::optional(it->second);
    });
}

std::vector<ShortcutKey> commands(const HotKeyTable::Plan& plan)
{
    std::vector<ShortcutKey> result;
    for (const auto& entry : plan.entries)
        result.push_back(entry.command);
    return result;
}

TEST(HotKeyTable, EveryCommandInTableOrderWhateverTheSettingsOrder)
{
    Settings all;
    // Key codes count up from 0, one per command. With a shared combination, later commands would
    // drop out and the full order could not be checked.
    std::uint32_t code = 0;
    for (const brantle::Prefs::ShortcutSetting& row : brantle::Prefs::shortcuts())
        all.emplace(row.key, KeyCombo(code++, hold));
    const HotKeyTable::Plan table = plan(all);
    EXPECT_EQ(table.off, std::nullopt);
    EXPECT_EQ(commands(table),
        (std::vector<ShortcutKey> { ShortcutKey::restoreKey, ShortcutKey::saveKey, ShortcutKey::organizeKey,
            ShortcutKey::plannerKey, ShortcutKey::cycleKey, ShortcutKey::cycleBackKey, ShortcutKey::undoOrganizeKey,
            ShortcutKey::overviewKey }));
    // The order check above looks at commands only; this one shows that an entry also carries its
    // own command's combination.
    EXPECT_EQ(table.entries[3].combo, all.at(ShortcutKey::plannerKey));
}

TEST(HotKeyTable, AbsentSettingsAndRepeatedCombinations)
{
    struct Row {
        const char* name;
        Settings settings;
        std::vector<HotKeyTable::Entry> entries;
    };
    // Settings are deliberately listed out of table order. In the third row cycle and planner both
    // ask for key 35 and save asks for key 1: save comes second in the table, planner fourth and
    // cycle fifth, so the result is save, then planner, and cycle gets no entry.
    const Row rows[] = {
        { "all absent: an empty table, so every earlier hot key goes", {}, {} },
        { "restore and overview share a combination: restore keeps it",
            { { ShortcutKey::overviewKey, keyR }, { ShortcutKey::restoreKey, keyR } },
            { { keyR, ShortcutKey::restoreKey } } },
        { "planner comes before cycle in the table, so it wins their combination",
            { { ShortcutKey::cycleKey, keyP }, { ShortcutKey::plannerKey, keyP }, { ShortcutKey::saveKey, keyS } },
            { { keyS, ShortcutKey::saveKey }, { keyP, ShortcutKey::plannerKey } } },
        { "same key, other modifiers: both stay",
            { { ShortcutKey::cycleKey, keyP }, { ShortcutKey::cycleBackKey, KeyCombo(35, hold | KeyCombo::shift) } },
            { { keyP, ShortcutKey::cycleKey }, { KeyCombo(35, hold | KeyCombo::shift), ShortcutKey::cycleBackKey } } },
        { "three on one combination: only the first",
            { { ShortcutKey::undoOrganizeKey, keyO }, { ShortcutKey::overviewKey, keyO },
                { ShortcutKey::organizeKey, keyO }, { ShortcutKey::saveKey, keyV } },
            { { keyV, ShortcutKey::saveKey }, { keyO, ShortcutKey::organizeKey } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HotKeyTable::Plan table = plan(row.settings);
        // Even the row with no entries has no off reason: an empty table is not the same as one
        // turned off.
        EXPECT_EQ(table.off, std::nullopt);
        EXPECT_EQ(table.entries, row.entries);
    }
}

TEST(HotKeyTable, NoHotKeysWhilePausedOrRecording)
{
    struct Row {
        const char* name;
        HotKeyTable::Conditions conditions;
        std::optional<Off> off;
    };
    // The flags are, in order, sibling running, access granted and recording; only the middle one
    // must be true for hot keys to work. The last two rows fix which reason is reported when two
    // apply.
    const Row rows[] = {
        { "clear", { false, true, false }, std::nullopt },
        { "sibling product running", { true, true, false }, Off::mirelleRunning },
        { "no access", { false, false, false }, Off::noAccess },
        { "recording", { false, true, true }, Off::recording },
        { "sibling and no access: the sibling is named", { true, false, false }, Off::mirelleRunning },
        { "no access while recording: access is named", { false, false, true }, Off::noAccess },
    };
    // Two different combinations, so neither is dropped as a repeat and a plan that is on has
    // exactly two entries.
    const Settings settings { { ShortcutKey::saveKey, keyS }, { ShortcutKey::overviewKey, keyV } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HotKeyTable::Plan table = plan(settings, row.conditions);
        EXPECT_EQ(table.off, row.off);
        EXPECT_EQ(table.entries.size(), row.off ? 0u : 2u);
    }
}

} // namespace
