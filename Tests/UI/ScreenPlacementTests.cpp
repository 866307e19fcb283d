#include "Brantle/UI/ScreenPlacement.h"

#include "Platform/Sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <optional>

using brantle::ScreenPlacement;

namespace {

TEST(ScreenPlacement, FlipsFromThePrimarysBottomLeftCornerToQtsCoordinates)
{
    // The primary (1920 x 1080) sits at Qt's (1920, 0), right of a taller
    // monitor (1920 x 1200) at (0, 0).
    const QPoint primaryCorner(1920, 0);
    struct Row {
        const char* name;
        base::Rect bottomLeft;
        QRect global;
    };
    const Row rows[] = {
        { "primary", { 0, 0, 1920, 1080 }, QRect(1920, 0, 1920, 1080) },
        { "primary under a 30 pt top panel", { 0, 0, 1920, 1050 }, QRect(1920, 30, 1920, 1050) },
        { "the taller monitor on the left", { -1920, -120, 1920, 1200 }, QRect(0, 0, 1920, 1200) },
        { "half points round", { 0.5, 0.4, 100, 100 }, QRect(1921, 980, 100, 100) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScreenPlacement::toGlobal(row.bottomLeft, 1080, primaryCorner), row.global);
    }
}

TEST(ScreenPlacement, CentresOnTheVisibleFrame)
{
    EXPECT_EQ(ScreenPlacement::centred(QRect(100, 50, 1400, 1000), QSize(600, 600)), QPoint(500, 250));
}

TEST(ScreenPlacement, AWindowLargerThanTheFrameKeepsItsTitleBarOnIt)
{
    // 600 x 600 on a 1080p monitor at ratio 2 (960 x 525 below a top panel).
    EXPECT_EQ(ScreenPlacement::centred(QRect(0, 15, 960, 525), QSize(600, 600)), QPoint(180, 15));
    EXPECT_EQ(ScreenPlacement::centred(QRect(0, 0, 500, 500), QSize(600, 600)), QPoint(0, 0));
}

TEST(ScreenPlacement, AWindowTakesItsSizeWhereItFitsCentredWithItsFrameElseWhatFits)
{
    // A title bar of 20 and borders of 1 and 5, as openbox draws them.
    const QMargins openbox(1, 20, 1, 5);
    struct Row {
        const char* name;
        QRect visible;
        QSize wanted;
        QMargins frame;
        QSize fitted;
    };
    const Row rows[] = {
        { "room to spare", QRect(100, 50, 1400, 1000), QSize(600, 600), openbox, QSize(600, 600) },
        { "a frame unknown yet", QRect(0, 0, 600, 600), QSize(600, 600), QMargins(), QSize(600, 600) },
        { "exactly room for the frame under the centred window", QRect(0, 0, 604, 650), QSize(600, 600), openbox,
            QSize(600, 600) },
        { "one pixel short below", QRect(0, 0, 604, 649), QSize(600, 600), openbox, QSize(600, 599) },
        { "1080p at ratio 2 under a top panel", QRect(0, 20, 960, 520), QSize(600, 600), openbox, QSize(600, 470) },
        { "a screen narrower and lower than the window", QRect(0, 20, 400, 380), QSize(600, 600), openbox,
            QSize(396, 330) },
        { "1080p at ratio 2 before the frame is known: the estimate", QRect(0, 20, 960, 520), QSize(600, 600),
            ScreenPlacement::estimatedFrame(2), QSize(600, 472) },
        { "1080p at ratio 2 with openbox's frame of 1, 20, 1, 1 pixels", QRect(0, 20, 960, 520), QSize(600, 600),
            QMargins(1, 10, 1, 1), QSize(600, 498) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QSize fitted = ScreenPlacement::fitted(row.visible, row.wanted, row.frame);
        EXPECT_EQ(fitted, row.fitted);
        // Centred by its own size, the window's frame stays on the visible
        // frame wherever the window manager puts it: its corner at the window's
        // position (once Qt knows the frame), or the client's (before).
        const QPoint at = ScreenPlacement::centred(row.visible, fitted);
        for (const QRect& frame : { QRect(at, fitted.grownBy(row.frame)), QRect(at, fitted).marginsAdded(row.frame) })
            EXPECT_TRUE(row.visible.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}

// Before a window is first mapped Qt knows no frame, and some window managers
// never publish one: the window is placed for the largest frame of the window
// managers we know (metacity's title bar of 42 pixels, borders of 5) until the
// window manager's own is known. Window managers draw their frames in the X
// server's pixels at every scale, so it shrinks in Qt's pixels.
TEST(ScreenPlacement, TheFrameEstimatedBeforeTheWindowManagerGivesIt)
{
    struct Row {
        const char* name;
        qreal ratio;
        QMargins estimate;
    };
    const Row rows[] = {
        { "scale 1", 1, QMargins(5, 42, 5, 5) },
        { "scale 1.5: rounded up", 1.5, QMargins(4, 28, 4, 4) },
        { "scale 2", 2, QMargins(3, 21, 3, 3) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScreenPlacement::estimatedFrame(row.ratio), row.estimate);
    }
}

TEST(ScreenPlacement, TheFrameToPlaceForIsTheKnownOneElseTheEstimate)
{
    struct Row {
        const char* name;
        QMargins known;
        qreal ratio;
        std::optional<QMargins> taken; // none: the estimate
    };
    const Row rows[] = {
        { "openbox's frame", QMargins(1, 20, 1, 5), 1, QMargins(1, 20, 1, 5) },
        { "none yet", QMargins(), 1, std::nullopt },
        { "none yet at scale 2", QMargins(), 2, std::nullopt },
        // Regression: under load Qt's frame geometry at the first expose was
        // still that of the window before its resize, and the window was sized
        // for a frame of minus 600 points, past the screen's bottom edge.
        { "a frame smaller than the window", QMargins(0, 0, -600, -492), 2, std::nullopt },
        { "one side behind", QMargins(1, 20, 1, -5), 1, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScreenPlacement::frameToPlaceFor(row.known, row.ratio),
            row.taken.value_or(ScreenPlacement::estimatedFrame(row.ratio)));
    }
}

TEST(ScreenPlacement, TheMainScreensVisibleFrameFromThePlatform)
{
    platform::sim::SimDesktop desktop; // one 1440 x 900 display under a 25 pt top bar
    const auto provider = ScreenPlacement::mainScreen(desktop.platform().screens);
    // Offscreen Qt has its one screen at (0, 0).
    EXPECT_EQ(provider(), QRect(0, 25, 1440, 875));
    desktop.setDisplays({});
    EXPECT_EQ(provider(), std::nullopt);
}

} // namespace
