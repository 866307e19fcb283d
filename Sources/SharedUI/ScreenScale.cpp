/*
 * Finds the screen that holds a rectangle and scales the rectangle's distance from that screen's
 * corner by its ratio. `screens` rebuilds each screen's extent in device pixels from Qt's
 * geometry, which is the space the search works in.
 */
#include "SharedUI/ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace brantle::ScreenScale {

namespace {

const Screen* holding(const QRect& rect, const std::vector<Screen>& screens)
{
    const QPoint centre = rect.center();
    for (const Screen& screen : screens) {
        if (screen.devicePixels.contains(centre))
            return &screen;
    }
    const Screen* best = nullptr;
    long long bestArea = 0;
    for (const Screen& screen : screens) {
        const QRect common = screen.devicePixels.intersected(rect);
        // Screens apart from the rectangle give an area of 0, which never beats the starting 0.
        // The wide type keeps the product from overflowing an int.
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    if (best)
        return best;
    return screens.empty() ? nullptr : &screens.front();
}

int scaled(int value, qreal ratio)
{
    return static_cast<int>(std::lround(value / ratio));
}

} // namespace

std::vector<Screen> screens()
{
    std::vector<Screen> all;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        // The corner stays; the size grows by the ratio.
        all.push_back({ QRect(geometry.topLeft(),
                            QSize(static_cast<int>(std::lround(geometry.width() * ratio)),
                                static_cast<int>(std::lround(geometry.height() * ratio)))),
            ratio });
    }
    return all;
}

QRect toDeviceIndependent(const QRect& devicePixels, const std::vector<Screen>& screens)
{
    const Screen* screen = holding(devicePixels, screens);
    if (!screen || screen->ratio <= 0)
        return devicePixels;
    const QPoint corner = screen->devicePixels.topLeft();
    const qreal ratio = screen->ratio;
    // Edges are rounded, not the width, so rectangles that touch still touch afterwards. With the
    // corner at 1920 and ratio 2, left 1921 and width 3 become left 1921, right 1922, width 1.
    const int left = corner.x() + scaled(devicePixels.left() - corner.x(), ratio);
    const int top = corner.y() + scaled(devicePixels.top() - corner.y(), ratio);
    // Adds the width instead of calling QRect::right(), which is one pixel less.
    const int right = corner.x() + scaled(devicePixels.left() + devicePixels.width() - corner.x(), ratio);
    const int bottom = corner.y() + scaled(devicePixels.top() + devicePixels.height() - corner.y(), ratio);
    return QRect(left, top, right - left, bottom - top);
}

QRect toDeviceIndependent(const QRect& devicePixels)
{
    return toDeviceIndependent(devicePixels, screens());
}

} // namespace brantle::ScreenScale
