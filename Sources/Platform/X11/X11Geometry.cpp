/*
 * Converts rectangles and points between root coordinates and the primary-relative conventions,
 * and checks values on their way in and out. Raw property values become FrameExtents or Strut only
 * after their count and sizes pass. For a write, a frame's origin and size pass through the
 * coordinate and extents conversions as doubles, and toRootPosition and toRootSize round them
 * last. visibleFrame combines struts with a monitor, all in root coordinates. Nothing here changes
 * shared state.
 */
#include "Platform/X11/X11Geometry.h"

#include "Base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace platform::x11 {

namespace {

// No real frame or dock edge is this wide; larger values are garbage.
constexpr std::int64_t saneEdge = 1 << 15;

// The overlap of [a0, a1) and [b0, b1] (EWMH spans include their end).
bool spansMeet(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1)
{
    // The end b1 is included, hence <= on one side and < on the other: a monitor covering 0 to
    // 1080 meets a band starting at 1079, but not one starting at 1080.
    return a0 <= b1 && b0 < a1;
}

} // namespace

base::Rect RootRect::rect() const
{
    return { static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height) };
}

base::Rect RootCoordinates::frameFromRoot(const RootRect& root) const
{
    return { static_cast<double>(root.x - m_primary.x), static_cast<double>(root.y - m_primary.y),
        static_cast<double>(root.width), static_cast<double>(root.height) };
}

base::Point RootCoordinates::frameOriginToRoot(base::Point origin) const
{
    return { origin.x + static_cast<double>(m_primary.x), origin.y + static_cast<double>(m_primary.y) };
}

base::Rect RootCoordinates::screenFromRoot(const RootRect& root) const
{
    // The rectangle's bottom edge is what gets flipped, so its height counts too. With a 1080 high
    // primary at (1920, 0), a 1920x1200 monitor at (0, 0) gives x = -1920 and y = 1080 - 1200 =
    // -120.
    return { static_cast<double>(root.x - m_primary.x),
        static_cast<double>(m_primary.height - (root.y - m_primary.y + root.height)), static_cast<double>(root.width),
        static_cast<double>(root.height) };
}

base::Point RootCoordinates::pointerFromRoot(std::int64_t x, std::int64_t y) const
{
    return { static_cast<double>(x - m_primary.x), static_cast<double>(m_primary.height - (y - m_primary.y)) };
}

std::optional<RootPosition> toRootPosition(base::Point root)
{
    // Rounding comes before the range check, so 32767.4 fits as 32767 while 32767.5 becomes 32768
    // and is refused.
    const auto x = base::toInteger<std::int16_t>(base::roundHalfAwayFromZero(root.x));
    const auto y = base::toInteger<std::int16_t>(base::roundHalfAwayFromZero(root.y));
    if (!x || !y)
        return std::nullopt;
    return RootPosition { *x, *y };
}

std::optional<RootSize> toRootSize(base::Size size)
{
    const auto width = base::toInteger<std::uint16_t>(base::roundHalfAwayFromZero(size.width));
    const auto height = base::toInteger<std::uint16_t>(base::roundHalfAwayFromZero(size.height));
    // A size such as 0.4 rounds to 0, which fits the type, but X accepts no window without width
    // or height.
    if (!width || !height || *width == 0 || *height == 0)
        return std::nullopt;
    return RootSize { *width, *height };
}

std::optional<FrameExtents> FrameExtents::fromValues(std::span<const std::uint32_t> values)
{
    if (values.size() != 4)
        return std::nullopt;
    if (std::any_of(values.begin(), values.end(), [](std::uint32_t v) { return v >= saneEdge; }))
        return std::nullopt;
    return FrameExtents { values[0], values[1], values[2], values[3] };
}

