/*
 * Tests how a burst of display notifications is timed until the displays count as settled. Each
 * call to changed moves the due date, which isSettled compares with a given time. A set that looks
 * incomplete against the known setups gets a longer wait, limited by a maximum counted from the
 * first change.
 */
#include "BrantleCore/Restore/TopologyWatch.h"

#include <gtest/gtest.h>

#include <vector>

using base::Date;
using brantle::DisplayIds;
using brantle::TopologyWatch;

namespace {

// The first setup is also part of the second, so "A" alone is complete while "B" or "A" with "B"
// is not.
const std::vector<DisplayIds> knownSetups = { { "A" }, { "A", "B", "C" } };

TopologyWatch watchWith(const std::vector<double>& notifications, const DisplayIds& current)
{
    TopologyWatch watch;
    for (double t : notifications)
        watch.changed(Date(t), current, knownSetups);
    return watch;
}

} // namespace

TEST(TopologyWatch, ACompleteSetSettlesAfterTheQuietPeriod)
{
    const TopologyWatch watch = watchWith({ 100 }, { "A" });
    EXPECT_TRUE(watch.isChanging());
    // The quiet period is 1.5 seconds and its end is inclusive.
    EXPECT_EQ(watch.due(), Date(101.5));
    EXPECT_FALSE(watch.isSettled(Date(101.4)));
    EXPECT_TRUE(watch.isSettled(Date(101.5)));
}

TEST(TopologyWatch, EveryNotificationMovesTheDueDate)
{
    const TopologyWatch watch = watchWith({ 0, 1, 2.5 }, { "A" });
    EXPECT_EQ(watch.waves, 3);
    EXPECT_EQ(watch.firstChange, Date(0));
    // Counted from the last notification, 2.5 + 1.5, while firstChange stays at 0.
    EXPECT_EQ(watch.due(), Date(4));
}

TEST(TopologyWatch, AnIncompleteSetWaitsLongerButNotPastTheMaximum)
{
    struct Row {
        const char* name;
        std::vector<double> notifications;
        double due;
    };
    // The long quiet is 4 seconds, capped at 10 after the first change, but never less than 1.5
    // after the last. For 0 and 7, 11 is capped to 10; for 0 and 9, the cap of 10 gives way to
    // 10.5.
    const Row rows[] = {
        { "single notification waits the long quiet", { 0 }, 4 },
        { "late second notification: capped by the maximum", { 0, 7 }, 10 },
        { "very late notification: still the short quiet after it", { 0, 9 }, 10.5 },
        { "notification far past the maximum", { 0, 20 }, 21.5 },
        { "early second notification: long quiet after it", { 0, 2 }, 6 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TopologyWatch watch = watchWith(row.notifications, { "A", "B" });
        EXPECT_TRUE(watch.incomplete);
        EXPECT_EQ(watch.due(), Date(row.due));
    }
}

TEST(TopologyWatch, IncompleteMeansAStrictPartOfAKnownSetThatIsNotKnownItself)
{
    struct Row {
        const char* name;
        DisplayIds current;
        std::vector<DisplayIds> known;
        bool incomplete;
    };
    // An exact match with a known set wins over being part of a larger one.
    const Row rows[] = {
        { "empty set", {}, { { "A" } }, false },
        { "equal to a known set that is also part of another", { "A" }, knownSetups, false },
        { "strict part of a known set", { "B" }, knownSetups, true },
        { "not part of any known set", { "D" }, knownSetups, false },
        { "overlapping but not contained", { "A", "D" }, knownSetups, false },
        { "nothing known", { "A" }, {}, false },
        { "canonically equal ids are one id", { "\u00c9cran" }, { { "E\u0301cran" } }, false },
        { "canonically equal part", { "\u00c9cran" }, { { "E\u0301cran", "B" } }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TopologyWatch::looksIncomplete(row.current, row.known), row.incomplete);
    }
}

TEST(TopologyWatch, ResetEndsTheBurst)
{
    TopologyWatch watch = watchWith({ 0, 1 }, { "B" });
    watch.reset();
    EXPECT_EQ(watch, TopologyWatch());
    EXPECT_EQ(watch.due(), std::nullopt);
    EXPECT_FALSE(watch.isChanging());
    // Without a burst there is no due date, and any time counts as settled, even 0.
    EXPECT_TRUE(watch.isSettled(Date(0)));
}
