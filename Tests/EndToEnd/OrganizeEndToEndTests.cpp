// The organize road on a real X server: five applications with four windows
// each over two monitors are organized into their applications' areas, and
// undo puts every window back, those that were maximized maximized again; a
// pile of tiled windows under i3 is cycled through; under i3 organized windows
// keep clear of a dock; a hot key pressed while an organize runs under i3
// tiling, or while windows that take sizes in steps are organized, acts at
// once; windows moved by a window manager that answers late all count; under
// i3 organized frames hold their title bars within their areas.

#include "RestoreDesk.h"

#include "Brantle/App/Organize/Organizer.h"
#include "BrantleCore/Restore/RestoreOutcome.h"
#include "Platform/X11/X11Accessibility.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/X11Windows.h"
#include "Shortcuts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace endtoend {
namespace {

using brantle::Organizer;
using Clock = std::chrono::steady_clock;

// Starts the desk's restore controller and makes an organize controller beside
// it, with the planner seen (so that a request organizes), once organizing is
// possible; none when it never becomes possible.
std::shared_ptr<Organizer> startOrganizing(RestoreDesk& desk)
{
    desk.prefs().setPlannerSeen(true);
    desk.restorer->start();
    std::shared_ptr<Organizer> organizer = desk.organizer();
    if (!waitUntil([&] { return desk.restorer->canOrganize(); }, 10))
        return nullptr;
    return organizer;
}

// Waits up to `seconds` until every window of the desk is remembered where it
// is now, as the state file says: how a user tells that an organize has
// ended, check pass included, since its moves are learned only then.
bool learnedWhereTheyAre(RestoreDesk& desk, double seconds)
{
    const std::string key = desk.key();
    // The file is read ten times a second, not at every turn of the loop.
    auto next = Clock::now();
    return waitUntil(
        [&] {
            if (Clock::now() < next)
                return false;
            next = Clock::now() + std::chrono::milliseconds(100);
            // Each window by an entry of its own: windows of a pile may share a frame.
            std::vector<velmor::DisplayMemory::Entry> remembered = desk.savedMemory().entries(key);
            for (std::size_t i = 0; i < desk.clients.size(); ++i) {
                const std::optional<Rect> frame = desk.frame(i);
                const auto found = std::find_if(remembered.begin(), remembered.end(),
                    [&](const auto& entry) { return frame && near(entry.frame, *frame, 2); });
                if (found == remembered.end())
                    return false;
                remembered.erase(found);
            }
            return true;
        },
        seconds);
}

// Organizes from the menu and waits up to 20 s for the run to say what it
// did; false when it does not. (An undo asked for then waits for the run's
// check pass.)
bool organizeAndSay(Organizer& organizer)
{
    organizer.requestOrganize(Organizer::Source::menu);
    return waitUntil([&] { return organizer.lastRun().has_value(); }, 20);
}

// The same, and then waits up to 20 s more for the run to end, check pass
// included.
bool organizeAndWait(RestoreDesk& desk, Organizer& organizer)
{
    return organizeAndSay(organizer) && learnedWhereTheyAre(desk, 20);
}

// Tiles every window of a desk under i3, as i3 users have them (the test
// configuration floats every window); false when i3 would not.
bool tile(RestoreDesk& desk)
{
    for (const auto& client : desk.clients) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", client->window());
        if (desk.server().run({ "i3-msg", "[id=" + std::string(id) + "] floating disable" }) != 0)
            return false;
    }
    return true;
}

// A shortcut of the test's own (Ctrl+Alt+Super+K), grabbed on the desk's main
// connection as the program grabs its own: its presses are heard on the main
// thread, as the program hears a hot key, only when that thread is free. A
// thread of the test presses it every `every` seconds, as a user would, while
// the main thread goes on with whatever it does.
class TestHotKey {
public:
    static constexpr std::uint32_t keyK = 40;

    explicit TestHotKey(RestoreDesk& desk)
        : m_display(desk.server().display())
        , m_keys(desk.x11().connection(), desk.x11().userTime())
    {
        m_keys.installHandler([this](std::uint32_t) {
            const std::lock_guard lock(m_mutex);
            m_heard.push_back(Clock::now());
        });
        m_status = m_keys.registerHotKey(
            keyK, velmor::KeyCombo::command | velmor::KeyCombo::option | velmor::KeyCombo::control, 1, 1);
    }
    ~TestHotKey() { stopPressing(); }
    TestHotKey(const TestHotKey&) = delete;
    TestHotKey& operator=(const TestHotKey&) = delete;

    bool registered() const { return m_status == 0; }

