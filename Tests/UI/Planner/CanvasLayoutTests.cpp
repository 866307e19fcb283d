/*
 * Checks the geometry and editing rules of the canvas without building a widget: the mapping from
 * display points to canvas points, tiles with their handles and stacking, drags, key steps and
 * drop spots. The drag tests map displays at scale 1, so a pointer position reads directly as
 * display points. A drag is a chain of calls: move() or resize() takes the previous LiveSize, or
 * nullopt at the first change, and returns the next, and commit() turns the last one into a
 * placement. Home rectangles are fractions of a display, while frames are in points.
 */
#include "PlannerFixtures.h"

#include "Brantle/UI/Planner/CanvasLayout.h"
#include "Brantle/UI/Planner/HomeNames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brantle;
using brantle::test::display;
using brantle::test::TwoDisplays;
using Kind = CanvasLayout::Layer::Kind;
using Outcome = CanvasLayout::Nudge::Outcome;

namespace {

// Loose enough for expected values written to two decimals: 1920 * 230 / 1080 is 408.888..., given
// below as 408.89.
constexpr double near = 0.05;

void expectRect(const base::Rect& actual, const base::Rect& expected, double tolerance = near)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance) << actual;
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance) << actual;
    EXPECT_NEAR(actual.width(), expected.width(), tolerance) << actual;
    EXPECT_NEAR(actual.height(), expected.height(), tolerance) << actual;
}

void expectUnit(const quorvel::HomeRect& actual, const quorvel::HomeRect& expected)
{
    EXPECT_TRUE(actual.matches(expected)) << actual << " expected " << expected;
}

// Displays at scale 1 on a canvas of the box's size, so canvas points are display points.
HomesModel plainModel(std::vector<HomesModel::Display> displays)
{
    HomesModel model;
    model.displays = std::move(displays);
    return model;
}

Mapper unscaled(const HomesModel& model)
{
    // front() needs at least one display. The canvas gets the size of the united frames, which
    // makes the scale 1. Canvas and display points are then equal as long as the displays start at
    // 0, 0, as they do in the tests below.
    base::Rect box = model.displays.front().frame;
    for (const auto& d : model.displays)
        box = box.united(d.frame);
    return Mapper::of(model, base::Size { box.width(), box.height() });
}

// The frame is cut from the visible part of the display with the model's gap, while the last
// member keeps the rectangle as fractions. The display is an index into model.displays and must be
// in range, since operator[] does not check it.
HomesModel::Area rectArea(
    int display, const quorvel::HomeRect& rect, std::vector<std::string> apps, const HomesModel& model)
{
    return { display, rect.frame(model.displays[static_cast<std::size_t>(display)].visible, model.gap), std::move(apps),
        1, true, false, quorvel::HomeArea::rect(rect) };
}

} // namespace

