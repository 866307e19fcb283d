// Where the program's windows go on a screen whose device pixel ratio is not 1.
// This suite runs three times: as part of the view tests (ratio 1), and alone
// with QT_SCALE_FACTOR=2, once on Qt's one offscreen screen of 800 x 800 device
// pixels, 400 x 400 device-independent ones ("UITests.scale2"), and once on a
// 1920 x 1080 screen, 960 x 540 ("UITests.scale2-1080p", screen-1920x1080.json).
// The simulated display matches it in device pixels, as the X server would
// give it. Pictures at ratio 2 carry "@2x" in their names, and the screen's
// size when it is not the offscreen 800 x 800.

#include "ViewTest.h"

#include "Brantle/UI/AskPanel.h"
#include "Brantle/UI/OnboardingWindow.h"
#include "Brantle/UI/ScreenPlacement.h"
#include "Brantle/UI/SettingsWindow.h"
#include "Brantle/UI/TrayIcon.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>

using brantle::ScreenPlacement;

namespace {

// A top panel of 40 device pixels.
constexpr int topPanel = 40;

class WindowPlacement : public ViewTest {
protected:
    WindowPlacement()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        ratio = screen->devicePixelRatio();
        qtScreen = screen->geometry();
        const int width = static_cast<int>(std::lround(qtScreen.width() * ratio));
        const int height = static_cast<int>(std::lround(qtScreen.height() * ratio));
        platform::sim::Display display = platform::sim::Display::make(1, base::Rect(0, 0, width, height), "Screen");
        display.visibleFrame = base::Rect(0, 0, width, height - topPanel);
        desktop.setDisplays({ display });
        desktop.runUntilIdle();
        visible = QRect(0, scaled(topPanel), scaled(width), scaled(height) - scaled(topPanel));
    }

    int scaled(int devicePixels) const { return static_cast<int>(std::lround(devicePixels / ratio)); }
    brantle::ScreenProvider provider() { return ScreenPlacement::mainScreen(desktop.platform().screens); }
    QString pictureName(const char* name) const
    {
        QString picture = QString::fromLatin1(name) + (ratio == 1 ? QString() : QStringLiteral("@2x"));
        const QSize devicePixels = QSize(qtScreen.width(), qtScreen.height()) * ratio;
        if (devicePixels != QSize(800, 800))
            picture += QStringLiteral("-%1x%2").arg(devicePixels.width()).arg(devicePixels.height());
        return picture;
    }
    // Wholly on Qt's screen, as its device-independent geometry has it.
    void expectOnScreen(const QWidget& window) const
    {
        EXPECT_TRUE(qtScreen.contains(window.frameGeometry()))
            << "window " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on screen "
            << qtScreen.width() << "x" << qtScreen.height();
    }

    qreal ratio = 1;
    QRect qtScreen;
    QRect visible; // the display's visible frame in device-independent pixels
};

TEST_F(WindowPlacement, TheMainScreensFrameIsInDeviceIndependentPixels)
{
    EXPECT_EQ(provider()(), visible);
}

TEST_F(WindowPlacement, TheRestorePromptAtTheTopRightOfTheScreen)
{
    brantle::AskPanel panel({ desktop.clock(), timer(), provider() });
    panel.show(3, "Built-in Display + DELL U2720Q", [](bool) {});
    QWidget* shown = panel.panel();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pos(), brantle::AskPanel::place(visible, shown->size()));
    EXPECT_EQ(shown->frameGeometry().right(), visible.right() - brantle::AskPanel::rightMargin);
    expectOnScreen(*shown);
    savePicture(*shown, pictureName("placed-restore-prompt"));
    panel.close(false);
}

TEST_F(WindowPlacement, TheSettingsWindowCentredWithItsTitleBarOnTheScreen)
{
    brantle::SettingsWindow settings({ *prefs, desktop.loginItems(), desktop.platform().workspace, desktop.bundle(),
        recorder, provider(), [](QWidget*) { return std::vector<std::string>(); }, {} });
    settings.show();
    QWidget* window = settings.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos(), ScreenPlacement::centred(visible, window->size()));
    EXPECT_GE(window->y(), visible.y());
    EXPECT_GE(window->x(), visible.x());
    savePicture(*window, pictureName("placed-settings"));
}

