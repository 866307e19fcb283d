/*
 * Checks how a grid's standard snap keys are chosen and put into a shortcut set. cellKey gives the
 * key for one cell, mapping turns a grid into targets with key combinations, and standardKeysPlan
 * weighs these against the keys already in the set. The plan lists what will be assigned, taken
 * over from other owners, kept as custom, or skipped because a blocking key is in the way.
 * Planning leaves the set alone, while applyStandardKeys carries the plan out and returns it. Most
 * tests start from the default set and change just the keys that matter to them.
 */
#include "VelmorCore/Stages/ShortcutSet.h"

#include <gtest/gtest.h>

using velmor::HotKeyAction;
using velmor::KeyCombo;
using velmor::ShortcutOwner;
using velmor::ShortcutSet;
using velmor::SnapTarget;
using velmor::StageKeyFamily;
using velmor::StandardSnapKeys;
using Assignment = StandardSnapKeys::Assignment;
using Takeover = StandardSnapKeys::Takeover;

namespace {

constexpr std::uint32_t q = 12, w = 13, e = 14, a = 0, d = 2, f = 3, nine = 25, comma = 43;
// Control and option. The combinations below build on it: 0x1900 adds the command bit 0x100 and
// 0x1A00 the shift bit 0x200.
constexpr std::uint32_t co = 0x1800;

// The spans default to a single cell. The result of make is dereferenced unchecked, so the target
// must fit its grid.
SnapTarget target(int columns, int rows, int column, int row, int columnSpan = 1, int rowSpan = 1)
{
    return *SnapTarget::make(columns, rows, column, row, columnSpan, rowSpan);
}

} // namespace

TEST(StandardSnapKeys, KeyRowsMirrorTheGrid)
{
    struct Row {
        const char* name;
        int column, row, rows;
        std::optional<std::uint32_t> key;
    };
    // The number of rows decides where the keys begin. Cell (0, 0) gets Q in a one-row grid but a
    // key of the digit row in a four-row grid. Columns run from 0 to 7, and a position outside the
    // keys gives no key instead of failing.
    const Row rows[] = {
        { "K", 7, 1, 3, 40 },
        { "comma", 7, 2, 3, comma },
        { "past the row", 8, 0, 3, std::nullopt },
        { "below the rows", 0, 3, 3, std::nullopt },
        { "negative", -1, 0, 3, std::nullopt },
        { "the digit row of four-row grids", 0, 0, 4, 18 },
        { "Q of one-row grids", 0, 0, 1, q },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StandardSnapKeys::cellKey(row.column, row.row, row.rows), row.key);
    }
}

TEST(StandardSnapKeys, MappingGivesCellsWideTargetsAndTopRowSpans)
{
    EXPECT_EQ(StandardSnapKeys::mapping(1, 1), (std::vector<Assignment> { { target(1, 1, 0, 0), KeyCombo(q, co) } }));
    // Order matters in this comparison: single cells come first, then the targets two columns
    // wide. A wide target uses the key of its left column with the command bit added, so Q serves
    // both cell 0 and the span over columns 0 and 1.
    EXPECT_EQ(StandardSnapKeys::mapping(3, 1),
        (std::vector<Assignment> { { target(3, 1, 0, 0), KeyCombo(q, co) }, { target(3, 1, 1, 0), KeyCombo(w, co) },
            { target(3, 1, 2, 0), KeyCombo(e, co) }, { target(3, 1, 0, 0, 2), KeyCombo(q, 0x1900) },
            { target(3, 1, 1, 0, 2), KeyCombo(w, 0x1900) } }));
    // Targets two rows high get a standard key just when they start in the top row, so this one
    // starting at row 1 must not appear.
    const auto tallAtRowOne = target(2, 3, 0, 1, 1, 2);
    for (const Assignment& m : StandardSnapKeys::mapping(2, 3))
        EXPECT_NE(m.target, tallAtRowOne);

    for (int columns = 1; columns <= 8; ++columns) {
        for (int rows = 1; rows <= 4; ++rows) {
            SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
            const auto mapping = StandardSnapKeys::mapping(columns, rows);
            const int c = columns, r = rows;
            // Counts the cells, then the two-column targets in each row, then, from two rows up,
            // the tall targets and two-by-two blocks of the top row. For 4 x 2 that is 8 + 6 + 4 +
            // 3 = 21, and for 3 x 1 it is 3 + 2 = 5.
            const int expected = c * r + (c - 1) * r + (r >= 2 ? c + (c - 1) : 0);
            EXPECT_EQ(mapping.size(), static_cast<std::size_t>(expected));
            for (std::size_t i = 0; i < mapping.size(); ++i) {
                // Targets of one grid may not share a key, so each pair in the mapping has to
                // differ in key or modifiers.
                for (std::size_t j = i + 1; j < mapping.size(); ++j)
                    EXPECT_NE(mapping[i].combo, mapping[j].combo);
            }
        }
    }
}