TEST(CanvasMapper, CentresTheDisplaysAtTheLargestScaleThatFits)
{
    struct Row {
        const char* name;
        std::vector<base::Rect> frames;
        base::Size canvas;
        double scale;
        base::Rect first; // the first frame on the canvas
    };
    // The scale is the smaller of the width and height ratios. Side by side, the box is 2000 x
    // 500: min(600 / 2000, 230 / 500) is 0.3, the drawing is 150 high, and (230 - 150) / 2 leaves
    // 40 above it. Stacked, the box is 1000 x 1000: the height gives 0.23, and (600 - 230) / 2
    // leaves 185 on the left. The empty box gets the scale of a box with sides of 1, min(100 / 1,
    // 50 / 1), and its frame lands in the middle of the canvas.
    const Row rows[] = {
        { "one 1920 x 1080 display on 600 x 230", { { 0, 0, 1920, 1080 } }, { 600, 230 }, 230.0 / 1080,
            { 95.56, 0, 408.89, 230 } },
        { "side by side, wide: centred vertically", { { 0, 0, 1000, 500 }, { 1000, 0, 1000, 500 } }, { 600, 230 }, 0.3,
            { 0, 40, 300, 150 } },
        { "stacked, tall: centred horizontally", { { 0, 0, 1000, 500 }, { 0, 500, 1000, 500 } }, { 600, 230 }, 0.23,
            { 185, 0, 230, 115 } },
        { "origin off zero", { { -1000, -200, 1000, 500 }, { 0, 0, 1000, 500 } }, { 400, 140 }, 0.2,
            { 0, 0, 200, 100 } },
        { "an empty box does not divide by zero", { { 10, 10, 0, 0 } }, { 100, 50 }, 50, { 50, 25, 0, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Mapper mapper(row.frames, row.canvas);
        EXPECT_NEAR(mapper.scale, row.scale, 1e-9);
        expectRect(mapper.map(row.frames.front()), row.first);
    }
}

TEST(CanvasMapper, DisplayAtCountsTheMinimumEdgesOnly)
{
    const HomesModel model = plainModel({ display("A", { 0, 0, 1000, 500 }), display("B", { 1000, 0, 1000, 500 }) });
    const Mapper mapper = unscaled(model);
    struct Row {
        base::Point p;
        std::optional<int> display;
    };
    // The ranges are half open. x = 1000 is the right edge of A and the left edge of B and counts
    // for B, so neighbours do not both claim a point. The far edges x = 2000 and y = 500 belong to
    // no display.
    const Row rows[] = { { { 0, 0 }, 0 }, { { 999.9, 499.9 }, 0 }, { { 1000, 0 }, 1 }, { { 1999.9, 10 }, 1 },
        { { 2000, 10 }, std::nullopt }, { { 10, 500 }, std::nullopt }, { { -0.1, 10 }, std::nullopt } };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.p.x) + "," + testing::PrintToString(row.p.y));
        EXPECT_EQ(CanvasLayout::displayAt(row.p, model, mapper), row.display);
    }
}

TEST(CanvasLayout, LabelStripIsAThirdOfTheTileUpTo16Points)
{
    // The strip takes three tenths of the tile's height, capped at 16: 0.3 * 40 is 12, while 0.3 *
    // 100 would be 30. The third tile sits right at the cap, since 0.3 * 53.4 is 16.02.
    EXPECT_EQ(CanvasLayout::labelStrip({ 5, 6, 100, 40 }), base::Rect(5, 6, 100, 12));
    EXPECT_EQ(CanvasLayout::labelStrip({ 5, 6, 100, 100 }), base::Rect(5, 6, 100, 16));
    EXPECT_EQ(CanvasLayout::labelStrip({ 5, 6, 100, 53.4 }), base::Rect(5, 6, 100, 16));
}

