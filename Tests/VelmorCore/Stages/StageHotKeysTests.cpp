/*
 * Pins the fixed tables behind the hot keys and the rules for comparing who holds a shortcut. An
 * action supplies a title, a default key and possibly a snap, and a key family supplies the
 * modifier bits for switching stages and sending windows. A trigger is what a key press means, and
 * its owner is the setting that key belongs to. Owners in turn decide whether two shortcuts come
 * from one setting and whether they may share a key. The tests work on plain values, so they need
 * no setup or order.
 */
#include "VelmorCore/Stages/StageHotKeys.h"

#include <gtest/gtest.h>

#include <unordered_set>

using velmor::HotKeyAction;
using velmor::KeyCombo;
using velmor::ShortcutOwner;
using velmor::ShortcutTrigger;
using velmor::SnapAction;
using velmor::SnapTarget;
using velmor::StageKeyFamily;

namespace {

// Builds a target one cell wide and one cell high. The result of make is dereferenced unchecked,
// so the column and row must lie inside the grid.
SnapTarget cell(int columns, int rows, int column = 0, int row = 0)
{
    return *SnapTarget::make(columns, rows, column, row, 1, 1);
}

} // namespace

TEST(HotKeyAction, EveryActionHasItsTitleDefaultKeyAndSnap)
{
    using A = HotKeyAction;
    // The control bit 0x1000 and the option bit 0x800 together, the same value the controlOption
    // family uses for switching.
    constexpr std::uint32_t co = 0x1800;
    struct Row {
        A action;
        const char* title;
        // Empty for an action that has no key until the user gives it one, as with the curtain.
        std::optional<KeyCombo> combo;
        std::optional<SnapAction> snap;
    };
    // Two actions may lead to the same snap: snapMaximize and snapMaximizeReturn both fill the
    // screen, each with its own key. Key codes may also repeat when the modifiers differ: 123 with
    // 0x1800 snaps left, while 123 with 0x1900, which adds the command bit 0x100, moves the window
    // to the previous display.
    const Row rows[] = {
        { A::switcher, "Stage switcher", KeyCombo(48, 0x800), std::nullopt },
        { A::drawer, "Open or close the drawer", KeyCombo(49, 0x800), std::nullopt },
        { A::layoutPicker, "Grid map (see and set snap shortcuts)", KeyCombo(49, co), std::nullopt },
        { A::arrange, "Arrange this stage", KeyCombo(0, co), std::nullopt },
        { A::snapLeft, "Left column", KeyCombo(123, co), SnapAction::leftColumn },
        { A::snapRight, "Right column", KeyCombo(124, co), SnapAction::rightColumn },
        { A::snapMaximize, "Fill the screen", KeyCombo(126, co), SnapAction::maximize },
        { A::snapMaximizeReturn, "Fill the screen (second key)", KeyCombo(36, co), SnapAction::maximize },
        { A::snapCenter, "Center", KeyCombo(125, co), SnapAction::center },
        { A::snapTopLeft, "Top left quarter", KeyCombo(32, co), SnapAction::topLeft },
        { A::snapTopRight, "Top right quarter", KeyCombo(34, co), SnapAction::topRight },
        { A::snapBottomLeft, "Bottom left quarter", KeyCombo(38, co), SnapAction::bottomLeft },
        { A::snapBottomRight, "Bottom right quarter", KeyCombo(40, co), SnapAction::bottomRight },
        { A::snapFirstThird, "First third", KeyCombo(2, co), SnapAction::firstThird },
        { A::snapCenterThird, "Center third", KeyCombo(3, co), SnapAction::centerThird },
        { A::snapLastThird, "Last third", KeyCombo(5, co), SnapAction::lastThird },
        { A::snapFirstTwoThirds, "Left two thirds", KeyCombo(14, co), SnapAction::firstTwoThirds },
        { A::snapLastTwoThirds, "Right two thirds", KeyCombo(17, co), SnapAction::lastTwoThirds },
        { A::previousDisplay, "Move window to previous display", KeyCombo(123, 0x1900), std::nullopt },
        { A::nextDisplay, "Move window to next display", KeyCombo(124, 0x1900), std::nullopt },
        { A::curtain, "Desktop Curtain (hide desktop icons)", std::nullopt, std::nullopt },
    };
    // The loop indexes allCases by row number, so differing sizes must stop the test here. It also
    // makes a newly added action fail until it has a row in this table.
    ASSERT_EQ(std::size(rows), A::allCases.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.action.raw());
        EXPECT_EQ(A::allCases[i], row.action); // table order is case order
        EXPECT_EQ(row.action.title(), row.title);
        EXPECT_EQ(row.action.defaultCombo(), row.combo);
        EXPECT_EQ(row.action.snapAction(), row.snap);
        // The raw text must lead back to the same action. Renaming one would break any lookup by
        // the old text.
        EXPECT_EQ(A::fromRaw(row.action.raw()), row.action);
        // The expectation is computed, not listed: the switcher must be the one action that needs
        // a held modifier.
        EXPECT_EQ(row.action.needsHoldModifier(), row.action == A::switcher);
    }
    // Raw names are matched by exact case, so "SnapLeft" does not find snapLeft.
    EXPECT_FALSE(A::fromRaw("SnapLeft"));
    EXPECT_FALSE(A::fromRaw(""));
}

