#include "SharedUI/WindowFront.h"

#include <QWidget>

namespace brantle::WindowFront {

void bringForward(QWidget& window, Activate activate)
{
    // An iconic window is mapped again by taking the minimized state off; the
    // window manager then shows it where it was.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    if (activate == Activate::yes)
        window.activateWindow();
}

} // namespace brantle::WindowFront