TEST(StandardSnapKeys, OnTheDefaultsAGridTakesFourActionKeys)
{
    ShortcutSet set = ShortcutSet::defaults();
    const auto plan = set.standardKeysPlan(4, 2);
    EXPECT_EQ(plan.assignments.size(), 21u);
    // Takeovers follow the order of the mapping: E from the top row, then A, D and F from the
    // second. The other cell keys of this grid are free in the defaults.
    EXPECT_EQ(plan.takenOver,
        (std::vector<Takeover> { { ShortcutOwner::action(HotKeyAction::snapFirstTwoThirds), KeyCombo(e, co) },
            { ShortcutOwner::action(HotKeyAction::arrange), KeyCombo(a, co) },
            { ShortcutOwner::action(HotKeyAction::snapFirstThird), KeyCombo(d, co) },
            { ShortcutOwner::action(HotKeyAction::snapCenterThird), KeyCombo(f, co) } }));
    EXPECT_TRUE(plan.kept.empty());
    EXPECT_TRUE(plan.skipped.empty());
    EXPECT_EQ(set, ShortcutSet::defaults()); // planning changes nothing

    // Applying must return the very plan that was announced, so a preview shown to the user stays
    // true.
    EXPECT_EQ(set.applyStandardKeys(4, 2), plan);
    // An action whose key was taken over is left without one. It is not moved to another key.
    for (HotKeyAction action : { HotKeyAction::snapFirstTwoThirds, HotKeyAction::arrange, HotKeyAction::snapFirstThird,
             HotKeyAction::snapCenterThird })
        EXPECT_FALSE(set.combo(action)) << action.raw();
    EXPECT_EQ(set.snapTargetsOf(4, 2).size(), 21u);
    EXPECT_TRUE(set.conflicts().empty());
    // Once applied, a second plan has nothing left to do, so applying again is harmless.
    EXPECT_TRUE(set.standardKeysPlan(4, 2).isEmpty());
}

TEST(StandardSnapKeys, StageKeysBlockTheTargetsThatWouldTakeThem)
{
    ShortcutSet set = ShortcutSet::defaults();
    // Both stage families now use control and option, with shift added for sending. A grid of four
    // rows starts on the digit row, so its top-row keys collide with the stage keys.
    set.stageSwitch = StageKeyFamily::controlOption;
    set.stageSend = StageKeyFamily::controlOption;
    const auto plan = set.standardKeysPlan(4, 4);

    // Stage keys are not taken over as action keys are: the target goes without its key and the
    // plan names the owner in the way. Cells come before tall targets, as in the mapping.
    std::vector<StandardSnapKeys::Skip> expected;
    const auto digit = [](int column) { return StandardSnapKeys::numberRow.at(static_cast<std::size_t>(column)); };
    for (int column = 0; column < 4; ++column) // the digit row holds cells of row 0 ...
        expected.push_back(
            { target(4, 4, column, 0), KeyCombo(digit(column), co), ShortcutOwner::stageSwitch(column) });
    for (int column = 0; column < 4; ++column) // ... and, with shift, tall targets starting there
        expected.push_back(
            { target(4, 4, column, 0, 1, 2), KeyCombo(digit(column), 0x1A00), ShortcutOwner::stageSend(column) });
    EXPECT_EQ(plan.skipped, expected);
    // Tall targets start in the top row alone, and all four of those keys are blocked here, so
    // none can be assigned.
    for (const Assignment& assigned : plan.assignments)
        EXPECT_NE(assigned.target.kind(), SnapTarget::Kind::tall) << assigned.target;
    // Wide targets add the command bit, which neither stage family uses here, so the same digit
    // keys remain available to them.
    EXPECT_TRUE(std::any_of(plan.assignments.begin(), plan.assignments.end(),
        [](const Assignment& x) { return x.target == target(4, 4, 0, 0, 2, 1); })); // wide on the digit row
    EXPECT_TRUE(std::any_of(plan.assignments.begin(), plan.assignments.end(),
        [](const Assignment& x) { return x.target == target(4, 4, 0, 0, 2, 2); })); // block on the digit row
}

