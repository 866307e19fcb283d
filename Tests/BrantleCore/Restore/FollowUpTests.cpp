/*
 * Checks the period after a restore in which windows that turn up late can still be handled. Begin
 * records a display configuration, the windows already seen, the targets of windows on other
 * Spaces and an end time. Newcomers depend on the time and the configuration, while other-Space
 * targets depend on the configuration alone and are used up as they are handed out.
 */
#include "BrantleCore/Restore/FollowUp.h"

#include <gtest/gtest.h>

using base::Date;
using base::Rect;
using base::WindowId;
using brantle::FollowUp;
using Ids = std::vector<WindowId>;
using Targets = std::map<WindowId, Rect>;

namespace {

const std::string home = "A@0,0,1440x900";
// This key starts with the whole of home, so a comparison by prefix would wrongly take the two
// configurations for the same.
const std::string desk = "A@0,0,1440x900|B@1440,0,2560x1440";
const Date t(5000);
const Rect r(0, 0, 800, 600);
const Rect q(100, 50, 640, 480);

WindowId w(std::uint64_t id)
{
    return WindowId { id };
}

// Windows 1 and 2 count as seen; 7 and 8 wait on another Space with distinct targets, so a mix-up
// between them shows.
FollowUp followingFrom(Date at)
{
    FollowUp followUp;
    followUp.begin(home, { w(1), w(2) }, { { w(7), r }, { w(8), q } }, at);
    return followUp;
}

} // namespace

TEST(FollowUp, ANewFollowUpIsClosed)
{
    const FollowUp followUp;
    EXPECT_FALSE(followUp.isOpen(t, ""));
    EXPECT_TRUE(followUp.newcomers({ w(1) }, t, "").empty());
}

TEST(FollowUp, NewcomersAreTheUnseenWindowsWhileOpenForTheSameDisplays)
{
    struct Row {
        const char* name;
        double after;
        std::string config;
        Ids expected;
    };
    const Row rows[] = {
        { "same displays, early", 10, home, { w(3), w(5) } },
        { "just before the end", FollowUp::lateWindow - 0.001, home, { w(3), w(5) } },
        { "at the end", FollowUp::lateWindow, home, {} },
        { "other displays", 10, desk, {} },
    };
    const FollowUp followUp = followingFrom(t);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Window 2 was seen at begin and drops out, and 5, 3 come back as 3, 5 in id order. The
        // end is exclusive: at exactly lateWindow seconds nothing is new. Asking marks nothing as
        // seen, so the rows can share one object.
        EXPECT_EQ(followUp.newcomers({ w(5), w(2), w(3) }, t + row.after, row.config), row.expected);
    }
    EXPECT_EQ(followUp.newcomers({ w(4), w(4) }, t, home), (Ids { w(4), w(4) })) << "duplicates come back";

    FollowUp accented;
    accented.begin("\u00c9cran@0,0,1x1", {}, {}, t);
    EXPECT_TRUE(accented.isOpen(t, "E\u0301cran@0,0,1x1")) << "keys compare as Unicode texts";
}

TEST(FollowUp, FollowUpsOfCanonicallyEqualKeysAreEqual)
{
    FollowUp composed;
    composed.begin("\u00c9cran@0,0,1x1", { w(1) }, { { w(7), r } }, t);
    FollowUp decomposed;
    decomposed.begin("E\u0301cran@0,0,1x1", { w(1) }, { { w(7), r } }, t);
    EXPECT_EQ(composed, decomposed);
    // The seen windows take part in equality, so one more tried window makes the two differ.
    decomposed.markTried({ w(2) });
    EXPECT_NE(composed, decomposed);
}

TEST(FollowUp, TriedWindowsAreNoLongerNew)
{
    FollowUp followUp = followingFrom(t);
    followUp.markTried({ w(3) });
    EXPECT_EQ(followUp.newcomers({ w(3), w(5) }, t + 1, home), (Ids { w(5) }));
}

TEST(FollowUp, AShownSpaceHandsOutItsTargetsOnce)
{
    FollowUp followUp = followingFrom(t);
    EXPECT_EQ(followUp.spaceShown({ w(7), w(9) }, home), (Targets { { w(7), r } }));
    // Handing out window 7 removes it from the record, which is why the second call gives nothing.
    EXPECT_EQ(followUp.otherSpace, (Targets { { w(8), q } }));
    EXPECT_TRUE(followUp.spaceShown({ w(7) }, home).empty());
}

TEST(FollowUp, OtherSpaceTargetsOutliveThePeriodButNotAnotherConfiguration)
{
    FollowUp followUp = followingFrom(t);
    EXPECT_FALSE(followUp.isOpen(t + 2 * FollowUp::lateWindow, home));
    EXPECT_EQ(followUp.spaceShown({ w(8) }, home), (Targets { { w(8), q } }));

    FollowUp other = followingFrom(t);
    // Showing a Space under another configuration gives no targets and also drops the stored ones.
    EXPECT_TRUE(other.spaceShown({ w(7), w(8) }, desk).empty());
    EXPECT_TRUE(other.otherSpace.empty());
}

TEST(FollowUp, ForgetKeepsOnlyTheGivenTargets)
{
    FollowUp followUp = followingFrom(t);
    // The argument lists the windows to keep, not those to forget. Window 7 goes, and window 1 is
    // not added because it had no target. The seen windows and the open period stay as they were.
    followUp.forget({ w(8), w(1) });
    EXPECT_EQ(followUp.otherSpace, (Targets { { w(8), q } }));
    EXPECT_EQ(followUp.seen, (std::set<WindowId> { w(1), w(2) }));
    EXPECT_TRUE(followUp.isOpen(t, home));
}

TEST(FollowUp, BeginReplacesAndEndCloses)
{
    FollowUp followUp = followingFrom(t);
    followUp.markTried({ w(3) });
    // Nothing carries over from the first begin, not even window 3, and the end time counts from
    // the new start.
    followUp.begin(desk, { w(4) }, {}, t + 100);
    EXPECT_EQ(followUp.seen, (std::set<WindowId> { w(4) }));
    EXPECT_TRUE(followUp.otherSpace.empty());
    EXPECT_EQ(followUp.until, t + 100 + FollowUp::lateWindow);
    EXPECT_FALSE(followUp.isOpen(t + 100, home));

    followUp.end();
    EXPECT_EQ(followUp, FollowUp());
    EXPECT_FALSE(followUp.isOpen(t + 100, desk));
    EXPECT_EQ(followUp.config, "");
}
