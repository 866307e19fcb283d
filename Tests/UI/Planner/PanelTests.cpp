/*
 * Runs the planner's panel and frame as real widgets on the offscreen platform, with displays and
 * pointer supplied by a simulated desktop. A test moves the pointer, hands content to the panel,
 * lets Qt process events, then checks the dialog's geometry or the number of reported closings.
 * Input reaches the widgets through buttons, keys and the native window, so the closing paths are
 * tested as a user would take them. The last test works in device-independent pixels and has to
 * hold at scale 1 and 2 alike.
 */
#include "PlannerFixtures.h"
#include "WidgetEvents.h"

#include "Brantle/UI/Planner/HomesAppList.h"
#include "Brantle/UI/Planner/HomesPreview.h"
#include "Brantle/UI/Planner/PlannerFrame.h"
#include "Brantle/UI/Planner/PlannerPanel.h"
#include "Platform/Sim/SimDesktop.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace brantle;
using namespace test;
using SimDisplay = platform::sim::Display;

namespace {

// The platform's displays in bottom-left coordinates: a laptop 1440 x 900
// (25 pt top bar) and, to its right and higher, a small 500 x 440 screen
// whose visible frame is 500 x 400.
std::vector<SimDisplay> displays()
{
    SimDisplay laptop = SimDisplay::make(1, { 0, 0, 1440, 900 }, "Built-in Display");
    // The visible frame ends at y = 500 and the screen at 540; with y growing upwards, the missing
    // 40 points are a strip along the top.
    SimDisplay small { { 1440, 100, 500, 440 }, { 1440, 100, 500, 400 }, "Small", 2, "UUID-SMALL" };
    return { laptop, small };
}

class PanelTest : public ::testing::Test {
protected:
    PanelTest()
        : desktop(displays())
        , panel(desktop.platform().screens, desktop.platform().pointer, [] { return QPoint(0, 0); })
    {
        // A counter rather than a flag, so that one closing reported twice shows up.
        panel.onClose = [this] { ++closings; };
    }

    // The object name lets a test tell which content the panel holds after it has taken ownership.
    std::unique_ptr<QWidget> content(const QString& name = "content")
    {
        auto widget = std::make_unique<QLabel>(name);
        widget->setObjectName(name);
        return widget;
    }

    // Declared before the panel, which is built from its screens and pointer, and therefore
    // destroyed after it.
    platform::sim::SimDesktop desktop;
    PlannerPanel panel;
    int closings = 0;
};

} // namespace

TEST_F(PanelTest, SizedAndCentredOnTheDisplayUnderTheMouse)
{
    desktop.setMouseLocation({ 200, 200 });
    panel.show(content(), QSize(640, 600));
    QApplication::processEvents();
    QDialog* window = panel.panel();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(window->windowTitle(), "Organize Windows");
    EXPECT_EQ(window->size(), QSize(640, 600));
    EXPECT_EQ(window->minimumSize(), QSize(520, 460));
    // The laptop's visible frame, top-left: (0, 25, 1440, 875).
    EXPECT_EQ(window->frameGeometry().center(), QRect(0, 25, 1440, 875).center());

    // The panel is still open here: showing it again has to move and resize the same dialog for
    // the display now under the pointer, without reporting a closing.
    desktop.setMouseLocation({ 1600, 300 });
    panel.show(content(), QSize(640, 600));
    QApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(460, 360)) << "the visible frame less 40 points";
    EXPECT_EQ(window->minimumSize(), QSize(460, 360)) << "the minimum gives way on a small screen";
    // Top-left: y = 900 - (100 + 400) = 400.
    EXPECT_EQ(window->frameGeometry().center(), QRect(1440, 400, 500, 400).center());
    EXPECT_EQ(closings, 0);
}

