/*
 * Checks when a preview picture is taken again, and whether an existing picture still fits its
 * size. Noted activity leads to a due time, and decision() compares that with the time passed in
 * to answer idle, wait or capture. Requests go past the due time and depend on the last capture
 * and on whether one is running. A capture lasts from began(), or a granted request, until
 * finished(). Times are handed in as plain dates, so the tests need no clock.
 */
#include "VelmorCore/Stages/PreviewPacing.h"

#include <gtest/gtest.h>

using base::Date;
using velmor::PreviewFit;
using velmor::PreviewRefresh;
using Decision = PreviewRefresh::Decision;
using Request = PreviewRefresh::Request;
using Change = PreviewRefresh::Change;

namespace {

// A preview whose last capture began and finished at `shot`.
PreviewRefresh capturedAt(double shot, bool watched = true)
{
    PreviewRefresh preview;
    preview.setWatched(watched);
    // began() sets the time of the last capture and finished() ends the flight; without the second
    // call a later request would be queued.
    preview.began(Date(shot));
    preview.finished();
    return preview;
}

} // namespace

TEST(PreviewRefresh, AFreshPreviewIsIdleAndCapturesOnRequest)
{
    PreviewRefresh preview;
    EXPECT_EQ(preview.due(), std::nullopt);
    EXPECT_EQ(preview.decision(Date(0)), Decision::idle());
    // With no capture so far there is nothing to measure ten seconds from, so a look is due at
    // once.
    EXPECT_TRUE(preview.lookIsDue(Date(0)));
    // A granted request starts the capture itself: the preview is in flight and the shot time is
    // set without a call to began().
    EXPECT_EQ(preview.request(Date(0)), Request::capture);
    EXPECT_TRUE(preview.inFlight());
    EXPECT_EQ(preview.lastShot(), Date(0));
}

TEST(PreviewRefresh, DueAfterSettlingButWithinTheLongestWait)
{
    // The last capture lies so far back that the gap after it cannot delay the due times here.
    PreviewRefresh preview = capturedAt(-100);
    preview.noteActivity(Date(0));
    EXPECT_EQ(preview.due(), Date(2));
    // Settling alone would move the due time to 30 + 2 = 32, but it stays within 20 seconds of the
    // first activity at 0.
    for (int t = 1; t <= 30; ++t)
        preview.noteActivity(Date(t));
    EXPECT_EQ(preview.due(), Date(20));
    EXPECT_EQ(preview.activeSince(), Date(0));
}

TEST(PreviewRefresh, GapSinceTheLastCapture)
{
    struct Row {
        const char* name;
        bool watched;
        Change change;
        Date due;
    };
    // Activity at 1 settles at 3. The gap after the capture at 0 then moves this to 15 when
    // watched and to 60 when not; a structural change is held back by neither gap.
    const Row rows[] = {
        { "watched", true, Change::ordinary, Date(15) },
        { "watched, structural change", true, Change::structural, Date(3) },
        { "not watched", false, Change::ordinary, Date(60) },
        { "not watched, structural change", false, Change::structural, Date(3) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PreviewRefresh preview = capturedAt(0, row.watched);
        preview.noteActivity(Date(1), row.change);
        EXPECT_EQ(preview.due(), row.due);
    }
    // A request is no activity: it still captures a second after the last picture.
    PreviewRefresh unwatched = capturedAt(0, false);
    // No capture is running, so a request that comes too early is dropped instead of queued.
    EXPECT_EQ(unwatched.request(Date(0.875)), Request::skip);
    EXPECT_EQ(unwatched.request(Date(1)), Request::capture);
}

TEST(PreviewRefresh, DecisionCapturesATenthOfASecondEarly)
{
    PreviewRefresh preview = capturedAt(-100);
    preview.noteActivity(Date(0)); // due at 2
    // 1.95 is 0.05 before the due time and counts as due; 1.8 is 0.2 before it, and the wait names
    // the full due time.
    EXPECT_EQ(preview.decision(Date(1.95)), Decision::capture());
    EXPECT_EQ(preview.decision(Date(1.8)), Decision::wait(Date(2)));
    EXPECT_EQ(preview.decision(Date(5)), Decision::capture());
}

TEST(PreviewRefresh, ActivityOlderThanTheLastCaptureIsIdle)
{
    PreviewRefresh preview = capturedAt(10);
    preview.noteActivity(Date(5));
    // due() still gives a time here, so it cannot tell alone whether to capture; decision() also
    // sees that the activity at 5 came before the capture at 10.
    EXPECT_TRUE(preview.due().has_value());
    EXPECT_EQ(preview.decision(Date(100)), Decision::idle());
}

TEST(PreviewRefresh, RequestsDuringACaptureAreQueuedOnce)
{
    struct Row {
        const char* name;
        double firstRequest;
        bool again;
    };
    const Row rows[] = {
        { "first queued request under a second after the start", 0.5, false },
        { "first queued request exactly a second after", 1, true },
        { "first queued request later", 1.5, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PreviewRefresh preview;
        preview.began(Date(0));
        EXPECT_EQ(preview.request(Date(row.firstRequest)), Request::queue);
        // The second request must not replace the first one's time: in the first row, 3 instead of
        // 0.5 would lead to another capture.
        EXPECT_EQ(preview.request(Date(3)), Request::queue);
        EXPECT_EQ(preview.queuedAt(), Date(row.firstRequest));
        // finished() tells whether another capture should follow and empties the queue, so its
        // answer has to be used from this one call.
        EXPECT_EQ(preview.finished(), row.again);
        EXPECT_FALSE(preview.inFlight());
        EXPECT_EQ(preview.queuedAt(), std::nullopt);
    }
}

TEST(PreviewRefresh, ACaptureOrASwitchClearsPendingActivity)
{
    PreviewRefresh preview = capturedAt(-100);
    preview.noteActivity(Date(0), Change::structural);
    preview.switched();
    EXPECT_EQ(preview.due(), std::nullopt);
    EXPECT_FALSE(preview.structural());
    preview.noteActivity(Date(1), Change::structural);
    // Pending activity is gone as soon as the capture begins, before finished() is called.
    preview.began(Date(2));
    EXPECT_EQ(preview.due(), std::nullopt);
    EXPECT_FALSE(preview.structural());
}

TEST(PreviewRefresh, LookIsDueAfterTenSeconds)
{
    const PreviewRefresh preview = capturedAt(0);
    // Exactly ten seconds is not yet enough; the limit has to be passed.
    EXPECT_FALSE(preview.lookIsDue(Date(10)));
    EXPECT_TRUE(preview.lookIsDue(Date(10.125)));
}

TEST(PreviewFit, WithinTwoPointsInEachMeasure)
{
    struct Row {
        const char* name;
        std::optional<base::Size> captured;
        bool fits;
    };
    // Width and height are judged separately, and a difference of 2 still fits: 802 x 598 is off
    // by 2 in both and passes, while 803 x 600 fails on its width alone.
    const Row rows[] = {
        { "two points off each way", base::Size { 802, 598 }, true },
        { "three points wider", base::Size { 803, 600 }, false },
        { "three points lower", base::Size { 800, 597 }, false },
        { "no picture", std::nullopt, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PreviewFit::fits(row.captured, { 800, 600 }), row.fits);
    }
}
