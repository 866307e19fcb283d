/*
 * Runs single accessibility calls against the fixture's simulated desktop and checks how they are
 * classified and counted. A test sets how an application, window or server answers, applies the
 * time limit to the element where the limit matters, makes the call, and compares the counters
 * with a copy taken just before. The counters run on from row to row, so the tables compare
 * differences, not totals.
 */
#include "WindowAccessFixture.h"

#include <gtest/gtest.h>

using base::ProcessId;
using base::Rect;
using brantle::AX;
using platform::AXError;
using platform::sim::Answer;

namespace {

// Adds nothing to the fixture but a suite name. GoogleTest builds a new object for each test, so
// knobs, limits and counters do not carry over from one test to the next, though they do between
// the rows of a table.
class AXCalls : public brantle::testing::WindowAccessFixture { };

} // namespace

// One read lands in at most one of the two extra counters. With a limit of 0.25 s, a failure from
// 0.2 s on is a timeout; otherwise a call that took 0.125 s or more is late, whether it succeeded
// or not. The failure after 0.19 s is therefore late but no timeout.
TEST_F(AXCalls, ASlowFailureToCompleteCountsAsATimeoutAndAQuickOneOnlyAsARead)
{
    struct Row {
        const char* name;
        Answer answer;
        double latency;
        bool timedOut;
        // Defaults to false for the timed-out rows: a timeout is not counted as late as well.
        bool late = false;
    };
    const Row rows[] = {
        { "cannot complete after 0.21 s of 0.25 s", Answer::failsQuickly, 0.21, true },
        { "cannot complete after 0.19 s of 0.25 s", Answer::failsQuickly, 0.19, false, true },
        { "no answer within the limit", Answer::hangs, 0, true },
        { "a slow answer within the limit", Answer::normally, 0.24, false, true },
        { "an answer just before half the limit", Answer::normally, 0.124, false, false },
        { "an answer at half the limit", Answer::normally, 0.125, false, true },
    };
    const ProcessId pid = app(10, "org.example.Notes");
    const auto notes = window(pid, "Notes", Rect(0, 25, 800, 600));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both knobs are set in each row because the application is shared, and a value left from
        // the row before would change the result.
        desktop.appKnobs(pid).answer = row.answer;
        desktop.appKnobs(pid).latency = row.latency;
        ax.applyLimit(desktop.element(notes));
        const AX::Counts before = ax.counts();
        const platform::AXRead read = ax.copy(desktop.element(notes), platform::AXAttribute::title);
        EXPECT_EQ(ax.counts().reads, before.reads + 1);
        EXPECT_EQ(ax.counts().timeouts, before.timeouts + (row.timedOut ? 1 : 0));
        EXPECT_EQ(ax.counts().late, before.late + (row.late ? 1 : 0));
        EXPECT_EQ(read.ok(), row.answer == Answer::normally);
        // A failed read must carry no value, so a caller that looks at the value without checking
        // the error cannot pick up something stale.
        EXPECT_TRUE(read.ok() || read.value.isNone());
    }
}

// The ping uses the same half-limit bound as reads: 0.124 s is on time and 0.125 s is late. A
// latency equal to the limit, 0.25 s, already counts as timed out.
TEST_F(AXCalls, TheServerPingTellsHowTheWindowSystemAnswersAndIsNotCounted)
{
    using Reply = brantle::AppBackoff::Reply;
    struct Row {
        const char* name;
        double serverLatency;
        Reply reply;
    };
    const Row rows[] = {
        { "at once", 0, Reply::onTime },
        { "just before half the limit", 0.124, Reply::onTime },
        { "at half the limit", 0.125, Reply::late },
        { "not within the limit", 0.25, Reply::timedOut },
    };
    // A hung application has no say in it.
    desktop.appKnobs(app(10, "org.example.Notes")).answer = Answer::hangs;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.setServerLatency(row.serverLatency);
        const AX::Counts before = ax.counts();
        EXPECT_EQ(ax.pingServer(), row.reply);
        // The whole set of counters is compared, so a ping that times out must not show up as a
        // read, a late answer or a timeout.
        EXPECT_EQ(ax.counts(), before);
    }
}

// The same failure after 0.5 s is judged under two limits. At 1 s the threshold is 0.8 s and it is
// a quick failure; at 0.6 s the threshold is 0.48 s and it is a timeout.
TEST_F(AXCalls, TheLimitGovernsTheRule)
{
    const ProcessId pid = app(10, "org.example.Notes");
    const auto notes = window(pid, "Notes", Rect(0, 25, 800, 600));
    desktop.appKnobs(pid).answer = Answer::failsQuickly;
    desktop.appKnobs(pid).latency = 0.5;
    ax.setLimit(1.0f);
    ax.applyLimit(desktop.element(notes));
    EXPECT_FALSE(ax.set(desktop.element(notes), platform::AXAttribute::position, base::Point { 5, 5 }).timedOut);
    // The limit is not applied to the element again here: the failure takes 0.5 s as before, and
    // only the rule's threshold has moved.
    ax.setLimit(0.6f);
    EXPECT_TRUE(ax.set(desktop.element(notes), platform::AXAttribute::position, base::Point { 5, 5 }).timedOut);
}

