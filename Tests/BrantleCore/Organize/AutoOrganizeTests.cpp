/*
 * Checks how windows are turned into piles: `AutoOrganize::plan` sets aside the windows it cannot
 * place, ranks the applications of the rest, gives them areas of the displays and piles each
 * area's windows inside it. `rank` and `pile` are also called directly, so that ordering and
 * geometry can be checked without a whole plan. Windows are plain values built by `window`, and
 * the tests share no mutable state. A kept window appears in one area's `windows` and in
 * `targets`, while a window that was set aside appears in `skipped` with a single reason.
 */
#include "BrantleCore/Organize/AutoOrganize.h"

#include "BrantleCore/WindowIds.h"

#include <gtest/gtest.h>

using base::Rect;
using base::WindowId;
using brantle::AutoOrganize;
using brantle::OrganizeRanking;
using brantle::OrganizeSettings;
using brantle::OrganizeSkip;
using brantle::OrganizeWindow;
using brantle::PileStyle;

namespace {

// With the margin and gap of 8 seen in the expected frames, this display gives two halves of 708
// by 859, since (1440 - 16 - 8) / 2 = 708. They start at x 8 and x 724.
const Rect laptop(0, 25, 1440, 875);

// The default frame lets a test that is only about order or counts leave it out. Passing
// `std::nullopt` makes a window whose frame could not be read. A lower `order` is nearer the
// front.
OrganizeWindow window(
    std::uint64_t id, std::string bundleID, std::int64_t order, std::optional<Rect> frame = Rect(0, 0, 400, 300))
{
    OrganizeWindow w;
    w.id = WindowId { id };
    w.bundleID = std::move(bundleID);
    w.frame = frame;
    w.order = order;
    return w;
}

} // namespace

TEST(AutoOrganize, SkipReasonsInTheirOrder)
{
    OrganizeSettings settings;
    settings.excluded = { "com.x" };
    // The first three windows each have several reasons to be skipped, and just the strongest is
    // reported. This one is excluded, minimized, full screen and without a frame, and it must come
    // out as `excluded`.
    auto excludedAll = window(1, "com.x", 0, std::nullopt);
    excludedAll.minimized = excludedAll.fullScreen = true;
    auto minimizedNoFrame = window(2, "com.a", 1, std::nullopt);
    minimizedNoFrame.minimized = true;
    // Also on another space, so this fixes that `fullScreen` is tested before `otherSpace`.
    auto fullScreen = window(3, "com.a", 2);
    fullScreen.fullScreen = fullScreen.otherSpace = true;
    auto otherSpace = window(4, "com.a", 3);
    otherSpace.otherSpace = true;
    const auto noFrame = window(5, "com.a", 4, std::nullopt);
    const auto kept = window(6, "com.a", 5);

    // Listed in the reverse of their ids and orders, so the reasons cannot depend on the position
    // in the input.
    const std::vector<OrganizeWindow> windows { kept, noFrame, otherSpace, fullScreen, minimizedNoFrame, excludedAll };
    const auto plan = AutoOrganize::plan(windows, { laptop }, settings, {});
    const std::map<WindowId, OrganizeSkip> skipped {
        { WindowId { 1 }, OrganizeSkip::excluded },
        { WindowId { 2 }, OrganizeSkip::minimized },
        { WindowId { 3 }, OrganizeSkip::fullScreen },
        { WindowId { 4 }, OrganizeSkip::otherSpace },
        { WindowId { 5 }, OrganizeSkip::noFrame },
    };
    EXPECT_EQ(plan.skipped, skipped);
    ASSERT_EQ(plan.areas.size(), 1u);
    EXPECT_EQ(plan.areas[0].windows, ids({ 6 }));
    EXPECT_EQ(plan.targets.size(), 1u);

    // Without displays every kept window is skipped for want of a frame.
    const auto noDisplays = AutoOrganize::plan(windows, {}, settings, {});
    EXPECT_TRUE(noDisplays.areas.empty());
    EXPECT_TRUE(noDisplays.targets.empty());
    // The missing display is the last reason to be considered: window 6 had no other and becomes
    // `noFrame`, while window 4 keeps `otherSpace`.
    EXPECT_EQ(noDisplays.skipped.at(WindowId { 6 }), OrganizeSkip::noFrame);
    EXPECT_EQ(noDisplays.skipped.at(WindowId { 4 }), OrganizeSkip::otherSpace);

    const auto nothing = AutoOrganize::plan({}, { laptop }, settings, {});
    EXPECT_TRUE(nothing.areas.empty() && nothing.targets.empty() && nothing.skipped.empty());
}