// At ratio 2 a 1920 x 1080 screen is 960 x 540: the window's fixed 600 x 600
// put its bottom, with the Apps tab's buttons, below the screen.
TEST_F(WindowPlacement, RegressionTheSettingsWindowFitsTheVisibleFrameAndItsTabsScroll)
{
    brantle::SettingsWindow settings({ *prefs, desktop.loginItems(), desktop.platform().workspace, desktop.bundle(),
        recorder, provider(), [](QWidget*) { return std::vector<std::string>(); }, {} });
    settings.show();
    QWidget* window = settings.window();
    ASSERT_NE(window, nullptr);
    const QMargins known(window->geometry().left() - window->frameGeometry().left(),
        window->geometry().top() - window->frameGeometry().top(),
        window->frameGeometry().right() - window->geometry().right(),
        window->frameGeometry().bottom() - window->geometry().bottom());
    const QMargins placedFor = ScreenPlacement::frameToPlaceFor(known, ratio);
    // The Part's size where it fits; never larger.
    EXPECT_EQ(window->size(), ScreenPlacement::fitted(visible, QSize(600, 600), placedFor));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The frame it was placed for stays on the visible frame wherever the
    // window manager puts it: its corner at the window's position, or the
    // client's.
    for (const QRect& frame : { window->frameGeometry(), QRect(window->pos(), window->size()).marginsAdded(placedFor),
             QRect(window->pos(), window->size().grownBy(placedFor)) })
        EXPECT_TRUE(visible.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
            << visible.x() << "," << visible.y() << " " << visible.width() << "x" << visible.height();

    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabs"));
    ASSERT_NE(tabs, nullptr);
    // Every tab's content can be brought into view: its last control lies in
    // the window once the tab is scrolled to its end.
    struct Row {
        const char* name;
        int tab;
        const char* last; // the object name of the tab's last control
    };
    const Row rows[] = {
        { "General: the Save Layout Now shortcut", 0, "record" },
        { "Apps: the Remove button", 2, "remove" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tabs->setCurrentIndex(row.tab);
        QCoreApplication::sendPostedEvents();
        QWidget* page = tabs->currentWidget();
        const QList<QWidget*> controls = page->findChildren<QWidget*>(QString::fromLatin1(row.last));
        ASSERT_FALSE(controls.isEmpty());
        QWidget* last = controls.back();
        if (auto* scroll = qobject_cast<QScrollArea*>(page))
            scroll->ensureWidgetVisible(last, 0, 0);
        const QRect shown(last->mapTo(window, QPoint(0, 0)), last->size());
        EXPECT_TRUE(window->rect().contains(shown))
            << shown.y() << " + " << shown.height() << " in " << window->height();
        EXPECT_FALSE(last->visibleRegion().isEmpty());
        savePicture(*window, pictureName(row.tab == 0 ? "placed-settings-general" : "placed-settings-apps"));
    }
}

TEST_F(WindowPlacement, TheWelcomeWindowCentredOnTheScreen)
{
    brantle::OnboardingWindow onboarding({ desktop.platform().trust, desktop.clock(), timer(), provider() });
    onboarding.show(false);
    QWidget* window = onboarding.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos(), ScreenPlacement::centred(visible, window->size()));
    EXPECT_GE(window->y(), visible.y());
    savePicture(*window, pictureName("placed-welcome"));
}

TEST_F(WindowPlacement, TheTrayStandInAtTheBottomRightOfThePrimaryScreen)
{
    QMenu menu;
    brantle::TrayIcon tray(
        menu, desktop.loop(), desktop.clock(), *trace, [] { return false; },
        ScreenPlacement::primaryScreen(desktop.platform().screens));
    tray.setIcon(brantle::TrayIcon::artwork("rectangle.2.swap").value_or(QIcon()), QStringLiteral("Brantle"));
    desktop.advance(brantle::TrayIcon::grace + 1);
    brantle::TrayWindow* window = tray.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry().topLeft(), brantle::TrayWindow::place(visible, window->size()));
    expectOnScreen(*window);
    savePicture(*window, pictureName("placed-tray-window"));
}

// The tray artwork as a tray of this screen's ratio draws it, at 22 and 32
// points, enlarged four times: sharp edges, no blur from scaling.
TEST_F(WindowPlacement, PictureOfTheTrayIconAtTheScreensRatio)
{
    const std::optional<QIcon> icon = brantle::TrayIcon::artwork("rectangle.2.swap");
    ASSERT_TRUE(icon);
    const int zoom = 4;
    QImage picture(
        static_cast<int>((22 + 32) * ratio * zoom), static_cast<int>(32 * ratio * zoom), QImage::Format_ARGB32);
    picture.fill(QColor(0x22, 0x22, 0x22));
    QPainter painter(&picture);
    int x = 0;
    for (const int size : { 22, 32 }) {
        const QPixmap pixmap = icon->pixmap(QSize(size, size), ratio);
        EXPECT_EQ(pixmap.size(), QSize(size, size) * ratio);
        painter.drawImage(
            QRect(x, 0, pixmap.width() * zoom, pixmap.height() * zoom), pixmap.toImage().scaled(pixmap.size() * zoom));
        x += pixmap.width() * zoom;
    }
    painter.end();
    QDir().mkpath(QStringLiteral(BRANTLE_UI_PICTURES));
    EXPECT_TRUE(picture.save(QStringLiteral(BRANTLE_UI_PICTURES "/") + pictureName("tray-icon-at-ratio") + ".png"));
}

} // namespace
