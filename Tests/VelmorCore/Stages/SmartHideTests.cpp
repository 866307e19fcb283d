/*
 * Walks a ledger of hide requests through its life: asked opens a request and returns a serial,
 * judge compares that serial, the time and the visibility, and confirmed, askingAgain or refused
 * records the outcome. A refusal closes the request, adds to a count kept per application and puts
 * the process on a watch for a hide that comes late. Times are passed in as Date values, so the
 * delays are checked without waiting. The remaining tests cover decisions that need no ledger:
 * which windows to park, how a late hide is treated, the summary texts and the plan for switching
 * applications.
 */
#include "VelmorCore/Stages/SmartHide.h"

#include <gtest/gtest.h>

using base::Date;
using base::ProcessId;
using base::WindowId;
using velmor::SmartHide;
using velmor::SwitchOrder;
using Kind = SmartHide::Verdict::Kind;
using Visibility = SmartHide::Visibility;
using Ledger = SmartHide::Ledger;

namespace {

const ProcessId mail { 101 };
const ProcessId notes { 102 };
const SmartHide::Attempt returnedTrue { true, 0 };

} // namespace

TEST(SmartHide, JudgesOnlyAfterTheConfirmDelay)
{
    struct Row {
        const char* name;
        double after;
        Visibility visibility;
        Kind kind;
        // Rows that leave this out expect a wait of exactly nothing, so a remaining time is
        // expected for notYet alone.
        double wait = 0;
    };
    // The delay is 0.35 s: asking after 0.30 leaves 0.05 to wait, and after 0.3399 leaves 0.0101.
    // An answer 0.005 s early is accepted while one 0.0101 s early is not, so the slack lies
    // between those two values.
    const Row rows[] = {
        { "far too early", 0.30, Visibility::hidden, Kind::notYet, 0.05 },
        { "just inside the slack is still early", 0.3399, Visibility::hidden, Kind::notYet, 0.0101 },
        { "within the slack counts as on time", 0.345, Visibility::hidden, Kind::hidden },
        { "shown after the delay", 0.5, Visibility::shown, Kind::refused },
        { "no answer yet", 0.5, Visibility::unknown, Kind::askAgain },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ledger ledger;
        const auto serial = ledger.asked(mail, "com.mail", Date(100), returnedTrue);
        const auto verdict = ledger.judge(mail, serial, Date(100 + row.after), row.visibility);
        EXPECT_EQ(verdict.kind, row.kind);
        // Subtracting dates near 100 leaves rounding errors in a double, hence a tolerance instead
        // of equality.
        EXPECT_NEAR(verdict.wait, row.wait, 1e-9);
    }
}

TEST(SmartHide, ANewerRequestSupersedesTheOlder)
{
    Ledger ledger;
    const auto first = ledger.asked(mail, "com.mail", Date(0), returnedTrue);
    const auto second = ledger.asked(mail, "com.mail", Date(1), returnedTrue);
    // Serials start at 1 in a fresh ledger and go up with each request, so an answer to an older
    // request can be told from the current one.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(ledger.serial(mail), second);
    // The first request is long past its delay and its window state says hidden, yet the outdated
    // serial decides. A process without a request, as in the next check, gets the same verdict
    // rather than an error.
    EXPECT_EQ(ledger.judge(mail, first, Date(5), Visibility::hidden).kind, Kind::superseded);
    EXPECT_EQ(ledger.judge(notes, first, Date(5), Visibility::hidden).kind, Kind::superseded);
    EXPECT_EQ(ledger.judge(mail, second, Date(5), Visibility::hidden).kind, Kind::hidden);
    // Confirming removes the request, so the process has no current serial afterwards.
    ledger.confirmed(mail);
    EXPECT_FALSE(ledger.serial(mail));
}

TEST(SmartHide, UnknownVisibilityIsAskedFourTimesThenRefused)
{
    Ledger ledger;
    const auto serial = ledger.asked(mail, "com.mail", Date(0), returnedTrue);
    // The time stays at 1 in every round, so it is the number of askingAgain calls, not elapsed
    // time, that turns the same unknown answer into a refusal after the loop.
    for (int check = 0; check < SmartHide::maxRechecks; ++check) {
        SCOPED_TRACE(check);
        // ASSERT ends the test here because later rounds build on the count reached in this one.
        ASSERT_EQ(ledger.judge(mail, serial, Date(1), Visibility::unknown).kind, Kind::askAgain);
        ledger.askingAgain(mail);
    }
    EXPECT_EQ(ledger.judge(mail, serial, Date(1), Visibility::unknown).kind, Kind::refused);
}

TEST(SmartHide, RefusalsAreCountedPerApplicationAndNeverForgotten)
{
    Ledger ledger;
    ledger.asked(mail, "com.mail", Date(0), returnedTrue);
    ledger.refused(mail, Visibility::shown);
    const SmartHide::Attempt failed { false, -25204 };
    ledger.asked(notes, "com.mail", Date(10), failed); // another process of the same application
    ledger.refused(notes, Visibility::unknown);
    ledger.refused(ProcessId { 999 }, Visibility::shown); // no request: nothing

    const SmartHide::Refusal& refusal = ledger.refusals().at("com.mail");
    // Both processes share the key "com.mail", so the count is 2. The attempt is the one from the
    // latest refusal, and its unknown visibility is stored as nullopt, which the summary prints as
    // "no answer".
    EXPECT_EQ(refusal, (SmartHide::Refusal { 2, failed, std::nullopt }));
    EXPECT_EQ(refusal.summary(), "x2 (hide() returned false, AX error -25204, hidden after 0.35 s: no answer)");
    EXPECT_TRUE(ledger.parksDirectly("com.mail"));
    EXPECT_FALSE(ledger.parksDirectly("com.notes"));
    // Refusing used up both requests and moved their processes to the late watch; process 999 had
    // no request and appears in neither.
    EXPECT_TRUE(ledger.requests().empty());
    EXPECT_EQ(ledger.latePIDs(), (std::set<ProcessId> { mail, notes }));

    // Being shown or quitting ends the late watch for that process, but the refusal count belongs
    // to the application and survives both.
    ledger.shown(mail);
    ledger.gone(notes);
    EXPECT_TRUE(ledger.latePIDs().empty());
    EXPECT_TRUE(ledger.parksDirectly("com.mail"));
}

