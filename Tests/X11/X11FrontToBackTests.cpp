// The window server's front-to-back list: the rule over what the server and
// the window manager report, and the list under the window managers people
// run, where the window brought forward is the one in front as the user sees it.

#include "X11TestHelpers.h"

#include "Platform/X11/X11FrontToBack.h"
#include "Platform/X11/X11Windows.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using base::Rect;
using platform::WindowServerRecord;
using platform::x11::FrontToBack;
using testsupport::WindowManager;

TEST(X11FrontToBack, ClientsGoInTheOrderTheServerStacksTheirFrames)
{
    struct Row {
        const char* name;
        std::vector<xcb_window_t> clients; // the window manager's stacking list, bottom to top
        std::vector<std::optional<xcb_window_t>> frames;
        std::vector<xcb_window_t> rootChildren; // bottom to top
        std::vector<xcb_window_t> expected; // bottom to top
    };
    const Row rows[] = {
        { "the list as the frames are stacked (openbox, xfwm4, marco, mutter, i3)", { 1, 2, 3 }, { 11, 12, 13 },
            { 5, 11, 12, 13, 6 }, { 1, 2, 3 } },
        { "the list in mapping order while the frames were raised (fluxbox)", { 1, 2, 3 }, { 11, 12, 13 },
            { 13, 11, 12 }, { 3, 1, 2 } },
        { "clients without a window manager's frame are top-level themselves", { 1, 2 }, { 1, 2 }, { 2, 1 }, { 2, 1 } },
        { "two clients in one frame keep the list's order", { 1, 2, 3 }, { 11, 11, 12 }, { 12, 11 }, { 3, 1, 2 } },
        { "a client whose frame was not found goes below the others", { 1, 2, 3 }, { 11, std::nullopt, 13 }, { 13, 11 },
            { 2, 3, 1 } },
        { "a frame that is no child of the root counts as not found", { 1, 2 }, { 11, 99 }, { 11 }, { 2, 1 } },
        { "no clients", {}, {}, { 11 }, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FrontToBack::byFrames(row.clients, row.frames, row.rootChildren), row.expected);
    }
}

WindowServerRecord record(std::int64_t number, std::optional<Rect> bounds, std::int64_t layer = 0)
{
    WindowServerRecord r;
    r.layer = layer;
    r.pid = 100;
    r.number = number;
    r.bounds = bounds;
    return r;
}

