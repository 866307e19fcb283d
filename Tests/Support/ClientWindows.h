#pragma once
// The client windows a window manager lists (_NET_CLIENT_LIST), as a test sees
// them on its own connection: whether one with a given title is on screen. For
// tests of the program's own windows, which have no handle a test could hold.

#include <string>

namespace testsupport {

// Whether a listed client window titled `title` (WM_NAME) is mapped and
// viewable on `display`; false when the display cannot be opened.
bool clientShown(const std::string& display, const std::string& title);

} // namespace testsupport
