#pragma once
// The window server's list of on-screen windows, front to back.
// Every field is as the server reported it and may be missing or out of range:
// the reader decides what it trusts (a record with a missing or non-zero layer,
// a process id that does not fit 32 bits or a number that does not fit 32
// unsigned bits is skipped by the scanner, never trusted).
//
// Bounds are the outer frame in top-left coordinates relative to the primary
// display's top-left corner, y down. Main thread or scan queue.

#include "Base/Rect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct WindowServerRecord {
    std::optional<std::int64_t> layer; // 0 for ordinary application windows
    std::optional<std::int64_t> pid;
    std::optional<std::int64_t> number;
    std::optional<base::Rect> bounds;

    friend bool operator==(const WindowServerRecord&, const WindowServerRecord&) = default;
};

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // On-screen windows only, desktop elements excluded, frontmost first.
    virtual std::vector<WindowServerRecord> onScreenWindows() = 0;
};

} // namespace platform
