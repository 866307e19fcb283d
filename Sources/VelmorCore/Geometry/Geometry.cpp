/*
 * Calculates where windows go on screens and which zone a point falls in; zones are unit
 * rectangles, given as fractions of a screen. frame turns one into points, zoneIndex uses it
 * without a gap to find the zone under a point, and dropTarget extends that zone over neighbours
 * whose shared edge is near. bestScreen, fit, shows and isParked judge a frame by its overlap with
 * screens, and parkingOrigin finds a spot where a window hardly shows. No state is kept between
 * calls.
 */
#include "VelmorCore/Geometry/Geometry.h"

#include "Base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmor {

using base::Point;
using base::Rect;

namespace {

// Unit coordinates this close to 0 or 1 count as the screen's edge.
constexpr double edgeSlack = 0.0001;
// Zone edges this close count as shared.
constexpr double zoneSlack = 0.0001;

bool near(double a, double b)
{
    return std::fabs(a - b) <= zoneSlack;
}

enum class Axis { horizontal, vertical };

// A zone's start and length along the axis, and across it.
struct Span {
    double start, length;
};
// Together with across, this lets neighbour handle rows and columns with one piece of code.
Span along(const UnitRect& u, Axis axis)
{
    return axis == Axis::horizontal ? Span { u.x, u.w } : Span { u.y, u.h };
}
Span across(const UnitRect& u, Axis axis)
{
    return axis == Axis::horizontal ? Span { u.y, u.h } : Span { u.x, u.w };
}

// The first zone in the same row (horizontal) or column (vertical) as z that
// starts at z's far edge or ends at its near edge, the far edge tried first,
// with that shared edge within `band` of the pointer's unit coordinate `u`.
const UnitRect* neighbour(std::span<const UnitRect> zones, const UnitRect& z, Axis axis, double u, double band)
{
    const Span zAlong = along(z, axis);
    const Span zAcross = across(z, axis);
    for (const UnitRect& n : zones) {
        const Span nAlong = along(n, axis);
        const Span nAcross = across(n, axis);
        // The zones must match in extent across the axis: a half-height zone beside a full-height
        // one is no neighbour.
        if (n == z || !near(nAcross.start, zAcross.start) || !near(nAcross.length, zAcross.length))
            continue;
        const bool after = near(nAlong.start, zAlong.start + zAlong.length);
        if (!after && !near(nAlong.start + nAlong.length, zAlong.start))
            continue;
        const double edge = after ? zAlong.start + zAlong.length : zAlong.start;
        // A zone whose shared edge is too far from the pointer is passed over and the search goes
        // on.
        if (std::fabs(edge - u) <= band)
            return &n;
    }
    return nullptr;
}

// Zero inside the screen or on its edge. For a screen from 0 to 100 both ways, the point (130,
// 140) gives 30 and 40, so 50.
double distance(const Rect& screen, Point p)
{
    const double dx = std::max({ 0.0, screen.minX() - p.x, p.x - screen.maxX() });
    const double dy = std::max({ 0.0, screen.minY() - p.y, p.y - screen.maxY() });
    return std::sqrt(dx * dx + dy * dy);
}

Rect rawFrame(const UnitRect& u, const Rect& s)
{
    return Rect(s.minX() + u.x * s.width(), s.minY() + u.y * s.height(), s.width() * u.w, s.height() * u.h);
}

} // namespace