TEST_F(AXCalls, WritesReportOnlyTimeoutsAndAreNotCounted)
{
    const ProcessId pid = app(10, "org.example.Notes");
    const auto notes = window(pid, "Notes", Rect(0, 25, 800, 600));
    const AX::Counts before = ax.counts();

    // The title cannot be written, which is an immediate refusal. It comes back in the error and
    // must not be taken for a slow application.
    const AX::Call refused = ax.set(desktop.element(notes), platform::AXAttribute::title, "Renamed");
    EXPECT_EQ(refused.error, AXError::other);
    EXPECT_FALSE(refused.timedOut);

    desktop.windowKnobs(notes).answer = Answer::hangs;
    ax.applyLimit(desktop.element(notes));
    EXPECT_TRUE(ax.set(desktop.element(notes), platform::AXAttribute::position, base::Point { 5, 5 }).timedOut);
    EXPECT_TRUE(ax.perform(desktop.element(notes), platform::AXAction::raise).timedOut);
    // The copy dates from before the first write, so this covers the refusal, the timed-out write
    // and the timed-out action together.
    EXPECT_EQ(ax.counts(), before);
}

// A typed read of an attribute that holds another type gives nullopt instead of a converted value.
TEST_F(AXCalls, TypedReadsGiveNothingForAnotherType)
{
    const ProcessId pid = app(10, "org.example.Notes");
    const auto notes = window(pid, "Notes", Rect(0, 25, 800, 600));
    const auto element = desktop.element(notes);
    EXPECT_EQ(ax.point(element, platform::AXAttribute::position), (base::Point { 0, 25 }));
    EXPECT_EQ(ax.size(element, platform::AXAttribute::size), (base::Size { 800, 600 }));
    EXPECT_EQ(ax.point(element, platform::AXAttribute::size), std::nullopt);
    EXPECT_EQ(ax.size(element, platform::AXAttribute::title), std::nullopt);
    EXPECT_EQ(ax.string(element, platform::AXAttribute::title), "Notes");
    EXPECT_FALSE(ax.flag(element, platform::AXAttribute::minimized));
    // Six typed calls make six reads: the two with the wrong type count too, since the attribute
    // had to be fetched. The total can be compared directly because nothing was read earlier in
    // this test.
    EXPECT_EQ(ax.counts().reads, 6);
}

// One call fetches several attributes but is counted as if each had been read alone. A frame
// stands for two, position and size, so title and frame make 3, and all six fields make 7.
TEST_F(AXCalls, AWindowReadCountsTheAttributeReadsItStandsForAndTimesOutOnce)
{
    struct Row {
        const char* name;
        platform::AXWindowFields fields;
        std::optional<platform::AXAttribute> unsupported;
        Answer answer;
        std::int64_t reads;
        std::int64_t timeouts;
    };
    // The size is counted only once a position was obtained. That is why the hung window shows 3
    // reads, title, position and maximized, where an answering one would show 4.
    const Row rows[] = {
        { "title and frame", { .title = true, .frame = true }, std::nullopt, Answer::normally, 3, 0 },
        { "the size is not read without a position", { .frame = true }, platform::AXAttribute::position,
            Answer::normally, 1, 0 },
        { "every field of a scan",
            { .document = true,
                .title = true,
                .frame = true,
                .minimized = true,
                .fullScreen = true,
                .maximized = true },
            std::nullopt, Answer::normally, 7, 0 },
        { "a window that does not answer: one timeout", { .title = true, .frame = true, .maximized = true },
            std::nullopt, Answer::hangs, 3, 1 },
    };
    const ProcessId pid = app(10, "org.example.Notes");
    const auto notes = window(pid, "Notes", Rect(0, 25, 800, 600));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one application, so an attribute marked unsupported for one row must be
        // cleared before the next.
        desktop.appKnobs(pid).unsupported.clear();
        if (row.unsupported)
            desktop.appKnobs(pid).unsupported.insert(*row.unsupported);
        desktop.windowKnobs(notes).answer = row.answer;
        ax.applyLimit(desktop.element(notes));
        const AX::Counts before = ax.counts();
        const platform::AXWindowRead read = ax.readWindow(desktop.element(notes), row.fields);
        EXPECT_EQ(ax.counts().reads - before.reads, row.reads);
        EXPECT_EQ(ax.counts().timeouts - before.timeouts, row.timeouts);
        EXPECT_EQ(read.error == AXError::cannotComplete, row.answer == Answer::hangs);
    }
}

TEST_F(AXCalls, TheWindowNumberFunctionIsLookedUpOnce)
{
    const ProcessId pid = app(10, "org.example.Notes");
    const auto notes = window(pid, "Notes", Rect(0, 25, 800, 600));
    desktop.setWindowNumber(notes, 4711);
    // Stops the test here if there is no number, because the next line dereferences the optional.
    ASSERT_TRUE(ax.windowNumber(desktop.element(notes)).has_value());
    EXPECT_EQ(ax.windowNumber(desktop.element(notes))->number, 4711u);
    // The function disappears after ax has already used it. ax must keep what it found, while an
    // object made afterwards finds nothing and gives no number.
    desktop.setWindowNumberFunction(false);
    EXPECT_TRUE(ax.hasWindowNumberFunction());

    AX without(services.accessibility, services.clock);
    EXPECT_FALSE(without.hasWindowNumberFunction());
    EXPECT_FALSE(without.windowNumber(desktop.element(notes)).has_value());
}
