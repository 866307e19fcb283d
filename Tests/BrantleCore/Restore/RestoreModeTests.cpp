/*
 * Checks the restore modes and the decision that combines a mode, a trigger and the number of
 * windows to move. The decision is tested in a fixed order: a manual trigger restores at once,
 * then a count of zero or less ends in nothing, and only then does the mode choose between
 * restoring, asking and doing nothing.
 */
#include "BrantleCore/Restore/RestoreMode.h"

#include <gtest/gtest.h>

using brantle::ModeDecision;
using brantle::RestoreMode;
using brantle::RestoreTrigger;

TEST(RestoreMode, RawValuesTitlesAndOrder)
{
    const auto all = RestoreMode::allCases();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], RestoreMode::automatic);
    EXPECT_EQ(all[1], RestoreMode::ask);
    EXPECT_EQ(all[2], RestoreMode::off);
    EXPECT_EQ(RestoreMode(RestoreMode::automatic).title(), "Automatic");
    EXPECT_EQ(RestoreMode(RestoreMode::off).title(), "Off");
    // Each raw value must lead back to its own mode; a title such as "Ask" must not be accepted in
    // its place.
    for (RestoreMode mode : all) {
        SCOPED_TRACE(mode.raw());
        EXPECT_EQ(RestoreMode::fromRaw(mode.raw()), mode);
    }
    EXPECT_EQ(RestoreMode::fromRaw("Ask"), std::nullopt) << "the title is not a raw value";
    EXPECT_EQ(RestoreMode::fromRaw(""), std::nullopt);
}

TEST(ModeDecision, AUserRequestAlwaysRestoresOtherwiseTheModeDecides)
{
    struct Row {
        const char* name;
        RestoreMode::Case mode;
        RestoreTrigger::Case trigger;
        int moves;
        ModeDecision::Case expected;
    };
    // The first row has both mode off and zero moves, so it fails if either is looked at before
    // the manual trigger. The row with -1 in ask mode shows that the count is tested as not
    // positive rather than as equal to zero.
    const Row rows[] = {
        { "manual beats off, even with nothing to move", RestoreMode::off, RestoreTrigger::manual, 0,
            ModeDecision::restore },
        { "manual in ask mode restores without asking", RestoreMode::ask, RestoreTrigger::manual, 4,
            ModeDecision::restore },
        { "nothing to move", RestoreMode::automatic, RestoreTrigger::wake, 0, ModeDecision::nothing },
        { "negative count counts as nothing", RestoreMode::ask, RestoreTrigger::displayChange, -1,
            ModeDecision::nothing },
        { "automatic", RestoreMode::automatic, RestoreTrigger::unlock, 1, ModeDecision::restore },
        { "ask", RestoreMode::ask, RestoreTrigger::displayChange, 3, ModeDecision::ask },
        { "off", RestoreMode::off, RestoreTrigger::displayChange, 3, ModeDecision::nothing },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ModeDecision::decide(row.mode, row.trigger, row.moves), row.expected);
    }
}