TEST(X11FrontToBack, TheActiveWindowGoesAheadOfTheWindowsItDoesNotOverlap)
{
    const Rect left(0, 0, 640, 1080);
    const Rect middle(640, 0, 640, 1080); // shares an edge with each neighbour
    const Rect right(1280, 0, 640, 1080);
    const Rect overLeft(100, 100, 400, 300);
    struct Row {
        const char* name;
        std::vector<WindowServerRecord> records; // front to back
        std::optional<std::int64_t> active;
        std::vector<std::int64_t> expected; // numbers, front to back
    };
    const Row rows[] = {
        { "no active window: nothing moves", { record(3, right), record(2, middle), record(1, left) }, std::nullopt,
            { 3, 2, 1 } },
        { "the active window in front already (stacking window managers)",
            { record(1, left), record(2, middle), record(3, right) }, 1, { 1, 2, 3 } },
        { "tiles side by side in tree order (i3): the focused one goes to the front",
            { record(3, right), record(2, middle), record(1, left) }, 1, { 1, 3, 2 } },
        { "tiles a pixel into each other: it stays behind", { record(2, middle.offsetBy(-1, 0)), record(1, left) }, 1,
            { 2, 1 } },
        { "a window that covers part of it stays in front (i3's floating windows)",
            { record(9, overLeft), record(2, middle), record(1, left) }, 1, { 9, 1, 2 } },
        { "piled windows: one focused but not raised stays behind",
            { record(2, left), record(1, left.offsetBy(30, 30)) }, 1, { 2, 1 } },
        { "a window of another layer stays in front (a dock)",
            { record(8, Rect(0, 1040, 1920, 40), 20), record(3, right), record(1, left) }, 1, { 8, 1, 3 } },
        { "a window of unknown bounds stays in front", { record(4, std::nullopt), record(3, right), record(1, left) },
            1, { 4, 1, 3 } },
        { "an active window of unknown bounds does not move", { record(3, right), record(1, std::nullopt) }, 1,
            { 3, 1 } },
        { "an active window that is not on screen changes nothing", { record(3, right), record(1, left) }, 7,
            { 3, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<WindowServerRecord> records = row.records;
        FrontToBack::activeAhead(records, row.active);
        std::vector<std::int64_t> numbers;
        for (const WindowServerRecord& r : records)
            numbers.push_back(r.number.value_or(-1));
        EXPECT_EQ(numbers, row.expected);
    }
}

// How the three test windows sit on the screen.
enum class Arrangement {
    piled, // one on top of the other, at one spot
    tiled, // i3: side by side in one split container
    tabbed, // i3: tabs of one container, one frame for all
    floatingOverTiled, // i3: the first two tiled, the third floating over the first
};

std::string hex(xcb_window_t window)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

std::string i3Command(xcb_window_t window, const std::string& command)
{
    return "[id=" + hex(window) + "] " + command;
}

TEST(X11FrontToBack, TheWindowBroughtForwardIsTheOneInFrontUnderEveryWindowManager)
{
    struct Row {
        const char* name;
        WindowManager manager;
        Arrangement arrangement;
        // Indices of the windows brought forward in turn, and of the window in
        // front (of the three) after each.
        std::vector<int> brought;
        std::vector<int> front;
    };
    const Row rows[] = {
        { "openbox, piled", WindowManager::openbox, Arrangement::piled, { 0, 1, 2, 0 }, { 0, 1, 2, 0 } },
        { "xfwm4, piled", WindowManager::xfwm4, Arrangement::piled, { 0, 1, 2, 0 }, { 0, 1, 2, 0 } },
        // fluxbox raises the window but keeps its stacking list in mapping order.
        { "fluxbox, piled", WindowManager::fluxbox, Arrangement::piled, { 0, 1, 2, 0 }, { 0, 1, 2, 0 } },
        // i3 does not restack tiles, which do not overlap: the focused one is in front.
        { "i3, tiled side by side", WindowManager::i3, Arrangement::tiled, { 0, 1, 2, 0 }, { 0, 1, 2, 0 } },
        { "i3, tabbed", WindowManager::i3, Arrangement::tabbed, { 0, 1, 2, 0 }, { 0, 1, 2, 0 } },
        // A floating window stays over the tiled window it covers, focused or not,
        // but not over the one beside it.
        { "i3, a floating window over a tiled one", WindowManager::i3, Arrangement::floatingOverTiled, { 0, 1, 2, 0 },
            { 2, 1, 2, 2 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::X11ServerOptions options;
        options.width = 1920;
        options.height = 1080;
        options.manager = row.manager;
        auto started = testsupport::X11Fixture::start(options);
        ASSERT_TRUE(started.ok()) << started.error();
        const std::unique_ptr<testsupport::X11Fixture> server = std::move(started).value();
        auto opened = platform::x11::X11Desktop::open(server->display());
        ASSERT_TRUE(opened.ok()) << opened.error();
        const std::unique_ptr<platform::x11::X11Desktop> desk = std::move(opened).value();
        auto connected = testsupport::TestClient::connect(server->display());
        ASSERT_TRUE(connected.ok()) << connected.error();
        const std::unique_ptr<testsupport::TestClient> client = std::move(connected).value();

        std::array<xcb_window_t, 3> windows {};
        for (std::size_t i = 0; i < windows.size(); ++i) {
            testsupport::TestWindow wanted;
            wanted.title = std::string(1, static_cast<char>('A' + i));
            windows[i] = client->create(wanted);
        }
        // The fixture's i3 floats every window; tiles are asked for here.
        if (row.arrangement != Arrangement::piled) {
            for (std::size_t i = 0; i < windows.size(); ++i) {
                if (row.arrangement == Arrangement::floatingOverTiled && i == 2)
                    continue;
                ASSERT_EQ(server->run({ "i3-msg", i3Command(windows[i], "floating disable") }), 0);
            }
        }
        if (row.arrangement == Arrangement::tabbed) {
            ASSERT_EQ(server->run({ "i3-msg", i3Command(windows[0], "layout tabbed") }), 0);
        }

        const auto active = [&] {
            return platform::x11::readRoot(
                desk->connection(), platform::x11::RootFields::activeWindow, platform::x11::Deadline::after(1))
                .activeWindow;
        };
        // The first of the three in the list.
        const auto front = [&]() -> std::optional<xcb_window_t> {
            for (const platform::WindowServerRecord& record : desk->windowServer().onScreenWindows()) {
                for (const xcb_window_t w : windows)
                    if (record.number == static_cast<std::int64_t>(w))
                        return w;
            }
            return std::nullopt;
        };
        for (std::size_t step = 0; step < row.brought.size(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const xcb_window_t brought = windows[static_cast<std::size_t>(row.brought[step])];
            const xcb_window_t expected = windows[static_cast<std::size_t>(row.front[step])];
            client->activate(brought);
            ASSERT_TRUE(x11test::waitUntil([&] { return active() == brought; })) << "the window manager focused it";
            EXPECT_TRUE(x11test::waitUntil([&] { return front() == expected; }))
                << "in front: " << hex(front().value_or(0)) << ", expected " << hex(expected);
        }
    }
}

} // namespace
