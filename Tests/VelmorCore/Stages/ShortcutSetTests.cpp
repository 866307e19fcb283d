/*
 * Checks the rules by which a shortcut set turns its bindings into key registrations and finds out
 * who uses a combination. Stage keys are not stored one by one but derived from two modifier
 * families, and the switcher's backward key is derived from the switcher's own. Actions and snap
 * targets have stored bindings, with targets kept apart by grid size. Registrations, owners and
 * conflicts are worked out from this state, so changing a family or a binding shows in later
 * queries. The typing function stands in for a keyboard layout.
 */
#include "VelmorCore/Keys/KeyNames.h"
#include "VelmorCore/Stages/ShortcutSet.h"

#include <gtest/gtest.h>

using velmor::HotKeyAction;
using velmor::KeyCodes;
using velmor::KeyCombo;
using velmor::ShortcutOwner;
using velmor::ShortcutSet;
using velmor::ShortcutTrigger;
using velmor::SnapTarget;
using velmor::StageKeyFamily;
using Owner = ShortcutOwner;
using Registration = ShortcutSet::Registration;

namespace {

constexpr std::uint32_t opt = KeyCombo::option;
constexpr std::uint32_t shift = KeyCombo::shift;
constexpr std::uint32_t ctrl = KeyCombo::control;

// n is the digit on the key, from 1 to 9. At 0 the index would wrap round to a huge number.
KeyCombo digit(int n, std::uint32_t modifiers)
{
    return KeyCombo(KeyCodes::digits[static_cast<std::size_t>(n - 1)], modifiers);
}

// make() gives an optional that is followed unchecked, so the cell has to lie inside the grid.
SnapTarget cell(int columns, int rows, int column = 0, int row = 0)
{
    return *SnapTarget::make(columns, rows, column, row, 1, 1);
}

// A layout on which only the listed combinations type text.
ShortcutSet::Typing typingOnly(std::vector<KeyCombo> typing)
{
    // The list is captured by copy because the returned function outlives the parameter.
    return [typing](const KeyCombo& combo) -> std::optional<std::string> {
        if (std::find(typing.begin(), typing.end(), combo) != typing.end())
            return "\xC2\xA7";
        return std::nullopt;
    };
}

} // namespace

TEST(ShortcutSet, DefaultsRegisterStageKeysThenActionsInOrder)
{
    const ShortcutSet& defaults = ShortcutSet::defaults();
    EXPECT_EQ(defaults.bindings.size(), 20u);
    EXPECT_FALSE(defaults.combo(HotKeyAction::curtain));
    EXPECT_TRUE(defaults.snapTargets.empty());

    const auto registrations = defaults.registrations();
    // Two keys for each of nine stages, one for each of the 20 bound actions, and the switcher's
    // backward key. The test stops on a mismatch, as the indexes below rely on this size.
    ASSERT_EQ(registrations.size(), 18u + 20u + 1u);
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        // Stage keys come in pairs, switch before send: digit 3 is at 4 and 5. Digits count from
        // 1, the stages in the triggers from 0.
        const auto index = static_cast<std::size_t>(2 * (n - 1));
        EXPECT_EQ(registrations[index], (Registration { digit(n, opt), ShortcutTrigger::switchStage(n - 1) }));
        EXPECT_EQ(
            registrations[index + 1], (Registration { digit(n, opt | shift), ShortcutTrigger::sendStage(n - 1) }));
    }
    EXPECT_EQ(registrations[18],
        (Registration { KeyCombo(KeyCodes::tab, opt), ShortcutTrigger::action(HotKeyAction::switcher) }));
    // The backward key follows the switcher directly although it is not among the 20 bindings.
    EXPECT_EQ(
        registrations[19], (Registration { KeyCombo(KeyCodes::tab, opt | shift), ShortcutTrigger::switcherBack() }));
    EXPECT_EQ(registrations[20],
        (Registration { KeyCombo(KeyCodes::space, opt), ShortcutTrigger::action(HotKeyAction::drawer) }));
    EXPECT_EQ(registrations.back().trigger, ShortcutTrigger::action(HotKeyAction::nextDisplay));
    EXPECT_TRUE(defaults.conflicts().empty());
    EXPECT_TRUE(defaults.isDefaultApartFromSnapTargets());
}