// The name was drawn straight over the area tiles' borders ("DUM|MY0").
TEST(CanvasLayout, RegressionTheNameSitsOnAPlateInItsStrip)
{
    struct Row {
        const char* name;
        base::Rect strip;
        double textWidth;
        base::Rect plate;
    };
    // A plate is as wide as the text plus 3 on each side, but at most the strip less 4 on each
    // side, centred, with 1 free above and below. So 40 + 6 = 46 starts at 110 - 23 = 87, and 150
    // + 6 is cut to 100 - 8 = 92. In the last row 6 - 8 is below zero, which gives width 0 at the
    // middle, x = 3.
    const Row rows[] = {
        { "centred, 3 beyond the name on each side", { 10, 20, 200, 16 }, 40, { 87, 21, 46, 14 } },
        { "a long name stops at the strip's padding", { 10, 20, 100, 16 }, 150, { 14, 21, 92, 14 } },
        { "a strip too narrow for padding has none", { 0, 0, 6, 12 }, 30, { 3, 1, 0, 10 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CanvasLayout::labelPlate(row.strip, row.textWidth), row.plate);
    }
}

TEST(CanvasLayout, ColoursRepeatAfterTwelve)
{
    EXPECT_EQ(CanvasLayout::colourIndex(0), 0u);
    EXPECT_EQ(CanvasLayout::colourIndex(11), 11u);
    EXPECT_EQ(CanvasLayout::colourIndex(12), 0u) << "the thirteenth area takes the first colour again";
}

TEST(CanvasLayout, SizedAppsNewBadgeAndAccessibleText)
{
    const TwoDisplays world;
    const HomesModel& model = world.model;
    quorvel::AppHomes homes = world.homes;
    const HomesModel::Area& mail = model.areas[0];
    const HomesModel::Area& shared = model.areas[1];
    const HomesModel::Area& code = model.areas[2];
    const HomesModel::Area& files = model.areas[3];

    // An application counts as sized when its home is a rectangle on the display of this area. The
    // checks below take away one condition at a time: the rectangle, the home, the right display.
    EXPECT_EQ(CanvasLayout::sizedApps(code, model, homes), std::vector<std::string> { TwoDisplays::code });
    EXPECT_TRUE(CanvasLayout::sizedApps(files, model, homes).empty()) << "a half home is not sized";
    EXPECT_TRUE(CanvasLayout::sizedApps(mail, model, homes).empty()) << "not pinned";
    EXPECT_TRUE(CanvasLayout::sizedApps(shared, model, homes).empty());
    // A copy, so the checks further down still see the homes of the two-display world.
    quorvel::AppHomes moved = homes;
    moved.set(TwoDisplays::code, model.displays[0].identity, quorvel::HomeArea::rect(TwoDisplays::codeRect));
    EXPECT_TRUE(CanvasLayout::sizedApps(code, model, moved).empty()) << "its home is on the other display";
    moved.set(TwoDisplays::code, model.displays[1].identity, std::nullopt);
    EXPECT_TRUE(CanvasLayout::sizedApps(code, model, moved).empty()) << "its home has no area";

    // New needs three things together: the planner, an area that is not the shared one, and an
    // application without a home.
    EXPECT_TRUE(CanvasLayout::isNew(mail, homes, Planner::yes));
    EXPECT_FALSE(CanvasLayout::isNew(mail, homes, Planner::no)) << "never in the Organize tab";
    EXPECT_FALSE(CanvasLayout::isNew(shared, homes, Planner::yes)) << "never on the shared area";
    EXPECT_FALSE(CanvasLayout::isNew(code, homes, Planner::yes));

    // The third argument, when given, takes the place of the area's name: Code reads 1/4 where the
    // others read left half or right half.
    EXPECT_EQ(
        CanvasLayout::accessibilityText(mail, model, std::nullopt), "Mail, Built-in Display, left half, 3 windows");
    EXPECT_EQ(CanvasLayout::accessibilityText(shared, model, std::nullopt),
        "Everything else (3 apps), Built-in Display, right half, 4 windows");
    EXPECT_EQ(CanvasLayout::accessibilityText(code, model, std::string("1/4")),
        "Code, DELL U2720Q, 1/4, 2 windows, has a home here");
    EXPECT_EQ(CanvasLayout::accessibilityText(files, model, std::nullopt),
        "Files, DELL U2720Q, left half, 1 windows, has a home here");
}

TEST(CanvasLayout, TilesAtTheirAreasTheLiveOneAtTheLiveRectangle)
{
    TwoDisplays world;
    // The model has two displays, so index 5 refers to none of them.
    world.model.areas.push_back({ 5, { 0, 0, 10, 10 }, { "org.example.Lost" }, 1, false, false,
        quorvel::HomeArea::half(quorvel::HomeSide::first) });
    const HomesModel& model = world.model;
    const Mapper mapper = Mapper::of(model, { 600, 230 });

    const auto still = CanvasLayout::tiles(model, world.homes, std::nullopt, mapper);
    ASSERT_EQ(still.size(), 5u) << "an area on a display outside the model is skipped";
    for (std::size_t i = 0; i < still.size(); ++i) {
        SCOPED_TRACE(i);
        // A placement carries the index of its area in the model, not its own position in the
        // result. The two agree here because the skipped area is the last one.
        EXPECT_EQ(still[i].area, i);
        EXPECT_EQ(still[i].rect, mapper.map(model.areas[i].frame));
        EXPECT_FALSE(still[i].live);
        EXPECT_EQ(still[i].opacity(), 1);
        EXPECT_EQ(still[i].z(), 0);
    }
    EXPECT_EQ(still[2].sizeText, std::optional<std::string>("1/4"));
    // The depths interleave tiles and handles: still tiles at 0, their handles at 0.5, the live
    // tile at 1 and its handles at 2.
    EXPECT_EQ(still[2].handlesZ(), 0.5);
    EXPECT_FALSE(still[3].sizeText.has_value()) << "a half home has no size text";
    EXPECT_FALSE(still[0].sizeText.has_value());

    // In order: the applications, the display index, the live rectangle, the grab offset and the
    // rectangle at the start. The last is empty, as it is for a move; a resize fills it.
    const LiveSize live { { TwoDisplays::code }, 0, { 0, 0, 0.5, 0.5 }, {}, std::nullopt };
    const auto moving = CanvasLayout::tiles(model, world.homes, live, mapper);
    ASSERT_EQ(moving.size(), 5u);
    EXPECT_TRUE(moving[2].live);
    EXPECT_EQ(
        moving[2].rect, mapper.map(quorvel::HomeRect { 0, 0, 0.5, 0.5 }.frame(model.displays[0].frame, model.gap)))
        << "drawn in the live display's whole frame, with the gap";
    EXPECT_EQ(moving[2].sizeText, std::optional<std::string>("1/4"));
    EXPECT_EQ(moving[2].opacity(), 0.85);
    EXPECT_EQ(moving[2].z(), 1);
    EXPECT_EQ(moving[2].handlesZ(), 2);
    EXPECT_FALSE(moving[3].live) << "other applications are not the live ones";

    // A live size is matched to a tile by its applications, so the Code tile stays still while
    // Files is the one being dragged.
    const LiveSize otherApps { { TwoDisplays::files }, 0, { 0, 0, 0.5, 0.5 }, {}, std::nullopt };
    EXPECT_FALSE(CanvasLayout::tiles(model, world.homes, otherApps, mapper)[2].live);
}

TEST(CanvasLayout, HandlesAlongTheEdgesNeverShorterThanFour)
{
    const auto four = CanvasLayout::handles({ 100, 50, 200, 100 });
    // Each handle is 8 thick, centred on its edge, and stops 8 short of both corners: the left one
    // starts at 100 - 4 = 96 and is 100 - 16 = 84 long. Keep the order left, right, top, bottom,
    // since the widget tests pick handles by index.
    const CanvasLayout::HandlePlacement expected[] = {
        { quorvel::HomeEdge::left, { 96, 58, 8, 84 }, { 3, 18 } },
        { quorvel::HomeEdge::right, { 296, 58, 8, 84 }, { 3, 18 } },
        { quorvel::HomeEdge::top, { 108, 46, 184, 8 }, { 18, 3 } },
        { quorvel::HomeEdge::bottom, { 108, 146, 184, 8 }, { 18, 3 } },
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(four[i], expected[i]);
    }
    const auto flat = CanvasLayout::handles({ 0, 0, 12, 10 });
    // 10 - 16 and 12 - 16 would be negative, so the length is held at 4. The grip is 18 long on a
    // larger tile and shrinks here to the length of its handle.
    EXPECT_EQ(flat[0].rect.height(), 4) << "a tile 10 points high has handles 4 points long";
    EXPECT_EQ(flat[0].grip, (base::Size { 3, 4 }));
    EXPECT_EQ(flat[2].rect.width(), 4);
}

TEST(CanvasLayout, StackingPutsHandlesAboveStillTilesAndTheLiveTileOnTop)
{
    std::vector<CanvasLayout::TilePlacement> placements(3);
    placements[1].sizedApps = { "b" };
    placements[1].live = true;
    placements[2].sizedApps = { "c" };
    // The list runs from back to front. Tile 0 has no sized application and so no handles. Tile 1
    // is live, so it comes after tile 2 and its handles in spite of its lower index.
    const std::vector<CanvasLayout::Layer> expected { { Kind::tile, 0 }, { Kind::tile, 2 }, { Kind::handles, 2 },
        { Kind::tile, 1 }, { Kind::handles, 1 } };
    EXPECT_EQ(CanvasLayout::stacking(placements), expected);
}

TEST(CanvasDrag, AMoveKeepsTheGrabOffsetAndSnaps)
{
    const HomesModel model = plainModel({ display("A", { 0, 0, 1000, 500 }) });
    const Mapper mapper = unscaled(model);
    const HomesModel::Area area = rectArea(0, { 0, 0, 0.5, 0.5 }, { "app" }, model);
    const base::Point start { 480, 100 }; // near the right edge

    // The area is 500 x 250 at the origin, so the grab offset equals the start point. With the
    // pointer at 730 the left edge is at 730 - 480 = 250, a quarter of 1000.
    auto live = CanvasLayout::move(std::nullopt, { "app" }, area, model, mapper, start, { 730, 100 });
    ASSERT_TRUE(live);
    EXPECT_EQ(live->grab, (base::Size { 480, 100 }));
    expectUnit(live->rect, { 0.25, 0, 0.5, 0.5 });
    EXPECT_FALSE(live->start.has_value());

    // The corner would be at 261, 10, which is 0.261 and 0.02 of the display, and snaps back to
    // 0.25 and 0.
    live = CanvasLayout::move(live, { "app" }, area, model, mapper, start, { 741, 110 });
    EXPECT_EQ(live->grab, (base::Size { 480, 100 })) << "measured once, at the first change";
    expectUnit(live->rect, { 0.25, 0, 0.5, 0.5 });
    // 800 - 480 = 320 is 0.32 and snaps to a third. Vertically 300 / 500 is 0.6, but a tile half
    // as high as the display cannot start below 0.5 without leaving it.
    live = CanvasLayout::move(live, { "app" }, area, model, mapper, start, { 800, 400 });
    expectUnit(live->rect, { 1.0 / 3, 0.5, 0.5, 0.5 });
}

TEST(CanvasDrag, TheGrabIsMeasuredWithoutGapInTheWholeFrame)
{
    // The tile is drawn inside the visible frame with the gap; the grab offset
    // and the live tile use the whole frame. Kept as it is: the tile shifts when
    // a drag starts.
    HomesModel model = plainModel({ display("A", { 0, 0, 1000, 500 }, std::nullopt, base::Rect(0, 25, 1000, 475)) });
    const Mapper mapper = unscaled(model);
    const HomesModel::Area area = rectArea(0, { 0, 0, 0.5, 1 }, { "app" }, model);
    // The tile keeps the gap of 8 at the outer edges and half of it towards the middle: 500 - 8 -
    // 4 = 488 wide, 475 - 16 = 459 high, starting at y = 25 + 8.
    EXPECT_EQ(area.frame, base::Rect(8, 33, 488, 459));
    model.areas.push_back(area);

    const auto live = CanvasLayout::move(std::nullopt, { "app" }, area, model, mapper, { 100, 100 }, { 101, 100 });
    ASSERT_TRUE(live);
    // Measured from the corner of the frame at 0, 0. From the corner of the drawn tile at 8, 33 it
    // would be 92, 67.
    EXPECT_EQ(live->grab, (base::Size { 100, 100 }));
    const auto unsized = CanvasLayout::tiles(model, quorvel::AppHomes {}, live, mapper);
    ASSERT_EQ(unsized.size(), 1u);
    EXPECT_FALSE(unsized[0].live) << "without its home the tile is not sized, so it is not drawn live";
    EXPECT_EQ(unsized[0].rect, area.frame);
    quorvel::AppHomes homes;
    homes.set("app", model.displays[0].identity, quorvel::HomeArea::rect({ 0, 0, 0.5, 1 }));
    const auto drawn = CanvasLayout::tiles(model, homes, live, mapper);
    ASSERT_EQ(drawn.size(), 1u);
    // The live tile is placed in the full height of 500 and not in the visible 475, so it starts
    // at y = 8 instead of 33 and is 500 - 16 = 484 high. The pointer moved by 1 point, which
    // snapping absorbs, so x stays at 8.
    EXPECT_EQ(drawn[0].rect, base::Rect(8, 8, 488, 484));
}

TEST(CanvasDrag, AcrossTheGapBetweenDisplaysItStaysOnTheLastOne)
{
    HomesModel model
        = plainModel({ display("A", { 0, 0, 1000, 500 }, "UA"), display("B", { 1100, 0, 1000, 500 }, "UB") });
    const Mapper mapper = unscaled(model);
    const HomesModel::Area area = rectArea(0, { 0, 0, 0.5, 0.5 }, { "one", "two" }, model);
    const base::Point start { 100, 100 };

    // x = 1050 lies between A, which ends at 1000, and B, which starts at 1100.
    auto live = CanvasLayout::move(std::nullopt, { "one", "two" }, area, model, mapper, start, { 1050, 100 });
    ASSERT_TRUE(live);
    EXPECT_EQ(live->display, 0) << "over the gap: the display it started on";
    live = CanvasLayout::move(live, { "one", "two" }, area, model, mapper, start, { 1400, 150 });
    EXPECT_EQ(live->display, 1);
    // The pointer is 300 into B. Less the grab offset of 100 that leaves 200, or 0.2, which snaps
    // to 0.25. Vertically 50 / 500 = 0.1 snaps to 0.
    expectUnit(live->rect, { 0.25, 0, 0.5, 0.5 });
    live = CanvasLayout::move(live, { "one", "two" }, area, model, mapper, start, { 1050, 150 });
    EXPECT_EQ(live->display, 1) << "over the gap: the last display under the pointer";

    // The live size refers to its display by index, the placement by identity, so the result no
    // longer depends on the order of the displays in the model.
    const auto placement = CanvasLayout::commit(*live, model);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->apps, (std::vector<std::string> { "one", "two" }));
    EXPECT_EQ(placement->display, model.displays[1].identity);
    EXPECT_EQ(placement->area.rect()->x, live->rect.x);

    LiveSize gone = *live;
    // The model has the indices 0 and 1, so 2 is the first one past the end.
    gone.display = 2;
    EXPECT_FALSE(CanvasLayout::commit(gone, model).has_value()) << "a display that left the model drops the edit";
}

