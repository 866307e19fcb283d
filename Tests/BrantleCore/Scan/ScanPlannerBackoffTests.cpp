/*
 * Checks when an application that does not answer in time is skipped by later scans, and which
 * scan modes take part in that. AppBackoff keeps two maps by process, the number of strikes and
 * the deadline until which it is skipped; a time-out raises the first and sets the second from it.
 * For a whole round of replies the verdict is strike, clear or keep, and it depends on how the
 * other applications and the server did. Times are handed in as plain seconds, so no test waits
 * for a clock.
 */
#include "BrantleCore/Scan/AppBackoff.h"
#include "BrantleCore/Scan/ScanMode.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using base::Date;
using base::ProcessId;
using brantle::AppBackoff;
using brantle::ScanMode;

namespace {
const ProcessId mail { 310 };
const ProcessId notes { 422 };
const ProcessId photos { 530 };

using Reply = AppBackoff::Reply;
using Verdict = AppBackoff::Verdict;
} // namespace

// The first skip lasts 5 seconds and the next ones 30, each running up to but not including its
// deadline.
TEST(AppBackoff, FirstTimeoutSkipsShortlyAndLaterOnesLonger)
{
    AppBackoff backoff;
    backoff.timedOut(mail, Date(100));
    EXPECT_TRUE(backoff.isSkipped(mail, Date(104.999)));
    EXPECT_FALSE(backoff.isSkipped(mail, Date(105))) << "the deadline itself is no longer skipped";

    // The first deadline passed at 105, but its strike still counts. This is therefore the second
    // one and runs 110 + 30 = 140, not 115.
    backoff.timedOut(mail, Date(110));
    EXPECT_TRUE(backoff.isSkipped(mail, Date(139.999)));
    EXPECT_FALSE(backoff.isSkipped(mail, Date(140)));
    EXPECT_EQ(backoff.strikes.at(mail), 2);

    // Counted from the latest time-out, not added on.
    backoff.timedOut(mail, Date(120));
    // 120 + 30 = 150; adding to the pending deadline of 140 would have given 170.
    EXPECT_EQ(backoff.until.at(mail), Date(150));

    EXPECT_FALSE(backoff.isSkipped(notes, Date(100)));
    // No strikes and one strike give the same short length, so a count of zero needs no special
    // handling by the caller.
    EXPECT_EQ(AppBackoff::length(0), AppBackoff::firstDuration);
    EXPECT_EQ(AppBackoff::length(1), AppBackoff::firstDuration);
    EXPECT_EQ(AppBackoff::length(2), AppBackoff::duration);
}

TEST(AppBackoff, ClearForgetsTheProcessEntirely)
{
    AppBackoff backoff;
    backoff.timedOut(mail, Date(0));
    backoff.timedOut(mail, Date(1));
    backoff.clear(mail);
    backoff.clear(notes); // unknown: nothing to do
    // Equality with a fresh object shows that both maps lost their entry; a strike count merely
    // set to zero would still differ.
    EXPECT_EQ(backoff, AppBackoff {});
    backoff.timedOut(mail, Date(10));
    // 10 + 5 = 15. Had the two earlier strikes survived, the deadline would be 40.
    EXPECT_EQ(backoff.until.at(mail), Date(15)) << "a cleared process starts over with the short period";
}

// Pruning treats the two maps differently: a deadline goes once it has passed or its process has
// quit, but strikes go only with the process. That is how a running application that keeps timing
// out stays on the long period.
TEST(AppBackoff, PruneDropsQuitProcessesAndPassedDeadlines)
{
    AppBackoff backoff;
    backoff.timedOut(mail, Date(0)); // until 5
    backoff.timedOut(notes, Date(0)); // until 5
    const ProcessId quit { 999 };
    // Its deadline of 13 is still ahead when pruning at 5, so only its absence from the set of
    // running processes can remove it.
    backoff.timedOut(quit, Date(8)); // until 13

    backoff.prune(Date(5), { mail, notes });
    EXPECT_EQ(backoff.until, (std::map<ProcessId, Date> {})) << "a deadline equal to now has passed";
    EXPECT_EQ(backoff.strikes, (std::map<ProcessId, std::int64_t> { { mail, 1 }, { notes, 1 } }));

    backoff.timedOut(mail, Date(6));
    // The second strike gives 6 + 30 = 36; with strikes pruned along with the deadline it would be
    // 11.
    EXPECT_EQ(backoff.until.at(mail), Date(36)) << "kept strikes make the next time-out long";

    backoff.timedOut(notes, Date(6)); // until 36
    backoff.prune(Date(35.9), { mail, notes });
    EXPECT_EQ(backoff.until.size(), 2u) << "deadlines still ahead stay";
}

