/*
 * Checks how the planner decides, window by window, whether to move it, leave it in place, skip it
 * with a reason or say nothing. The single-window form takes an optional target and runs its tests
 * in a fixed order, so the first matching reason is the one reported. The batch form sorts the
 * windows by id, looks up each one's target and exclusion, and pairs the window with its decision.
 */
#include "BrantleCore/Restore/RestorePlanner.h"

#include <gtest/gtest.h>

#include <cmath>

using base::Rect;
using base::WindowId;
using brantle::RestoreDecision;
using brantle::RestorePlanner;
using brantle::SkipReason;
using brantle::WindowFacts;
using Unknowns = RestorePlanner::Unknowns;
using Excluded = RestorePlanner::Excluded;

namespace {

// The target used throughout. The default frame of window() lies 100 points away on both axes, so
// without any flag set the answer is a move.
const Rect home(100, 100, 800, 600);

WindowFacts window(std::uint64_t id, const char* app, std::optional<Rect> frame = Rect(0, 0, 800, 600))
{
    WindowFacts facts;
    facts.id = WindowId { id };
    facts.bundleID = app;
    facts.frame = frame;
    return facts;
}

} // namespace

TEST(SkipReason, RawValuesAndTexts)
{
    const auto all = SkipReason::allCases();
    ASSERT_EQ(all.size(), 7u);
    // Together with the count, the first and last entries catch a reason added at either end of
    // the list.
    EXPECT_EQ(all.front(), SkipReason::minimized);
    EXPECT_EQ(all.back(), SkipReason::waitingForDisplay);
    for (SkipReason reason : all) {
        SCOPED_TRACE(reason.raw());
        EXPECT_EQ(SkipReason::fromRaw(reason.raw()), reason);
    }
    EXPECT_EQ(SkipReason(SkipReason::fullScreen).text(), "full screen");
    EXPECT_EQ(SkipReason(SkipReason::refusedSize).text(), "app refused size");
    EXPECT_EQ(SkipReason(SkipReason::waitingForDisplay).text(), "minimized until its monitor returns");
    EXPECT_EQ(SkipReason::fromRaw("full screen"), std::nullopt) << "the text is not a raw value";
    EXPECT_EQ(SkipReason::fromRaw("FullScreen"), std::nullopt);
}