TEST(CanvasDrag, ADisplayWithoutAreaOnTheCanvasIgnoresThePointer)
{
    HomesModel model = plainModel({ display("A", { 0, 0, 1000, 0 }) });
    // Built by hand, because unscaled() would pass a canvas of height 0. On a display without
    // height a pointer position has no vertical fraction, so both calls have to return nothing.
    const Mapper mapper(std::vector<base::Rect> { { 0, 0, 1000, 0 } }, base::Size { 1000, 100 });
    const HomesModel::Area area = rectArea(0, { 0, 0, 0.5, 0.5 }, { "app" }, model);
    EXPECT_FALSE(CanvasLayout::move(std::nullopt, { "app" }, area, model, mapper, { 1, 1 }, { 50, 50 }).has_value());
    EXPECT_FALSE(CanvasLayout::resize(std::nullopt, { "app" }, area, quorvel::HomeEdge::left, model, mapper, { 50, 50 })
                     .has_value());
}

TEST(CanvasDrag, AResizeStartsFromTheRectangleAtTheStartAndKeepsTheMinimum)
{
    const HomesModel model = plainModel({ display("A", { 0, 0, 1000, 500 }) });
    const Mapper mapper = unscaled(model);
    const HomesModel::Area area = rectArea(0, { 0.25, 0, 0.5, 1 }, { "app" }, model);

    // The right edge stays at 0.25 + 0.5 = 0.75. The pointer at 0.9 is already beyond it, so the
    // left edge stops at 2 / 3 and leaves a width of 1 / 12.
    auto live
        = CanvasLayout::resize(std::nullopt, { "app" }, area, quorvel::HomeEdge::left, model, mapper, { 900, 10 });
    ASSERT_TRUE(live);
    EXPECT_EQ(live->start, (std::optional<quorvel::HomeRect>(quorvel::HomeRect { 0.25, 0, 0.5, 1 })));
    expectUnit(live->rect, { 2.0 / 3, 0, 0.75 - 2.0 / 3, 1 });
    // The tolerance allows for rounding in the subtraction that gives the width.
    EXPECT_GE(live->rect.w, quorvel::HomeSnap::minimum - quorvel::HomeRect::tolerance);
    // 0.3 is nearer to a third than to a quarter. The right edge is still 0.75, which makes the
    // width 0.75 - 1 / 3.
    live = CanvasLayout::resize(live, { "app" }, area, quorvel::HomeEdge::left, model, mapper, { 300, 10 });
    expectUnit(live->rect, { 1.0 / 3, 0, 0.75 - 1.0 / 3, 1 });
    live = CanvasLayout::resize(live, { "app" }, area, quorvel::HomeEdge::bottom, model, mapper, { 300, 240 });
    // From the start, not from the last live rectangle.
    expectUnit(live->rect, { 0.25, 0, 0.5, 0.5 });
    EXPECT_EQ(live->display, 0);
}