TEST_F(PanelTest, ASecondShowReplacesTheContentWithoutClosing)
{
    panel.close();
    EXPECT_EQ(closings, 0) << "closing before the first show does nothing";
    EXPECT_EQ(panel.panel(), nullptr);

    panel.show(content("first"), QSize(640, 600));
    // A QPointer turns null when its object is destroyed, which makes the deletion observable
    // below.
    QPointer<QWidget> first = panel.content();
    QDialog* window = panel.panel();
    panel.show(content("second"), QSize(640, 600));
    EXPECT_EQ(panel.panel(), window) << "one panel";
    EXPECT_EQ(panel.content()->objectName(), "second");
    EXPECT_EQ(closings, 0);
    // No event loop runs in a test, so objects given to deleteLater() wait until their deletion
    // events are delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old content is gone";
}

TEST_F(PanelTest, EveryWayOfClosingReportsOnce)
{
    struct Row {
        const char* name;
        std::function<void(PlannerPanel&)> close;
    };
    // These enter Qt at different places: the panel's own method, a key event, the native window
    // and the dialog's slot. A hook on one of them could miss the others, and hooks on several
    // could report twice.
    const Row rows[] = {
        { "close()", [](PlannerPanel& p) { p.close(); } },
        { "Escape", [](PlannerPanel& p) { sendKey(*p.panel(), Qt::Key_Escape); } },
        { "the title bar's close button", [](PlannerPanel& p) { p.panel()->windowHandle()->close(); } },
        { "reject", [](PlannerPanel& p) { p.panel()->reject(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same panel serves all the rows, so each round also shows that it can be opened again
        // after the previous way of closing.
        closings = 0;
        panel.show(content(), QSize(640, 600));
        QApplication::processEvents();
        row.close(panel);
        QApplication::processEvents();
        EXPECT_EQ(closings, 1);
        EXPECT_FALSE(panel.isVisible());
        panel.close();
        EXPECT_EQ(closings, 1) << "closing a closed panel is no closing";
    }
}

TEST_F(PanelTest, CancelAndOrganizeCloseThroughTheFrame)
{
    int organized = 0;
    // Makes a new frame for each show, since the panel takes ownership of what it is given. The
    // organize callback still uses its captures after panel.close(), so closing must not destroy
    // the frame on the spot.
    const auto frame = [&] {
        return std::make_unique<PlannerFrame>(
            new QLabel("planner"),
            [&] {
                panel.close();
                ++organized;
            },
            [&] { panel.close(); });
    };

    panel.show(frame(), QSize(640, 600));
    // The cast holds because only PlannerFrame objects are shown here. The pointer is fetched
    // again after each show, when the earlier frame has been replaced.
    auto* shown = static_cast<PlannerFrame*>(panel.content());
    shown->cancelButton()->click();
    EXPECT_EQ(closings, 1);

    panel.show(frame(), QSize(640, 600));
    shown = static_cast<PlannerFrame*>(panel.content());
    // The key goes to the frame, but a QDialog also closes on Escape; a count of exactly 2 shows
    // that the two do not both report.
    sendKey(*shown, Qt::Key_Escape);
    EXPECT_EQ(closings, 2) << "Escape is Cancel";

    panel.show(frame(), QSize(640, 600));
    shown = static_cast<PlannerFrame*>(panel.content());
    shown->organizeButton()->click();
    EXPECT_EQ(closings, 3);
    EXPECT_EQ(organized, 1);
    EXPECT_FALSE(panel.isVisible());
}

TEST(PlannerFrame, ReturnOrganizesOnlyWhileEnabled)
{
    int organized = 0;
    int cancelled = 0;
    PlannerFrame frame(
        new QLabel("content"), [&] { ++organized; }, [&] { ++cancelled; });
    EXPECT_TRUE(frame.organizeButton()->isDefault());
    frame.setCanOrganize(false);
    // The key counts as handled even while organizing is off, so it does not travel on to a parent
    // widget.
    EXPECT_TRUE(sendKey(frame, Qt::Key_Return));
    EXPECT_EQ(organized, 0);
    frame.setCanOrganize(true);
    sendKey(frame, Qt::Key_Return);
    // The keypad's Enter is a key code of its own, so it is tested besides Return; together they
    // make the count 2.
    sendKey(frame, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(organized, 2);
    sendKey(frame, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(frame.introLabel()->wordWrap());
    EXPECT_EQ(frame.cancelButton()->text(), "Cancel");
    EXPECT_EQ(frame.organizeButton()->text(), "Organize");
}

// The planner with an application selected, painted with its texts whole.
TEST_F(PanelTest, ThePlannerPaintsItsTextsWhole)
{
    TwoDisplays world;
    Host host;
    host.homes = world.homes;
    auto body = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(body.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The preview and the list get separate bindings over the same host fields, so a selection
    // made in one is seen by the other.
    auto* preview = new HomesPreview(host.homesBinding(), host.selection(), "unavailable", Planner::yes);
    preview->setFixedHeight(230);
    column->addWidget(preview);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new HomesAppList(host.homesBinding(), host.selection(), Planner::yes);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    host.changed = [&] {
        preview->refresh();
        list->refresh();
    };
    preview->setModel(world.model);
    list->setModel(world.model);
    // Set after the callback and both models are in place, so that this write redraws both widgets
    // with something to select.
    host.selection().set(TwoDisplays::mail);
    auto frame = std::make_unique<PlannerFrame>(
        body.release(), [] {}, [] {});
    desktop.setMouseLocation({ 200, 200 });
    panel.show(std::move(frame), QSize(640, 600));
    QApplication::processEvents();
    savePicture(*panel.panel(), "planner-panel");
}

// Runs again alone with QT_SCALE_FACTOR=2 ("PlannerTests.scale2"): the
// display's frame comes in the X server's pixels and Qt's one offscreen screen
// has half as many device-independent ones.
TEST(PlannerPanelPlacement, CentredOnTheDisplayInDeviceIndependentPixels)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    // Turns the screen's width back into the display's pixels: 400 at ratio 2 gives 800. The
    // simulated display is a square of this side.
    const int side = static_cast<int>(std::lround(screen->geometry().width() * ratio));
    // A 40-pixel top panel.
    platform::sim::SimDesktop desktop({ SimDisplay { { 0, 0, static_cast<double>(side), static_cast<double>(side) },
        { 0, 0, static_cast<double>(side), static_cast<double>(side - 40) }, "Screen", 1, "UUID-SCREEN" } });
    PlannerPanel panel(desktop.platform().screens, desktop.platform().pointer);
    desktop.setMouseLocation({ 100, 100 });
    panel.show(std::make_unique<QLabel>(QStringLiteral("content")), QSize(640, 600));
    QApplication::processEvents();
    QDialog* window = panel.panel();
    ASSERT_NE(window, nullptr);
    const auto scaled = [ratio](int pixels) { return static_cast<int>(std::lround(pixels / ratio)); };
    // The height is a difference of rounded values, so top plus height is exactly the scaled side.
    // With side 800 at ratio 2 this is (0, 20, 400, 380).
    const QRect visible(0, scaled(40), scaled(side), scaled(side) - scaled(40));
    // This 40 is a margin in points and is not scaled, unlike the 40-pixel top panel above. For
    // the 400 x 380 frame the size is 360 x 340.
    EXPECT_EQ(window->size(), QSize(std::min(640, visible.width() - 40), std::min(600, visible.height() - 40)))
        << "the visible frame less 40 points, or the size asked for";
    EXPECT_EQ(window->frameGeometry().center(), visible.center());
    EXPECT_TRUE(screen->geometry().contains(window->frameGeometry()));
    // Each scale has its own name, so the second run does not overwrite the first run's picture.
    savePicture(*window, ratio == 1 ? QStringLiteral("placed-planner") : QStringLiteral("placed-planner@2x"));
    panel.close();
}
