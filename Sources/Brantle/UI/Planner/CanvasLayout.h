#pragma once
// Every decision the planner canvas makes, as plain functions over the model,
// the homes and the canvas's view state: how display points map onto the
// canvas, where each area tile and its resize handles go and in which order
// they stack, what a tile says, how a pointer drag moves or resizes a rect
// home, what an arrow key does, and which drop spot lies under a point.
//
// Canvas points: the canvas widget's own coordinates, top-left origin, y down.
// Display points: screen points as in the model. No widget code.

#include "Base/Rect.h"
#include "Brantle/UI/Planner/HomesModel.h"
#include "Brantle/UI/Planner/PlannerBinding.h"
#include "QuorvelCore/AppHomes.h"
#include "QuorvelCore/HomeArea.h"
#include "QuorvelCore/HomeRect.h"
#include "QuorvelCore/HomeSnap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brantle {

// The rect home being moved or resized with the pointer (the canvas's `live`
// state). The homes change only when the drag ends.
struct LiveSize {
    std::vector<std::string> apps; // the tile's sized applications
    int display = 0; // the display the rectangle lies on
    quorvel::HomeRect rect;
    // For a move: the pointer's offset from the tile's top-left corner when the drag started.
    base::Size grab;
    // For a resize: the rectangle when the drag started.
    std::optional<quorvel::HomeRect> start;

    friend bool operator==(const LiveSize&, const LiveSize&) = default;
};

std::ostream& operator<<(std::ostream& os, const LiveSize& l);

// Where a dragged application would land (the canvas's `hover` state).
struct DropSpot {
    int display = 0;
    std::optional<quorvel::HomeArea> area; // none: anywhere on the display
    base::Rect rect; // what the highlight covers, canvas points

    friend bool operator==(const DropSpot&, const DropSpot&) = default;
};

std::ostream& operator<<(std::ostream& os, const DropSpot& s);

// Display points onto the canvas: all displays at the largest scale that fits,
// centred, without margin.
struct Mapper {
    base::Rect box; // union of the display frames
    double scale = 1; // canvas points per display point
    double ox = 0;
    double oy = 0;

    // `frames` must not be empty.
    Mapper(const std::vector<base::Rect>& frames, base::Size canvas);
    static Mapper of(const HomesModel& model, base::Size canvas);

    base::Rect map(const base::Rect& r) const;
};

namespace CanvasLayout {

// Pointer thresholds, canvas points.
inline constexpr double moveMinimumDistance = 3;
inline constexpr double resizeMinimumDistance = 1;
inline constexpr double handleThickness = 8;
inline constexpr double shortestHandle = 4;
inline constexpr double gripThickness = 3;
inline constexpr double longestGrip = 18;
inline constexpr std::size_t paletteSize = 12;

// The first display whose mapped frame holds the point.
std::optional<int> displayAt(base::Point p, const HomesModel& model, const Mapper& mapper);
// The name strip along the top of a display tile.
base::Rect labelStrip(const base::Rect& tile);
// The plate behind a display's name in its strip, so that the borders of the
// area tiles under the strip do not run through the letters: the name's width
// and 3 on each side, centred, 1 inside the strip's top and bottom, never
// wider than the strip less its padding of 4 on each side.
base::Rect labelPlate(const base::Rect& strip, double textWidth);

// The area's applications whose rect home puts them on this tile: only for a
// pinned, non-shared area whose home is a rect; those of its applications that
// have a home with an area on the area's display.
std::vector<std::string> sizedApps(
    const HomesModel::Area& area, const HomesModel& model, const quorvel::AppHomes& homes);
// In the planner, a non-shared area holding an application without a home.
bool isNew(const HomesModel::Area& area, const quorvel::AppHomes& homes, Planner planner);
// Title, display, place and window count; ", has a home here" when pinned.
std::string accessibilityText(
    const HomesModel::Area& area, const HomesModel& model, const std::optional<std::string>& sizeText);
// The palette colour of the tile at `index`.
inline std::size_t colourIndex(std::size_t index)
{
    return index % paletteSize;
}

struct TilePlacement {
    std::size_t area = 0; // index into model.areas
    base::Rect rect; // canvas points
    std::vector<std::string> sizedApps;
    std::optional<std::string> sizeText;
    bool live = false;

