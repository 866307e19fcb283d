#include "Platform/X11/X11Geometry.h"

#include "Base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace platform::x11 {

namespace {

// No real frame or dock edge is this wide; larger values are garbage.
constexpr std::int64_t saneEdge = 1 << 15;

bool edgesWithin(const base::Rect& a, const base::Rect& b, double tolerance)
{
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance
        && std::abs(a.maxX() - b.maxX()) <= tolerance && std::abs(a.maxY() - b.maxY()) <= tolerance;
}

// The overlap of [a0, a1) and [b0, b1] (EWMH spans include their end).
bool spansMeet(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1)
{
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
    return { frameSize.width - static_cast<double>(left + right),
        frameSize.height - static_cast<double>(top + bottom) };
}

std::optional<Strut> Strut::fromValues(
    std::span<const std::uint32_t> values, std::int64_t rootWidth, std::int64_t rootHeight)
{
    if (values.size() != 12 && values.size() != 4)
        return std::nullopt;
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
        s.leftEndY = s.rightEndY = rootHeight - 1;
        s.topEndX = s.bottomEndX = rootWidth - 1;
    }
    return s;
}

RootRect visibleFrame(
    const RootRect& monitor, std::int64_t rootWidth, std::int64_t rootHeight, std::span<const Strut> struts)
{
    std::int64_t left = monitor.x;
    std::int64_t top = monitor.y;
    std::int64_t right = monitor.right();
    std::int64_t bottom = monitor.bottom();
    for (const Strut& s : struts) {
        // Each band is measured from its root edge and covers its span of the other axis.
        if (s.left > 0 && monitor.x < s.left && spansMeet(monitor.y, monitor.bottom(), s.leftStartY, s.leftEndY))
            left = std::max(left, s.left);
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

void PrintTo(MaximizedMove move, std::ostream* os)
{
    switch (move) {
    case MaximizedMove::plain:
        *os << "plain";
        return;
    case MaximizedMove::keep:
        *os << "keep";
        return;
    case MaximizedMove::unmaximize:
        *os << "unmaximize";
        return;
    case MaximizedMove::remaximize:
        *os << "remaximize";
        return;
    }
}

bool MaximizedDecision::fills(const base::Rect& target, const base::Rect& visible)
{
    return edgesWithin(target, visible, tolerance);
}

MaximizedMove MaximizedDecision::decide(bool maximized, bool maximizedNow, const base::Rect& target,
    const base::Rect& current, std::span<const base::Rect> visibleFrames)
{
    if (!maximized && !maximizedNow)
        return MaximizedMove::plain;
    const bool fillsSome = std::any_of(
        visibleFrames.begin(), visibleFrames.end(), [&](const base::Rect& v) { return fills(target, v); });
    if (!fillsSome)
        return MaximizedMove::unmaximize;
    if (maximizedNow && edgesWithin(current, target, tolerance))
        return MaximizedMove::keep;
    return MaximizedMove::remaximize;
}

} // namespace platform::x11

namespace platform::x11 {

void PrintTo(WriteForm form, std::ostream* os)
{
    *os << (form == WriteForm::frameCorner ? "frameCorner" : "clientCorner");
}

std::optional<FrameWrite> WriteDecision::decide(const FrameWriteRequest& r)
{
    FrameWrite write;
    const bool maximizedNow = r.windowManager.maximizedState && r.maximizedNow;
    const bool wasMaximized = r.windowManager.maximizedState && (r.wasMaximized || r.maximize);
    if (r.windowManager.running) {
        write.maximized = MaximizedDecision::decide(wasMaximized || maximizedNow, maximizedNow, r.target,
            r.coordinates.frameFromRoot(r.frame), r.visibleFrames);
    }
    if (write.maximized == MaximizedMove::keep)
        return write;
    write.takeStateOff = maximizedNow
        && (write.maximized == MaximizedMove::unmaximize || write.maximized == MaximizedMove::remaximize);
    write.putStateBack = write.maximized == MaximizedMove::remaximize;

    const FrameExtents extents = r.windowManager.running ? r.extents : FrameExtents {};
    const base::Point frameOrigin = r.coordinates.frameOriginToRoot(r.target.origin);
    const base::Point clientOrigin = extents.clientOrigin(frameOrigin);
    const auto size = toRootSize(extents.clientSize(r.target.size));
    // Without a window manager the client is the frame and moves itself; a
    // window manager without the message gets the request as ConfigureWindow
    // and places the frame's corner, as for the default north-west gravity.
    std::optional<RootPosition> origin;
    if (!r.windowManager.running) {
        write.send = FrameWrite::Send::configure;
        origin = toRootPosition(clientOrigin);
    } else if (!r.windowManager.moveResizeMessage) {
        write.send = FrameWrite::Send::configure;
        origin = toRootPosition(frameOrigin);
    } else {
        write.send = FrameWrite::Send::message;
        write.gravity = r.form == WriteForm::frameCorner ? northWestGravity : staticGravity;
        origin = toRootPosition(r.form == WriteForm::frameCorner ? frameOrigin : clientOrigin);
    }
    if (!origin || !size)
        return std::nullopt;
    write.origin = *origin;
    write.clientSize = *size;
    const auto clientAt = toRootPosition(clientOrigin);
    if (!clientAt)
        return std::nullopt;
    write.wanted = extents.grow(RootRect { clientAt->x, clientAt->y, size->width, size->height });
    return write;
}

} // namespace platform::x11
