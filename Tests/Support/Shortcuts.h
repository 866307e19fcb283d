#pragma once
// Pressing keys and clicking on a test's X server as a user would, through the
// server's test extension: any keys together, one of the program's shortcuts
// until the program's trace shows that it acted on it, or the first mouse
// button at a point of the root window.

#include "BrantleRun.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Presses the keys (keysyms) together and lets them go; false when the display
// cannot be opened or the layout has no key for one of them.
bool pressKeys(const std::string& display, const std::vector<std::uint32_t>& keysyms);

// Moves the pointer to (x, y) on the root window and clicks the first button
// there; false when the display cannot be opened.
bool clickAt(const std::string& display, int x, int y);

// Presses one of the program's shortcuts as it starts (Ctrl+Alt+Super and
// `letter`) until its trace has a line that starts with `prefix` and holds
// `part` (the program may still be busy when the first press comes): the line,
// or an empty text after a few presses.
std::string pressShortcutUntilTraced(const std::string& display, const BrantleRun& run, std::uint32_t letter,
    const std::string& prefix, const std::string& part);

} // namespace testsupport
