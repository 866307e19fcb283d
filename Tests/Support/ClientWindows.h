#pragma once
// The client windows a window manager lists (_NET_CLIENT_LIST), as a test sees
// them on its own connection: whether one with a given title is on screen,
// where it is, whether it is minimized and active, and what the screen shows
// there; and the program's icon in the tray. For tests of the program's own
// windows, which have no handle a test could hold. Root coordinates, X's
// pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ClientWindow {
    std::uint32_t id = 0;
    // The client's area on the root window, without the window manager's frame.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // WM_STATE Iconic, or _NET_WM_STATE_HIDDEN.
    bool minimized = false;
    // The root's _NET_ACTIVE_WINDOW.
    bool active = false;
    // The window manager's frame around it on the root window: the client's
    // ancestor that is a child of the root (the client's own area without one).
    int frameX = 0;
    int frameY = 0;
    int frameWidth = 0;
    int frameHeight = 0;
};

// The first listed client window titled `title` (WM_NAME), mapped or not; none
// when there is none or the display cannot be opened.
std::optional<ClientWindow> clientWindow(const std::string& display, const std::string& title);

// What the screen shows in a rectangle of the root window: one 0xRRGGBB value a
// pixel, row by row; empty when it cannot be read.
std::vector<std::uint32_t> screenPixels(const std::string& display, int x, int y, int width, int height);

// The centre of the program's icon in the tray (a small viewable window of
// class "brantle" below the root's children), in root coordinates.
struct RootPoint {
    int x = 0;
    int y = 0;
};
std::optional<RootPoint> trayIconCentre(const std::string& display);

// Whether the tray program holds the tray selection (_NET_SYSTEM_TRAY_S0).
bool trayOwned(const std::string& display);

// Whether one of the program's pop-up menus is open: a viewable
// override-redirect window of class "brantle" on the root.
bool popupShown(const std::string& display);

// Whether a listed client window titled `title` (WM_NAME) is mapped and
// viewable on `display`; false when the display cannot be opened.
bool clientShown(const std::string& display, const std::string& title);

} // namespace testsupport
