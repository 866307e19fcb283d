// The listing of the on-screen windows on a thread of its own, as the scan
// queue makes it: what it keeps between two listings never hides a change, and
// a listing of windows that stayed as they were costs a few requests.

#include "Platform/Qt/ThreadQueue.h"
#include "Platform/X11/X11WindowServer.h"

#include "X11TestHelpers.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

void PrintTo(const WindowServerRecord& r, std::ostream* os)
{
    *os << "{ window " << r.number.value_or(0) << ", pid " << r.pid.value_or(0) << ", layer " << r.layer.value_or(0);
    if (r.bounds)
        *os << ", " << *r.bounds;
    *os << " }";
}

} // namespace platform

namespace {

using platform::WindowServerRecord;
using platform::x11::X11Connection;

// Asks the window manager to move and resize `window` (its frame at x, y), as
// a restore does.
void moveResizeByWindowManager(testsupport::TestClient& c, xcb_window_t window, std::uint32_t x, std::uint32_t y,
    std::uint32_t width, std::uint32_t height)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = c.atom("_NET_MOVERESIZE_WINDOW");
    // North-west gravity, x, y, width and height, from a pager.
    const std::uint32_t data[] = { 1 | (0xfu << 8) | (2u << 12), x, y, width, height };
    std::copy(std::begin(data), std::end(data), message.data.data32);
    xcb_send_event(c.get(), 0, c.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    c.sync();
}

class X11ClientWatchTest : public x11test::X11DesktopTest {
protected:
    // A listing on the scan queue's thread.
    std::vector<WindowServerRecord> listOnThread()
    {
        std::vector<WindowServerRecord> records;
        queue.sync([&] { records = desk().windowServer().onScreenWindows(); });
        return records;
    }
    // A listing on the main thread, which reads everything.
    std::vector<WindowServerRecord> listAfresh() { return desk().windowServer().onScreenWindows(); }
    // The requests `work` sends on the thread, right after `first` (not
    // counted), counted by the sequence numbers of the thread's connection.
    std::uint32_t requestsOnTheThread(const std::function<void()>& first, const std::function<void()>& work)
    {
        std::uint32_t requests = 0;
        queue.sync([&] {
            X11Connection* c = desk().threadConnections().forThisThread();
            ASSERT_NE(c, nullptr);
            const auto mark = [&] {
                const auto cookie = xcb_get_input_focus(c->get());
                xcb_discard_reply(c->get(), cookie.sequence);
                return cookie.sequence;
            };
            first();
            const unsigned int before = mark();
            work();
            requests = mark() - before - 1;
        });
        return requests;
    }
    // The requests a listing on the thread sends.
    std::uint32_t requestsOfAListing()
    {
        return requestsOnTheThread([] {}, [&] { desk().windowServer().onScreenWindows(); });
    }

