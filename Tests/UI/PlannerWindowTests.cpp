// The planner window over an organizer on the simulated desktop: one panel
// however often it opens, a fresh view each time, the planner marked seen at
// every closing, "Organize" closing the panel before the run, and the list's
// "Clear All Homes" also emptying the legacy pins.

// The organizer's fixture before any Qt header (see PlannerWindow.cpp).
#include "App/Organize/OrganizerFixture.h"

#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/HomesAppList.h"
#include "Brantle/UI/Planner/HomesPreview.h"
#include "Brantle/UI/Planner/PlannerFrame.h"
#include "Brantle/UI/PlannerWindow.h"
#include "Support/ViewChecks.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using brantle::PlannerView;
using brantle::PlannerWindow;
using organizer_test::MailAndNotes;
using organizer_test::OrganizerWorld;
using platform::sim::Display;

// Mail and Notes on a desktop whose organizer has read its windows, with the
// settings store installed as the program installs it and the planner never
// seen.
class PlannerWindowTest : public ::testing::Test {
protected:
    // The displays are a parameter so that a derived fixture can run the same setup on another
    // screen.
    explicit PlannerWindowTest(std::vector<Display> displays = { restorer_test::builtIn() })
        : world(std::move(displays))
        , desk(world)
    {
        world.prefs.setPlannerSeen(false);
        world.startOrganizer();
        // Reading the windows is queued work, so the simulated desktop has to run until idle
        // before the planner window is built. Tests that count pending reads also rely on none
        // being left over from this setup.
        world.organizer->refreshHomes();
        world.desktop.runUntilIdle();
        window = std::make_unique<PlannerWindow>(
            world.organizer, world.desktop.platform().screens, world.desktop.platform().pointer);
    }