    void startPressing(double every)
    {
        m_pressing = true;
        m_presser = std::thread([this, every] {
            while (m_pressing) {
                const auto at = Clock::now();
                // Control, Alt, Super and K.
                if (testsupport::pressKeys(m_display, { 0xffe3, 0xffe9, 0xffeb, 'k' })) {
                    const std::lock_guard lock(m_mutex);
                    m_pressed.push_back(at);
                }
                std::this_thread::sleep_until(at + std::chrono::duration<double>(every));
            }
        });
    }
    // Stops pressing and waits until the main thread has heard every press
    // (or `seconds` passed).
    void stopPressing(double seconds = 30)
    {
        if (!m_presser.joinable())
            return;
        m_pressing = false;
        m_presser.join();
        waitUntil(
            [&] {
                const std::lock_guard lock(m_mutex);
                return m_heard.size() >= m_pressed.size();
            },
            seconds);
    }

    std::size_t presses() const
    {
        const std::lock_guard lock(m_mutex);
        return m_pressed.size();
    }
    // The longest a press waited until the main thread heard it, in seconds;
    // a press never heard waited for ever.
    double longestWait() const
    {
        const std::lock_guard lock(m_mutex);
        double longest = 0;
        for (std::size_t i = 0; i < m_pressed.size(); ++i) {
            if (i >= m_heard.size())
                return std::numeric_limits<double>::infinity();
            longest = std::max(longest, std::chrono::duration<double>(m_heard[i] - m_pressed[i]).count());
        }
        return longest;
    }

private:
    std::string m_display;
    platform::x11::X11HotKeys m_keys;
    platform::GlobalHotKeys::Status m_status = -1;
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_pressed;
    std::vector<Clock::time_point> m_heard;
    std::atomic<bool> m_pressing = false;
    std::thread m_presser;
};

// Counts the ConfigureNotify events of some client windows, on a connection
// of its own: every move or resize the window manager makes of them, and
// every answer it sends to a request to move them.
class ConfigureCount {
public:
    ConfigureCount(const std::string& display, const std::vector<xcb_window_t>& windows)
        : m_connection(xcb_connect(display.c_str(), nullptr))
    {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        for (const xcb_window_t window : windows)
            xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~ConfigureCount() { xcb_disconnect(m_connection); }
    ConfigureCount(const ConfigureCount&) = delete;
    ConfigureCount& operator=(const ConfigureCount&) = delete;

    // The events that came since the last call.
    int take()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        int count = 0;
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection)) {
            if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY)
                ++count;
            std::free(e);
        }
        return count;
    }

private:
    xcb_connection_t* m_connection;
};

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
    const std::shared_ptr<Organizer> organizer = startOrganizing(*desk);
    ASSERT_NE(organizer, nullptr) << "organizing never became possible";

    ASSERT_TRUE(organizeAndSay(*organizer)) << joined(desk->traced());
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
    const std::shared_ptr<Organizer> organizer = startOrganizing(*desk);
    ASSERT_NE(organizer, nullptr) << "organizing never became possible";

    ASSERT_TRUE(organizeAndSay(*organizer)) << joined(desk->traced());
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

TEST(OrganizeEndToEnd, AHotKeyPressedRightAfterAnOrganizeUnderI3TilingActsWithinASecond)
{
    // i3 takes no frame write for a tiled window. The organize wrote one
    // window at a time, three writes each, each waiting a quarter of a second
    // for an answer that never came; then it wrote every window twice more
    // 0.15 s later and once more in its check pass, while a key pressed
    // meanwhile waited (22 s until the summary for 30 windows, 15 s more for
    // the re-checks).
    constexpr int windows = 6;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = openUnderI3(windows, 2, &failure);
    ASSERT_NE(desk, nullptr) << failure;
    ASSERT_TRUE(tile(*desk));
    std::vector<Rect> before;
    const std::shared_ptr<Organizer> organizer = startOrganizing(*desk);
    ASSERT_NE(organizer, nullptr) << "organizing never became possible";
    waitUntil([] { return false; }, 1); // i3 has tiled them
    for (std::size_t i = 0; i < windows; ++i)
        before.push_back(desk->frame(i).value_or(Rect()));
    TestHotKey key(*desk);
    ASSERT_TRUE(key.registered());

    key.startPressing(0.3);
    organizer->requestOrganize(Organizer::Source::menu);
    // Said by the check pass, once no window has moved by then.
    const std::string nothingMoved
        = "auto-organize: nothing could be moved, " + std::to_string(windows) + " windows stayed";
    const bool ended = waitUntil([&] { return desk->traces(nothingMoved); }, 60);
    waitUntil([] { return false; }, 1);
    key.stopPressing();
    ASSERT_TRUE(ended) << joined(desk->traced());
    EXPECT_GT(key.presses(), 2u);
    EXPECT_LT(key.longestWait(), 1.0) << "a key pressed during the organize waited";

    EXPECT_FALSE(organizer->canUndo());
    for (std::size_t i = 0; i < windows; ++i)
        EXPECT_TRUE(desk->settlesAt(i, before[i])) << "window " << i << " at " << desk->frame(i).value_or(Rect());
}