    platform::qt::ThreadQueue queue { "test.scan" };
};

TEST_F(X11ClientWatchTest, AListingOnItsThreadSeesEveryChangeAClientGoesThrough)
{
    struct Row {
        const char* name;
        std::function<void(testsupport::TestClient&, xcb_window_t, xcb_window_t)> change; // the window, another
    };
    const Row rows[] = {
        { "moved by its application", [](auto& c, xcb_window_t w, xcb_window_t) { c.move(w, 260, 170); } },
        { "resized by its application", [](auto& c, xcb_window_t w, xcb_window_t) { c.resize(w, 520, 330); } },
        { "moved and resized by the window manager",
            [](auto& c, xcb_window_t w, xcb_window_t) { moveResizeByWindowManager(c, w, 330, 240, 410, 290); } },
        { "maximized",
            [](auto& c, xcb_window_t w, xcb_window_t) {
                c.changeState(w, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            } },
        { "minimized", [](auto& c, xcb_window_t w, xcb_window_t) { c.minimize(w); } },
        { "unmapped", [](auto& c, xcb_window_t w, xcb_window_t) { c.unmap(w); } },
        { "moved while unmapped, and mapped again",
            [](auto& c, xcb_window_t w, xcb_window_t) {
                c.unmap(w);
                c.sync();
                c.move(w, 300, 260);
                c.map(w);
            } },
        { "hidden with its frame",
            [](auto& c, xcb_window_t w, xcb_window_t) {
                // As window managers hide the windows of a workspace: the
                // client stays mapped, its frame goes.
                auto* tree = xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), w), nullptr);
                ASSERT_NE(tree, nullptr);
                xcb_unmap_window(c.get(), tree->parent);
                std::free(tree);
            } },
        { "moved, with other frame extents",
            [](auto& c, xcb_window_t w, xcb_window_t) {
                c.setCardinals(w, "_NET_FRAME_EXTENTS", { 7, 7, 31, 7 });
                c.move(w, 240, 150);
            } },
        { "destroyed", [](auto& c, xcb_window_t w, xcb_window_t) { c.destroy(w); } },
        { "given another process",
            [](auto& c, xcb_window_t w, xcb_window_t) { c.setCardinals(w, "_NET_WM_PID", { 4242 }); } },
        { "made a splash screen",
            [](auto& c, xcb_window_t w, xcb_window_t) {
                const std::uint32_t splash = c.atom("_NET_WM_WINDOW_TYPE_SPLASH");
                c.setProperty(w, "_NET_WM_WINDOW_TYPE", "ATOM", 32, &splash, 1);
            } },
        { "behind another that came forward", [](auto& c, xcb_window_t, xcb_window_t other) { c.activate(other); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TestWindow first;
        first.x = 80;
        first.y = 90;
        const xcb_window_t w = client->create(first);
        testsupport::TestWindow second;
        second.x = 700;
        second.y = 300;
        const xcb_window_t other = client->create(second);
        client->activate(w);
        // The window manager may still be focusing the newer window when the
        // first listing shows the activated one in front: both agree once it is done.
        std::vector<WindowServerRecord> before;
        ASSERT_TRUE(x11test::waitUntil([&] {
            const auto list = listAfresh();
            before = listOnThread();
            return list.size() == 2 && list.front().number == w && before == list;
        })) << ::testing::PrintToString(before)
            << " on the thread, " << ::testing::PrintToString(listAfresh()) << " read afresh";

        row.change(*client, w, other);
        client->sync();
        ASSERT_TRUE(x11test::waitUntil([&] { return listAfresh() != before; })) << "the change never showed";
        // Once the window manager is done with it, both listings agree.
        EXPECT_TRUE(x11test::waitUntil([&] { return listOnThread() == listAfresh(); }, 3)) << ::testing::PrintToString(
            listOnThread()) << " on the thread, " << ::testing::PrintToString(listAfresh()) << " read afresh";

        client->destroy(w);
        client->destroy(other);
        client->sync();
        ASSERT_TRUE(x11test::waitUntil([&] { return listAfresh().empty() && listOnThread().empty(); }));
    }
}

TEST_F(X11ClientWatchTest, AListingOfWindowsThatStayedReadsTheRootAndWhatMoved)
{
    constexpr int windows = 20;
    std::vector<xcb_window_t> created;
    for (int i = 0; i < windows; ++i) {
        testsupport::TestWindow wanted;
        wanted.x = static_cast<std::int16_t>(20 + 30 * i);
        wanted.y = static_cast<std::int16_t>(40 + 10 * i);
        created.push_back(client->create(wanted));
    }
    ASSERT_TRUE(x11test::waitUntil([&] { return listAfresh().size() == windows; }));

    const std::uint32_t first = requestsOfAListing();
    EXPECT_GE(first, 8u * windows) << "the first listing reads every window";
    // The root's stacking, desktops and active window, and its children.
    const std::uint32_t unchanged = requestsOfAListing();
    EXPECT_LE(unchanged, 6u);
    // Windows moved by their application and by the window manager: the
    // server's events told where they and their frames went.
    const std::vector<WindowServerRecord> before = listAfresh();
    client->move(created[5], 333, 222);
    moveResizeByWindowManager(*client, created[9], 250, 180, 390, 270);
    client->sync();
    const auto moved = [&](const std::vector<WindowServerRecord>& now) {
        std::ptrdiff_t count = 0;
        for (const WindowServerRecord& record : now) {
            count += std::ranges::count_if(before, [&](const WindowServerRecord& was) {
                return was.number == record.number && was.bounds != record.bounds;
            });
        }
        return count;
    };
    ASSERT_TRUE(x11test::waitUntil([&] { return moved(listAfresh()) == 2; }));
    const std::uint32_t afterMove = requestsOfAListing();
    EXPECT_LE(afterMove, unchanged) << "a moved window was read";
    EXPECT_EQ(listOnThread(), listAfresh());
}

TEST_F(X11ClientWatchTest, FramesReadRightAfterAListingAreTheListingsOwn)
{
    // As a scan reads again the frames of the windows its listing saw move.
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 4; ++i) {
        testsupport::TestWindow wanted;
        wanted.x = static_cast<std::int16_t>(60 + 90 * i);
        wanted.y = static_cast<std::int16_t>(50 + 40 * i);
        windows.push_back(client->create(wanted));
    }
    ASSERT_TRUE(x11test::waitUntil([&] { return listAfresh().size() == windows.size(); }));
    std::vector<platform::ElementRef> elements;
    for (const xcb_window_t w : windows)
        elements.push_back(element(w));
    const platform::AXWindowFields moved { .frame = true, .fullScreen = true, .maximized = true };
    const std::vector<platform::AXWindowRead> fresh = ax().readWindows(elements, moved);