// Under load a read that timed out because the X server was held by another
// client struck its application: windows of a client that answered were
// neither tidied nor put back ("app not answering, skipped").
TEST(AppBackoff, ATimeoutInARoundWhereTheServerWasSlowDoesNotStrike)
{
    // One round of replies and the verdict expected for mail alone; the other processes serve only
    // as evidence of whether the desktop as a whole was slow.
    struct Row {
        const char* name;
        std::map<ProcessId, Reply> apps;
        // Empty when the server was not asked. That does not excuse a time-out, unlike a late or
        // missing reply from the server.
        std::optional<Reply> server;
        AppBackoff::Strikes strikes;
        Verdict mail;
    };
    // A time-out strikes only if the round may strike, the server was not late or silent, and the
    // other applications do not point to general slowness. A late answer elsewhere points to it
    // unless some other application was on time; another time-out alone does not. An answer, even
    // a late one, clears the process, and a process absent from the round keeps its state.
    const Row rows[] = {
        { "alone, the server not asked: its own fault", { { mail, Reply::timedOut } }, std::nullopt,
            AppBackoff::Strikes::yes, Verdict::strike },
        { "alone, the server on time", { { mail, Reply::timedOut } }, Reply::onTime, AppBackoff::Strikes::yes,
            Verdict::strike },
        { "alone, the server late", { { mail, Reply::timedOut } }, Reply::late, AppBackoff::Strikes::yes,
            Verdict::keep },
        { "alone, the server timed out too", { { mail, Reply::timedOut } }, Reply::timedOut, AppBackoff::Strikes::yes,
            Verdict::keep },
        { "another answered on time", { { mail, Reply::timedOut }, { notes, Reply::onTime } }, Reply::onTime,
            AppBackoff::Strikes::yes, Verdict::strike },
        { "another answered late", { { mail, Reply::timedOut }, { notes, Reply::late } }, Reply::onTime,
            AppBackoff::Strikes::yes, Verdict::keep },
        { "another timed out too: both may hang", { { mail, Reply::timedOut }, { notes, Reply::timedOut } },
            Reply::onTime, AppBackoff::Strikes::yes, Verdict::strike },
        { "another timed out, a third answered late",
            { { mail, Reply::timedOut }, { notes, Reply::timedOut }, { photos, Reply::late } }, Reply::onTime,
            AppBackoff::Strikes::yes, Verdict::keep },
        { "one late, one on time: the desk answered",
            { { mail, Reply::timedOut }, { notes, Reply::late }, { photos, Reply::onTime } }, Reply::onTime,
            AppBackoff::Strikes::yes, Verdict::strike },
        { "one on time, but the server late", { { mail, Reply::timedOut }, { notes, Reply::onTime } }, Reply::late,
            AppBackoff::Strikes::yes, Verdict::keep },
        { "a round whose time-outs do not strike", { { mail, Reply::timedOut }, { notes, Reply::onTime } },
            Reply::onTime, AppBackoff::Strikes::no, Verdict::keep },
        { "answered late", { { mail, Reply::late }, { notes, Reply::onTime } }, std::nullopt, AppBackoff::Strikes::yes,
            Verdict::clear },
        { "answered on time", { { mail, Reply::onTime } }, std::nullopt, AppBackoff::Strikes::no, Verdict::clear },
        { "not read in the round", { { notes, Reply::timedOut } }, Reply::timedOut, AppBackoff::Strikes::yes,
            Verdict::keep },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AppBackoff::Round round { row.apps, row.server, row.strikes };
        EXPECT_EQ(AppBackoff::verdict(round, mail), row.mail);
    }
}

TEST(AppBackoff, TheEndOfARoundStrikesTheSilentAndClearsWhoAnswered)
{
    const ProcessId calendar { 640 };
    AppBackoff backoff;
    // Two strikes put the deadline of notes at 31, still ahead when the round ends at 10, so its
    // removal can only come from the late answer. Photos gets one strike and a deadline of 6.
    backoff.timedOut(notes, Date(0));
    backoff.timedOut(notes, Date(1));
    backoff.timedOut(photos, Date(1));

    // Mail alone did not answer while calendar did on time: mail is struck,
    // notes answered late and is cleared; photos was not read.
    backoff.roundEnded(
        { { { mail, Reply::timedOut }, { notes, Reply::late }, { calendar, Reply::onTime } }, Reply::onTime },
        Date(10));
    // Mail's first strike gives 10 + 5 = 15, which also shows that a round may strike when its
    // third value is left out. The deadline of photos passed at 6 but stays, because ending a
    // round does not prune.
    const std::map<ProcessId, Date> until { { mail, Date(15) }, { photos, Date(6) } };
    const std::map<ProcessId, std::int64_t> strikes { { mail, 1 }, { photos, 1 } };
    EXPECT_EQ(backoff.until, until);
    EXPECT_EQ(backoff.strikes, strikes);

    // A round where everything was late strikes nobody and clears nobody.
    backoff.roundEnded({ { { mail, Reply::timedOut }, { photos, Reply::timedOut } }, Reply::timedOut }, Date(11));
    // Compared with the same maps as before. A strike in this round would have been the second for
    // both mail and photos and moved their deadlines to 11 + 30 = 41.
    EXPECT_EQ(backoff.until, until);
    EXPECT_EQ(backoff.strikes, strikes);
}

// The three answers vary independently: the baseline waits four times as long per read, only a
// normal scan honours earlier back-offs, and of the retries only the final one may add a strike.
TEST(ScanMode, TimeLimitAndBackoffFollowTheKind)
{
    struct Row {
        const char* name;
        ScanMode mode;
        float timeout;
        bool backsOff;
        bool honors;
    };
    const Row rows[] = {
        { "normal", ScanMode::normal(), 0.25f, true, true },
        { "baseline", ScanMode::baseline(), 1.0f, false, false },
        { "retry", ScanMode::retry(ScanMode::Final::no), 0.25f, false, false },
        { "final retry", ScanMode::retry(ScanMode::Final::yes), 0.25f, true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Exact comparison of floats works here because 0.25 and 1.0 have exact binary forms.
        EXPECT_EQ(row.mode.timeout(), row.timeout);
        EXPECT_EQ(row.mode.backsOffTimeouts(), row.backsOff);
        EXPECT_EQ(row.mode.honorsBackoff(), row.honors);
    }
    // Whether a retry is final belongs to the mode's identity, so two retries can compare unequal.
    EXPECT_NE(ScanMode::retry(ScanMode::Final::yes), ScanMode::retry(ScanMode::Final::no));
    EXPECT_EQ(testing::PrintToString(ScanMode::retry(ScanMode::Final::yes)), "retry (final)");
    EXPECT_EQ(testing::PrintToString(ScanMode::Final::no), "not final");
}