TEST(OrganizeEndToEnd, WindowsThatTakeSizesInStepsAreNotWrittenAgainAndAHotKeyActsMeanwhile)
{
    // A terminal takes only whole character cells: a pile frame that is not a
    // whole number of cells is never reached exactly. The organize's re-checks
    // and its check pass wrote such windows again and again (each moved by a
    // pixel and back), waiting for each answer, and a key pressed meanwhile
    // acted only when they were done.
    constexpr int others = 4;
    constexpr int terminals = 3;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = RestoreDesk::open(others, &failure, 2);
    ASSERT_NE(desk, nullptr) << failure;
    std::vector<xcb_window_t> cells;
    for (int i = 0; i < terminals; ++i) {
        auto launched = testsupport::TestClientProcess::launch(desk->server().display(),
            "Terminal " + std::to_string(i), "TermTest", std::pair<std::uint16_t, std::uint16_t>(7, 13));
        ASSERT_TRUE(launched.ok()) << launched.error();
        cells.push_back(launched.value()->window());
        desk->clients.push_back(std::move(launched).value());
    }
    const std::shared_ptr<Organizer> organizer = startOrganizing(*desk);
    ASSERT_NE(organizer, nullptr) << "organizing never became possible";
    TestHotKey key(*desk);
    ASSERT_TRUE(key.registered());
    ConfigureCount configured(desk->server().display(), cells);

    organizer->requestOrganize(Organizer::Source::menu);
    ASSERT_TRUE(waitUntil([&] { return organizer->lastRun().has_value(); }, 60)) << joined(desk->traced());
    EXPECT_TRUE(desk->traces("auto-organize: ")) << joined(desk->traced());
    waitUntil([] { return false; }, 0.1); // the last answers of the organize's own writes
    configured.take();
    key.startPressing(0.3);
    const bool ended = learnedWhereTheyAre(*desk, 60);
    waitUntil([] { return false; }, 1);
    key.stopPressing();
    ASSERT_TRUE(ended) << joined(desk->traced());
    EXPECT_EQ(configured.take(), 0) << "a terminal was written again after the organize";
    EXPECT_GT(key.presses(), 2u);
    EXPECT_LT(key.longestWait(), 1.0) << "a key pressed after the organize's summary waited";

    ASSERT_TRUE(organizer->plan());
    for (std::size_t i = others; i < others + terminals; ++i) {
        SCOPED_TRACE("terminal " + std::to_string(i - others));
        const brantle::ScannedWindow* window = scanned(*desk->restorer, desk->element(i));
        ASSERT_NE(window, nullptr);
        const Rect target = organizer->plan()->targets.at(window->id);
        const std::optional<Rect> now = desk->frame(i);
        ASSERT_TRUE(now);
        EXPECT_NE(brantle::RestoreOutcome::check(target, *now), brantle::RestoreOutcome::refused)
            << "at " << *now << ", planned " << target;
    }
}

TEST(OrganizeEndToEnd, WindowsMovedByAWindowManagerThatAnswersLateAllCountAsMoved)
{
    // An organize counted a window as moved only when a read right after its
    // own write saw it elsewhere, a quarter of a second at most after the
    // write: with the window manager held up a moment, windows that did move
    // were left out of the count, and a run whose answers all came late kept
    // no undo.
    constexpr int windows = 8;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = RestoreDesk::open(windows, &failure, 4);
    ASSERT_NE(desk, nullptr) << failure;
    const std::shared_ptr<Organizer> organizer = startOrganizing(*desk);
    ASSERT_NE(organizer, nullptr) << "organizing never became possible";
    const pid_t manager = desk->server().windowManagerPid();
    ASSERT_GT(manager, 0);

    ASSERT_EQ(::kill(manager, SIGSTOP), 0);
    std::thread held([manager] {
        std::this_thread::sleep_for(std::chrono::milliseconds(850));
        ::kill(manager, SIGCONT);
    });
    organizer->requestOrganize(Organizer::Source::menu);
    // Said by the check pass: the window manager answered after the moves stopped waiting.
    const bool ended = waitUntil([&] { return organizer->lastRun().has_value(); }, 60);
    held.join();
    ASSERT_TRUE(ended) << joined(desk->traced());

    ASSERT_TRUE(organizer->plan());
    EXPECT_TRUE(desk->traces("auto-organize: " + std::to_string(organizer->plan()->areas.size())
        + " areas on 2 displays, " + std::to_string(windows) + " windows moved"))
        << joined(desk->traced());
    EXPECT_EQ(organizer->lastRun()->moved, windows);
    EXPECT_TRUE(organizer->canUndo());
    for (std::size_t i = 0; i < windows; ++i) {
        const brantle::ScannedWindow* window = scanned(*desk->restorer, desk->element(i));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(desk->settlesAt(i, organizer->plan()->targets.at(window->id))) << "window " << i;
    }
}

