// The organize road on a real X server: five applications with four windows
// each over two monitors are organized into their applications' areas, and
// undo puts every window back, those that were maximized maximized again; a
// pile of tiled windows under i3 is cycled through; under i3 organized windows
// keep clear of a dock.

#include "RestoreDesk.h"

#include "Brantle/App/Organize/Organizer.h"
#include "Platform/X11/X11Accessibility.h"
#include "Platform/X11/X11Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace endtoend {
namespace {

using brantle::Organizer;

// The window of the latest scan that shows `element`.
const brantle::ScannedWindow* scanned(brantle::Restorer& restorer, const platform::ElementRef& element)
{
    for (const auto& [id, window] : restorer.list().latest)
        if (window.window.element() == element)
            return &window;
    return nullptr;
}

TEST(OrganizeEndToEnd, EveryWindowLandsInItsApplicationsAreaAndUndoPutsEveryOneBack)
{
    constexpr int apps = 5;
    constexpr int windows = apps * 4;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = RestoreDesk::open(windows, &failure, apps);
    ASSERT_NE(desk, nullptr) << failure;
    desk->prefs().setPlannerSeen(true);
    desk->restorer->start();
    const std::shared_ptr<Organizer> organizer = desk->organizer();
    ASSERT_TRUE(waitUntil([&] { return desk->restorer->canOrganize(); }, 10));

    organizer->requestOrganize(Organizer::Source::menu);
    ASSERT_TRUE(waitUntil([&] { return organizer->lastRun() && !organizer->busy(); }, 20)) << joined(desk->traced());
    ASSERT_TRUE(organizer->plan());
    const brantle::OrganizePlan& plan = *organizer->plan();
    EXPECT_TRUE(desk->traces("auto-organize: " + std::to_string(plan.areas.size()) + " areas on 2 displays, "))
        << joined(desk->traced());
    for (std::size_t i = 0; i < windows; ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        const brantle::ScannedWindow* window = scanned(*desk->restorer, desk->element(i));
        ASSERT_NE(window, nullptr);
        const auto target = plan.targets.find(window->id);
        ASSERT_NE(target, plan.targets.end());
        const auto area = plan.areaForApp(window->signature.bundleID);
        ASSERT_TRUE(area);
        EXPECT_TRUE(plan.areas[*area].frame.contains(target->second));
        EXPECT_TRUE(desk->settlesAt(i, target->second))
            << "at " << desk->frame(i).value_or(Rect()) << ", planned " << target->second;
    }

    bool undone = false;
    organizer->undo([&] { undone = true; });
    ASSERT_TRUE(waitUntil([&] { return undone; }, 20)) << joined(desk->traced());
    EXPECT_TRUE(desk->traces("auto-organize undo: ")) << joined(desk->traced());
    for (std::size_t i = 0; i < windows; ++i) {
        EXPECT_TRUE(desk->settlesAt(i, desk->homes[i]))
            << "window " << i << " at " << desk->frame(i).value_or(Rect()) << ", was " << desk->homes[i];
    }
}

// Whether the window manager has the window maximized now.
bool maximized(RestoreDesk& desk, std::size_t window)
{
    const auto flag
        = desk.x11().accessibility().copy(desk.element(window), platform::AXAttribute::maximized).value.flag();
    return flag && *flag;
}

TEST(OrganizeEndToEnd, UndoMaximizesAgainTheWindowsThatWereMaximized)
{
    // Undo used to put maximized windows back at their full-monitor frames
    // but no longer maximized.
    constexpr int windows = 10;
    const std::vector<std::size_t> full { 0, 3, 6 };
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = RestoreDesk::open(windows, &failure, 5);
    ASSERT_NE(desk, nullptr) << failure;
    std::map<std::size_t, Rect> frames;
    for (std::size_t i : full) {
        desk->x11().accessibility().set(desk->element(i), platform::AXAttribute::maximized, true);
        ASSERT_TRUE(waitUntil([&] { return maximized(*desk, i); }, 5)) << "window " << i;
    }
    for (std::size_t i = 0; i < windows; ++i) {
        const std::optional<Rect> frame = desk->frame(i);
        ASSERT_TRUE(frame);
        frames.emplace(i, *frame);
    }
    desk->prefs().setPlannerSeen(true);
    desk->restorer->start();
    const std::shared_ptr<Organizer> organizer = desk->organizer();
    ASSERT_TRUE(waitUntil([&] { return desk->restorer->canOrganize(); }, 10));

    organizer->requestOrganize(Organizer::Source::menu);
    ASSERT_TRUE(waitUntil([&] { return organizer->lastRun() && !organizer->busy(); }, 20)) << joined(desk->traced());
    for (std::size_t i : full)
        ASSERT_FALSE(maximized(*desk, i)) << "window " << i << " is in its area, no longer maximized";
    // A while later, as a user undoes: the window access layer no longer
    // remembers from the organize's writes that these windows were maximized.
    waitUntil([] { return false; }, 2 * platform::x11::X11Accessibility::moveMemorySeconds);

    bool undone = false;
    organizer->undo([&] { undone = true; });
    ASSERT_TRUE(waitUntil([&] { return undone; }, 20)) << joined(desk->traced());
    EXPECT_TRUE(desk->traces("auto-organize undo: " + std::to_string(windows) + " windows put back"))
        << joined(desk->traced());
    for (std::size_t i = 0; i < windows; ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        EXPECT_TRUE(desk->settlesAt(i, frames.at(i)))
            << "at " << desk->frame(i).value_or(Rect()) << ", was " << frames.at(i);
        const bool wasMaximized = std::find(full.begin(), full.end(), i) != full.end();
        EXPECT_EQ(maximized(*desk, i), wasMaximized);
    }
}

// The window the window manager has focused now, once the program has heard of
// it too: a key press reaches the program after the focus change it follows,
// but a test that calls the organizer itself must wait for the program's view.
std::optional<xcb_window_t> activeWindow(RestoreDesk& desk)
{
    const std::optional<xcb_window_t> active = platform::x11::readRoot(
        desk.x11().connection(), platform::x11::RootFields::activeWindow, platform::x11::Deadline::after(1))
                                                   .activeWindow;
    if (desk.x11().tracker().activeWindow() != active)
        return std::nullopt;
    return active;
}

// A desk under i3 with `windows` windows of `apps` applications.
std::unique_ptr<RestoreDesk> openUnderI3(int windows, int apps, std::string* failure)
{
    return RestoreDesk::open(windows, failure, apps, RestoreDesk::Layout::secondRight, RestoreDesk::Edids::none,
        testsupport::WindowManager::i3);
}

TEST(OrganizeEndToEnd, CyclingATiledPileUnderI3WalksThePile)
{
    // i3 does not restack tiles, which do not overlap, and its stacking list
    // stayed as it was: every press used to bring the same window forward.
    constexpr int windows = 3;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = openUnderI3(windows, 1, &failure);
    ASSERT_NE(desk, nullptr) << failure;
    // The test configuration floats every window; tile them as i3 users have them.
    for (const auto& client : desk->clients) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", client->window());
        ASSERT_EQ(desk->server().run({ "i3-msg", "[id=" + std::string(id) + "] floating disable" }), 0);
    }
    desk->prefs().setPlannerSeen(true);
    desk->restorer->start();
    const std::shared_ptr<Organizer> organizer = desk->organizer();
    ASSERT_TRUE(waitUntil([&] { return desk->restorer->canOrganize(); }, 10));

