#pragma once
// The attached displays. Rectangles here are in the platform's
// bottom-left convention: origin at the primary display's bottom-left corner,
// y up (the display setup flips them to top-left once, in one place).
// Main thread only.

#include "Platform/Signal.h"

#include "Base/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Screen {
    base::Rect frame; // the whole display
    base::Rect visibleFrame; // without panels, docks and other reserved edges
    std::string name; // a readable name ("DELL U2720Q", or the connector "DP-1")
    std::optional<std::uint32_t> displayNumber; // none when the platform gives none

    friend bool operator==(const Screen&, const Screen&) = default;
};

class Screens {
public:
    virtual ~Screens() = default;

    // The primary display first (it holds the global origin), then the others in
    // the platform's order.
    virtual std::vector<Screen> screens() = 0;
    // The display's stable UUID text ("8-4-4-4-12" hexadecimal, upper case); none
    // when the platform has none for this number.
    virtual std::optional<std::string> uuid(std::uint32_t displayNumber) = 0;
    // The UUID text the display had before, where the platform changed it once
    // (a monitor whose id gained its connector when it was found to have a
    // twin): what was remembered under it belongs to the display. None for
    // almost every display.
    virtual std::optional<std::string> formerUuid(std::uint32_t displayNumber) = 0;
    // The screen of the window with keyboard focus, else the primary one; none
    // without screens.
    virtual std::optional<Screen> mainScreen() = 0;

    // Emitted once per wave of changes to the screens' frames, visible frames or
    // number; a burst of platform events becomes one emission after re-reading.
    Signal<> parametersChanged;
};

} // namespace platform
