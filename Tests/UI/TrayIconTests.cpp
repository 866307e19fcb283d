/*
 * Checks that the status menu can be reached with and without a system tray, and that its artwork
 * can be seen. Whether a tray exists is a flag the tests flip, and time passes only when they
 * advance the simulated clock, which sets off the periodic checks. The icon thus moves between
 * waiting, sitting in a tray and being replaced by a window, and the trace file records the
 * missing tray. The artwork tests need none of this: they draw symbols at several sizes and judge
 * the pixels.
 */
#include "Brantle/UI/TrayIcon.h"

#include "Brantle/Windows/Trace.h"
#include "Platform/Sim/SimDesktop.h"
#include "Support/TemporaryFolder.h"
#include "Support/TraceMessages.h"
#include "Support/ViewChecks.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using brantle::TrayIcon;

namespace {

// A tray icon over the simulated clock and loop, with a tray host the test
// starts and stops.
class TrayIconTest : public ::testing::Test {
protected:
    // The tray window puts itself back when it is closed, so the tray icon goes first and
    // closeAllWindows then deals with what is left, such as an open menu. Deletions put off with
    // deleteLater normally wait for an event loop, so they are delivered here by name.
    ~TrayIconTest() override
    {
        tray.reset();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Called by the test and not by the constructor, because trayHost must be set before the icon
    // first asks for it. The host is asked through a function, so a later change of the flag is
    // seen at the next check.
    TrayIcon& make()
    {
        tray = std::make_unique<TrayIcon>(
            menu, desktop.loop(), desktop.clock(), trace, [this] { return trayHost; },
            [] { return std::optional<QRect>(primaryVisible); });
        return *tray;
    }

    // Shows the window: no tray for the whole grace period.
    brantle::TrayWindow& windowShown()
    {
        // Relies on trayHost still being false. The extra second takes the clock past the end of
        // the grace period. The expectations below cannot be ASSERTs, since the function returns a
        // value.
        make();
        desktop.advance(TrayIcon::grace + 1);
        EXPECT_EQ(tray->form(), TrayIcon::Form::window);
        EXPECT_NE(tray->window(), nullptr);
        return *tray->window();
    }

    // The primary screen's visible frame: 1920 x 1080 under a 30-pixel top panel.
    static inline const QRect primaryVisible { 0, 30, 1920, 1050 };

    // The trace's messages without their time stamps.
    std::vector<std::string> traced() const
    {
        // Reads the file afresh on each call, so a test sees all that has been written up to that
        // moment, one message per line.
        std::vector<std::string> messages;
        std::istringstream lines(TemporaryFolder::read(trace.url()));
        std::string line;
        while (std::getline(lines, line))
            messages.push_back(traceMessage(line));
        return messages;
    }

    static constexpr const char* noTray = "status menu: no system tray found, the menu opens from the Brantle window";

    // The order of the members matters: the trace uses the folder and the desktop, and the tray
    // icon uses everything above it. Members are destroyed from the last to the first, so nothing
    // goes while it is still in use.
    TemporaryFolder folder;
    platform::sim::SimDesktop desktop;
    brantle::Trace trace { desktop.defaults(), desktop.clock(), folder.path() / "trace.log" };
    QMenu menu;
    bool trayHost = false;
    std::unique_ptr<TrayIcon> tray;
};

} // namespace

TEST_F(TrayIconTest, ATrayHostTakesTheIconAtOnce)
{
    // Set before the icon is made, which has to find the host without any time passing.
    trayHost = true;
    make();
    EXPECT_EQ(tray->form(), TrayIcon::Form::tray);
    EXPECT_EQ(tray->trayIcon().contextMenu(), &menu);
    // Goes well past the grace period to show that no window turns up later either. The window is
    // made only when it is needed, hence the null pointer.
    desktop.advance(TrayIcon::grace + 5);
    EXPECT_EQ(tray->window(), nullptr);
    EXPECT_TRUE(traced().empty());
}

TEST_F(TrayIconTest, AHostStartingWithinTheGracePeriodIsWaitedFor)
{
    make();
    EXPECT_EQ(tray->form(), TrayIcon::Form::waiting);
    // Stops 1.5 seconds short of the end. The host then appears, and the next quick check has to
    // find it in the time that is left.
    desktop.advance(TrayIcon::grace - 1.5);
    EXPECT_EQ(tray->form(), TrayIcon::Form::waiting);
    EXPECT_EQ(tray->window(), nullptr);
    trayHost = true;
    // The 0.2 takes the clock clearly past the moment of the check instead of right onto it.
    desktop.advance(TrayIcon::recheckEvery + 0.2);
    EXPECT_EQ(tray->form(), TrayIcon::Form::tray);
    desktop.advance(TrayIcon::grace);
    EXPECT_EQ(tray->window(), nullptr);
    EXPECT_TRUE(traced().empty());
}

TEST_F(TrayIconTest, WithoutATrayTheMenuOpensFromAWindowAndTheTraceSaysSoOnce)
{
    make();
    desktop.advance(TrayIcon::grace - 0.5);
    EXPECT_EQ(tray->window(), nullptr) << "not before the grace period ends";
    // Half a second was left, so this ends one second after the grace period.
    desktop.advance(1.5);
    ASSERT_EQ(tray->form(), TrayIcon::Form::window);
    ASSERT_NE(tray->window(), nullptr);
    EXPECT_TRUE(tray->window()->isVisible());
    EXPECT_EQ(tray->window()->windowTitle(), "Brantle");
    EXPECT_EQ(traced(), std::vector<std::string> { noTray });

    // Its button opens the menu; closing the window keeps the menu reachable.
    tray->window()->button()->click();
    EXPECT_TRUE(menu.isVisible());
    menu.close();
    tray->window()->close();
    EXPECT_TRUE(tray->window()->isVisible() || tray->window()->isMinimized());

    // Still no tray: the checks go on, the trace stays quiet.
    desktop.advance(30);
    EXPECT_EQ(traced().size(), 1u);

    // A tray host turns up later: the window goes at the next, slower check.
    trayHost = true;
    // Long enough for a quick check but not for a slow one, which proves that the pace has
    // dropped. The step after it is a whole slow interval and so must contain a check.
    desktop.advance(TrayIcon::recheckEvery + 0.2);
    EXPECT_EQ(tray->form(), TrayIcon::Form::window) << "asked only every " << TrayIcon::slowRecheckEvery << " s now";
    desktop.advance(TrayIcon::slowRecheckEvery);
    EXPECT_EQ(tray->form(), TrayIcon::Form::tray);
    // The window is hidden and not deleted, so the pointer can still be used.
    EXPECT_FALSE(tray->window()->isVisible());
    EXPECT_EQ(traced().size(), 1u);
}

TEST_F(TrayIconTest, ATrayThatGoesAwayBringsTheWindowAndOneThatComesBackTakesItAway)
{
    trayHost = true;
    make();
    ASSERT_EQ(tray->form(), TrayIcon::Form::tray);
    // The tray program quits: noticed at the next check, then waited for briefly.
    trayHost = false;
    // With a tray in place the checks run at the slow pace, so it takes up to one slow interval to
    // notice the loss.
    desktop.advance(TrayIcon::slowRecheckEvery + 0.2);
    EXPECT_EQ(tray->form(), TrayIcon::Form::waiting);
    EXPECT_EQ(tray->window(), nullptr);
    // The wait after a loss has its own length. One quick interval is added so that a check falls
    // after its end.
    desktop.advance(TrayIcon::lossGrace + TrayIcon::recheckEvery);
    ASSERT_EQ(tray->form(), TrayIcon::Form::window);
    ASSERT_NE(tray->window(), nullptr);
    EXPECT_TRUE(tray->window()->isVisible());
    EXPECT_EQ(traced(), std::vector<std::string> { noTray });

    // It starts again: the window goes, and a second loss is noticed too.
    trayHost = true;
    desktop.advance(TrayIcon::slowRecheckEvery + 0.2);
    EXPECT_EQ(tray->form(), TrayIcon::Form::tray);
    EXPECT_FALSE(tray->window()->isVisible());
    trayHost = false;
    // Adds up the whole course: one slow check to notice the loss, the wait that follows, one
    // quick check after its end, and 0.2 to be past it.
    desktop.advance(TrayIcon::slowRecheckEvery + TrayIcon::lossGrace + TrayIcon::recheckEvery + 0.2);
    EXPECT_EQ(tray->form(), TrayIcon::Form::window);
    EXPECT_TRUE(tray->window()->isVisible());
    EXPECT_EQ(traced().size(), 1u) << "the trace says it once";
}

TEST_F(TrayIconTest, APanelRestartingWithinMomentsBringsNoWindow)
{
    trayHost = true;
    make();
    trayHost = false;
    desktop.advance(TrayIcon::slowRecheckEvery + 0.2);
    EXPECT_EQ(tray->form(), TrayIcon::Form::waiting);
    trayHost = true;
    // The host is back while the icon is still waiting, so the next quick check returns it to the
    // tray and the window is never made.
    desktop.advance(TrayIcon::recheckEvery);
    EXPECT_EQ(tray->form(), TrayIcon::Form::tray);
    desktop.advance(TrayIcon::grace);
    EXPECT_EQ(tray->window(), nullptr);
}

TEST_F(TrayIconTest, TheWindowFitsItsButtonWithTheIconAndSitsInTheCornerOfThePrimaryScreen)
{
    brantle::TrayWindow& window = windowShown();
    // The picture arrives after the window was made, as at start-up.
    tray->setIcon(TrayIcon::artwork("rectangle.2.swap").value_or(QIcon()), QStringLiteral("Brantle"));
    // A new icon changes the size the button asks for, and the layout answers through a posted
    // event. Without this the sizes below would be those from before the icon.
    QCoreApplication::sendPostedEvents();
    QPushButton& button = *window.button();
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_GE(button.width(), button.sizeHint().width()) << "\"Brantle Menu\" and its icon, uncut";
    EXPECT_GE(button.height(), button.sizeHint().height());
    EXPECT_EQ(window.size(), window.sizeHint());
    EXPECT_EQ(window.geometry().topLeft(), brantle::TrayWindow::place(primaryVisible, window.size()));
    // QRect counts its right and bottom edges inclusively: the visible frame ends at 0 + 1920 - 1
    // = 1919 and 30 + 1050 - 1 = 1079. Both sides of the comparison count this way, so the
    // difference is exactly the margin.
    EXPECT_EQ(window.geometry().right(), primaryVisible.right() - brantle::TrayWindow::margin);
    EXPECT_EQ(window.geometry().bottom(), primaryVisible.bottom() - brantle::TrayWindow::margin);
    EXPECT_TRUE(primaryVisible.contains(window.frameGeometry())) << "the frame's edges too";
    view_checks::savePicture(window, QStringLiteral(BRANTLE_UI_PICTURES), QStringLiteral("tray-window"));
}

TEST_F(TrayIconTest, TheWindowShowsWithoutTakingTheFocus)
{
    brantle::TrayWindow& window = windowShown();
    // The attribute asks for the behaviour, and the next line checks the result.
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(window.isActiveWindow());
}

TEST_F(TrayIconTest, NoWayOfClosingTheWindowLeavesTheMenuOutOfReach)
{
    brantle::TrayWindow& window = windowShown();
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    // A close request from the window manager (Alt+F4, its menu).
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    // A minimize by the window manager's keys: no taskbar would bring it back.
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    // The window can undo the minimizing only when it hears of the changed state, so both the
    // posted events and those of the window system are handled before looking.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    window.button()->click();
    EXPECT_TRUE(menu.isVisible());
    menu.close();
}

TEST_F(TrayIconTest, TheIconAndTooltipReachTheTrayAndTheWindow)
{
    make();
    QPixmap picture(16, 16);
    picture.fill(Qt::black);
    // Set while there is no window yet. The window made later must receive the same icon and
    // tooltip.
    tray->setIcon(QIcon(picture), QStringLiteral("Brantle"));
    EXPECT_EQ(tray->trayIcon().toolTip(), "Brantle");
    // This is what the icon was told to be, not a sign of a host: trayHost is still false here.
    EXPECT_TRUE(tray->trayIcon().isVisible());
    EXPECT_FALSE(tray->trayIcon().icon().isNull());
    desktop.advance(TrayIcon::grace + 1);
    ASSERT_NE(tray->window(), nullptr);
    EXPECT_EQ(tray->window()->toolTip(), "Brantle");
    EXPECT_FALSE(tray->window()->button()->icon().isNull());
    EXPECT_FALSE(tray->window()->windowIcon().isNull());
}

TEST(TrayArtwork, AGlyphWithADarkEdgeReadsOnLightAndDarkPanels)
{
    EXPECT_FALSE(TrayIcon::artwork("no.such.symbol"));
    const std::optional<QIcon> icon = TrayIcon::artwork("pin.fill");
    ASSERT_TRUE(icon);
    for (const int size : { 16, 22, 48 }) {
        SCOPED_TRACE(size);
        const QImage image = icon->pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        int light = 0;
        int dark = 0;
        int clear = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The three classes leave gaps on purpose: half-transparent pixels at smoothed
                // edges and middle greys count for none of them. An opaque pixel of lightness 128,
                // for example, is neither light nor dark.
                if (pixel.alpha() < 20)
                    ++clear;
                else if (pixel.alpha() > 180 && pixel.lightness() > 200)
                    ++light;
                else if (pixel.alpha() > 180 && pixel.lightness() < 60)
                    ++dark;
            }
        }
        // Monochrome: a light glyph, its dark edge, and the panel showing through.
        EXPECT_GT(light, 0);
        EXPECT_GT(dark, 0);
        EXPECT_GT(clear, 0);
    }
}

