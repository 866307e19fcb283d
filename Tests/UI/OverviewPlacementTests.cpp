// The overview's place on a screen whose device pixel ratio may not be 1: it
// runs with the view tests and again at ratio 2 ("UITests.scale2", which runs
// the "WindowPlacement" suites). The simulated display (1440 x 900 under a
// 25-pixel top bar) is given in the X server's pixels, as the platform gives it.
#include "OverviewFixture.h"

#include "Brantle/UI/OverviewLayout.h"
#include "Brantle/UI/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>

using namespace overview_test;

namespace {

class WindowPlacementOverview : public ::testing::Test, public OverviewWorld { };

TEST_F(WindowPlacementOverview, ThePanelOnTheMainScreenInDeviceIndependentPixels)
{
    const ProcessId mail = app(501, "com.example.mail");
    window(mail, "Inbox", { 40, 60, 900, 600 });
    startOrganizer();
    const platform::Platform services = desktop.platform();
    overview = std::make_unique<brantle::OverviewPanel>(organizer,
        brantle::OverviewPanel::Services { services.screens, services.capture, services.workspace,
            brantle::ScreenPlacement::mainScreen(services.screens) });
    overview->show();
    desktop.runUntilIdle();
    QCoreApplication::sendPostedEvents();
    QWidget* panel = overview->panel();
    ASSERT_NE(panel, nullptr);

    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const auto scaled = [ratio](double pixels) { return static_cast<int>(std::lround(pixels / ratio)); };
    const base::Rect visible(0, scaled(25), scaled(1440), scaled(900) - scaled(25));
    const base::Rect frame = brantle::OverviewLayout::panelFrame(visible);
    EXPECT_EQ(panel->geometry(),
        QRect(static_cast<int>(std::lround(frame.minX())), static_cast<int>(std::lround(frame.minY())),
            static_cast<int>(frame.width()), static_cast<int>(frame.height())));
    savePicture(*panel, ratio == 1 ? QStringLiteral("placed-overview") : QStringLiteral("placed-overview@2x"));
}

} // namespace
