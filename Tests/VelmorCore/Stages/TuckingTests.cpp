/*
 * Checks the placing of windows that are tucked away, either in a bottom corner of the screen or
 * behind a larger window, and the way they are found again later. A mode and a count of stubborn
 * attempts choose the action; a slot index then shifts each spot so that tucked windows do not
 * coincide. After a move, the resulting frame is compared with the wanted one within a tolerance.
 * The frames are stored as a property list, and recovery pairs those records with live windows by
 * bundle identifier, title and frame.
 */
#include "VelmorCore/Stages/Tucking.h"

#include <gtest/gtest.h>

using base::Point;
using base::Rect;
using base::Size;
using base::WindowId;
using velmor::PropertyList;
using velmor::Tuck;
using Action = Tuck::Action;
using Mode = Tuck::Mode;
using Corner = Tuck::Corner;

namespace {

const Rect screen(0, 0, 1440, 900);
const Rect visible(0, 25, 1440, 875); // below the menu bar
const Size tile = Tuck::requestedSize;

PropertyList rectList(std::initializer_list<PropertyList> items)
{
    return PropertyList::Array(items);
}

// Leaves out title and index, so an entry that is kept also shows that both are optional.
PropertyList storedEntry(PropertyList saved, PropertyList tucked = rectList({ 1300, 800, 120, 80 }))
{
    return PropertyList::Dictionary { { "bundleID", "com.a" }, { "saved", std::move(saved) },
        { "tucked", std::move(tucked) } };
}

} // namespace

TEST(Tuck, AutomaticModeTucksFromTheThirdStubbornAttempt)
{
    struct Row {
        Mode mode;
        int stubborn;
        Action action;
    };
    // The count matters in automatic mode alone: 2 still minimizes and 3 tucks, while the fixed
    // modes ignore even 0 or 9.
    const Row rows[] = {
        { Mode::automatic, 2, Action::minimize },
        { Mode::automatic, 3, Action::tuck },
        { Mode::tuck, 0, Action::tuck },
        { Mode::minimize, 9, Action::minimize },
        { Mode::leaveAtEdge, 9, Action::leaveAtEdge },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.mode) + " " + std::to_string(row.stubborn));
        EXPECT_EQ(Tuck::action(row.mode, row.stubborn), row.action);
    }
}