// Picks the screen with the largest overlap, or, when none overlaps, the one nearest the frame's
// middle. Both comparisons are strict, so a tie goes to the earlier screen.
std::optional<Rect> Geometry::bestScreen(const Rect& frame, std::span<const Rect> screens)
{
    if (screens.empty())
        return std::nullopt;
    std::size_t best = 0;
    double bestArea = frame.intersectionArea(screens[0]);
    for (std::size_t i = 1; i < screens.size(); ++i) {
        const double area = frame.intersectionArea(screens[i]);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (bestArea > 0)
        return screens[best];

    const Point middle { frame.midX(), frame.midY() };
    best = 0;
    double bestDistance = distance(screens[0], middle);
    for (std::size_t i = 1; i < screens.size(); ++i) {
        const double d = distance(screens[i], middle);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return screens[best];
}

// Uses the whole gap at the screen's edges and half of it inside, so two neighbours' halves add up
// to one gap. On a screen 1000 wide with gap 10, the left half spans 10 to 495 and the right half
// 505 to 990.
Rect Geometry::frame(const UnitRect& unit, const Rect& screen, double gap)
{
    Rect r = rawFrame(unit, screen).standardized();
    if (gap > 0) {
        const double left = unit.x <= edgeSlack ? gap : gap / 2;
        const double right = unit.x + unit.w >= 1 - edgeSlack ? gap : gap / 2;
        const double top = unit.y <= edgeSlack ? gap : gap / 2;
        const double bottom = unit.y + unit.h >= 1 - edgeSlack ? gap : gap / 2;
        r = Rect(r.origin.x + left, r.origin.y + top, r.size.width - left - right, r.size.height - top - bottom);
    }
    return r.integral();
}

Rect Geometry::flip(const Rect& rect, double primaryHeight)
{
    // The bottom edge becomes the top: with height 900, a rectangle at y 100 and 200 high moves to
    // y 600. Flipping twice gives the first position back.
    return Rect(rect.minX(), primaryHeight - rect.maxY(), rect.width(), rect.height());
}

Point Geometry::flip(Point point, double primaryHeight)
{
    return Point { point.x, primaryHeight - point.y };
}

// Leaves the frame alone if enough of it shows on one of the screens; otherwise centres it on the
// first one, shrunk to that screen's size where larger.
Rect Geometry::fit(const Rect& frame, std::span<const Rect> onto, double reach)
{
    if (onto.empty())
        return frame;
    // Capped at the frame's own size, so with a reach of 50 a frame 30 wide needs all 30 points
    // visible.
    const double needX = std::min(frame.width(), reach);
    const double needY = std::min(frame.height(), reach);
    for (const Rect& visible : onto) {
        const Rect overlap = frame.intersection(visible);
        if (!overlap.isNull() && overlap.width() >= needX && overlap.height() >= needY)
            return frame;
    }
    // The screen's size comes first so that a frame of unreadable size takes it.
    const Rect& target = onto.front();
    const double width = std::min(target.width(), frame.width());
    const double height = std::min(target.height(), frame.height());
    return Rect(base::roundHalfAwayFromZero(target.midX() - width / 2),
        base::roundHalfAwayFromZero(target.midY() - height / 2), width, height);
}

bool Geometry::shows(const Rect& frame, std::span<const Rect> onAnyOf, double sliver)
{
    return std::ranges::any_of(onAnyOf, [&](const Rect& screen) {
        const Rect overlap = frame.intersection(screen);
        // Both sides must exceed the sliver, so a long but thin strip does not count as showing.
        return !overlap.isNull() && overlap.width() > sliver && overlap.height() > sliver;
    });
}

std::optional<std::size_t> Geometry::zoneIndex(Point at, std::span<const UnitRect> zones, const Rect& in)
{
    for (std::size_t i = 0; i < zones.size(); ++i)
        if (frame(zones[i], in, 0).contains(at))
            return i;
    return std::nullopt;
}

std::optional<UnitRect> Geometry::dropTarget(Point at, std::span<const UnitRect> zones, const Rect& in, double band)
{
    const auto index = zoneIndex(at, zones, in);
    if (!index)
        return std::nullopt;
    const UnitRect z = zones[*index];
    // Converts the pointer to the zones' fractions; a screen without width or height gives 0
    // instead of dividing by it.
    const double ux = in.width() > 0 ? (at.x - in.minX()) / in.width() : 0;
    const double uy = in.height() > 0 ? (at.y - in.minY()) / in.height() : 0;
    // Only the horizontal band is held to a quarter of the cell's width.
    const UnitRect* vertical = neighbour(zones, z, Axis::vertical, uy, band);
    // For a zone 0.2 wide, a band of 0.1 is cut to 0.05.
    const UnitRect* horizontal = neighbour(zones, z, Axis::horizontal, ux, std::min(band, 0.25 * z.w));
    const UnitRect* diagonal = nullptr;
    // Near a corner the fourth cell is the one in the horizontal neighbour's column and the
    // vertical neighbour's row.
    if (vertical && horizontal) {
        for (const UnitRect& n : zones) {
            if (near(n.x, horizontal->x) && near(n.w, horizontal->w) && near(n.y, vertical->y)
                && near(n.h, vertical->h)) {
                diagonal = &n;
                break;
            }
        }
    }

    // Grows z to the box around all the cells found. In a two by two grid, a pointer near the
    // centre gives the whole screen; with no neighbour near, z is returned as it is.
    double x0 = z.x, y0 = z.y, x1 = z.x + z.w, y1 = z.y + z.h;
    for (const UnitRect* n : { vertical, horizontal, diagonal }) {
        if (!n)
            continue;
        x0 = std::min(x0, n->x);
        y0 = std::min(y0, n->y);
        x1 = std::max(x1, n->x + n->w);
        y1 = std::max(y1, n->y + n->h);
    }
    return UnitRect { x0, y0, x1 - x0, y1 - y0 };
}

// Tries four places along the bottom edge, where one row of points stays on the screen. For a
// screen 1000 by 800 at the origin and a window 300 wide, the origins are x 999, -299, 0 and 700,
// all at y 799.
Point Geometry::parkingOrigin(base::Size size, const Rect& on, std::span<const Rect> allScreens)
{
    const double y = on.maxY() - 1;
    const Point candidates[] = {
        { on.maxX() - 1, y },
        { on.minX() - size.width + 1, y },
        { on.minX(), y },
        { std::max(on.minX(), on.maxX() - size.width), y },
    };
    std::vector<Rect> others;
    for (const Rect& screen : allScreens)
        if (!(screen == on))
            others.push_back(screen);
    if (others.empty())
        return candidates[0];

    const Point* best = nullptr;
    double bestCover = 0;
    for (const Point& origin : candidates) {
        const Rect window(origin, size);
        double cover = 0;
        for (const Rect& screen : others)
            cover += window.intersectionArea(screen);
        // Less than one square point on the other screens is good enough, and the earliest such
        // place is taken.
        if (cover < 1)
            return origin;
        // Remembers the least covering place as a fallback. The first candidate sets it or
        // returns, so best is not null after the loop.
        if (!best || cover < bestCover) {
            best = &origin;
            bestCover = cover;
        }
    }
    return *best;
}

bool Geometry::isParked(const Rect& frame, const Rect& on)
{
    const Rect overlap = frame.intersection(on);
    // Two points or fewer in either direction count as parked, which leaves slack over the single
    // row that parkingOrigin keeps on the screen.
    return overlap.isNull() || overlap.width() <= 2 || overlap.height() <= 2;
}

} // namespace velmor
