/*
 * Feeds timed requests into a PlannerTrigger and checks whether each one organizes or opens the
 * planner. The trigger carries one time between calls, lastPress, which is set by a hot-key press
 * that organizes and cleared when the planner opens. Whether the planner was seen and whether
 * homes exist is passed in with each request, so calls must be made in the order of the presses.
 */
#include "QuorvelCore/PlannerTrigger.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using quorvel::PlannerTrigger;
using Action = PlannerTrigger::Action;

namespace {

// One request: its time, whether it came from the hot key or the menu, and the answer the trigger
// must give.
struct Press {
    double at;
    bool shortcut;
    Action expected;
};

Press hotKey(double at, Action expected)
{
    return { at, true, expected };
}
Press menu(double at, Action expected)
{
    return { at, false, expected };
}

} // namespace

TEST(PlannerTrigger, OpensThePlannerOnADoublePressAndOtherwiseOrganizes)
{
    struct Row {
        const char* name;
        bool seen;
        bool hasHomes;
        std::vector<Press> presses;
        std::optional<double> armedAt;
    };
    // A second hot-key press opens the planner if it comes 0 or more but less than 0.6 after the
    // armed one. At exactly 0.6, or at an earlier time such as 9.8 after 10, it organizes and
    // becomes the armed press itself. Menu requests neither arm nor disarm in these rows, except
    // that a user with no homes who has not seen the planner gets it from either source.
    const Row rows[] = {
        { "first press ever: planner, stays idle", false, false, { hotKey(0, Action::planner) }, std::nullopt },
        { "first menu request ever: planner", false, false, { menu(0, Action::planner) }, std::nullopt },
        { "never seen, no homes: every hot-key press opens the planner", false, false,
            { hotKey(0, Action::planner), hotKey(5, Action::planner) }, std::nullopt },
        { "homes but never seen: organizes", false, true, { hotKey(0, Action::organize), menu(3, Action::organize) },
            0.0 },
        { "seen: a single press organizes and arms", true, false, { hotKey(10, Action::organize) }, 10.0 },
        { "double press within the interval", true, false,
            { hotKey(0, Action::organize), hotKey(0.5, Action::planner) }, std::nullopt },
        { "third press after a double press organizes again", true, false,
            { hotKey(0, Action::organize), hotKey(0.5, Action::planner), hotKey(0.9, Action::organize) }, 0.9 },
        { "just inside the interval", true, false, { hotKey(0, Action::organize), hotKey(0.5999, Action::planner) },
            std::nullopt },
        { "exactly the interval is too slow", true, false,
            { hotKey(0, Action::organize), hotKey(0.6, Action::organize) }, 0.6 },
        { "same instant counts as a double press", true, false,
            { hotKey(7, Action::organize), hotKey(7, Action::planner) }, std::nullopt },
        { "menu request between presses keeps the pending press", true, false,
            { hotKey(0, Action::organize), menu(0.2, Action::organize), hotKey(0.4, Action::planner) }, std::nullopt },
        { "menu request alone does not arm", true, false, { menu(0, Action::organize), hotKey(0.3, Action::organize) },
            0.3 },
        { "press before the armed time organizes and re-arms", true, false,
            { hotKey(10, Action::organize), hotKey(9.8, Action::organize) }, 9.8 },
        { "re-armed press counts from its own time", true, false,
            { hotKey(0, Action::organize), hotKey(1, Action::organize), hotKey(1.5, Action::planner) }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new trigger for each row, because a press left armed would change the next row's first
        // answer.
        PlannerTrigger trigger;
        for (const Press& press : row.presses) {
            SCOPED_TRACE(press.at);
            const auto action = trigger.organize(
                base::Date(press.at), { .shortcut = press.shortcut, .seen = row.seen, .hasHomes = row.hasHomes });
            EXPECT_EQ(action, press.expected);
        }
        const std::optional<base::Date> armedAt = row.armedAt ? std::optional(base::Date(*row.armedAt)) : std::nullopt;
        EXPECT_EQ(trigger.lastPress, armedAt);
    }
}

TEST(PlannerTrigger, ANewUserWithoutHomesDisarmsAPendingPress)
{
    PlannerTrigger trigger;
    ASSERT_EQ(trigger.organize(base::Date(0), { .shortcut = true, .seen = true }), Action::organize);
    // The planner setting was reset: the next request opens the planner and nothing stays pending.
    EXPECT_EQ(trigger.organize(base::Date(0.1), { .shortcut = false }), Action::planner);
    EXPECT_EQ(trigger, PlannerTrigger {});
    // Only 0.2 after the first press, this would open the planner if that press were still armed.
    EXPECT_EQ(trigger.organize(base::Date(0.2), { .shortcut = true, .seen = true }), Action::organize);
}
