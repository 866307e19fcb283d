/*
 * Turns the homes model and the pointer's drag state into what the canvas draws, and pointer or
 * key input back into home values. A Mapper built from the display frames puts drawing and hit
 * testing in the same canvas coordinates, so one canvas size must serve both. The functions keep
 * nothing between calls: the caller passes the live value so far to move or resize, stores the
 * result, and gives the last one to commit. For drawing, tiles makes the placements that stacking
 * then orders by index.
 */
#include "Brantle/UI/Planner/CanvasLayout.h"

#include "Base/Text.h"
#include "Brantle/UI/Planner/HomeNames.h"
#include "Brantle/UI/Planner/OrganizeUIText.h"

#include <algorithm>

namespace brantle {

namespace {

// Tested before displayOf, which indexes without a check of its own. Areas, targets and live
// values all carry a plain index that may not fit the current model.
bool shows(const HomesModel& model, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < model.displays.size();
}

// The index must be one that shows() accepts or that comes from the model itself; the reference
// lives only as long as the model.
const HomesModel::Display& displayOf(const HomesModel& model, int index)
{
    return model.displays[static_cast<std::size_t>(index)];
}

bool sameApps(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // Lists of different length are unequal, and so are the same applications in another order.
    // Two empty lists are equal, which is why tiles() tests for an empty list first.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const std::string& x, const std::string& y) { return base::text::canonicallyEqual(x, y); });
}

// The value a drag starts from: the tile's own rectangle, the whole display
// when its home is not a rect.
LiveSize current(
    const std::optional<LiveSize>& live, const std::vector<std::string>& apps, const HomesModel::Area& area)
{
    if (live)
        return *live;
    // The grab offset and the start rectangle stay unset here: move fills in the first and resize
    // the second, each at the first change of its drag.
    return LiveSize { apps, area.display, area.home.rect().value_or(quorvel::HomeRect::full), {}, std::nullopt };
}

// Keeps move and resize from dividing by zero when a display maps to nothing.
bool hasArea(const base::Rect& r)
{
    return r.width() > 0 && r.height() > 0;
}

} // namespace

std::ostream& operator<<(std::ostream& os, const LiveSize& l)
{
    os << "live([";
    for (std::size_t i = 0; i < l.apps.size(); ++i)
        os << (i ? ", " : "") << l.apps[i];
    os << "], display " << l.display << ", " << l.rect << ", grab " << l.grab;
    if (l.start)
        os << ", start " << *l.start;
    return os << ")";
}

std::ostream& operator<<(std::ostream& os, const DropSpot& s)
{
    os << "spot(display " << s.display << ", ";
    if (s.area)
        os << *s.area;
    else
        os << "anywhere";
    return os << ", " << s.rect << ")";
}

// Fits the union of all frames into the canvas. A single 1600 by 900 display on an 800 by 600
// canvas has ratios 0.5 and 0.667; the smaller wins, so it is drawn 800 by 450 with ox 0 and oy
// 75. The lower bound of 1 on the box's sides keeps the divisions finite.
Mapper::Mapper(const std::vector<base::Rect>& frames, base::Size canvas)
{
    box = frames.front();
    for (std::size_t i = 1; i < frames.size(); ++i)
        box = box.united(frames[i]);
    const double sx = canvas.width / std::max(1.0, box.width());
    const double sy = canvas.height / std::max(1.0, box.height());
    scale = sy < sx ? sy : sx;
    ox = (canvas.width - box.width() * scale) * 0.5;
    oy = (canvas.height - box.height() * scale) * 0.5;
}

// The model needs at least one display, because the constructor reads the first frame
// unconditionally.
Mapper Mapper::of(const HomesModel& model, base::Size canvas)
{
    std::vector<base::Rect> frames;
    frames.reserve(model.displays.size());
    for (const HomesModel::Display& d : model.displays)
        frames.push_back(d.frame);
    return Mapper(frames, canvas);
}

base::Rect Mapper::map(const base::Rect& r) const
{
    // The box's origin is subtracted first, so displays left of or above the origin, with negative
    // coordinates, still land inside the canvas.
    return base::Rect((r.minX() - box.minX()) * scale + ox, (r.minY() - box.minY()) * scale + oy, r.width() * scale,
        r.height() * scale);
}

namespace CanvasLayout {

std::optional<int> displayAt(base::Point p, const HomesModel& model, const Mapper& mapper)
{
    // Where frames overlap, the earlier display in the model wins. A point in the margins or
    // between displays gives none, and move then stays on the display it had.
    for (std::size_t i = 0; i < model.displays.size(); ++i) {
        if (mapper.map(model.displays[i].frame).contains(p))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

base::Rect labelStrip(const base::Rect& tile)
{
    // Three tenths of the tile's height, up to 16: a tile 40 high gets a strip of 12, one 100 high
    // gets 16.
    return base::Rect(tile.minX(), tile.minY(), tile.width(), std::min(tile.height() * 0.3, 16.0));
}

base::Rect labelPlate(const base::Rect& strip, double textWidth)
{
    // In a strip 100 wide, a name of 60 gives a plate of 66 and a name of 120 is held to 92. The
    // outer bound stops a strip narrower than 8 from giving a negative width.
    const double width = std::max(0.0, std::min(textWidth + 6, strip.width() - 8));
    const double height = std::max(0.0, strip.height() - 2);
    return base::Rect(strip.midX() - width / 2, strip.minY() + 1, width, height);
}

std::vector<std::string> sizedApps(
    const HomesModel::Area& area, const HomesModel& model, const quorvel::AppHomes& homes)
{
    // An empty result makes the tile unsized: it then gets no handles, no size text and cannot be
    // the live tile.
    if (!area.pinned || area.shared || !area.home.rect())
        return {};
    std::vector<std::string> result;
    for (const std::string& app : area.apps) {
        // Each application is checked against its own current home, so one that has no home, or
        // whose home is on another display, is left out although the area lists it.
        const auto home = homes.home(app);
        if (home && home->area && model.displayIndex(*home) == area.display)
            result.push_back(app);
    }
    return result;
}

bool isNew(const HomesModel::Area& area, const quorvel::AppHomes& homes, Planner planner)
{
    return planner == Planner::yes && !area.shared
        && std::any_of(area.apps.begin(), area.apps.end(), [&](const std::string& app) { return !homes.home(app); });
}

std::string accessibilityText(
    const HomesModel::Area& area, const HomesModel& model, const std::optional<std::string>& sizeText)
{
    // Without a valid display there is no name, grid or orientation to read, so the title has to
    // do.
    if (!shows(model, area.display))
        return HomeNames::title(area);
    // A given sizeText takes the place of the words made from the area's home.
    const HomesModel::Display& display = displayOf(model, area.display);
    const std::string place
        = sizeText ? *sizeText : HomeNames::area(area.home, HomeNames::orientation(display), display.grid);
    const std::string text
        = L("%1$@, %2$@, %3$@, %4$lld windows", HomeNames::title(area), display.name, place, area.windows);
    return area.pinned ? L("%@, has a home here", text) : text;
}

std::vector<TilePlacement> tiles(
    const HomesModel& model, const quorvel::AppHomes& homes, const std::optional<LiveSize>& live, const Mapper& mapper)
{
    std::vector<TilePlacement> result;
    for (std::size_t i = 0; i < model.areas.size(); ++i) {
        const HomesModel::Area& area = model.areas[i];
        if (!shows(model, area.display))
            continue;
        TilePlacement tile;
        // The index into model.areas, not into the result: the two differ as soon as an area on an
        // unknown display has been skipped.
        tile.area = i;
        tile.sizedApps = sizedApps(area, model, homes);
        // The live value names applications rather than a tile, so the tile is found again by its
        // list even if the model was rebuilt during the drag. The test for an empty list keeps
        // unsized tiles from matching a live value without applications.
        tile.live
            = live && !tile.sizedApps.empty() && sameApps(live->apps, tile.sizedApps) && shows(model, live->display);
        if (tile.live) {
            // The live display, not the area's: a move may have carried the tile to another
            // display, whose frame and grid then apply.
            const HomesModel::Display& display = displayOf(model, live->display);
            tile.rect = mapper.map(live->rect.frame(display.frame, model.gap));
            tile.sizeText = HomeNames::size(live->rect, display.grid);
        } else {
            tile.rect = mapper.map(area.frame);
            if (const auto rect = area.home.rect(); rect && tile.sized())
                tile.sizeText = HomeNames::size(*rect, displayOf(model, area.display).grid);
        }
        result.push_back(std::move(tile));
    }
    return result;
}

// Each handle straddles its edge and leaves 8 free at the corners so that neighbours do not
// overlap. For a tile 100 by 60 at the origin, the left handle covers x -4 to 4 and y 8 to 52,
// with a grip 3 by 18. On very small tiles the length stays at least 4.
std::array<HandlePlacement, 4> handles(const base::Rect& f)
{
    const double t = handleThickness;
    const double tall = std::max(shortestHandle, f.height() - 2 * t);
    const double wide = std::max(shortestHandle, f.width() - 2 * t);
    const base::Size upright { gripThickness, std::min(tall, longestGrip) };
    const base::Size flat { std::min(wide, longestGrip), gripThickness };
    return { {
        { quorvel::HomeEdge::left, base::Rect(f.minX() - t / 2, f.minY() + t, t, tall), upright },
        { quorvel::HomeEdge::right, base::Rect(f.maxX() - t / 2, f.minY() + t, t, tall), upright },
        { quorvel::HomeEdge::top, base::Rect(f.minX() + t, f.minY() - t / 2, wide, t), flat },
        { quorvel::HomeEdge::bottom, base::Rect(f.minX() + t, f.maxY() - t / 2, wide, t), flat },
    } };
}

std::vector<Layer> stacking(const std::vector<TilePlacement>& placements)
{
    struct Entry {
        Layer layer;
        double z;
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        entries.push_back({ { Layer::Kind::tile, i }, placements[i].z() });
        if (placements[i].sized())
            entries.push_back({ { Layer::Kind::handles, i }, placements[i].handlesZ() });
    }
    // Resting tiles have z 0, their handles 0.5, the live tile 1 and its handles 2. Two resting
    // sized tiles therefore give tile 0, tile 1, handles 0, handles 1, so no resting tile covers
    // another's handles. Stability keeps model order among equals.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });
    std::vector<Layer> result;
    result.reserve(entries.size());
    for (const Entry& e : entries)
        result.push_back(e.layer);
    return result;
}

std::optional<LiveSize> move(const std::optional<LiveSize>& live, const std::vector<std::string>& apps,
    const HomesModel::Area& area, const HomesModel& model, const Mapper& mapper, base::Point start,
    base::Point location)
{
    LiveSize now = current(live, apps, area);
    // An unusable display leaves the drag as it was instead of ending it.
    if (!shows(model, now.display))
        return live;
    if (!live) {
        // Measured without the gap, in the display's whole frame, while the tile
        // is drawn with the gap: the tile may jump by that much when the drag starts.
        const base::Rect drawn = mapper.map(now.rect.frame(displayOf(model, now.display).frame, 0));
        now.grab = base::Size { start.x - drawn.minX(), start.y - drawn.minY() };
    }
    // The tile changes display as soon as the pointer enters another one; outside all displays it
    // keeps the last.
    const int d = displayAt(location, model, mapper).value_or(now.display);
    const base::Rect r = mapper.map(displayOf(model, d).frame);
    if (!hasArea(r))
        return live;
    // The wanted top-left corner as a fraction of the display. With the display drawn from x 100
    // and 400 wide, a pointer at 250 and a grab of 50 give (250 - 50 - 100) / 400 = 0.25. Snapping
    // uses the grid of the display under the pointer.
    const double x = (location.x - now.grab.width - r.minX()) / r.width();
    const double y = (location.y - now.grab.height - r.minY()) / r.height();
    return LiveSize { now.apps, d, quorvel::HomeSnap::move(now.rect, x, y, displayOf(model, d).grid), now.grab,
        now.start };
}

std::optional<LiveSize> resize(const std::optional<LiveSize>& live, const std::vector<std::string>& apps,
    const HomesModel::Area& area, quorvel::HomeEdge edge, const HomesModel& model, const Mapper& mapper,
    base::Point location)
{
    LiveSize now = current(live, apps, area);
    if (!shows(model, now.display))
        return live;
    // Recorded once and carried along in each returned value, so later changes still know the
    // original rectangle.
    if (!live)
        now.start = now.rect;
    const HomesModel::Display& display = displayOf(model, now.display);
    const base::Rect r = mapper.map(display.frame);
    if (!hasArea(r))
        return live;
    const bool across = edge == quorvel::HomeEdge::left || edge == quorvel::HomeEdge::right;
    // The pointer's position along the edge's axis as a fraction of the display. It is not clamped
    // here, so it falls below 0 or above 1 when the pointer leaves the display.
    const double t = across ? (location.x - r.minX()) / r.width() : (location.y - r.minY()) / r.height();
    // Working from the starting rectangle rather than the last snapped one keeps earlier snaps
    // from adding up during the drag.
    const quorvel::HomeRect from = now.start.value_or(now.rect);
    return LiveSize { now.apps, now.display, quorvel::HomeSnap::resize(from, edge, t, display.grid), now.grab,
        now.start };
}

std::optional<Placement> commit(const LiveSize& live, const HomesModel& model)
{
    if (!shows(model, live.display))
        return std::nullopt;
    // Stores the display's identity, since an index means something only within this model.
    return Placement { live.apps, displayOf(model, live.display).identity, quorvel::HomeArea::rect(live.rect) };
}

// This signature is GoogleTest's printing hook, found by argument-dependent lookup, so it has to
// stay in the enum's namespace.
void PrintTo(Nudge::Outcome outcome, std::ostream* os)
{
    switch (outcome) {
    case Nudge::Outcome::ignored:
        *os << "ignored";
        return;
    case Nudge::Outcome::unchanged:
        *os << "unchanged";
        return;
    case Nudge::Outcome::changed:
        *os << "changed";
        return;
    }
}

Nudge nudge(const Selection& selected, const quorvel::AppHomes& homes, const HomesModel& model, int dx, int dy,
    Modifier modifier)
{
    // The default Nudge has the outcome ignored, so each early return here lets the key go on to
    // others.
    if (!selected || (dx == 0 && dy == 0))
        return {};
    const auto home = homes.home(*selected);
    if (!home || !home->area || !home->area->rect())
        return {};
    const auto index = model.displayIndex(*home);
    if (!index)
        return {};
    const HomesModel::Display& display = displayOf(model, *index);
    const quorvel::HomeRect old = *home->area->rect();
    const quorvel::HomeRect moved = modifier == Modifier::shift ? quorvel::HomeSnap::grow(old, dx, dy, display.grid)
                                                                : quorvel::HomeSnap::nudge(old, dx, dy, display.grid);
    // The snap gave back the same rectangle, so there is no further stop that way.
    if (moved.matches(old))
        return Nudge { Nudge::Outcome::unchanged, std::nullopt };
    return Nudge { Nudge::Outcome::changed, quorvel::AppHome { display.identity, quorvel::HomeArea::rect(moved) } };
}

std::optional<DropSpot> spot(base::Point p, const HomesModel& model, const Mapper& mapper)
{
    // Strips come first because an area filling the display would otherwise hide the only way to
    // drop onto the display as a whole.
    for (std::size_t i = 0; i < model.displays.size(); ++i) {
        const base::Rect t = mapper.map(model.displays[i].frame);
        if (labelStrip(t).contains(p))
            return DropSpot { static_cast<int>(i), std::nullopt, t };
    }
    // The first area in model order that holds the point wins. The highlight is the area's frame,
    // while the home handed out is the area's own.
    for (const HomesModel::Area& a : model.areas) {
        const base::Rect r = mapper.map(a.frame);
        if (shows(model, a.display) && r.contains(p))
            return DropSpot { a.display, a.home, r };
    }
    for (const HomesModel::Target& target : model.targets) {
        const base::Rect r = mapper.map(target.frame);
        // Targets that are not big are passed over, so a point on one falls through to the whole
        // display below.
        if (target.big && shows(model, target.display) && r.contains(p))
            return DropSpot { target.display, target.home, r };
    }
    for (std::size_t i = 0; i < model.displays.size(); ++i) {
        const base::Rect t = mapper.map(model.displays[i].frame);
        if (t.contains(p))
            return DropSpot { static_cast<int>(i), std::nullopt, t };
    }
    return std::nullopt;
}

} // namespace CanvasLayout

} // namespace brantle
