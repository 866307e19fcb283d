#pragma once
// Pictures of other applications' windows for the overview. The
// callbacks run on the main thread, later (never inside the call that asked).
// Frames are top-left coordinates relative to the primary display.

#include "Platform/Types.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct ShareableWindow {
    std::optional<base::ProcessId> pid;
    base::Rect frame;
    std::uint64_t handle = 0; // what `capture` takes

    friend bool operator==(const ShareableWindow&, const ShareableWindow&) = default;
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    virtual bool hasAccess() = 0;
    virtual void requestAccess() = 0;
    // The windows that can be captured now (on the current virtual desktop).
    virtual void shareableContent(std::function<void(std::vector<ShareableWindow>)> done) = 0;
    // One window scaled to `pixelWidth` × `pixelHeight`; none when it failed.
    virtual void capture(
        std::uint64_t handle, int pixelWidth, int pixelHeight, std::function<void(std::optional<Image>)> done)
        = 0;
};

} // namespace platform