TEST(AutoOrganize, RankingIsATotalOrder)
{
    struct Row {
        const char* name;
        std::vector<OrganizeWindow> windows;
        OrganizeRanking by;
        std::vector<std::string> ranked;
    };
    const auto none = OrganizeWindow::notInFrontToBackList;
    // In the first row "com.a" and "com.b" have three windows each, and their frontmost orders are
    // 3 and 4, so "com.a" leads. "com.c" comes last with its single window although that window
    // has order 0. In the last row the one listed window, at order 40, still beats the unlisted
    // ones; "com.y" follows with two windows, and "com.x" precedes "com.z" by identifier.
    const Row rows[] = {
        { "window count, then the frontmost window",
            { window(1, "com.b", 4), window(2, "com.b", 5), window(3, "com.b", 6), window(4, "com.a", 7),
                window(5, "com.a", 3), window(6, "com.a", 8), window(7, "com.c", 0) },
            OrganizeRanking::windowCount, { "com.a", "com.b", "com.c" } },
        { "window count, equal fronts: identifier",
            { window(1, "com.b", 2), window(2, "com.b", 9), window(3, "com.a", 2), window(4, "com.a", 5) },
            OrganizeRanking::windowCount, { "com.a", "com.b" } },
        { "recency: the frontmost window beats many windows",
            { window(1, "com.many", 1), window(2, "com.many", 2), window(3, "com.many", 3), window(4, "com.many", 4),
                window(5, "com.many", 5), window(6, "com.one", 0) },
            OrganizeRanking::recency, { "com.one", "com.many" } },
        { "recency: windows not in the front-to-back list come last, by count then identifier",
            { window(1, "com.z", none), window(2, "com.y", none), window(3, "com.y", none), window(4, "com.x", none),
                window(5, "com.w", 40) },
            OrganizeRanking::recency, { "com.w", "com.y", "com.x", "com.z" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AutoOrganize::rank(row.windows, row.by), row.ranked);
        // The same windows backwards must rank the same. A tie that was left undecided would show
        // up here as a result that follows the input order.
        auto reversed = row.windows;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(AutoOrganize::rank(reversed, row.by), row.ranked);
    }
}

TEST(AutoOrganize, PilesCascadeWithinTheArea)
{
    const Rect half(8, 33, 708, 859);
    // Three windows need two steps of 28, so each frame is 56 smaller than the area: 708 - 56 =
    // 652 and 859 - 56 = 803. The first id is the frontmost and is shifted by both steps, the last
    // sits at the area's origin. The ids are unsorted to show that the given order counts.
    auto cascade = AutoOrganize::pile(ids({ 30, 10, 20 }), half, PileStyle::cascade, 28);
    EXPECT_EQ(cascade.at(WindowId { 30 }), Rect(64, 89, 652, 803)) << "the frontmost lowest and rightmost";
    EXPECT_EQ(cascade.at(WindowId { 10 }), Rect(36, 61, 652, 803));
    EXPECT_EQ(cascade.at(WindowId { 20 }), Rect(8, 33, 652, 803));

    std::vector<WindowId> twelve;
    for (std::uint64_t i = 1; i <= 12; ++i)
        twelve.push_back(WindowId { i });
    // Eleven steps of 28 would take 308 points of a height of 425. The total shift is held to 30 %
    // of the shorter side, 127.5, so a step shrinks to 11 and the frames lose 121 points each way.
    const auto many = AutoOrganize::pile(twelve, Rect(0, 0, 708, 425), PileStyle::cascade, 28);
    EXPECT_EQ(many.at(WindowId { 12 }), Rect(0, 0, 587, 304)) << "offset floor(425 * 0.3 / 11) = 11";
    EXPECT_EQ(many.at(WindowId { 1 }), Rect(121, 121, 587, 304));

    // For 200 windows the step is floor(200 * 0.3 / 199) = 0, so the cascade turns into a stack
    // and no frame shrinks to nothing.
    std::vector<WindowId> crowd;
    for (std::uint64_t i = 1; i <= 200; ++i)
        crowd.push_back(WindowId { i });
    for (const auto& [id, frame] : AutoOrganize::pile(crowd, Rect(0, 0, 300, 200), PileStyle::cascade, 28))
        EXPECT_EQ(frame, Rect(0, 0, 300, 200)) << "offset 0: " << id;

    // Frames are rounded outwards: the left edge 10.5 goes down to 10 and the right edge 111
    // stays, giving width 101; the bottom edge 70.25 goes up to 71, giving height 51.
    const Rect fractional(10.5, 20.25, 100.5, 50);
    for (const auto& [id, frame] : AutoOrganize::pile(ids({ 1, 2 }), fractional, PileStyle::stack, 28))
        EXPECT_EQ(frame, Rect(10, 20, 101, 51)) << id;
    EXPECT_EQ(
        AutoOrganize::pile(ids({ 1 }), fractional, PileStyle::cascade, 28).at(WindowId { 1 }), Rect(10, 20, 101, 51));
    // The step is floor(50 * 0.3) = 15 instead of 28. The front frame starts at (25.5, 35.25) and
    // still ends at (111, 70.25), which rounds outwards to (25, 35, 86, 36).
    const auto cascaded = AutoOrganize::pile(ids({ 1, 2 }), fractional, PileStyle::cascade, 28);
    EXPECT_EQ(cascaded.at(WindowId { 1 }), Rect(25, 35, 86, 36)) << "integral frames";
    EXPECT_TRUE(AutoOrganize::pile({}, fractional, PileStyle::cascade, 28).empty());
}

TEST(AutoOrganize, PlanPilesEachAreasWindowsInFrontToBackOrder)
{
    // Windows 5 and 9 share order 2, and window 7 is outside the front-to-back list yet must still
    // be placed.
    const std::vector<OrganizeWindow> windows { window(5, "com.a", 2), window(3, "com.a", 0), window(9, "com.a", 2),
        window(4, "com.b", 1), window(7, "com.c", OrganizeWindow::notInFrontToBackList) };
    OrganizeSettings settings;
    settings.style = PileStyle::stack;
    const auto plan = AutoOrganize::plan(windows, { laptop }, settings, {});
    ASSERT_EQ(plan.areas.size(), 3u);
    EXPECT_EQ(plan.areas[0].apps, std::vector<std::string> { "com.a" });
    EXPECT_EQ(plan.areas[0].windows, ids({ 3, 5, 9 })) << "by order, equal orders by id";
    // In a stack even the rearmost window gets the whole area, here the left half.
    EXPECT_EQ(plan.targets.at(WindowId { 9 }), Rect(8, 33, 708, 859));
    EXPECT_EQ(plan.areas[1].windows, ids({ 4 }));
    EXPECT_EQ(plan.areas[2].windows, ids({ 7 }));
    EXPECT_EQ(plan.targets.size(), 5u);
    EXPECT_TRUE(plan.skipped.empty());
}

TEST(AutoOrganize, SharedAreasPileEveryApplicationsWindowsTogether)
{
    // Two displays-worth of applications on one display: the last quarter is shared.
    std::vector<OrganizeWindow> windows;
    // One window per application makes all counts equal, so the rising `order` decides the ranking
    // from "com.app1" to "com.app5".
    for (std::uint64_t i = 1; i <= 5; ++i)
        windows.push_back(window(i, "com.app" + std::to_string(i), static_cast<std::int64_t>(i)));
    // A display divides into four quarters at most here, so the fifth application joins the fourth
    // in the last area. Its pile then holds the windows of both, front to back.
    const auto plan = AutoOrganize::plan(windows, { laptop }, OrganizeSettings {}, {});
    ASSERT_EQ(plan.areas.size(), 4u);
    EXPECT_TRUE(plan.areas[3].shared);
    EXPECT_EQ(plan.areas[3].apps, (std::vector<std::string> { "com.app4", "com.app5" }));
    EXPECT_EQ(plan.areas[3].windows, ids({ 4, 5 }));
    EXPECT_EQ(plan.targets.size(), 5u);
}
