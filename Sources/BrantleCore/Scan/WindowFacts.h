#pragma once
// What a scan knows of one window, as the restore and organize planners read
// it. The frame is in screen points, top-left origin, y down. A plain value.

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <optional>
#include <ostream>
#include <string>

namespace brantle {

struct WindowFacts {
    base::WindowId id {};
    std::string bundleID;
    // Absent when it cannot be read.
    std::optional<base::Rect> frame;
    bool minimized = false;
    bool fullScreen = false;
    // Not listed on the current Space.
    bool otherSpace = false;
    // The restore has a planned target for it.
    bool remembered = false;

    // Bundle ids compare canonically (NFC).
    friend bool operator==(const WindowFacts& a, const WindowFacts& b);
    friend void PrintTo(const WindowFacts& facts, std::ostream* os);
};

} // namespace brantle
