#pragma once
// Whether an icon docked into an XEmbed system tray can be seen. A tray that
// takes icons while it is hidden (fluxbox's, with its toolbar hidden, owns the
// tray selection and docks every icon into a window nobody sees) counts as no
// tray: the icon is seen only while its window is viewable (mapped, and every
// window it sits in too) and larger than a point. The selection's owner says
// nothing of this: a GTK tray owns it with a window that is never shown.
//
// Main thread, on the main connection; each call asks the server afresh.

#include "Platform/X11/X11Connection.h"

namespace platform::x11 {

// Whether the icon window `icon` is seen; not when it went.
bool trayIconShown(X11Connection& connection, xcb_window_t icon);

} // namespace platform::x11
