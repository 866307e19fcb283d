#pragma once
// Where the program's windows and panels go. A view places itself on the
// visible frame of one screen, which a provider gives in Qt's global
// coordinates (top-left origin, y down); views never ask Qt for its screens in
// their logic (the offscreen platform has one nameless 800 x 800 screen, and
// tests need others). The program's provider reads the platform's main screen
// (`platform::Screens`: bottom-left origin at the primary display's corner, y up,
// in the X server's pixels), flips it by the primary's height, moves it to where
// Qt has the primary and converts it to device-independent pixels
// (SharedUI/ScreenScale.h), the unit `QWidget::move` takes.
// Main thread only.

#include "Base/Rect.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

namespace platform {
class Screens;
}

namespace brantle {

// The visible frame to place on; none without screens.
using ScreenProvider = std::function<std::optional<QRect>()>;

struct ScreenPlacement {
    // The platform's main screen: the one with the focused window, else the
    // primary; in device-independent pixels.
    static ScreenProvider mainScreen(platform::Screens& screens);
    // The primary screen (the platform's first), likewise.
    static ScreenProvider primaryScreen(platform::Screens& screens);

    // A bottom-left rectangle relative to the primary display's corner, in
    // top-left device pixels, with the primary's top-left corner at `primaryCorner`.
    static QRect toGlobal(const base::Rect& bottomLeft, double primaryHeight, QPoint primaryCorner);
    // The top-left corner that centres `size` on `visibleFrame`; a window
    // larger than the frame keeps its top-left corner (and title bar) on it.
    static QPoint centred(const QRect& visibleFrame, QSize size);
    // The size of a window that asks for `wanted` and is placed `centred` on
    // `visibleFrame` with the window manager's `frame` around it: as asked
    // where the frame then stays on the visible frame, else each side as large
    // as keeps it there. Centring by the window's own size leaves the frame's
    // width (or height) once before it, so the room is the visible frame less
    // twice the frame.
    static QSize fitted(const QRect& visibleFrame, QSize wanted, QMargins frame);
    // The frame a window is placed for before its window manager's frame is
    // known (before the first map, and always where the window manager
    // publishes none): the largest of the window managers we know, in the X
    // server's pixels, in device-independent pixels at `ratio`, rounded up.
    static QMargins estimatedFrame(qreal ratio);
    // The window manager's frame once Qt knows it (`known` not null, no side
    // below zero), else the estimate.
    static QMargins frameToPlaceFor(QMargins known, qreal ratio);
};

} // namespace brantle
