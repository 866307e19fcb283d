/*
 * Takes the welcome window through its life on a simulated desktop: shown, waiting for access,
 * granted, then closed by its timer or by the user. Access and time both come from the fixture's
 * desktop, so a test calls setTrusted() and then advance() before it expects the card to change.
 * Closing ends the window and counts in closes, while hiding leaves the same window in place and
 * counts nothing. Widgets are looked up by object name at each use, since a later show() may have
 * made a new window.
 */
#include "ViewTest.h"

#include "Brantle/UI/OnboardingModel.h"
#include "Brantle/UI/OnboardingView.h"
#include "Brantle/UI/OnboardingWindow.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using brantle::OnboardingModel;
using brantle::OnboardingView;
using brantle::OnboardingWindow;

namespace {

const char* const needed
    = "Needed to read and move windows: start a window manager that follows the EWMH standard (most "
      "desktops run one).";
const char* const granted = "A window manager is running. Brantle can move your windows.";

class OnboardingTest : public ViewTest {
protected:
    OnboardingTest()
    {
        // Access is missing unless a test grants it. Whether that happens before or after show()
        // matters: only access that arrives later starts the closing countdown.
        desktop.setTrusted(false);
        closed = onboarding.closed.connect([this] { ++closes; });
    }

    QWidget* window() { return onboarding.window(); }
    // Gives null when there is no window or no such widget, so it can also check that something is
    // absent. The two text helpers below dereference the result and need an open window.
    template <class Widget> Widget* child(const char* name)
    {
        return window() ? window()->findChild<Widget*>(QString::fromLatin1(name)) : nullptr;
    }
    std::string cardText() { return child<QLabel>("cardText")->text().toStdString(); }
    std::string doneTitle() { return child<QPushButton>("done")->text().toStdString(); }
    // Carries out deletions that were left to the event loop, which does not run between the steps
    // of a test.
    void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    int closes = 0;
    platform::Connection closed;
    // A fixed screen area of 1440 x 875, from which the tests can compute where the window must
    // appear.
    OnboardingWindow onboarding { { desktop.platform().trust, desktop.clock(), timer(),
        [] { return std::optional<QRect>(QRect(0, 0, 1440, 875)); } } };
};

TEST_F(OnboardingTest, AccessArrivingTurnsTheCardGreenAndClosesTwoSecondsLater)
{
    onboarding.show(false);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->windowTitle().toStdString(), "Welcome to Brantle");
    EXPECT_EQ(window()->width(), 460);
    EXPECT_GT(window()->height(), 200);
    // Centred in the area: the left edge is at (1440 - 460) / 2 = 490. The top uses the real
    // height, as that follows the content.
    EXPECT_EQ(window()->pos(), QPoint((1440 - 460) / 2, (875 - window()->height()) / 2));
    EXPECT_EQ(cardText(), needed);
    EXPECT_EQ(doneTitle(), "Later");
    EXPECT_TRUE(child<QPushButton>("openSettings")->isVisible());

    // Time passing without access changes nothing and starts no countdown.
    desktop.advance(1.2);
    EXPECT_EQ(cardText(), needed);

    desktop.setTrusted(true);
    desktop.advance(1.0);
    EXPECT_EQ(cardText(), granted);
    EXPECT_EQ(doneTitle(), "Done");
    EXPECT_FALSE(child<QPushButton>("openSettings")->isVisible());

    // The clock reads 3.9 s after this step and 4.5 s after the next. Access was granted at 1.2 s
    // and seen by 2.2 s, so the close two seconds after it was seen falls between the two checks.
    desktop.advance(1.7);
    EXPECT_NE(window(), nullptr);
    EXPECT_EQ(closes, 0);
    desktop.advance(0.6);
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(closes, 1);
}