TEST(SmartHide, LateHidesCountUpToSixtySecondsAfterTheRefusal)
{
    struct Row {
        const char* name;
        double after;
        bool late;
    };
    // The limit is inclusive: 60 still counts and 60.5 does not. Since refused takes no time, the
    // window has to be derived from the date given to asked.
    const Row rows[] = {
        { "well within", 10, true },
        { "exactly sixty seconds", 60, true },
        { "past the window", 60.5, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ledger ledger;
        ledger.asked(mail, "com.mail", Date(100), returnedTrue);
        ledger.refused(mail, Visibility::shown);
        EXPECT_EQ(ledger.appHid(mail, Date(100 + row.after)), row.late);
        EXPECT_FALSE(ledger.appHid(mail, Date(100 + row.after))); // only once
    }

    Ledger ledger;
    ledger.asked(mail, "com.mail", Date(0), returnedTrue);
    ledger.refused(mail, Visibility::hidden);
    ledger.asked(notes, "com.notes", Date(30), returnedTrue);
    ledger.refused(notes, Visibility::shown);
    // Mail was asked at 0 and is kept at exactly 60, then dropped at 60.5. Notes was asked at 30,
    // so it outlasts both calls.
    ledger.expireLate(Date(60));
    EXPECT_EQ(ledger.latePIDs(), (std::set<ProcessId> { mail, notes }));
    ledger.expireLate(Date(60.5));
    EXPECT_EQ(ledger.latePIDs(), (std::set<ProcessId> { notes }));
    ledger.asked(notes, "com.notes", Date(61), returnedTrue); // asking again ends the late watch
    EXPECT_TRUE(ledger.latePIDs().empty());
    EXPECT_EQ(ledger.refusals().at("com.mail").hiddenAfterDelay, true);
}

TEST(SmartHide, FallbackParksWindowsOfOtherStagesStillOnScreen)
{
    using W = SmartHide::Window;
    // Windows 1 and 4 combine true with false and are returned in list order. Window 2 fails on
    // the first flag and window 3 on the second.
    const std::vector<W> windows { W { WindowId { 1 }, true, false }, W { WindowId { 2 }, false, false },
        W { WindowId { 3 }, true, true }, W { WindowId { 4 }, true, false } };
    EXPECT_EQ(SmartHide::fallback(SmartHide::AppHidden::no, windows), (std::vector { WindowId { 1 }, WindowId { 4 } }));
    EXPECT_EQ(SmartHide::fallback(SmartHide::AppHidden::no, { W { WindowId { 2 }, false, false } }),
        std::vector<WindowId> {});
    // Nullopt differs from the empty list above: the empty list means no window qualified, while
    // nullopt comes back for a hidden application whatever its windows are.
    EXPECT_EQ(SmartHide::fallback(SmartHide::AppHidden::yes, windows), std::nullopt);

    EXPECT_EQ(SmartHide::lateHide(0), SmartHide::LateHide::keepHidden);
    EXPECT_EQ(SmartHide::lateHide(1), SmartHide::LateHide::showAgain);
}

TEST(SmartHide, AttemptSummaries)
{
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((SmartHide::Attempt { std::nullopt, 0 }).summary(), "hide() not needed, AX ok");
    EXPECT_EQ((SmartHide::Refusal { 3, returnedTrue, false }).summary(),
        "x3 (hide() returned true, AX ok, hidden after 0.35 s: no)");
    EXPECT_EQ((SmartHide::Refusal { 1, returnedTrue, true }).summary(),
        "x1 (hide() returned true, AX ok, hidden after 0.35 s: yes)");
}

TEST(SwitchOrder, ActivatesItselfFirstOnlyWithoutALandingWindow)
{
    const ProcessId own { 1 };
    using Landing = SwitchOrder::Landing;
    struct Row {
        const char* name;
        std::optional<ProcessId> frontmost;
        std::set<ProcessId> leaving;
        Landing landing;
        SwitchOrder::Plan expected;
    };
    // In these rows the first plan value is true when another application is frontmost and there
    // is no landing window. The second names the frontmost application if it is among those
    // leaving: mail with Landing::none gives { true, mail }, and a landing window changes just the
    // first value.
    const Row rows[] = {
        { "no frontmost application", std::nullopt, { mail }, Landing::none, { false, std::nullopt } },
        { "the owner is frontmost", own, { mail }, Landing::none, { false, std::nullopt } },
        { "frontmost is hidden, nothing to land on", mail, { mail }, Landing::none, { true, mail } },
        { "frontmost is hidden, a landing window", mail, { mail }, Landing::present, { false, mail } },
        { "frontmost stays", notes, { mail }, Landing::none, { true, std::nullopt } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SwitchOrder::plan(row.frontmost, own, row.leaving, row.landing), row.expected);
    }
}
