#pragma once
// From the X server's pixels to the coordinates Qt's windows take. The platform
// gives screen frames in device pixels; `QWidget::move`, `resize` and
// `setGeometry` take device-independent pixels, which are the device pixels
// divided by the screen's device pixel ratio (2 under `Xft.dpi: 192` or
// `QT_SCALE_FACTOR=2`). Qt keeps each screen's top-left corner where the
// device pixels have it and scales only within the screen, so a rectangle is
// converted by the screen that holds it. Every view that places itself on a
// frame from the platform converts it here first. Main thread.

#include <QRect>

#include <vector>

namespace brantle::ScreenScale {

// One of Qt's screens: its place in device pixels and its ratio.
struct Screen {
    QRect devicePixels;
    qreal ratio = 1;
};

// Qt's screens as they are now.
std::vector<Screen> screens();

// `devicePixels` in device-independent pixels, scaled by the screen holding
// its centre, else the one it overlaps most, else the first; unchanged without
// screens.
QRect toDeviceIndependent(const QRect& devicePixels, const std::vector<Screen>& screens);
// The same over Qt's screens now.
QRect toDeviceIndependent(const QRect& devicePixels);

} // namespace brantle::ScreenScale