    // Widgets may still be waiting for deletion once the window is gone. Their deletion events are
    // delivered here, while the world, the settings and the names they may use still exist.
    ~PlannerWindowTest() override
    {
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Call only after show(), since there is no view before that. The check is an EXPECT because
    // gtest's ASSERT macros return without a value and cannot be used in a function that returns
    // one.
    PlannerView& view()
    {
        PlannerView* shown = window->view();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    // Also needs an earlier show(), because the dialog is null until then.
    QDialog& panel() { return *window->panel().panel(); }
    // Reads the store underneath the settings object, so a test can tell a value that was written
    // from one the settings merely answer.
    std::optional<platform::DefaultsValue> stored(std::string_view key) { return world.desktop.defaults().object(key); }

    // The order matters: the members below refer to the world, and members are destroyed in
    // reverse, so the world goes last.
    OrganizerWorld world;
    MailAndNotes desk;
    brantle::Prefs::Installation prefsInstallation { world.prefs };
    brantle::HomeNames::Installation names { world.desktop.platform().workspace };
    std::unique_ptr<PlannerWindow> window;
};

// Delivers posted events first, so pending layout and update requests are settled before the
// picture is taken.
void savePicture(QWidget& widget, const QString& name)
{
    QCoreApplication::sendPostedEvents();
    view_checks::savePicture(widget, QStringLiteral(BRANTLE_UI_PICTURES), name);
}

} // namespace

TEST_F(PlannerWindowTest, ShowsTheCanvasOverTheListInTheFrame)
{
    // Neither the view nor the dialog exists until the first show.
    EXPECT_EQ(window->view(), nullptr);
    EXPECT_EQ(window->panel().panel(), nullptr);
    window->show();
    QApplication::processEvents();

    EXPECT_TRUE(window->panel().isVisible());
    EXPECT_EQ(panel().size(), QSize(640, 600));
    EXPECT_EQ(view().preview()->height(), PlannerView::canvasHeight);
    EXPECT_TRUE(view().preview()->showsCanvas());
    EXPECT_EQ(view().list()->rows().size(), 2u);
    auto* scroll = view().findChild<QScrollArea*>(QStringLiteral("plannerAppsScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GE(scroll->height(), PlannerView::listMinimumHeight);
    // Regression: an empty scroll bar stood beside the short list.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(view().frame()->organizeButton()->isEnabled());
    EXPECT_FALSE(view().selected());
    savePicture(panel(), "planner-window");
}

TEST_F(PlannerWindowTest, OpeningTwiceKeepsOnePanelAndStartsAFreshView)
{
    window->show();
    QApplication::processEvents();
    QDialog* first = &panel();
    // A pick in the list is the view's selection, shared with the canvas.
    brantle::AppRow& row = *view().list()->rows().front();
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&row, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&row, &release);
    const std::string picked = row.bundleID();
    const brantle::Selection before = view().selected();
    // Proves that there was a selection to lose; otherwise the later check for a fresh view would
    // pass without meaning anything.
    EXPECT_EQ(before, brantle::Selection(picked));
    // Any size other than 640 x 600 will do, so that the later size check proves a reset.
    panel().resize(700, 650);

    window->show();
    QApplication::processEvents();
    EXPECT_EQ(&panel(), first) << "one panel";
    EXPECT_FALSE(view().selected()) << "a fresh view";
    EXPECT_EQ(panel().size(), QSize(640, 600));
    // Closing is what sets this flag, so it would be true if the second show had gone through a
    // close.
    EXPECT_FALSE(world.prefs.plannerSeen()) << "showing again is no closing";
}

// Regression: a planner the window manager had minimized stayed minimized when
// it was asked for again (the organize key, the status menu).
TEST_F(PlannerWindowTest, RegressionShowingAgainBringsAMinimizedPanelBack)
{
    window->show();
    QApplication::processEvents();
    // Adds the minimized bit and keeps the other state bits. The assertion after it makes sure the
    // platform really reports the state; without that the test could pass with nothing to restore.
    panel().setWindowState(panel().windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(panel().isMinimized());

    window->show();
    QApplication::processEvents();
    EXPECT_FALSE(panel().isMinimized());
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(PlannerWindowTest, ClosingMarksThePlannerSeenAndOrganizesNothing)
{
    window->show();
    QApplication::processEvents();
    panel().close();
    EXPECT_FALSE(window->panel().isVisible());
    EXPECT_TRUE(world.prefs.plannerSeen());
    // Checked in the store as well, so the flag is known to be written under its key and not just
    // held in memory.
    EXPECT_EQ(stored("organizePlannerSeen"), std::optional<platform::DefaultsValue>(true));
    world.desktop.runUntilIdle();
    EXPECT_FALSE(world.organizer->lastRun()) << "no run";
}

TEST_F(PlannerWindowTest, CancelClosesWithoutOrganizing)
{
    window->show();
    QApplication::processEvents();
    view().frame()->cancelButton()->click();
    EXPECT_FALSE(window->panel().isVisible());
    EXPECT_TRUE(world.prefs.plannerSeen());
    world.desktop.runUntilIdle();
    EXPECT_FALSE(world.organizer->lastRun()) << "no run";
}

TEST_F(PlannerWindowTest, OrganizeClosesThePanelFirstThenOrganizes)
{
    window->show();
    QApplication::processEvents();
    // A run starts by reading the windows.
    std::optional<std::size_t> readsWhenClosed;
    // The flag changes during closing, which makes its change callback a probe for that moment.
    // Zero reads here and one after the click together prove the order: close first, then run.
    world.prefs.onChange(brantle::Prefs::Setting::plannerSeen, &world.prefs,
        [&] { readsWhenClosed = world.desktop.scanQueue().pendingCount(); });
    view().frame()->organizeButton()->click();
    EXPECT_EQ(readsWhenClosed, std::optional<std::size_t>(0)) << "closed before the run started";
    EXPECT_FALSE(window->panel().isVisible());
    EXPECT_EQ(world.desktop.scanQueue().pendingCount(), 1u) << "the run started";
    EXPECT_EQ(stored("organizePlannerSeen"), std::optional<platform::DefaultsValue>(true));
    world.desktop.runUntilIdle();
    // The queued reads are finished first, then the simulated clock moves past the organizer's
    // check delay, with 0.2 to spare, before the result is looked at.
    world.desktop.advance(brantle::Organizer::checkDelay + 0.2);
    EXPECT_TRUE(world.organizer->lastRun());
}

TEST_F(PlannerWindowTest, ClearAllHomesAlsoEmptiesTheLegacyPins)
{
    quorvel::AppHomes homes;
    // A home with a display but no area is enough to enable the button. It is set before the
    // window opens, so the view starts with it.
    homes.set("com.example.mail", quorvel::HomeDisplay { std::nullopt, "Built-in Display", 1440, 900 }, std::nullopt);
    world.prefs.setHomes(homes);
    window->show();
    QApplication::processEvents();
    QPushButton* clearAll = view().list()->clearAllButton();
    ASSERT_TRUE(clearAll->isEnabled());
    // With the key removed first, finding it again afterwards proves that the click wrote it. An
    // empty answer from pins() could not, as a missing key may look the same.
    world.desktop.defaults().remove("organizePins");
    clearAll->click();
    EXPECT_TRUE(world.prefs.homes().isEmpty());
    EXPECT_TRUE(world.prefs.pins().empty());
    EXPECT_TRUE(stored("organizePins")) << "an empty pin map is written";
    // The button follows the cleared homes while the view stays open.
    EXPECT_FALSE(view().list()->clearAllButton()->isEnabled());
}

TEST_F(PlannerWindowTest, WithoutAccessibilityOrganizeIsOffAndThePreviewSaysWhy)
{
    world.desktop.setTrusted(false);
    // Simulated time, so nothing really waits.
    world.desktop.advance(60); // noticed at the next sweep
    ASSERT_FALSE(world.restorer->canOrganize());
    window->show();
    QApplication::processEvents();
    EXPECT_FALSE(view().frame()->organizeButton()->isEnabled());
    EXPECT_FALSE(view().preview()->showsCanvas());
    EXPECT_EQ(view().preview()->placeholderLabel()->text().toStdString(),
        "The preview needs a window manager (and Mirelle not running).");
    EXPECT_TRUE(view().list()->rows().empty());
    savePicture(panel(), "planner-window-unavailable");
}

namespace {

// A screen whose visible frame is 600 x 500 points.
class SmallScreenTest : public PlannerWindowTest {
protected:
    // The visible frame is 40 points shorter than the screen, so a size computed from the whole
    // screen would come out 500 high and fail the test.
    SmallScreenTest()
        : PlannerWindowTest({ Display { { 0, 0, 600, 540 }, { 0, 0, 600, 500 }, "Small", 1, "UUID-SMALL" } })
    {
    }
};

} // namespace

TEST_F(SmallScreenTest, TheContentIsTheVisibleFrameLessForty)
{
    world.desktop.setMouseLocation({ 300, 300 });
    window->show();
    QApplication::processEvents();
    // 600 - 40 = 560 and 500 - 40 = 460, both below the requested 640 x 600, so both sides are
    // limited.
    EXPECT_EQ(panel().size(), QSize(560, 460));
}