// The window once kept a height of 380 whatever its content, with an empty band
// of about 85 px under "Done".
TEST_F(OnboardingTest, RegressionNoEmptyBandUnderTheFooter)
{
    struct Row {
        const char* name;
        bool trusted;
        bool mirelleRunning;
    };
    const Row rows[] = {
        { "access missing", false, false },
        { "access there", true, false },
        { "paused for Mirelle", false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.setTrusted(row.trusted);
        onboarding.show(row.mirelleRunning);
        ASSERT_NE(window(), nullptr);
        auto* done = child<QPushButton>("done");
        // The button's lower edge in window coordinates; mapTo() is needed because the button's
        // own position is relative to its parent.
        const int bottom = done->mapTo(window(), QPoint(0, done->height())).y();
        // The view's own padding, nothing more.
        EXPECT_EQ(window()->height() - bottom, 24);
        // The distance between the pointers is the row's index, so the pictures are numbered 0 to
        // 2.
        savePicture(*window(), QStringLiteral("onboarding-window-") + QString::number(&row - rows));
        // Each row needs a window of its own, because show() on an open one keeps the content it
        // was made with.
        onboarding.close();
        settle();
    }
}

// Regression: a welcome window the window manager had minimized stayed
// minimized when it was asked for again (the status menu's access line).
TEST_F(OnboardingTest, RegressionShowingAgainBringsAMinimizedWindowBack)
{
    onboarding.show(false);
    ASSERT_NE(window(), nullptr);
    window()->setWindowState(window()->windowState() | Qt::WindowMinimized);
    // Makes sure the window really was minimized; otherwise the check after the second show()
    // would prove nothing.
    ASSERT_TRUE(window()->isMinimized());

    onboarding.show(false);
    EXPECT_FALSE(window()->isMinimized());
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(OnboardingTest, TheWindowFollowsItsContentWhenAccessArrives)
{
    onboarding.show(false);
    desktop.setTrusted(true);
    desktop.advance(1.0);
    ASSERT_NE(window(), nullptr);
    // The changed card only posts a request for a new layout. It is delivered here, so that the
    // height is measured after the window has adapted.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* done = child<QPushButton>("done");
    EXPECT_EQ(window()->height() - done->mapTo(window(), QPoint(0, done->height())).y(), 24);
}

TEST_F(OnboardingTest, AccessRevokedTurnsTheCardBack)
{
    desktop.setTrusted(true);
    onboarding.show(false);
    EXPECT_EQ(cardText(), granted);
    desktop.setTrusted(false);
    desktop.advance(1.1);
    EXPECT_EQ(cardText(), needed);
    EXPECT_EQ(doneTitle(), "Later");
    EXPECT_TRUE(child<QPushButton>("openSettings")->isVisible());
    // A model that started with access never closes its window by itself.
    desktop.advance(10);
    EXPECT_NE(window(), nullptr);
}

TEST_F(OnboardingTest, LaterClosesAndCompletesOnboarding)
{
    onboarding.show(false);
    // "Later" finishes the welcome too: closed is signalled once although access is still missing.
    child<QPushButton>("done")->click();
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(closes, 1);
}

TEST_F(OnboardingTest, OpenSettingsAsksThePlatform)
{
    onboarding.show(false);
    child<QPushButton>("openSettings")->click();
    // One click does both: it asks for access and opens the system's settings.
    EXPECT_EQ(desktop.trustPrompts(), 1);
    EXPECT_EQ(desktop.accessibilitySettingsOpened(), 1);
}

TEST_F(OnboardingTest, ShowingAgainOnlyBringsTheSameWindowForward)
{
    onboarding.show(true);
    QWidget* first = window();
    EXPECT_NE(child<QLabel>("pausedNote"), nullptr);
    onboarding.show(false);
    EXPECT_EQ(window(), first);
    // It keeps the note it was made with.
    EXPECT_NE(child<QLabel>("pausedNote"), nullptr);
}

TEST_F(OnboardingTest, TheCloseButtonOnlyHidesAndThePollGoesOn)
{
    onboarding.show(false);
    QWidget* first = window();
    // Closing the widget only hides it, so window() still returns it and the welcome does not
    // count as finished.
    first->close();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(window(), first);
    EXPECT_EQ(closes, 0);

    // Access arriving while hidden still closes it two seconds later.
    desktop.setTrusted(true);
    desktop.advance(1.1);
    EXPECT_EQ(cardText(), granted);
    onboarding.show(false);
    EXPECT_EQ(window(), first);
    EXPECT_TRUE(first->isVisible());
    // Showing the window in between neither cancels nor restarts the countdown: access was seen
    // within 1.1 s, so the close is due by 3.1 s, and the clock now reaches 3.4 s.
    desktop.advance(2.3);
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(closes, 1);
}

TEST_F(OnboardingTest, EscapeAndCtrlWHideItAsTheCloseButtonDoes)
{
    // One window serves all the keys: each pass hides it and the next show() brings it back.
    for (const CloseKey& key : closeKeys) {
        SCOPED_TRACE(key.name);
        onboarding.show(false);
        QWidget* shown = window();
        press(*shown, key);
        EXPECT_FALSE(shown->isVisible());
        EXPECT_EQ(window(), shown) << "hidden, not closed";
        EXPECT_EQ(closes, 0);
    }
}

TEST_F(OnboardingTest, AClosedWindowsTimerNeverClosesTheNextWindow)
{
    onboarding.show(false);
    desktop.setTrusted(true);
    desktop.advance(1.1); // access arrived: the close is 2 s away
    child<QPushButton>("done")->click();
    EXPECT_EQ(closes, 1);
    settle();

    onboarding.show(false);
    QWidget* second = window();
    // Far longer than the first window's countdown. The second window starts with access already
    // there, so it has no countdown of its own, and any close here would come from the old timer.
    desktop.advance(5);
    EXPECT_EQ(window(), second);
    EXPECT_EQ(closes, 1);
}

TEST_F(OnboardingTest, QuietWindowsShowWithoutTakingTheFocus)
{
    // Set before show(), because Qt reads the attribute at the moment the window is shown.
    onboarding.setQuiet(true);
    onboarding.show(false);
    EXPECT_TRUE(window()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(OnboardingTest, ThePausedNoteShowsOnlyWhileTheSiblingRuns)
{
    // Both views share one model, so the note can only come from the argument that says whether
    // the sibling runs. The model is declared first and therefore outlives them.
    OnboardingModel model(desktop.platform().trust, desktop.clock(), timer());
    OnboardingView plain(model, OnboardingView::Mirelle::notRunning, [] {});
    OnboardingView paused(model, OnboardingView::Mirelle::running, [] {});
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("pausedNote")), nullptr);
    auto* note = paused.findChild<QLabel*>(QStringLiteral("pausedNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text().toStdString(), "Mirelle already restores your windows; Brantle is paused while it runs.");
}

// The window while access is missing and once it arrived, and the view that
// says Brantle is paused: each painted with its texts whole.
TEST_F(OnboardingTest, EveryStatePaintsItsTextsWhole)
{
    onboarding.show(false);
    savePicture(*window(), QStringLiteral("onboarding"));
    desktop.setTrusted(true);
    desktop.advance(1.1);
    savePicture(*window(), QStringLiteral("onboarding-granted"));

    desktop.setTrusted(false);
    OnboardingModel model(desktop.platform().trust, desktop.clock(), timer());
    OnboardingView paused(model, OnboardingView::Mirelle::running, [] {});
    // Outside a window nothing gives the view a size, so it takes the one its content asks for
    // before it is painted.
    paused.adjustSize();
    savePicture(paused, QStringLiteral("onboarding-paused"));
}

} // namespace
