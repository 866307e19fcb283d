/*
 * Checks which window, if any, a point hits in the strip along its top edge. The search goes
 * through a front-to-back list: it looks past entries that are transparent, click-through or away
 * from the point, and the first one left decides. If that one is our own, on another layer or hit
 * below the strip, the answer is none, not the next window behind it. The helpers build entries
 * and reduce the answer to a window number.
 */
#include "VelmorCore/Stages/TitleBarHit.h"

#include <gtest/gtest.h>

#include <limits>

using base::Point;
using base::ProcessId;
using base::Rect;
using velmor::TitleBarHit;

namespace {

constexpr ProcessId own { 1 };
constexpr ProcessId other { 2 };
constexpr double bar = 28;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Takes bounds before alpha and layer so that rows can leave out the usual values; Entry itself
// wants layer and alpha first.
TitleBarHit::Entry entry(std::int64_t number, ProcessId pid, Rect bounds, double alpha = 1, std::int64_t layer = 0)
{
    return { number, pid, layer, alpha, bounds };
}

// Covers x 100 to 500 and y 100 to 400, so with a bar of 28 its band runs from y 100 up to 128.
const TitleBarHit::Entry normal = entry(10, other, { 100, 100, 400, 300 });

std::optional<std::int64_t> hit(
    Point at, const std::vector<TitleBarHit::Entry>& entries, const std::set<std::int64_t>& clickThrough = {})
{
    const auto found = TitleBarHit::window(at, entries, own, clickThrough, bar);
    return found ? std::optional(found->number) : std::nullopt;
}

} // namespace

TEST(TitleBarHit, FrontMostVisibleWindowDecides)
{
    const Point inBar { 200, 110 };
    struct Row {
        const char* name;
        std::vector<TitleBarHit::Entry> entries;
        std::set<std::int64_t> clickThrough;
        std::optional<std::int64_t> hit;
    };
    // Each blocking row keeps the normal window behind the blocker, so a search that wrongly went
    // on would answer 10. An alpha that is not a number counts as invisible, like 0.
    const Row rows[] = {
        { "a normal window", { normal }, {}, 10 },
        { "behind a transparent overlay", { entry(1, other, { 0, 0, 800, 600 }, 0), normal }, {}, 10 },
        { "behind an overlay whose alpha is not a number", { entry(1, other, { 0, 0, 800, 600 }, notANumber), normal },
            {}, 10 },
        { "behind a click-through window", { entry(1, other, { 0, 0, 800, 600 }), normal }, { 1 }, 10 },
        { "our own window in front", { entry(1, own, { 0, 0, 800, 600 }), normal }, {}, std::nullopt },
        { "a window of another layer in front", { entry(1, other, { 0, 0, 800, 600 }, 1, 25), normal }, {},
            std::nullopt },
        { "a window elsewhere in front", { entry(1, other, { 500, 500, 50, 50 }), normal }, {}, 10 },
        { "our own normal window", { entry(10, own, { 100, 100, 400, 300 }) }, {}, std::nullopt },
        { "empty list", {}, {}, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hit(inBar, row.entries, row.clickThrough), row.hit);
    }
}

TEST(TitleBarHit, BandAndEdges)
{
    struct Row {
        const char* name;
        Point at;
        std::optional<std::int64_t> hit;
    };
    // Left and top edges belong to the window, right and bottom do not: x 100 hits and x 500
    // misses. The band is half-open too: 127.5 hits and 128 misses.
    const Row rows[] = {
        { "on the top edge", { 100, 100 }, 10 },
        { "just inside the band", { 300, 100 + bar - 0.5 }, 10 },
        { "exactly the band height below the top", { 300, 100 + bar }, std::nullopt },
        { "on the right edge", { 500, 110 }, std::nullopt },
        { "on the bottom edge", { 300, 400 }, std::nullopt },
        { "left of the window", { 99.5, 110 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hit(row.at, { normal }), row.hit);
    }
}

TEST(TitleBarHit, EntriesWithoutANumberAlphaAreNeverEqual)
{
    const TitleBarHit::Entry a = entry(1, other, { 0, 0, 10, 10 }, notANumber);
    // Written with == and EXPECT_FALSE because a NaN alpha makes the entry unequal even to itself;
    // code that compares entry lists to detect a change will see one each time.
    EXPECT_FALSE(a == a);
    EXPECT_EQ(normal, entry(10, other, { 100, 100, 400, 300 }));
    EXPECT_FALSE(normal == entry(10, other, { 100, 100, 400, 300 }, 0.5));
}