TEST(TrayArtwork, SharpAtDevicePixelRatioTwo)
{
    const std::optional<QIcon> icon = TrayIcon::artwork("rectangle.2.swap");
    ASSERT_TRUE(icon);
    for (const int size : { 16, 22, 24, 32, 48 }) {
        SCOPED_TRACE(size);
        // Drawn at twice the pixels, not scaled from a smaller picture.
        const QPixmap pixmap = icon->pixmap(QSize(size, size), 2.0);
        // Size 16 has to arrive as 32 x 32 pixels marked with ratio 2. QIcon may return less than
        // it was asked for, so an icon without enough detail would fail here.
        EXPECT_EQ(pixmap.size(), QSize(2 * size, 2 * size));
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    }
}

// Each state's tray artwork at 22 pixels stands out on a light and on a dark
// panel: a tenth of its square or more lies at least 100 levels of lightness
// away from the panel's. The cells, four times enlarged, are saved to be
// looked at.
TEST(TrayArtwork, EachStateSymbolStandsOutOnLightAndDarkPanels)
{
    const char* const symbols[] = { "rectangle.2.swap", "rectangle.on.rectangle.slash", "macwindow.on.rectangle" };
    constexpr int size = 22;
    constexpr int zoom = 4;
    // Two columns and three rows of 22 x 4 = 88 pixels give 176 x 264. A new QImage has undefined
    // contents, but the six cells cover it completely.
    QImage picture(2 * size * zoom, static_cast<int>(std::size(symbols)) * size * zoom, QImage::Format_ARGB32);
    QPainter painter(&picture);
    const QColor panels[] = { QColor(0xEE, 0xEE, 0xEE), QColor(0x22, 0x22, 0x22) };
    for (std::size_t row = 0; row < std::size(symbols); ++row) {
        const std::optional<QIcon> icon = TrayIcon::artwork(symbols[row]);
        ASSERT_TRUE(icon) << symbols[row];
        for (int column = 0; column < 2; ++column) {
            SCOPED_TRACE(std::string(symbols[row]) + (column == 0 ? " on a light panel" : " on a dark panel"));
            QImage cell(size, size, QImage::Format_ARGB32);
            cell.fill(panels[column]);
            QPainter cellPainter(&cell);
            cellPainter.drawPixmap(0, 0, icon->pixmap(size, size));
            cellPainter.end();
            // Counts pixels at least 100 levels from the panel. The light panel has lightness 238,
            // so a pixel must be at 138 or below; the dark one has 34, so it must be at 134 or
            // above. The dark edge serves the first case and the light glyph the second.
            int apart = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x)
                    apart += std::abs(cell.pixelColor(x, y).lightness() - panels[column].lightness()) >= 100 ? 1 : 0;
            }
            // Integer division: 484 / 10 asks for at least 48 pixels.
            EXPECT_GE(apart, size * size / 10);
            // Row 1, column 1 lands at (88, 88).
            painter.drawImage(
                QRect(column * size * zoom, static_cast<int>(row) * size * zoom, size * zoom, size * zoom),
                cell.scaled(size * zoom, size * zoom));
        }
    }
    painter.end();
    // Saving does not create missing folders, so the folder is made first.
    QDir().mkpath(QStringLiteral(BRANTLE_UI_PICTURES));
    EXPECT_TRUE(picture.save(QStringLiteral(BRANTLE_UI_PICTURES "/tray-icons.png")));
}