    std::vector<platform::AXWindowRead> reads;
    std::uint32_t requests = 0;
    // A try that lost the processor for longer than a listing stays fresh is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        requests = requestsOnTheThread([&] { desk().windowServer().onScreenWindows(); },
            [&] {
                ax().prepareWindowReads(elements, moved);
                reads.clear();
                for (const platform::ElementRef& e : elements)
                    reads.push_back(ax().readWindow(e, moved));
            });
        if (requests == 0)
            break;
    }
    EXPECT_EQ(requests, 0u) << "the listing's windows were read again";
    EXPECT_EQ(reads, fresh);
}

TEST_F(X11ClientWatchTest, ListingsOnItsThreadGoOnWhileTheMainConnectionHearsChanges)
{
    // The main thread reads what comes for the thread's connection whenever
    // its own connection has events; doing so under the thread's wait for a
    // reply took the reply from under it, and the listing waited out its
    // whole time limit for nothing.
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 10; ++i) {
        testsupport::TestWindow wanted;
        wanted.x = static_cast<std::int16_t>(40 * i);
        windows.push_back(client->create(wanted));
    }
    ASSERT_TRUE(x11test::waitUntil([&] { return listAfresh().size() == windows.size(); }));
    listOnThread();

    std::atomic<bool> done = false;
    std::atomic<int> empty = 0;
    std::atomic<double> slowest = 0;
    queue.async([&] {
        for (int i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (desk().windowServer().onScreenWindows().empty())
                ++empty;
            slowest = std::max(
                slowest.load(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        done = true;
    });
    // As often as a busy desktop could make it: every turn.
    while (!done)
        desk().connection().eventsDrained.emit();
    EXPECT_EQ(empty, 0) << "listings came back empty";
    EXPECT_LT(slowest, 0.9 * platform::x11::X11WindowServer::timeoutSeconds) << "a listing waited " << slowest << " s";
}

TEST_F(X11ClientWatchTest, AListingAfterItsThreadsConnectionBrokeReadsOnANewOne)
{
    const xcb_window_t w = client->create({});
    ASSERT_TRUE(x11test::waitUntil([&] { return listAfresh().size() == 1; }));
    ASSERT_EQ(listOnThread(), listAfresh());

    queue.sync([&] {
        X11Connection* c = desk().threadConnections().forThisThread();
        ASSERT_NE(c, nullptr);
        ::shutdown(xcb_get_file_descriptor(c->get()), SHUT_RDWR);
    });
    EXPECT_TRUE(listOnThread().empty()) << "the broken connection read nothing";
    // The thread's next connection has selected nothing: it is read in full.
    client->move(w, 240, 180);
    client->sync();
    EXPECT_TRUE(x11test::waitUntil([&] { return listOnThread() == listAfresh(); }, 3)) << ::testing::PrintToString(
        listOnThread()) << " on the thread, " << ::testing::PrintToString(listAfresh()) << " read afresh";
}

} // namespace
