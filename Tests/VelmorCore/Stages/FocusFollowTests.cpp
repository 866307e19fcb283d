/*
 * These tests cover small decisions that depend only on the values passed in: whether a focus
 * change came from the user and how to answer it, how home folders are shortened in text, which
 * guide a launch shows, and what a permission row displays. The last part follows a sweep timer
 * whose state does change, growing its interval while sweeps stay quiet.
 */
#include "VelmorCore/Stages/FocusFollow.h"
#include "VelmorCore/Stages/LaunchGuide.h"
#include "VelmorCore/Stages/PathPrivacy.h"
#include "VelmorCore/Stages/SweepPolicy.h"

#include <gtest/gtest.h>

using base::Date;
using velmor::FocusFollow;
using Action = FocusFollow::Action;

namespace {

// A fixed moment instead of the clock, so the limits can be tested exactly.
const Date now(1000);

// Moments given as seconds before now.
FocusFollow::Moments ago(double input, double activation, double hide)
{
    // A larger number means earlier: ago(5, 0.2, 1.4) has the hide 1.4 s back and the activation
    // 1.2 s after it.
    return { now - input, now - activation, now - hide };
}

} // namespace

TEST(FocusFollow, UserCaused)
{
    struct Row {
        const char* name;
        FocusFollow::Moments moments;
        bool userCaused;
    };
    // Either signal is enough: input less than 1 s old and later than the hide, or an activation
    // less than 1 s old and more than 1.5 s after the hide. All limits are strict. The rows on a
    // limit use values such as 0.5 that binary fractions hold exactly, so rounding cannot tip
    // them.
    const Row rows[] = {
        { "activation 1.2 s after the hide", ago(5, 0.2, 1.4), false },
        { "activation 1.6 s after the hide", ago(5, 0.2, 1.8), true },
        { "activation exactly 1.5 s after the hide", ago(5, 0.5, 2), false },
        { "input before the hide, activation too soon after it", ago(0.5, 0.1, 0.3), false },
        { "input after the hide", ago(0.5, 5, 0.75), true },
        { "input exactly 1 s ago is not recent", ago(1, 5, 10), false },
        { "input just under 1 s ago", ago(0.875, 5, 10), true },
        { "activation exactly 1 s ago is not recent", ago(5, 1, 10), false },
        { "input at the very moment of the hide", ago(0.5, 5, 0.5), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FocusFollow::userCaused(now, row.moments), row.userCaused);
    }
}

TEST(FocusFollow, Decide)
{
    struct Row {
        const char* name;
        FocusFollow::Situation situation;
        Action action;
    };
    // The flags are: managed display, caused by the user, window closed recently, prefers going
    // there. An unmanaged display is left alone, and a recent close outweighs the user; the
    // preference matters only after that.
    const Row rows[] = {
        { "user on a managed display", { true, true, false, false }, Action::bringHere },
        { "user on a managed display, prefers going there", { true, true, false, true }, Action::goThere },
        { "a window closed recently", { true, true, true, true }, Action::refocus },
        { "not the user", { true, false, false, true }, Action::refocus },
        { "unmanaged display", { false, true, false, true }, Action::leave },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FocusFollow::decide(row.situation), row.action);
    }
}

TEST(PathPrivacy, HomeFoldersBecomeTilde)
{
    struct Row {
        const char* in;
        const char* out;
    };
    // The folder is replaced wherever it occurs, even within a longer path, which gives
    // "/Volumes~/a". A name must follow "/Users/"; at the end of the text or before a blank
    // nothing changes.
    const Row rows[] = {
        { "/Users/alice/Projects", "~/Projects" },
        { "see /Users/bob and /Users/carol/x", "see ~ and ~/x" },
        { "/Volumes/Users/dan/a", "/Volumes~/a" },
        { "/Users/", "/Users/" },
        { "/Users/ x", "/Users/ x" },
        { "", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(velmor::PathPrivacy::abbreviate(row.in), row.out);
    }
}

TEST(LaunchGuide, Decide)
{
    using Guide = velmor::LaunchGuide::Guide;
    struct Row {
        const char* name;
        velmor::LaunchGuide::Launch launch;
        Guide guide;
    };
    // The flags are: onboarded, saved state, trusted. With neither of the first two set the full
    // guide appears, even if trust is already given.
    const Row rows[] = {
        { "first launch, trusted", { false, false, true }, Guide::fullGuide },
        { "first launch, not trusted", { false, false, false }, Guide::fullGuide },
        { "onboarded and trusted", { true, false, true }, Guide::none },
        { "saved state, not trusted", { false, true, false }, Guide::accessibilityPage },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(velmor::LaunchGuide::decide(row.launch), row.guide);
    }
}

TEST(ScreenRecordingRow, State)
{
    using State = velmor::ScreenRecordingRow::State;
    struct Row {
        const char* name;
        velmor::ScreenRecordingRow::Permission permission;
        State state;
    };
    // The flags are: previews wanted, granted, asked before. Refusal is shown only after asking;
    // otherwise a missing grant reads as off.
    const Row rows[] = {
        { "previews not wanted", { false, true, true }, State::off },
        { "granted", { true, true, true }, State::on },
        { "asked and refused", { true, false, true }, State::notAllowed },
        { "never asked", { true, false, false }, State::off },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(velmor::ScreenRecordingRow::state(row.permission), row.state);
    }
}

TEST(SweepPolicy, QuietSweepsBackOffToTwoMinutes)
{
    using velmor::SweepPolicy;
    SweepPolicy policy;
    std::vector<double> intervals;
    for (int i = 0; i < 10; ++i) {
        intervals.push_back(policy.interval(SweepPolicy::Observed::all));
        policy.sweepFinished(SweepPolicy::Sweep::quiet);
    }
    // The interval doubles from 25 and stops at 120, since the next step would be 200.
    EXPECT_EQ(intervals, (std::vector<double> { 25, 50, 100, 120, 120, 120, 120, 120, 120, 120 }));
    // Ten quiet sweeps count as three: the counter stops once the longest interval is reached, so
    // it cannot grow without end.
    EXPECT_EQ(policy.quietSweeps(), 3);
    // Partial observation asks for the short interval whatever the count; a sweep that found
    // changes brings it back for full observation too.
    EXPECT_EQ(policy.interval(SweepPolicy::Observed::partly), 25);
    policy.sweepFinished(SweepPolicy::Sweep::changed);
    EXPECT_EQ(policy.interval(SweepPolicy::Observed::all), 25);
    policy.sweepFinished(SweepPolicy::Sweep::quiet);
    policy.reset();
    EXPECT_EQ(policy, SweepPolicy());
}

TEST(SweepPolicy, IdleFromThreeMinutesWithoutInput)
{
    // The limit of 180 s is inclusive, and 179.75 is still too short.
    EXPECT_FALSE(velmor::SweepPolicy::isIdle(now - 179.75, now));
    EXPECT_TRUE(velmor::SweepPolicy::isIdle(now - 180, now));
}