    bool sized() const { return !sizedApps.empty(); }
    double opacity() const { return live ? 0.85 : 1; }
    double z() const { return live ? 1 : 0; }
    double handlesZ() const { return live ? 2 : 0.5; }

    friend bool operator==(const TilePlacement&, const TilePlacement&) = default;
};

// One placement per area whose display is shown, in model order. The tile
// whose sized applications are the live ones is drawn at the live rectangle.
std::vector<TilePlacement> tiles(
    const HomesModel& model, const quorvel::AppHomes& homes, const std::optional<LiveSize>& live, const Mapper& mapper);

struct HandlePlacement {
    quorvel::HomeEdge edge = quorvel::HomeEdge::left;
    base::Rect rect; // canvas points
    base::Size grip;

    friend bool operator==(const HandlePlacement&, const HandlePlacement&) = default;
};

// The four resize handles of a tile at `tile`, left, right, top, bottom.
std::array<HandlePlacement, 4> handles(const base::Rect& tile);

// What the canvas stacks, bottom first: each tile followed by its handles,
// ordered by z (stable).
struct Layer {
    enum class Kind : std::uint8_t { tile, handles };
    Kind kind = Kind::tile;
    std::size_t placement = 0; // index into the placements

    friend bool operator==(const Layer&, const Layer&) = default;
};
std::vector<Layer> stacking(const std::vector<TilePlacement>& placements);

// The live value after the move drag of a sized tile reached `location`,
// having started at `start` (canvas points). `live` is the value so far (none
// at the first change). The grab offset is measured once, at the first change,
// against the rectangle drawn without gap in the display's full frame. None
// when `live` is none and nothing could be placed.
std::optional<LiveSize> move(const std::optional<LiveSize>& live, const std::vector<std::string>& apps,
    const HomesModel::Area& area, const HomesModel& model, const Mapper& mapper, base::Point start,
    base::Point location);
// The same for a drag of the handle on `edge`; the rectangle always comes from
// the one at the start of the drag, and the display stays.
std::optional<LiveSize> resize(const std::optional<LiveSize>& live, const std::vector<std::string>& apps,
    const HomesModel::Area& area, quorvel::HomeEdge edge, const HomesModel& model, const Mapper& mapper,
    base::Point location);

// What the end of a drag writes: every one of `apps` gets the display with
// the rect area. None when the display is not in the model.
struct Placement {
    std::vector<std::string> apps;
    quorvel::HomeDisplay display;
    quorvel::HomeArea area;
};
std::optional<Placement> commit(const LiveSize& live, const HomesModel& model);

// An arrow key on the canvas.
enum class Modifier : std::uint8_t { none, shift };
struct Nudge {
    enum class Outcome : std::uint8_t {
        ignored, // not for the canvas: the key goes on
        unchanged, // at a limit: beep, write nothing
        changed, // write `home` for the selected application
    };
    Outcome outcome = Outcome::ignored;
    std::optional<quorvel::AppHome> home;
};
void PrintTo(Nudge::Outcome outcome, std::ostream* os);
// `dx`, `dy` each -1, 0 or +1. Shift grows or shrinks (the right or bottom
// edge moves to the next stop); otherwise the rectangle moves to the next
// snap position.
Nudge nudge(const Selection& selected, const quorvel::AppHomes& homes, const HomesModel& model, int dx, int dy,
    Modifier modifier);

// The drop spot under `p`: a display's label strip gives the whole display,
// then areas, then big targets, then whole displays.
std::optional<DropSpot> spot(base::Point p, const HomesModel& model, const Mapper& mapper);

} // namespace CanvasLayout

} // namespace brantle