TEST(StageKeyFamily, FamiliesNameTheirModifiers)
{
    using F = StageKeyFamily;
    struct Row {
        F family;
        const char* raw;
        std::optional<std::uint32_t> switching, sending;
        std::optional<std::string_view> shortName;
        const char* title;
    };
    // Sending uses the switching modifiers plus the shift bit 0x200: 0x800 becomes 0xA00 and
    // 0x1800 becomes 0x1A00. The off family has neither set of modifiers and no short name, so
    // callers must handle empty values for all three.
    const Row rows[] = {
        { F::option, "option", 0x800, 0xA00, "Opt", "Option" },
        { F::control, "control", 0x1000, 0x1200, "Ctrl", "Control" },
        { F::controlOption, "controlOption", 0x1800, 0x1A00, "Ctrl-Opt", "Control-Option" },
        { F::commandOption, "commandOption", 0x900, 0xB00, "Cmd-Opt", "Command-Option" },
        { F::off, "off", std::nullopt, std::nullopt, std::nullopt, "Off" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(row.family.raw(), row.raw);
        EXPECT_EQ(F::fromRaw(row.raw), row.family);
        EXPECT_EQ(row.family.modifiers(), row.switching);
        EXPECT_EQ(row.family.sendModifiers(), row.sending);
        EXPECT_EQ(row.family.shortName(), row.shortName);
        EXPECT_EQ(row.family.title(), row.title);
    }
    // Lookup takes just the raw spelling. Neither a lower-cased short name nor the title, which
    // differs from "option" by its capital, is accepted.
    EXPECT_FALSE(F::fromRaw("ctrl"));
    EXPECT_FALSE(F::fromRaw("Option"));
}

TEST(ShortcutOwner, TitlesSettingsAndSharing)
{
    // Stage indexes count from 0 while titles count from 1, so index 8 is shown as stage 9.
    EXPECT_EQ(ShortcutOwner::stageSwitch(0).title(), "Switch to stage 1");
    EXPECT_EQ(ShortcutOwner::stageSend(8).title(), "Send window to stage 9");
    EXPECT_EQ(ShortcutOwner::action(HotKeyAction::drawer).title(), "Open or close the drawer");
    // In a one-cell grid the cell covers everything, and the title says so beside its number.
    EXPECT_EQ(ShortcutOwner::snapTarget(cell(1, 1)).title(), "Cell 1 (whole screen) in the 1 x 1 grid");

    struct Row {
        const char* name;
        ShortcutOwner a, b;
        bool sameSetting, coexists;
    };
    // The stage-switch keys of different stages are one setting, because a single key family
    // drives them all, but switching and sending are two. Sharing a key is allowed in just one of
    // these rows: targets of different grids, such as 3 x 2 and 4 x 2. Two targets of one grid may
    // not share, and neither does an owner coexist with itself.
    const Row rows[] = {
        { "two stage-switch keys", ShortcutOwner::stageSwitch(0), ShortcutOwner::stageSwitch(4), true, false },
        { "switch and send", ShortcutOwner::stageSwitch(0), ShortcutOwner::stageSend(0), false, false },
        { "two actions", ShortcutOwner::action(HotKeyAction::drawer), ShortcutOwner::action(HotKeyAction::arrange),
            false, false },
        { "one action", ShortcutOwner::action(HotKeyAction::drawer), ShortcutOwner::action(HotKeyAction::drawer), true,
            false },
        { "targets of different grids", ShortcutOwner::snapTarget(cell(3, 2)), ShortcutOwner::snapTarget(cell(4, 2)),
            false, true },
        { "different targets of one grid", ShortcutOwner::snapTarget(cell(4, 2)),
            ShortcutOwner::snapTarget(cell(4, 2, 1)), false, false },
        { "one target", ShortcutOwner::snapTarget(cell(4, 2)), ShortcutOwner::snapTarget(cell(4, 2)), true, false },
        { "an action and a target", ShortcutOwner::action(HotKeyAction::drawer), ShortcutOwner::snapTarget(cell(4, 2)),
            false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a.sameSetting(row.b), row.sameSetting);
        // Asked in both directions, because the answer must not depend on which owner comes first.
        EXPECT_EQ(row.b.sameSetting(row.a), row.sameSetting);
        EXPECT_EQ(row.a.coexists(row.b), row.coexists);
    }
}

TEST(ShortcutTrigger, EachTriggerBelongsToAnOwner)
{
    // The backward key of the switcher has no setting of its own. It belongs to the switcher
    // action, so a clash with it is reported under that action.
    EXPECT_EQ(ShortcutTrigger::switcherBack().owner(), ShortcutOwner::action(HotKeyAction::switcher));
    EXPECT_EQ(ShortcutTrigger::action(HotKeyAction::arrange).owner(), ShortcutOwner::action(HotKeyAction::arrange));
    // The stage index passes through unchanged, and switching and sending keep separate owners for
    // the same index.
    EXPECT_EQ(ShortcutTrigger::switchStage(2).owner(), ShortcutOwner::stageSwitch(2));
    EXPECT_EQ(ShortcutTrigger::sendStage(2).owner(), ShortcutOwner::stageSend(2));
    EXPECT_EQ(ShortcutTrigger::snapTarget(cell(2, 2)).owner(), ShortcutOwner::snapTarget(cell(2, 2)));

    // Equal values hash alike; the case is part of both.
    const std::unordered_set<ShortcutOwner> owners { ShortcutOwner::stageSwitch(1), ShortcutOwner::stageSend(1),
        ShortcutOwner::stageSwitch(1) };
    // Three values go in and two remain: the repeated switch key collapses, while the send key
    // with the same index 1 stays distinct.
    EXPECT_EQ(owners.size(), 2u);
    EXPECT_NE(ShortcutTrigger::switchStage(1), ShortcutTrigger::sendStage(1));
}
