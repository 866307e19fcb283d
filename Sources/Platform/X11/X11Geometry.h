#pragma once
// Pure geometry between X's root coordinates and the two conventions of the
// platform interfaces: frames, frame extents, struts and visible frames. No X
// calls here; the decisions a write makes over it are X11FrameWriter.h's.
//
// Root coordinates: whole pixels, origin at the root window's top-left, y down.
// The interfaces measure from the PRIMARY monitor, which need not sit at the
// root origin (a monitor left of or above it moves it away):
//  - window frames: top-left, x' = x - px, y' = y - py (y down);
//  - screens and the pointer: bottom-left, x' = x - px, y' = ph - (y - py + h)
//    (y up; for a point h = 0),
// where (px, py) is the primary's top-left in root coordinates and ph its height.
// An X pixel is one point. X's own geometry is 16-bit: a write that does not fit
// after rounding is refused, never wrapped.

#include "Base/Rect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::x11 {

// A rectangle in root coordinates. Wide integers, so sums of untrusted values
// cannot overflow.
struct RootRect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    std::int64_t right() const { return x + width; }
    std::int64_t bottom() const { return y + height; }
    base::Rect rect() const;

    friend bool operator==(const RootRect&, const RootRect&) = default;
};

// Where a window may be put in X's terms: a 16-bit position and a size of 1 to
// 65535 pixels.
struct RootPosition {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const RootPosition&, const RootPosition&) = default;
};
struct RootSize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    friend bool operator==(const RootSize&, const RootSize&) = default;
};

// The primary monitor in root coordinates: the origin of both conventions.
class RootCoordinates {
public:
    RootCoordinates() = default;
    explicit RootCoordinates(const RootRect& primary)
        : m_primary(primary)
    {
    }

    const RootRect& primary() const { return m_primary; }

    // Window frames (top-left, primary-relative) and back.
    base::Rect frameFromRoot(const RootRect& root) const;
    base::Point frameOriginToRoot(base::Point origin) const;
    // Screens (bottom-left, primary-relative).
    base::Rect screenFromRoot(const RootRect& root) const;
    // The pointer (bottom-left).
    base::Point pointerFromRoot(std::int64_t x, std::int64_t y) const;

    friend bool operator==(const RootCoordinates&, const RootCoordinates&) = default;

private:
    RootRect m_primary;
};

// Rounded to whole pixels; none when not finite or out of X's range.
std::optional<RootPosition> toRootPosition(base::Point root);
std::optional<RootSize> toRootSize(base::Size size);

// _NET_FRAME_EXTENTS: what the window manager's frame adds on each side.
struct FrameExtents {
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t top = 0;
    std::int64_t bottom = 0;

    // From the property's four values; none (no frame assumed) when a value is
    // larger than any real decoration.
    static std::optional<FrameExtents> fromValues(std::span<const std::uint32_t> values);
    // What a frame window adds around `client` (both outer rectangles, border
    // included, measured from one origin), for a window manager that publishes
    // no extents; none when the frame does not hold the client or adds more
    // than any real decoration.
    static std::optional<FrameExtents> between(const RootRect& client, const RootRect& frame);

    RootRect grow(const RootRect& client) const;
    // The client position that puts the frame's top-left at `frameOrigin`.
    base::Point clientOrigin(base::Point frameOrigin) const;
    base::Size clientSize(base::Size frameSize) const;

    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// _NET_WM_STRUT_PARTIAL: space a dock reserves along the root window's edges,
// each band limited to a span of the other axis.
struct Strut {
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t top = 0;
    std::int64_t bottom = 0;
    std::int64_t leftStartY = 0;
    std::int64_t leftEndY = 0;
    std::int64_t rightStartY = 0;
    std::int64_t rightEndY = 0;
    std::int64_t topStartX = 0;
    std::int64_t topEndX = 0;
    std::int64_t bottomStartX = 0;
    std::int64_t bottomEndX = 0;

    // From _NET_WM_STRUT_PARTIAL's twelve values, or _NET_WM_STRUT's four (then
    // each band spans the whole edge of a root window of `rootWidth` x `rootHeight`).
    static std::optional<Strut> fromValues(
        std::span<const std::uint32_t> values, std::int64_t rootWidth, std::int64_t rootHeight);

    friend bool operator==(const Strut&, const Strut&) = default;
};

// The part of `monitor` the struts leave free. A strut band that reaches into
// the monitor pushes that edge in; a result that would be empty leaves the
// monitor whole (a broken dock must not take a screen away).
RootRect visibleFrame(
    const RootRect& monitor, std::int64_t rootWidth, std::int64_t rootHeight, std::span<const Strut> struts);

} // namespace platform::x11