    const xcb_window_t first = desk->clients[0]->window();
    desk->x11().accessibility().set(desk->element(0), platform::AXAttribute::main, true);
    ASSERT_TRUE(waitUntil([&] { return activeWindow(*desk) == first; }, 5));

    std::vector<xcb_window_t> brought;
    xcb_window_t front = first;
    for (int press = 0; press < windows; ++press) {
        organizer->cycle(brantle::PileCycle::Direction::forwards);
        waitUntil([&] { return activeWindow(*desk).value_or(front) != front; }, 5);
        front = activeWindow(*desk).value_or(XCB_WINDOW_NONE);
        brought.push_back(front);
    }
    std::string order = std::to_string(first) + ", then";
    for (const xcb_window_t w : brought)
        order += " " + std::to_string(w);
    const std::set<xcb_window_t> seen(brought.begin(), brought.end());
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(windows))
        << "each press brings another window of the pile forward: " << order;
    EXPECT_EQ(brought.back(), first) << "the third press comes back to the window in front at the start: " << order;
}

// Under i3 organized windows covered a panel along the bottom of the monitor
// and the tray in it: i3 publishes no work area and lists no dock among its
// clients, and the dock's strut was never read.
TEST(OrganizeEndToEnd, RegressionUnderI3OrganizedWindowsKeepClearOfADock)
{
    constexpr int windows = 6;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = openUnderI3(windows, 2, &failure);
    ASSERT_NE(desk, nullptr) << failure;
    auto connected = testsupport::TestClient::connect(desk->server().display());
    ASSERT_TRUE(connected.ok()) << connected.error();
    const std::unique_ptr<testsupport::TestClient> panel = std::move(connected).value();
    // A 28 px panel along the bottom of the primary monitor, as trayer makes
    // one: its strut is measured from the bottom of the root window, which the
    // taller second monitor makes 1440 high.
    constexpr int dockTop = RestoreDesk::primaryHeight - 28;
    testsupport::TestWindow dock;
    dock.title = "panel";
    dock.types = { "_NET_WM_WINDOW_TYPE_DOCK" };
    dock.x = 0;
    dock.y = dockTop;
    dock.width = RestoreDesk::primaryWidth;
    dock.height = 28;
    dock.strut = std::vector<std::uint32_t> { 0, 0, 0, RestoreDesk::secondHeight - dockTop, 0, 0, 0, 0, 0, 0, 0,
        RestoreDesk::primaryWidth - 1 };
    dock.waitUntilManaged = false;
    panel->create(dock);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto screens = desk->x11().screens().screens();
            return !screens.empty() && screens.front().visibleFrame.minY() == 28;
        },
        10))
        << "the primary's visible frame leaves the panel out";

    desk->prefs().setPlannerSeen(true);
    desk->restorer->start();
    const std::shared_ptr<Organizer> organizer = desk->organizer();
    ASSERT_TRUE(waitUntil([&] { return desk->restorer->canOrganize(); }, 10));
    organizer->requestOrganize(Organizer::Source::menu);
    ASSERT_TRUE(waitUntil([&] { return organizer->lastRun() && !organizer->busy(); }, 20)) << joined(desk->traced());
    ASSERT_TRUE(organizer->plan());

    // The primary's areas reach down to the panel and no further.
    const Rect primary(0, 0, RestoreDesk::primaryWidth, RestoreDesk::primaryHeight);
    double lowest = 0;
    for (const brantle::OrganizeArea& area : organizer->plan()->areas) {
        if (!primary.contains(base::Point { area.frame.midX(), area.frame.midY() }))
            continue;
        EXPECT_LE(area.frame.maxY(), dockTop) << area;
        lowest = std::max(lowest, area.frame.maxY());
    }
    EXPECT_GT(lowest, dockTop - 20) << "the lowest area ends just above the panel";
    for (std::size_t i = 0; i < windows; ++i) {
        const std::optional<Rect> frame = desk->frame(i);
        ASSERT_TRUE(frame) << "window " << i;
        if (primary.contains(base::Point { frame->midX(), frame->midY() })) {
            EXPECT_LE(frame->maxY(), dockTop) << "window " << i << " at " << *frame << " covers the panel";
        }
    }
}

} // namespace
} // namespace endtoend
