#pragma once
// One window as the last scan saw it, handed from the scan queue to the main
// thread: the scanner's window id (stable while the window is tracked, never
// reused), the window's handle, its signature, and its frame and states. A plain
// value; the handle inside is immutable and safe to share.
//
// `frame` is in top-left coordinates relative to the primary display's top-left
// corner, y down; none when it could not be read. `listed` is false for a window
// its application did not list at the last full read that reached it: the
// controllers take it to be on another virtual desktop.

#include "Brantle/Windows/AXWindow.h"
#include "VelmorCore/Identity/WindowSignature.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <map>
#include <optional>

namespace brantle {

struct ScannedWindow {
    base::WindowId id {};
    AXWindow window;
    velmor::WindowSignature signature;
    std::optional<base::Rect> frame;
    bool minimized = false;
    bool fullScreen = false;
    // Maximized by the window manager ("AXMaximized"; false where there is none).
    bool maximized = false;
    bool listed = false;

    friend bool operator==(const ScannedWindow&, const ScannedWindow&) = default;
};

// A scan's windows by id.
using ScannedWindows = std::map<base::WindowId, ScannedWindow>;

} // namespace brantle
