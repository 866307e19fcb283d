#pragma once
// Brings one of the program's windows to the front as a launcher click on a
// running program does: shown, back from minimized (the window manager's
// button or a pager iconified it; Qt's own `show()` and `activateWindow()`
// leave an iconic window where it is, as it counts as shown), raised and, unless
// told otherwise, activated. The window keeps its maximized or full-screen
// state. Main thread.

class QWidget;

namespace brantle::WindowFront {

enum class Activate { yes, no };

void bringForward(QWidget& window, Activate activate = Activate::yes);

} // namespace brantle::WindowFront
