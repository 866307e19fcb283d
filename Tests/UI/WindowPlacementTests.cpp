// Where the program's windows go on a screen whose device pixel ratio is not 1.
// This suite runs twice: as part of the view tests (ratio 1), and alone with
// QT_SCALE_FACTOR=2 ("UITests.scale2"), where Qt's one offscreen screen is
// 800 x 800 device pixels and 400 x 400 device-independent ones. The simulated
// display matches it in device pixels, as the X server would give it. Pictures
// at ratio 2 carry "@2x" in their names.

#include "ViewTest.h"

#include "Brantle/UI/AskPanel.h"
#include "Brantle/UI/OnboardingWindow.h"
#include "Brantle/UI/ScreenPlacement.h"
#include "Brantle/UI/SettingsWindow.h"
#include "Brantle/UI/TrayIcon.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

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
        return QString::fromLatin1(name) + (ratio == 1 ? QString() : QStringLiteral("@2x"));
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