TEST(RestorePlanner, WindowsWithoutATargetAreReportedOnlyWhenAskedAndUnknown)
{
    struct Row {
        const char* name;
        Excluded excluded;
        bool remembered;
        Unknowns unknowns;
        RestoreDecision expected;
    };
    // Without a target the answer is none unless three things hold: reporting was asked for, the
    // application is not excluded and the window is not remembered. Each later row breaks one of
    // them.
    const Row rows[] = {
        { "not asked", Excluded::no, false, Unknowns::ignore, RestoreDecision::none() },
        { "asked", Excluded::no, false, Unknowns::report, RestoreDecision::skip(SkipReason::noMemory) },
        { "asked but excluded", Excluded::yes, false, Unknowns::report, RestoreDecision::none() },
        { "asked but remembered", Excluded::no, true, Unknowns::report, RestoreDecision::none() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowFacts facts = window(1, "com.a");
        facts.remembered = row.remembered;
        EXPECT_EQ(RestorePlanner::decide(facts, std::nullopt, row.excluded, row.unknowns), row.expected);
    }
}

TEST(RestorePlanner, AWindowWithATargetIsTestedInOrder)
{
    struct Row {
        const char* name;
        WindowFacts facts;
        Excluded excluded;
        RestoreDecision expected;
    };
    // Builds a window with flags set inline, so a table row can state its facts in one expression.
    // The lambdas passed in capture nothing, which lets them convert to a plain function pointer.
    const auto with = [](void (*set)(WindowFacts&)) {
        WindowFacts facts = window(1, "com.a");
        set(facts);
        return facts;
    };
    // The flag rows set several flags at once and expect the reason that is tested first:
    // excluded, minimized, full screen, other Space. A missing frame or one with NaN cannot be
    // compared with the target and gives refusedSize. In the last rows each edge may differ by up
    // to 2 points: x 98 against 100 is in place, 97.5 is a move, and a height of 602.5 against 600
    // is also a move. A move carries the target, not the current frame.
    const Row rows[] = {
        { "exclusion comes first", with([](WindowFacts& f) { f.minimized = f.fullScreen = f.otherSpace = true; }),
            Excluded::yes, RestoreDecision::skip(SkipReason::excluded) },
        { "minimized before full screen", with([](WindowFacts& f) { f.minimized = f.fullScreen = true; }), Excluded::no,
            RestoreDecision::skip(SkipReason::minimized) },
        { "full screen before other Space", with([](WindowFacts& f) { f.fullScreen = f.otherSpace = true; }),
            Excluded::no, RestoreDecision::skip(SkipReason::fullScreen) },
        { "other Space", with([](WindowFacts& f) { f.otherSpace = true; }), Excluded::no,
            RestoreDecision::skip(SkipReason::otherSpace) },
        { "unknown frame, even at the target", window(1, "com.a", std::nullopt), Excluded::no,
            RestoreDecision::skip(SkipReason::refusedSize) },
        { "frame that is not finite", window(1, "com.a", Rect(NAN, 100, 800, 600)), Excluded::no,
            RestoreDecision::skip(SkipReason::refusedSize) },
        { "elsewhere", window(1, "com.a", Rect(0, 0, 800, 600)), Excluded::no, RestoreDecision::move(home) },
        { "2 points left: in place", window(1, "com.a", Rect(98, 100, 800, 600)), Excluded::no,
            RestoreDecision::inPlace() },
        { "2.5 points left: moved", window(1, "com.a", Rect(97.5, 100, 800, 600)), Excluded::no,
            RestoreDecision::move(home) },
        { "2.5 points taller: moved", window(1, "com.a", Rect(100, 100, 800, 602.5)), Excluded::no,
            RestoreDecision::move(home) },
        { "exactly there", window(1, "com.a", home), Excluded::no, RestoreDecision::inPlace() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RestorePlanner::decide(row.facts, home, row.excluded, Unknowns::ignore), row.expected);
    }
}

TEST(RestorePlanner, TheBatchIsOrderedByIdAndLooksUpTargetsAndExclusions)
{
    // The ids are out of order on purpose. 0xfffffffffffffff0 would be -16 as a signed number and
    // sort first, so finding it last shows that ids compare unsigned. Id 2 appears twice under
    // different applications to test how ties are handled.
    const std::vector<WindowFacts> windows = {
        window(30, "com.c"),
        window(2, "com.b"),
        window(1, "caf\u00e9.app"),
        window(0xffff'ffff'ffff'fff0, "com.a"),
        window(2, "com.b.second"),
    };
    // Window 30 has no target and is reported as noMemory. Target 99 has no window and must not
    // produce a decision.
    const std::map<WindowId, Rect> targets = {
        { WindowId { 1 }, home },
        { WindowId { 2 }, home },
        { WindowId { 0xffff'ffff'ffff'fff0 }, home },
        { WindowId { 99 }, home },
    };
    // The accented exclusion is decomposed while the window's identifier is composed, so the
    // lookup has to compare them as Unicode texts. Excluding com.b.second must not affect com.b,
    // though both windows have id 2.
    const auto decisions
        = RestorePlanner::decide(windows, targets, { "cafe\u0301.app", "com.b.second" }, Unknowns::report);

    // Stop here on a wrong count, because the loop and the check after it index both lists by
    // position.
    ASSERT_EQ(decisions.size(), 5u);
    const std::pair<std::uint64_t, RestoreDecision> expected[] = {
        { 1, RestoreDecision::skip(SkipReason::excluded) },
        { 2, RestoreDecision::move(home) },
        { 2, RestoreDecision::skip(SkipReason::excluded) },
        { 30, RestoreDecision::skip(SkipReason::noMemory) },
        { 0xffff'ffff'ffff'fff0, RestoreDecision::move(home) },
    };
    for (std::size_t i = 0; i < decisions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(base::raw(decisions[i].first.id), expected[i].first);
        EXPECT_EQ(decisions[i].second, expected[i].second);
    }
    // The two windows with id 2 are told apart by application: com.b came first in the input and
    // must stay first, which needs a stable sort.
    EXPECT_EQ(decisions[1].first.bundleID, "com.b") << "equal ids keep their input order";
    EXPECT_TRUE(RestorePlanner::decide({}, targets, {}, Unknowns::report).empty());
}