TEST(OrganizeEndToEnd, CyclingATiledPileUnderI3WalksThePile)
{
    // i3 does not restack tiles, which do not overlap, and its stacking list
    // stayed as it was: every press used to bring the same window forward.
    constexpr int windows = 3;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = openUnderI3(windows, 1, &failure);
    ASSERT_NE(desk, nullptr) << failure;
    ASSERT_TRUE(tile(*desk));
    const std::shared_ptr<Organizer> organizer = startOrganizing(*desk);
    ASSERT_NE(organizer, nullptr) << "organizing never became possible";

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

    const std::shared_ptr<Organizer> organizer = startOrganizing(*desk);
    ASSERT_NE(organizer, nullptr) << "organizing never became possible";
    ASSERT_TRUE(organizeAndWait(*desk, *organizer)) << joined(desk->traced());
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

// The frame i3 drew around a client, title bar and border included, read from
// the server (the client's ancestor that is a child of the root), in
// top-left coordinates (the primary sits at the root's origin); none when the
// client is not framed.
std::optional<Rect> drawnFrame(RestoreDesk& desk, std::size_t window)
{
    platform::x11::X11Connection& connection = desk.x11().connection();
    const xcb_window_t client = desk.clients[window]->window();
    const auto frame = platform::x11::frameWindowOf(connection, client, platform::x11::Deadline::after(1));
    if (!frame || *frame == client)
        return std::nullopt;
    const auto geometry = connection.reply<xcb_get_geometry_reply_t>(
        xcb_get_geometry(connection.get(), *frame).sequence, platform::x11::Deadline::after(1));
    if (!geometry.ok())
        return std::nullopt;
    const double border = geometry->border_width;
    return Rect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

// Under i3 (floating windows) an organize put each client at its pile's
// place and i3's title bar above it: the first window of each pile had its
// title cut off at the top of the monitor. i3 publishes no frame extents.
TEST(OrganizeEndToEnd, RegressionUnderI3OrganizedFramesHoldTheirTitleBarsInTheirAreas)
{
    constexpr int windows = 6;
    std::string failure;
    const std::unique_ptr<RestoreDesk> desk = openUnderI3(windows, 2, &failure);
    ASSERT_NE(desk, nullptr) << failure;
    const std::shared_ptr<Organizer> organizer = startOrganizing(*desk);
    ASSERT_NE(organizer, nullptr) << "organizing never became possible";

    ASSERT_TRUE(organizeAndWait(*desk, *organizer)) << joined(desk->traced());
    ASSERT_TRUE(organizer->plan());
    const brantle::OrganizePlan& plan = *organizer->plan();
    const Rect screens[] = { Rect(0, 0, RestoreDesk::primaryWidth, RestoreDesk::primaryHeight),
        Rect(RestoreDesk::primaryWidth, 0, RestoreDesk::secondWidth, RestoreDesk::secondHeight) };
    for (std::size_t i = 0; i < windows; ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        const brantle::ScannedWindow* window = scanned(*desk->restorer, desk->element(i));
        ASSERT_NE(window, nullptr);
        const auto area = plan.areaForApp(window->signature.bundleID);
        ASSERT_TRUE(area);
        const Rect held = plan.areas[*area].frame.insetBy(-2, -2);
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::optional<Rect> frame = drawnFrame(*desk, i);
                return frame && held.contains(*frame);
            },
            5))
            << "drawn at " << drawnFrame(*desk, i).value_or(Rect()) << ", area " << plan.areas[*area].frame;
        const Rect frame = *drawnFrame(*desk, i);
        EXPECT_TRUE(std::any_of(std::begin(screens), std::end(screens), [&](const Rect& screen) {
            return screen.contains(frame);
        })) << frame;
        EXPECT_TRUE(near(desk->frame(i).value_or(Rect()), frame, 0))
            << "the program reads the frame i3 drew: " << desk->frame(i).value_or(Rect());
    }
}

} // namespace
} // namespace endtoend