TEST(CanvasKeys, NudgesAndGrowsTheSelectedRectHome)
{
    HomesModel model = plainModel({ display("A", { 0, 0, 1000, 500 }, "UA") });
    const quorvel::HomeDisplay a = model.displays[0].identity;
    quorvel::AppHomes homes;
    homes.set("rect", a, quorvel::HomeArea::rect({ 0, 0, 0.5, 1 }));
    homes.set("right", a, quorvel::HomeArea::rect({ 0.5, 0, 0.5, 1 }));
    homes.set("narrow", a, quorvel::HomeArea::rect({ 0, 0, 0.25, 1 }));
    homes.set("half", a, quorvel::HomeArea::half(quorvel::HomeSide::first));
    homes.set("column", a, quorvel::HomeArea::column(0));
    homes.set("gone", quorvel::HomeDisplay { "UX", "X", 1, 1 }, quorvel::HomeArea::rect({ 0, 0, 0.5, 1 }));
    using M = CanvasLayout::Modifier;

    struct Row {
        const char* name;
        Selection app;
        int dx;
        int dy;
        M modifier;
        Outcome outcome;
        std::optional<quorvel::HomeRect> rect;
    };
    // Ignored means there is no rectangle to step; unchanged means there is one, but it is at its
    // limit. The canvas lets the key pass in the first case and beeps in the second. Steps go to
    // the next snap position and not by a fixed amount: the start from 0 to 0.25, the width from
    // 0.5 to 2 / 3, the height from 1 to 0.75.
    const Row rows[] = {
        { "no selection", std::nullopt, 1, 0, M::none, Outcome::ignored, std::nullopt },
        { "no home", "other", 1, 0, M::none, Outcome::ignored, std::nullopt },
        { "a half", "half", 1, 0, M::none, Outcome::ignored, std::nullopt },
        { "a column", "column", 1, 0, M::none, Outcome::ignored, std::nullopt },
        { "display not shown", "gone", 1, 0, M::none, Outcome::ignored, std::nullopt },
        { "right: next start", "rect", 1, 0, M::none, Outcome::changed, quorvel::HomeRect { 0.25, 0, 0.5, 1 } },
        { "right at the right edge", "right", 1, 0, M::none, Outcome::unchanged, std::nullopt },
        { "shift-right: wider", "rect", 1, 0, M::shift, Outcome::changed, quorvel::HomeRect { 0, 0, 2.0 / 3, 1 } },
        { "shift-up: shorter", "rect", 0, -1, M::shift, Outcome::changed, quorvel::HomeRect { 0, 0, 0.5, 0.75 } },
        { "shift-left at the minimum width", "narrow", -1, 0, M::shift, Outcome::unchanged, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto nudge = CanvasLayout::nudge(row.app, homes, model, row.dx, row.dy, row.modifier);
        EXPECT_EQ(nudge.outcome, row.outcome);
        // Rows without a rectangle also check that no home is offered for writing.
        if (row.rect) {
            ASSERT_TRUE(nudge.home);
            EXPECT_EQ(nudge.home->display, a);
            expectUnit(*nudge.home->area->rect(), *row.rect);
        } else {
            EXPECT_FALSE(nudge.home.has_value());
        }
    }
}

TEST(CanvasDrop, SpotsInOrderStripsAreasBigTargetsDisplays)
{
    const TwoDisplays world;
    const HomesModel& model = world.model;
    const Mapper mapper = Mapper::of(model, { 600, 230 });
    const base::Rect laptop = mapper.map(model.displays[0].frame);
    const base::Rect dell = mapper.map(model.displays[1].frame);
    // Turns fractions of a canvas rectangle into a point, so the rows do not depend on where the
    // mapper puts the displays.
    const auto at = [](const base::Rect& r, double fx, double fy) {
        return base::Point { r.minX() + r.width() * fx, r.minY() + r.height() * fy };
    };
    const base::Rect mail = mapper.map(model.areas[0].frame);
    const base::Rect terminal = mapper.map(model.areas[4].frame);
    const base::Rect dellRightHalf = mapper.map(model.targets[3].frame);
    const base::Rect dellLeftHalf = mapper.map(model.targets[2].frame);

    struct Row {
        const char* name;
        base::Point p;
        std::optional<DropSpot> spot;
    };
    // The first match wins: the display's strip, an area, a big target, the display itself. The
    // strip has to come first because areas reach under it and would take the drop. A spot without
    // an area means anywhere on the display and carries the display's whole rectangle. Half a
    // point above Terminal is outside its tile but still inside the right half, which is why that
    // row finds the big target.
    const Row rows[] = {
        { "the strip over an area: anywhere on the display", at(laptop, 0.25, 0.02),
            DropSpot { 0, std::nullopt, laptop } },
        { "an area", at(mail, 0.5, 0.5), DropSpot { 0, quorvel::HomeArea::half(quorvel::HomeSide::first), mail } },
        { "an area of display 2", at(terminal, 0.5, 0.5),
            DropSpot {
                1, quorvel::HomeArea::quarter(quorvel::HomeSide::second, quorvel::HomeSide::second), terminal } },
        { "a big target outside every area", base::Point { terminal.midX(), terminal.minY() - 0.5 },
            DropSpot { 1, quorvel::HomeArea::half(quorvel::HomeSide::second), dellRightHalf } },
        { "the gap between two halves", base::Point { (dellLeftHalf.maxX() + dellRightHalf.minX()) / 2, dell.midY() },
            DropSpot { 1, std::nullopt, dell } },
        { "the display's edge outside its halves", base::Point { dell.minX() + 0.2, dell.midY() },
            DropSpot { 1, std::nullopt, dell } },
        { "outside every display", base::Point { 1, 1 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CanvasLayout::spot(row.p, model, mapper), row.spot);
    }
}