TEST(StandardSnapKeys, CustomKeysStayAndMisplacedStandardKeysMove)
{
    ShortcutSet set = ShortcutSet::defaults();
    // No target of this grid has this combination as its standard key, so it counts as custom and
    // is kept rather than replaced.
    set.set(target(4, 2, 3, 1), KeyCombo(nine, co)); // custom
    // This key is standard for a neighbouring cell, so it counts as misplaced. The plan gives Q
    // back to cell (0, 0) and moves cell (1, 0) to its own key, W.
    set.set(target(4, 2, 1, 0), KeyCombo(q, co)); // cell (0, 0)'s standard key
    const auto plan = set.standardKeysPlan(4, 2);
    EXPECT_EQ(plan.kept, (std::vector<Assignment> { { target(4, 2, 3, 1), KeyCombo(nine, co) } }));
    EXPECT_EQ(plan.assignments.front(), (Assignment { target(4, 2, 0, 0), KeyCombo(q, co) }));
    EXPECT_EQ(plan.assignments[1], (Assignment { target(4, 2, 1, 0), KeyCombo(w, co) }));
    // The cell that gives up Q gets W in the same plan, so it is not listed as a loser. The
    // takeovers concern actions alone.
    for (const Takeover& taken : plan.takenOver)
        EXPECT_EQ(taken.owner.kind(), ShortcutOwner::Kind::action) << taken.owner;

    set.applyStandardKeys(4, 2);
    EXPECT_EQ(set.combo(target(4, 2, 3, 1)), KeyCombo(nine, co));
    EXPECT_EQ(set.combo(target(4, 2, 1, 0)), KeyCombo(w, co));
}

TEST(StandardSnapKeys, OtherGridSizesShareAndSameGridLeftoversLoseTheirKey)
{
    ShortcutSet set = ShortcutSet::defaults();
    set.set(target(3, 1, 0, 0), KeyCombo(q, co));
    // The 3 x 1 cell keeps Q although the 2 x 2 grid now uses it too, because targets of different
    // grids may share a key. The one takeover is therefore A from the arrange action.
    const auto shared = set.standardKeysPlan(2, 2);
    EXPECT_EQ(shared.assignments.front(), (Assignment { target(2, 2, 0, 0), KeyCombo(q, co) }));
    EXPECT_EQ(shared.takenOver,
        (std::vector<Takeover> { { ShortcutOwner::action(HotKeyAction::arrange), KeyCombo(a, co) } }));
    set.applyStandardKeys(2, 2);
    EXPECT_EQ(set.combo(target(3, 1, 0, 0)), KeyCombo(q, co));

    ShortcutSet leftover = ShortcutSet::defaults();
    const SnapTarget tallAtRowOne = target(2, 3, 0, 1, 1, 2); // no standard key of its own
    // This target sits in the same grid as cell (0, 0), so the two cannot share Q. With no
    // standard key to move to, it is reported as taken over and ends up with no key, unlike the
    // misplaced cell in the test above.
    leftover.set(tallAtRowOne, KeyCombo(q, co));
    const auto plan = leftover.standardKeysPlan(2, 3);
    EXPECT_EQ(plan.takenOver.front(), (Takeover { ShortcutOwner::snapTarget(tallAtRowOne), KeyCombo(q, co) }));
    leftover.applyStandardKeys(2, 3);
    EXPECT_FALSE(leftover.combo(tallAtRowOne));
    EXPECT_EQ(leftover.combo(target(2, 3, 0, 0)), KeyCombo(q, co));
}

TEST(StandardSnapKeys, TheSwitchersBackwardKeyBlocks)
{
    ShortcutSet set = ShortcutSet::defaults();
    set.set(HotKeyAction::switcher, KeyCombo(q, co)); // backward key: control + option + shift + Q
    const auto plan = set.standardKeysPlan(2, 2);
    // The tall target's standard key is Q with control, option and shift, exactly the switcher's
    // backward combination.
    const auto tall = target(2, 2, 0, 0, 1, 2);
    const auto skipped
        = std::find_if(plan.skipped.begin(), plan.skipped.end(), [&](const auto& s) { return s.target == tall; });
    // The search may come back empty-handed, and the iterator is dereferenced next, so the test
    // has to stop here in that case.
    ASSERT_NE(skipped, plan.skipped.end());
    // The backward key is derived from the switcher's setting rather than set by itself, and the
    // skip names that action as its owner.
    EXPECT_EQ(skipped->owner, ShortcutOwner::action(HotKeyAction::switcher));
    // Its forward key is an exact binding and is taken over.
    EXPECT_EQ(plan.takenOver.front(), (Takeover { ShortcutOwner::action(HotKeyAction::switcher), KeyCombo(q, co) }));
}