TEST(ShortcutSet, StageKeysFollowTheFamiliesAndTheStageCount)
{
    ShortcutSet set = ShortcutSet::defaults();
    // Three stages give 3 * 2 = 6 keys, with index 5 the last of them; the 21 others do not depend
    // on the stage count.
    EXPECT_EQ(set.registrations(3).size(), 6u + 21u);
    EXPECT_EQ(set.registrations(3)[5], (Registration { digit(3, opt | shift), ShortcutTrigger::sendStage(2) }));
    EXPECT_EQ(set.registrations(0).front().trigger, ShortcutTrigger::action(HotKeyAction::switcher));

    set.stageSwitch = StageKeyFamily::off;
    set.stageSend = StageKeyFamily::commandOption;
    // A family that is off registers nothing, so the first send key moves to the front. Sending
    // adds shift to the family's modifiers, which makes 0xB00 for command and option.
    EXPECT_EQ(set.registrations().front(), (Registration { digit(1, 0xB00), ShortcutTrigger::sendStage(0) }));
    for (StageKeyFamily family : StageKeyFamily::allCases) {
        SCOPED_TRACE(family.raw());
        set.stageSwitch = family;
        // Stage indexes run from 0 to 8; outside that range there is no key, whatever the family.
        EXPECT_FALSE(set.switchCombo(9));
        EXPECT_FALSE(set.switchCombo(-1));
        EXPECT_EQ(set.switchCombo(0).has_value(), family != StageKeyFamily::off);
    }
    set.stageSwitch = StageKeyFamily::control;
    EXPECT_EQ(set.switchCombo(8), digit(9, ctrl));
    // The send family is still commandOption: changing the switch family does not affect it.
    EXPECT_EQ(set.sendCombo(8), digit(9, 0xB00));
}

TEST(ShortcutSet, TheSwitchersBackwardKeyAndHeldModifiers)
{
    ShortcutSet set = ShortcutSet::defaults();
    // The backward key is the switcher's combination with shift added, and the modifiers to hold
    // are those without shift.
    EXPECT_EQ(set.switcherBackCombo(), KeyCombo(KeyCodes::tab, opt | shift));
    EXPECT_EQ(set.switcherHoldModifiers(), opt);

    // Shift is already part of this combination, so adding it would give the same key again. There
    // is then no backward key, and shift is not among the held modifiers.
    set.set(HotKeyAction::switcher, KeyCombo(KeyCodes::tab, ctrl | shift));
    EXPECT_FALSE(set.switcherBackCombo());
    EXPECT_EQ(set.switcherHoldModifiers(), ctrl);
    for (const Registration& r : set.registrations())
        EXPECT_NE(r.trigger, ShortcutTrigger::switcherBack());

    set.set(HotKeyAction::switcher, KeyCombo(KeyCodes::tab, KeyCombo::command | opt));
    EXPECT_EQ(set.switcherBackCombo(), KeyCombo(KeyCodes::tab, KeyCombo::command | opt | shift));

    // Without a switcher key the held modifiers fall back to option.
    set.set(HotKeyAction::switcher, std::nullopt);
    EXPECT_FALSE(set.switcherBackCombo());
    EXPECT_EQ(set.switcherHoldModifiers(), opt);
}