TEST(Tuck, SpotInABottomCorner)
{
    struct Row {
        const char* name;
        Size size;
        std::int64_t index;
        Rect visible;
        Corner corner;
        Point spot;
    };
    // The tile is 120 by 80, so bottom right is 1440 - 120 = 1320 and 900 - 80 = 820. The spot is
    // taken from the visible area and then clamped to the screen: a right edge of 1550 would give
    // x 1430, which comes back to 1320. For a window of 2000 by 1000 the range is empty (1440 -
    // 2000 = -560), and the screen's origin wins.
    const Row rows[] = {
        { "bottom right", tile, 0, visible, Corner::bottomRight, { 1320, 820 } },
        { "slot 4 is 4 points further in", tile, 4, visible, Corner::bottomRight, { 1316, 820 } },
        { "bottom left", tile, 4, visible, Corner::bottomLeft, { 4, 820 } },
        { "a negative slot counts as 0", tile, -3, visible, Corner::bottomLeft, { 0, 820 } },
        { "kept inside the screen", tile, 0, { -50, 25, 1600, 1000 }, Corner::bottomRight, { 1320, 820 } },
        { "larger than the screen: at its minimum", { 2000, 1000 }, 0, visible, Corner::bottomRight, { 0, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Tuck::spot(row.size, row.index, row.visible, screen, row.corner), row.spot);
    }
}

TEST(Tuck, SpotBehindACover)
{
    struct Row {
        const char* name;
        Rect cover;
        std::int64_t index;
        std::optional<Point> spot;
    };
    // The tile is centred on the cover and needs 6 points of cover on each side: (132 - 120) / 2 =
    // 6 just fits. Slot 1 moves it to x 7, which leaves 132 - 127 = 5 on the right, so there is no
    // spot. Rounding is away from zero: 0.5 + 40 = 40.5 becomes 41 and -200.5 + 40 = -160.5
    // becomes -161. The slot shifts x and leaves y alone.
    const Row rows[] = {
        { "exactly 12 points larger", { 0, 0, 132, 92 }, 0, Point { 6, 6 } },
        { "11.9 points wider", { 0, 0, 131.9, 92 }, 0, std::nullopt },
        { "11.9 points higher", { 0, 0, 132, 91.9 }, 0, std::nullopt },
        { "a slot pushes it past the margin", { 0, 0, 132, 92 }, 1, std::nullopt },
        { "halves round away from zero", { 0.5, 0.5, 200, 200 }, 0, Point { 41, 61 } },
        { "negative halves round away from zero", { -200.5, -200.5, 200, 200 }, 0, Point { -161, -141 } },
        { "a slot moves it one point right", { 0, 0, 400, 300 }, 3, Point { 143, 110 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Tuck::spotBehind(row.cover, tile, row.index), row.spot);
    }
}

TEST(Tuck, PickCover)
{
    const Rect small(0, 0, 100, 100);
    const Rect wide(0, 0, 600, 200);
    const Rect tall(700, 0, 200, 600);
    const Rect largest(0, 300, 800, 500);
    // A preferred cover wins whenever the tile fits behind it, even against a larger one: 200 x
    // 600 beats 800 x 500. One that is too small is passed over, and the largest fitting candidate
    // by area is taken instead.
    EXPECT_EQ(Tuck::pickCover(tile, 0, { wide, largest }, tall), tall);
    EXPECT_EQ(Tuck::pickCover(tile, 0, { wide, small, largest }, small), largest);
    // Both areas are 120000, so the order of the list decides; a caller that reorders its windows
    // can get another cover.
    EXPECT_EQ(Tuck::pickCover(tile, 0, { wide, tall }, std::nullopt), wide); // equal areas: the first
    EXPECT_EQ(Tuck::pickCover(tile, 0, { small }, std::nullopt), std::nullopt);
}

TEST(Tuck, HiddenWithinTwoPointsOfTheCover)
{
    // The cover spans 100 to 500 and 100 to 400. The first frame sticks out by exactly 2 on each
    // side and still counts as hidden; the others stick out by 2.5, one on the left and one on the
    // right (400 + 102.5 = 502.5).
    const Rect cover(100, 100, 400, 300);
    EXPECT_TRUE(Tuck::hidden({ 98, 98, 404, 304 }, cover));
    EXPECT_FALSE(Tuck::hidden({ 97.5, 100, 100, 100 }, cover));
    EXPECT_FALSE(Tuck::hidden({ 400, 300, 102.5, 50 }, cover));
}

TEST(Tuck, SucceededAndLooksTucked)
{
    const Point at { 1320, 820 };
    struct Row {
        const char* name;
        Rect after;
        bool succeeded;
    };
    // The size limit of 520 by 400 is inclusive, while the position must be off by less than the
    // tolerance: 3.5 passes and 4 does not. A window may thus refuse the tile's size and still
    // count as tucked.
    const Row rows[] = {
        { "at the spot", { 1320, 820, 120, 80 }, true },
        { "as large as allowed", { 1320, 820, 520, 400 }, true },
        { "only shrank to 521 wide", { 1320, 820, 521, 80 }, false },
        { "401 high", { 1320, 820, 120, 401 }, false },
        { "just inside the tolerance", { 1323.5, 816.5, 120, 80 }, true },
        { "off by exactly the tolerance", { 1324, 820, 120, 80 }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Tuck::succeeded(row.after, at, 4), row.succeeded);
    }

    const Rect tucked(1320, 820, 120, 80);
    // Here size counts as well as position, and each of the four values must be less than 2 off:
    // 1.5 passes, 2 fails.
    EXPECT_TRUE(Tuck::looksTucked({ 1321.5, 818.5, 121.5, 78.5 }, tucked));
    EXPECT_FALSE(Tuck::looksTucked({ 1322, 820, 120, 80 }, tucked));
    EXPECT_FALSE(Tuck::looksTucked({ 1320, 820, 120, 82 }, tucked));
}

TEST(Tuck, FreeIndex)
{
    EXPECT_EQ(Tuck::freeIndex({ 0, 1, 3 }), 2);
    EXPECT_EQ(Tuck::freeIndex({}), 0);
    // Negative indexes are ignored, so the search for the lowest free slot starts at 0 and not at
    // a gap below it.
    EXPECT_EQ(Tuck::freeIndex({ -2, -1, 1 }), 0);
    EXPECT_EQ(Tuck::freeIndex({ 0, 1, 2 }), 3);
}

TEST(Tuck, StoredFormRoundTrips)
{
    const std::vector<Tuck::Stored> records {
        { "com.a", "Inbox", { { 10, 20, 800, 600 }, { 1320, 820, 120, 80 }, 0 } },
        { "com.b", "", { { 0.5, -40, 300, 200 }, { 1316, 820, 120, 80 }, 4 } },
    };
    const PropertyList encoded = Tuck::encode(records);
    ASSERT_NE(encoded.array(), nullptr);
    // Pins the written keys and the order x, y, width, height, because a change made to encode and
    // decode alike would pass the round trip yet fail to read data stored earlier.
    EXPECT_EQ((*encoded.array())[0],
        (PropertyList(PropertyList::Dictionary { { "bundleID", "com.a" }, { "title", "Inbox" }, { "index", 0 },
            { "saved", rectList({ 10.0, 20.0, 800.0, 600.0 }) },
            { "tucked", rectList({ 1320.0, 820.0, 120.0, 80.0 }) } })));
    EXPECT_EQ(Tuck::decode(encoded), records);
}

TEST(Tuck, DecodeSkipsEntriesItCannotRead)
{
    struct Row {
        const char* name;
        PropertyList entry;
        bool kept;
    };
    // One bad value drops the whole entry instead of giving a partly filled record. A frame needs
    // exactly four numbers and a positive width and height; its origin may be 0 or, as in the
    // round trip above, negative.
    const Row rows[] = {
        { "integers read as numbers", storedEntry(rectList({ 0, 0, 800, 600 })), true },
        { "a width of 0", storedEntry(rectList({ 0, 0, 0, 600 })), false },
        { "a negative height", storedEntry(rectList({ 0, 0, 800, -1 })), false },
        { "only three numbers", storedEntry(rectList({ 0, 0, 800 })), false },
        { "five numbers", storedEntry(rectList({ 0, 0, 800, 600, 1 })), false },
        { "a boolean is no number", storedEntry(rectList({ true, 0, 800, 600 })), false },
        { "a string is no number", storedEntry(rectList({ "0", 0, 800, 600 })), false },
        { "an unreadable tucked frame", storedEntry(rectList({ 0, 0, 800, 600 }), rectList({})), false },
        { "no bundle identifier",
            PropertyList::Dictionary { { "saved", rectList({ 0, 0, 1, 1 }) }, { "tucked", rectList({ 0, 0, 1, 1 }) } },
            false },
        { "not a dictionary", PropertyList("com.a"), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Tuck::decode(PropertyList::Array { row.entry }).size(), row.kept ? 1u : 0u);
    }

    const auto defaults = Tuck::decode(PropertyList::Array { storedEntry(rectList({ 0, 0, 800, 600 })) });
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].title, "");
    EXPECT_EQ(defaults[0].record.index, 0);
    // The dictionary is copied out within this expression, as the list it comes from is a
    // temporary that ends with it.
    PropertyList::Dictionary oddTypes = *storedEntry(rectList({ 0, 0, 800, 600 })).dictionary();
    oddTypes["title"] = 5;
    // A real is no index, even a whole one: 2.0 reads as 0. Unlike a bad frame, a title or index
    // of the wrong type falls back to its default and the entry is kept.
    oddTypes["index"] = 2.0;
    const auto odd = Tuck::decode(PropertyList::Array { oddTypes });
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].title, "");
    EXPECT_EQ(odd[0].record.index, 0);
    EXPECT_TRUE(Tuck::decode(PropertyList("not an array")).empty());
}