std::optional<FrameExtents> FrameExtents::between(const RootRect& client, const RootRect& frame)
{
    // Left and top compare origins, right and bottom compare far edges. A client at (105, 130) of
    // 800x600 in a frame at (100, 100) of 810x635 gives left 5, right 5, top 30, bottom 5.
    const FrameExtents extents { client.x - frame.x, frame.right() - client.right(), client.y - frame.y,
        frame.bottom() - client.bottom() };
    const std::int64_t edges[] = { extents.left, extents.right, extents.top, extents.bottom };
    // A negative edge means the client sticks out of the frame on that side; zero is valid.
    if (std::any_of(std::begin(edges), std::end(edges), [](std::int64_t e) { return e < 0 || e >= saneEdge; }))
        return std::nullopt;
    return extents;
}

RootRect FrameExtents::grow(const RootRect& client) const
{
    return { client.x - left, client.y - top, client.width + left + right, client.height + top + bottom };
}

base::Point FrameExtents::clientOrigin(base::Point frameOrigin) const
{
    return { frameOrigin.x + static_cast<double>(left), frameOrigin.y + static_cast<double>(top) };
}

base::Size FrameExtents::clientSize(base::Size frameSize) const
{
    // A frame smaller than its decoration gives a zero or negative size, which toRootSize then
    // refuses.
    return { frameSize.width - static_cast<double>(left + right),
        frameSize.height - static_cast<double>(top + bottom) };
}

std::optional<Strut> Strut::fromValues(
    std::span<const std::uint32_t> values, std::int64_t rootWidth, std::int64_t rootHeight)
{
    if (values.size() != 12 && values.size() != 4)
        return std::nullopt;
    // Only the four widths are limited; the span values that may follow are just compared, so a
    // large one does no more than extend its band.
    if (std::any_of(values.begin(), values.begin() + 4, [](std::uint32_t v) { return v >= saneEdge; }))
        return std::nullopt;
    Strut s;
    s.left = values[0];
    s.right = values[1];
    s.top = values[2];
    s.bottom = values[3];
    if (values.size() == 12) {
        s.leftStartY = values[4];
        s.leftEndY = values[5];
        s.rightStartY = values[6];
        s.rightEndY = values[7];
        s.topStartX = values[8];
        s.topEndX = values[9];
        s.bottomStartX = values[10];
        s.bottomEndX = values[11];
    } else {
        // Span ends are inclusive, hence the - 1; the starts keep their default of 0.
        s.leftEndY = s.rightEndY = rootHeight - 1;
        s.topEndX = s.bottomEndX = rootWidth - 1;
    }
    return s;
}

RootRect visibleFrame(
    const RootRect& monitor, std::int64_t rootWidth, std::int64_t rootHeight, std::span<const Strut> struts)
{
    // The tests below use the monitor's own edges, not these shrinking ones, so the order of the
    // struts does not change the result.
    std::int64_t left = monitor.x;
    std::int64_t top = monitor.y;
    std::int64_t right = monitor.right();
    std::int64_t bottom = monitor.bottom();
    for (const Strut& s : struts) {
        // Each band is measured from its root edge and covers its span of the other axis.
        if (s.left > 0 && monitor.x < s.left && spansMeet(monitor.y, monitor.bottom(), s.leftStartY, s.leftEndY))
            left = std::max(left, s.left);
        // With two 1920 wide monitors side by side, a right strut of 50 starts at 3840 - 50 =
        // 3790: the left monitor ends at 1920 and is untouched, the right one is cut to 3790.
        if (s.right > 0 && monitor.right() > rootWidth - s.right
            && spansMeet(monitor.y, monitor.bottom(), s.rightStartY, s.rightEndY))
            right = std::min(right, rootWidth - s.right);
        if (s.top > 0 && monitor.y < s.top && spansMeet(monitor.x, monitor.right(), s.topStartX, s.topEndX))
            top = std::max(top, s.top);
        if (s.bottom > 0 && monitor.bottom() > rootHeight - s.bottom
            && spansMeet(monitor.x, monitor.right(), s.bottomStartX, s.bottomEndX))
            bottom = std::min(bottom, rootHeight - s.bottom);
    }
    if (right <= left || bottom <= top)
        return monitor;
    return { left, top, right - left, bottom - top };
}

} // namespace platform::x11
