/*
 * Converts the platform's display frames, measured from the bottom left in X pixels, to Qt's
 * coordinates, and does the arithmetic for fitting and centring a window in them. The two
 * providers query the displays at each call, flip and shift the visible frame with `toGlobal`, and
 * scale the result last. The remaining functions work on their arguments alone.
 */
#include "Brantle/UI/ScreenPlacement.h"

#include "Platform/Screens.h"
#include "SharedUI/ScreenScale.h"
#include "VelmorCore/Geometry/Geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace brantle {

namespace {

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

// The largest frame of the window managers measured on our desks, X pixels:
// metacity's (borders of 5, a title bar of 42); mutter's and kwin's title bars
// are 37, xfwm4's borders 5.
constexpr int estimatedBorder = 5;
constexpr int estimatedTitleBar = 42;

} // namespace

ScreenProvider ScreenPlacement::mainScreen(platform::Screens& screens)
{
    // The provider keeps a reference, so `screens` must outlive it.
    return [&screens]() -> std::optional<QRect> {
        const std::vector<platform::Screen> all = screens.screens();
        const std::optional<platform::Screen> main = screens.mainScreen();
        if (all.empty() || !main)
            return std::nullopt;
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QPoint corner = primary ? primary->geometry().topLeft() : QPoint();
        // The flip takes the full height of the first display, even when the main one is another;
        // the visible height would shift the result by whatever panels take up.
        return ScreenScale::toDeviceIndependent(toGlobal(main->visibleFrame, all.front().frame.height(), corner));
    };
}

ScreenProvider ScreenPlacement::primaryScreen(platform::Screens& screens)
{
    return [&screens]() -> std::optional<QRect> {
        const std::vector<platform::Screen> all = screens.screens();
        if (all.empty())
            return std::nullopt;
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QPoint corner = primary ? primary->geometry().topLeft() : QPoint();
        return ScreenScale::toDeviceIndependent(toGlobal(all.front().visibleFrame, all.front().frame.height(), corner));
    };
}

QRect ScreenPlacement::toGlobal(const base::Rect& bottomLeft, double primaryHeight, QPoint primaryCorner)
{
    const base::Rect topLeft = velmor::Geometry::flip(bottomLeft, primaryHeight);
    // Edges are rounded, not the width, so frames that share an edge still meet: 10.4 to 20.6
    // becomes 10 to 21, 11 wide, though the width of 10.2 would round to 10.
    const int left = rounded(topLeft.minX());
    const int top = rounded(topLeft.minY());
    return QRect(left + primaryCorner.x(), top + primaryCorner.y(), rounded(topLeft.maxX()) - left,
        rounded(topLeft.maxY()) - top);
}

QPoint ScreenPlacement::centred(const QRect& visibleFrame, QSize size)
{
    // A size larger than the frame starts at its top-left corner instead of outside it: 640 in
    // 1000 is offset by 180, 1200 in 1000 by 0.
    return QPoint(visibleFrame.x() + std::max(0, (visibleFrame.width() - size.width()) / 2),
        visibleFrame.y() + std::max(0, (visibleFrame.height() - size.height()) / 2));
}

QSize ScreenPlacement::fitted(const QRect& visibleFrame, QSize wanted, QMargins frame)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // Twice the frame is taken off so that centred content has room for the whole frame on either
    // side. With 42 above and 5 below, a height of 800 leaves 706, and centring that leaves 47
    // above, enough for the title bar.
    return QSize(std::min(wanted.width(), std::max(0, visibleFrame.width() - 2 * frameWidth)),
        std::min(wanted.height(), std::max(0, visibleFrame.height() - 2 * frameHeight)));
}

QMargins ScreenPlacement::estimatedFrame(qreal ratio)
{
    // Rounded up so the estimate is not too small: at a ratio of 1.5, 5 pixels become 4 and 42
    // become 28. The ratio must be above zero.
    const auto scaled = [ratio](int pixels) { return static_cast<int>(std::ceil(pixels / ratio)); };
    return QMargins(
        scaled(estimatedBorder), scaled(estimatedTitleBar), scaled(estimatedBorder), scaled(estimatedBorder));
}

QMargins ScreenPlacement::frameToPlaceFor(QMargins known, qreal ratio)
{
    // A side below zero is Qt's frame geometry not yet caught up with the
    // window's own (as after a resize, on a loaded machine): nothing known.
    const bool caughtUp = known.left() >= 0 && known.top() >= 0 && known.right() >= 0 && known.bottom() >= 0;
    // Four zero sides also count as unknown. The estimate replaces all sides together, while known
    // margins such as 0, 37, 0, 0 are kept as they are.
    return known.isNull() || !caughtUp ? estimatedFrame(ratio) : known;
}

} // namespace brantle