TEST(ShortcutSet, ConflictsAndOwners)
{
    ShortcutSet stageAndAction = ShortcutSet::defaults();
    // The action now has the key that the option family gives to the first stage. set() allows
    // this; the clash shows up in conflicts().
    stageAndAction.set(HotKeyAction::arrange, digit(1, opt));
    EXPECT_EQ(stageAndAction.conflicts(),
        (std::vector { ShortcutSet::Conflict {
            digit(1, opt), { Owner::stageSwitch(0), Owner::action(HotKeyAction::arrange) } } }));
    // Ignoring stage 3 also passes over stage 0, so leaving out one switch key leaves out the
    // whole family. With nothing ignored, the stage key comes first.
    EXPECT_EQ(stageAndAction.owner(digit(1, opt), Owner::stageSwitch(3)), Owner::action(HotKeyAction::arrange));
    EXPECT_EQ(stageAndAction.owner(digit(1, opt), std::nullopt), Owner::stageSwitch(0));
    EXPECT_EQ(stageAndAction.owners(digit(1, opt)),
        (std::vector { Owner::stageSwitch(0), Owner::action(HotKeyAction::arrange) }));
    // Ignoring the switcher also skips its backward key.
    EXPECT_EQ(stageAndAction.owner(KeyCombo(KeyCodes::tab, opt | shift), Owner::action(HotKeyAction::switcher)),
        std::nullopt);
    // Sharing the key with a stage does not matter for the action, which has it as its own
    // binding. Derived keys do not count: the stage key and the switcher's backward key both give
    // false.
    EXPECT_TRUE(stageAndAction.ownsExactly(Owner::action(HotKeyAction::arrange), digit(1, opt)));
    EXPECT_FALSE(stageAndAction.ownsExactly(Owner::stageSwitch(0), digit(1, opt)));
    EXPECT_FALSE(
        stageAndAction.ownsExactly(Owner::action(HotKeyAction::switcher), KeyCombo(KeyCodes::tab, opt | shift)));

    const KeyCombo key(KeyCodes::k, ctrl);
    struct Row {
        const char* name;
        std::vector<SnapTarget> targets;
        bool withAction;
        std::vector<Owner> conflictOwners; // empty: no conflict
    };
    // Targets on different grids may share a key, because a lookup names the grid as well. An
    // action belongs to no grid and so clashes with both. Owners are listed with the action first
    // and the targets in their own order, so the 2 x 2 cell precedes the 3 x 2 cell although it
    // was set later.
    const Row rows[] = {
        { "cells of two grid sizes share", { cell(2, 2), cell(3, 2) }, false, {} },
        { "two cells of one grid clash", { cell(2, 2), cell(2, 2, 1) }, false,
            { Owner::snapTarget(cell(2, 2)), Owner::snapTarget(cell(2, 2, 1)) } },
        { "an action clashes with every target", { cell(3, 2), cell(2, 2) }, true,
            { Owner::action(HotKeyAction::arrange), Owner::snapTarget(cell(2, 2)), Owner::snapTarget(cell(3, 2)) } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh set for each row keeps the bindings of one row out of the next.
        ShortcutSet set = ShortcutSet::defaults();
        for (const SnapTarget& target : row.targets)
            set.set(target, key);
        if (row.withAction)
            set.set(HotKeyAction::arrange, key);
        const auto conflicts = set.conflicts();
        if (row.conflictOwners.empty()) {
            EXPECT_TRUE(conflicts.empty());
        } else {
            EXPECT_EQ(conflicts, (std::vector { ShortcutSet::Conflict { key, row.conflictOwners } }));
        }
    }
}

TEST(ShortcutSet, LayoutDefaultsAvoidKeysThatType)
{
    struct Row {
        const char* name;
        std::vector<KeyCombo> typing;
        StageKeyFamily families;
        KeyCombo drawer;
    };
    const KeyCombo optionSpace(KeyCodes::space, opt);
    // One digit that types text moves both families, even if it types only together with shift.
    // The drawer is judged by its own combination, so the families and the drawer change
    // independently.
    const Row rows[] = {
        { "nothing types", {}, StageKeyFamily::option, optionSpace },
        { "option and a digit", { digit(7, opt) }, StageKeyFamily::controlOption, optionSpace },
        { "option, shift and a digit", { digit(9, opt | shift) }, StageKeyFamily::controlOption, optionSpace },
        { "option and space", { optionSpace }, StageKeyFamily::option, ShortcutSet::drawerWithoutOption() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ShortcutSet set = ShortcutSet::layoutDefaults(typingOnly(row.typing));
        EXPECT_EQ(set.stageSwitch, row.families);
        EXPECT_EQ(set.stageSend, row.families);
        EXPECT_EQ(set.combo(HotKeyAction::drawer), row.drawer);
    }
    EXPECT_EQ(ShortcutSet::layoutDefaults(typingOnly({})), ShortcutSet::defaults());
    // The replacement is Tab with 0x1800, which is 0x1000 plus the option bit 0x800.
    EXPECT_EQ(ShortcutSet::drawerWithoutOption(), KeyCombo(KeyCodes::tab, 0x1800));
}

TEST(ShortcutSet, StageKeysThatTypeText)
{
    ShortcutSet set = ShortcutSet::defaults();
    const auto typed = set.typingStageKeys(typingOnly({ digit(7, opt), digit(2, opt | shift) }));
    // The switch key for 7 comes before the send key for 2, so this list does not follow the digit
    // order of the registrations.
    EXPECT_EQ(typed,
        (std::vector<std::pair<KeyCombo, std::string>> {
            { digit(7, opt), "\xC2\xA7" }, { digit(2, opt | shift), "\xC2\xA7" } }));

    set.stageSwitch = StageKeyFamily::commandOption;
    set.stageSend = StageKeyFamily::control;
    // This layout claims that every combination types text, yet nothing is reported: keys of the
    // commandOption and control families are not counted as typing.
    EXPECT_TRUE(set.typingStageKeys([](const KeyCombo&) { return std::optional<std::string>("x"); }).empty());
}

TEST(ShortcutSet, SnapBindingsByGrid)
{
    ShortcutSet set = ShortcutSet::defaults();
    const KeyCombo key(KeyCodes::k, ctrl);
    // The same key is bound on three grids, which is no conflict and lets the lookups below show
    // that the grid decides.
    set.set(cell(3, 2, 1), key);
    set.set(cell(3, 2, 0), KeyCombo(KeyCodes::j, ctrl));
    set.set(cell(2, 4), key);
    set.set(*SnapTarget::make(2, 1, 0, 0, 2, 1), key);
    // Grids are ordered by columns, then rows, and the third number counts their targets. The wide
    // target and the single cells count alike.
    EXPECT_EQ(set.snapGrids(), (std::vector<ShortcutSet::GridCount> { { 2, 1, 1 }, { 2, 4, 1 }, { 3, 2, 2 } }));
    // Targets come back in their own order, not in the order in which they were set.
    EXPECT_EQ(set.snapTargetsOf(3, 2),
        (std::vector<std::pair<SnapTarget, KeyCombo>> {
            { cell(3, 2, 0), KeyCombo(KeyCodes::j, ctrl) }, { cell(3, 2, 1), key } }));
    EXPECT_EQ(set.snapTarget(key, 3, 2), cell(3, 2, 1));
    // The key is bound on other grids, but none of those bindings applies to a 4 x 2 grid.
    EXPECT_EQ(set.snapTarget(key, 4, 2), std::nullopt);

    set.set(cell(3, 2, 2), key); // a conflict within the grid: the first target in order
    set.set(cell(3, 2, 0, 1), key);
    // Three cells now have the key: column 1 and column 2 in row 0, and column 0 in row 1. The row
    // counts before the column, so column 1 in row 0 is still the first.
    EXPECT_EQ(set.snapTarget(key, 3, 2), cell(3, 2, 1));

    // The result is a new set, with the targets carried over; that is why it still differs from
    // the plain defaults.
    const ShortcutSet restored = set.restoringDefaults();
    EXPECT_EQ(restored.snapTargets, set.snapTargets);
    EXPECT_TRUE(restored.isDefaultApartFromSnapTargets());
    EXPECT_NE(restored, ShortcutSet::defaults());

    // Clearing is limited to the named grid, so the same key stays bound on the other two.
    set.clearSnapTargets(3, 2);
    EXPECT_EQ(set.snapGrids(), (std::vector<ShortcutSet::GridCount> { { 2, 1, 1 }, { 2, 4, 1 } }));
}

TEST(ShortcutSet, ClearingRemovesActionAndTargetBindingsOnly)
{
    ShortcutSet set = ShortcutSet::defaults();
    set.set(cell(1, 1), KeyCombo(KeyCodes::k, ctrl));
    const ShortcutSet before = set;
    // Stage keys follow from the families and have no binding of their own to remove, so clearing
    // a single one leaves the set equal to its copy.
    set.clear(Owner::stageSend(2));
    set.clear(Owner::stageSwitch(0));
    EXPECT_EQ(set, before);
    set.clear(Owner::action(HotKeyAction::drawer));
    set.clear(Owner::snapTarget(cell(1, 1)));
    EXPECT_FALSE(set.combo(HotKeyAction::drawer));
    EXPECT_TRUE(set.snapTargets.empty());
    EXPECT_FALSE(set.isDefaultApartFromSnapTargets());
    // The comparison leaves targets out because the set has none by now, while the earlier copy
    // has one.
    EXPECT_TRUE(set.restoring(before).matchesApartFromSnapTargets(before));
}