TEST(Tuck, RecoverPrefersTheSameTitleAndClaimsEachWindowOnce)
{
    const Rect tucked(1320, 820, 120, 80);
    const auto stored = [&](const char* title) {
        return Tuck::Stored { "com.a", title, { { 0, 0, 800, 600 }, tucked, 0 } };
    };
    const std::vector<Tuck::LiveWindow> live {
        { WindowId { 1 }, "com.b", "Inbox", tucked }, // another application
        { WindowId { 2 }, "com.a", "Drafts", { 1321, 821, 120, 80 } }, { WindowId { 3 }, "com.a", "Inbox", tucked },
        { WindowId { 4 }, "com.a", "Inbox", { 100, 100, 800, 600 } }, // not tucked
    };
    // "Inbox" claims window 3 by title although window 2 comes earlier and also looks tucked,
    // being 1 point off. "Other" has no namesake and takes window 2, the one tucked window of
    // com.a left. "Third" finds nothing: window 1 belongs to another application and window 4 is
    // not at the tucked frame.
    const auto found = Tuck::recover({ stored("Inbox"), stored("Other"), stored("Third") }, live);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at(WindowId { 3 }), stored("Inbox").record);
    EXPECT_EQ(found.at(WindowId { 2 }), stored("Other").record);
}
