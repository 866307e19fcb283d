/*
 * These tests cover how held keys and the place under the pointer choose what a window drag will
 * do. The key set behaves like a set of flags; the keys for an event are worked out first and then
 * passed with the target to the mode decision. A separate summary turns the drag counters into one
 * line of text.
 */
#include "VelmorCore/Stages/DragIntent.h"

#include <gtest/gtest.h>

using velmor::DragIntent;
using velmor::DragKeys;
using Mode = DragIntent::Mode;
using Event = DragIntent::Event;

namespace {

const DragKeys none;
const DragKeys shift = DragKeys::shift;
const DragKeys control = DragKeys::control;
const DragKeys both { DragKeys::shift, DragKeys::control };

} // namespace

TEST(DragKeys, SetOperations)
{
    // Each key is one bit, so the two together give 1 + 2 = 3.
    EXPECT_EQ(both.rawValue, 3);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(both.contains(shift));
    EXPECT_TRUE(shift.isSubset(both));
    EXPECT_FALSE(both.isSubset(shift));
    EXPECT_TRUE(shift.isDisjoint(control));
    EXPECT_EQ(shift | control, both);
    EXPECT_EQ(both & control, control);
    EXPECT_EQ(both ^ shift, control);
    EXPECT_EQ(both.subtracting(control), shift);

    DragKeys keys;
    // insert tells whether the key was new, while update and remove return the keys that were
    // already there, or std::nullopt from remove if there were none.
    EXPECT_TRUE(keys.insert(shift));
    EXPECT_FALSE(keys.insert(shift));
    EXPECT_EQ(keys.update(both), shift);
    EXPECT_EQ(keys, both);
    EXPECT_EQ(keys.remove(control), control);
    EXPECT_EQ(keys.remove(control), std::nullopt);
    EXPECT_EQ(keys, shift);
}

TEST(DragIntent, KeysOfAnEvent)
{
    // For a key change only the first set counts; for other events the two sets are joined, so a
    // key seen in either is held.
    EXPECT_EQ(DragIntent::keys(none, shift, Event::other), shift);
    EXPECT_EQ(DragIntent::keys(none, shift, Event::keyChange), none);
    EXPECT_EQ(DragIntent::keys(control, shift, Event::other), both);
    EXPECT_EQ(DragIntent::keys(control, shift, Event::keyChange), control);
}

TEST(DragIntent, Mode)
{
    struct Row {
        const char* name;
        DragKeys keys;
        DragIntent::Target target;
        Mode mode;
    };
    // The flags are: over a stage card, managed window, at an edge. The card wins over everything,
    // then the keys on a managed window, then the edge. Shift on an unmanaged window therefore
    // falls through to the edge.
    const Row rows[] = {
        { "over a stage card, nothing held, unmanaged", none, { true, false, false }, Mode::stageCard },
        { "over a stage card beats the keys", both, { true, true, true }, Mode::stageCard },
        { "control and shift on a managed window", both, { false, true, false }, Mode::dropBar },
        { "shift on a managed window", shift, { false, true, true }, Mode::zones },
        { "shift on an unmanaged window at an edge", shift, { false, false, true }, Mode::edge },
        { "shift on an unmanaged window elsewhere", shift, { false, false, false }, Mode::none },
        { "control on an unmanaged window", control, { false, false, false }, Mode::none },
        { "managed, nothing held, at an edge", none, { false, true, true }, Mode::edge },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DragIntent::mode(row.keys, row.target), row.mode);
    }
}

TEST(DragStats, Summary)
{
    EXPECT_EQ(velmor::DragStats().summary(),
        "0 presses (0 on a window), 0 window moves; Shift seen in drag events 0, in the keys-down state 0, key "
        "changes 0; zones shown 0");
    // Seven different values would reveal swapped counters, and -1 is printed as it is.
    EXPECT_EQ((velmor::DragStats { 7, 6, 5, 4, 3, 2, -1 }).summary(),
        "7 presses (6 on a window), 5 window moves; Shift seen in drag events 4, in the keys-down state 3, key "
        "changes 2; zones shown -1");
}
