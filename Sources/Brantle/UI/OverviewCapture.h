#pragma once
// Live thumbnails for the overview: which windows to picture, how large, and
// the job that takes the pictures through the platform's screen capture
// (`platform::ScreenCapture`), strictly one after another.
//
// The job is started and left alone: nothing holds a handle to it, it is not
// cancelled when the panel closes, and it runs to the end of its list. It keeps
// itself alive through the capture service's callbacks, which run later on the
// main thread, and holds the model weakly: pictures that arrive once the model
// is gone are dropped. The capture service outlives every job.
//
// Frames are top-left coordinates relative to the primary display, in points;
// a window is matched to the capturable content by process and frame, never by
// id.

// Qt's headers first: moc reads includes in order and stumbles over some
// standard headers when it meets them first.
#include <QPointer>

#include "Brantle/UI/OverviewModel.h"
#include "Brantle/Windows/ScannedWindow.h"
#include "Platform/ScreenCapture.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brantle::OverviewCapture {

// Windows of a pile that may be pictured (the deck shows four).
inline constexpr std::size_t perPile = 6;
// A picture covers at most this many points on its longer side, at twice that many pixels.
inline constexpr double longestSide = 480;
inline constexpr double pixelsPerPoint = 2;

struct Target {
    base::WindowId id {};
    base::ProcessId pid {};
    base::Rect frame;

    friend bool operator==(const Target&, const Target&) = default;
};

// Pile by pile, of each pile's first windows (`perPile`, counting those that
// are skipped), those with a frame that are in `scan`.
std::vector<Target> targets(const std::vector<OverviewModel::Pile>& piles, const ScannedWindows& scan);

// min(1, longestSide / the frame's longer side); 1 when the longer side is 0.
double scale(const base::Rect& frame);

struct Size {
    int pixelWidth = 1;
    int pixelHeight = 1;
    base::Size points;

    friend bool operator==(const Size&, const Size&) = default;
};
// The pixels asked for (the whole part of the scaled frame at two pixels a
// point, at least 1) and the points the picture stands for.
Size size(const base::Rect& frame);

// The handle of the first capturable window of the target's process whose
// frame lies within 2 points of the target's in x, y, width and height.
std::optional<std::uint64_t> match(const std::vector<platform::ShareableWindow>& content, const Target& target);

// Starts the job over `targets`: asks for the capturable windows, then
// pictures each target in turn and stores it in the model while it lives.
void start(platform::ScreenCapture& capture, QPointer<OverviewModel> model, std::vector<Target> targets);

} // namespace brantle::OverviewCapture
