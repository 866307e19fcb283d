// Frame writes under the window managers people run, each on a server of its
// own with two monitors (Xorg's dummy outputs: DUMMY0 1920x1080, the primary,
// and DUMMY1 2560x1440 right of it): a write returns with what it asked for in
// force, maximized state included.

#include "X11TestHelpers.h"

#include "Platform/X11/X11Windows.h"

#include <xcb/xcb.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using base::Point;
using base::Rect;
using base::Size;
using platform::AXError;
using platform::AXValue;
using platform::ElementRef;
using testsupport::WindowManager;
using x11test::WriteJournal;

namespace {

class X11FrameWritesTest : public ::testing::TestWithParam<WindowManager> {
protected:
    struct Server {
        std::unique_ptr<testsupport::X11Fixture> fixture;
        std::string failure;
    };

    // One server per window manager, started on its first test and kept for
    // the binary's life (the fixture's children die with it).
    static Server& serverFor(WindowManager manager)
    {
        static std::map<WindowManager, Server> servers;
        auto [it, added] = servers.try_emplace(manager);
        if (!added)
            return it->second;
        testsupport::X11ServerOptions options;
        options.server = testsupport::X11ServerOptions::Server::xorgDummy;
        options.manager = manager;
        auto started = testsupport::X11Fixture::start(options);
        if (!started.ok()) {
            it->second.failure = started.error();
            return it->second;
        }
        auto& fixture = it->second.fixture = std::move(started).value();
        fixture->run({ "xrandr", "--newmode", "2560x1440", "312.25", "2560", "2752", "3024", "3488", "1440", "1443",
            "1448", "1493", "-hsync", "+vsync" });
        fixture->run({ "xrandr", "--addmode", "DUMMY1", "2560x1440" });
        fixture->run({ "xrandr", "--output", "DUMMY0", "--mode", "1920x1080", "--primary", "--output", "DUMMY1",
            "--mode", "2560x1440", "--right-of", "DUMMY0" });
        // xfwm4 sees an attached dummy output only once the outputs are polled.
        fixture->run({ "xrandr" });
        return it->second;
    }

    void SetUp() override
    {
        Server& server = serverFor(GetParam());
        ASSERT_NE(server.fixture, nullptr) << "the X server did not start: " << server.failure;
        auto opened = platform::x11::X11Desktop::open(server.fixture->display());
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
        auto connected = testsupport::TestClient::connect(server.fixture->display());
        ASSERT_TRUE(connected.ok()) << connected.error();
        client = std::move(connected).value();
        ASSERT_TRUE(x11test::waitUntil([&] { return desk->screens().layout()->visibleFrames().size() == 2; }))
            << "two monitors";
    }

    void TearDown() override
    {
        client.reset();
        // The window manager lets go of the windows a moment after their client closed.
        if (desk) {
            x11test::waitUntil([&] {
                return platform::x11::readRoot(
                    desk->connection(), platform::x11::RootFields::clients, platform::x11::Deadline::after(1))
                    .clients.empty();
            });
        }
        desk.reset();
    }

    platform::Accessibility& ax() { return desk->accessibility(); }
    static ElementRef element(xcb_window_t window)
    {
        return ElementRef::window(base::ProcessId { static_cast<std::int32_t>(::getpid()) }, window);
    }
    std::optional<Rect> frameOf(const ElementRef& window)
    {
        const auto position = ax().copy(window, platform::AXAttribute::position).value.point();
        const auto size = ax().copy(window, platform::AXAttribute::size).value.size();
        if (!position || !size)
            return std::nullopt;
        return Rect(*position, *size);
    }
    bool maximized(xcb_window_t window) { return x11test::maximized(desk->connection(), window); }

    // A window of the test client on the monitor whose visible frame is
    // `monitor`, managed.
    xcb_window_t windowOn(const Rect& monitor)
    {
        testsupport::TestWindow wanted;
        wanted.x = static_cast<std::int16_t>(monitor.minX() + 100);
        wanted.y = static_cast<std::int16_t>(monitor.minY() + 100);
        const xcb_window_t w = client->create(wanted);
        EXPECT_TRUE(client->waitUntilManaged(w));
        return w;
    }

    std::unique_ptr<platform::x11::X11Desktop> desk;
    std::unique_ptr<testsupport::TestClient> client;
};

// How each window's writes went.
std::vector<AXError> errorsOf(const std::vector<platform::AXFrameResult>& results)
{
    std::vector<AXError> errors;
    for (const platform::AXFrameResult& result : results)
        errors.push_back(result.error);
    return errors;
}

// A 4 x 3 grid of frames on the monitor whose visible frame is `monitor`, each
// of a size of its own, none where a window of `windowOn` starts.
Rect gridFrame(const Rect& monitor, int i)
{
    return { monitor.minX() + 150 + (i % 4) * 420, monitor.minY() + 100 + (i / 4) * 280, 400.0 - i, 260.0 + i };
}

TEST_P(X11FrameWritesTest, EveryWindowOfABatchReadsAtItsFrameWhenTheCallReturns)
{
    const auto visible = desk->screens().layout()->visibleFrames();
    std::vector<xcb_window_t> windows;
    std::vector<platform::AXFrameChange> changes;
    for (int i = 0; i < 12; ++i) {
        windows.push_back(windowOn(visible[0]));
        // Half of them to the other monitor; the last one keeps its size.
        const Rect target = gridFrame(visible[static_cast<std::size_t>(i % 2)], i);
        changes.push_back(
            { element(windows.back()), target.origin, i == 11 ? std::nullopt : std::optional<Size>(target.size) });
    }
    const Size kept = frameOf(changes.back().window)->size;

    const auto results = ax().setFrames(changes);
    ASSERT_EQ(errorsOf(results), std::vector<AXError>(changes.size(), AXError::success));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        const Rect asked(changes[i].position, changes[i].size.value_or(kept));
        EXPECT_EQ(results[i].frame, asked) << "the frame it had when its answer came";
        // Read at once: no wait of the test's own.
        EXPECT_EQ(frameOf(changes[i].window), asked);
    }
}

// Windows the window manager does not move (openbox keeps a full-screen window
// where it is): each gets the other form once, all of them after every first
// write and together, so the batch waits once for all of them and once for
// their second try, not once per window; then the read-back calls them refusing.
class X11FrameRetryTest : public X11FrameWritesTest { };

TEST_P(X11FrameRetryTest, WindowsThatChangeNothingGetTheOtherFormOnceAndTogether)
{
    const Rect monitor = desk->screens().layout()->visibleFrames()[0];
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 4; ++i)
        windows.push_back(windowOn(monitor));
    const std::set<xcb_window_t> refusing = { windows[1], windows[3] };
    for (const xcb_window_t w : refusing)
        client->changeState(w, true, "_NET_WM_STATE_FULLSCREEN");
    ASSERT_TRUE(x11test::waitUntil([&] {
        return std::all_of(
            refusing.begin(), refusing.end(), [&](xcb_window_t w) { return frameOf(element(w)) == monitor; });
    }));
    std::vector<platform::AXFrameChange> changes;
    for (int i = 0; i < 4; ++i) {
        const Rect target = gridFrame(monitor, i);
        changes.push_back({ element(windows[static_cast<std::size_t>(i)]), target.origin, target.size });
    }
    const WriteJournal journal(desk->connection().displayName());

    const auto results = ax().setFrames(changes);
    EXPECT_EQ(errorsOf(results), std::vector<AXError>(changes.size(), AXError::success));
    EXPECT_TRUE(x11test::waitUntil([&] { return journal.writes().size() >= 6; }, 1));
    using Write = WriteJournal::Write;
    EXPECT_EQ(journal.writes(),
        (std::vector<Write> { { windows[0], 1 }, { windows[1], 1 }, { windows[2], 1 }, { windows[3], 1 },
            { windows[1], 10 }, { windows[3], 10 } }));
    EXPECT_EQ(frameOf(changes[0].window), Rect(changes[0].position, *changes[0].size));
    EXPECT_EQ(frameOf(changes[1].window), monitor) << "refused: left where it was";
    EXPECT_EQ(results[1].frame, monitor);
}

TEST_P(X11FrameRetryTest, AWindowThatGoesDuringABatchFailsAloneAndTheOthersLand)
{
    const Rect monitor = desk->screens().layout()->visibleFrames()[0];
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 5; ++i)
        windows.push_back(windowOn(monitor));
    std::vector<platform::AXFrameChange> changes;
    for (int i = 0; i < 5; ++i) {
        const Rect target = gridFrame(monitor, i);
        changes.push_back({ element(windows[static_cast<std::size_t>(i)]), target.origin, target.size });
    }
    // One the window manager leaves where it is, so that the batch is still
    // waiting for it when it goes.
    client->changeState(windows[2], true, "_NET_WM_STATE_FULLSCREEN");
    ASSERT_TRUE(x11test::waitUntil([&] { return frameOf(element(windows[2])) == monitor; }));
    const WriteJournal journal(desk->connection().displayName(), windows[2]);

    const auto results = ax().setFrames(changes);
    EXPECT_EQ(errorsOf(results),
        (std::vector<AXError> {
            AXError::success, AXError::success, AXError::invalidElement, AXError::success, AXError::success }));
    for (std::size_t i : { 0u, 1u, 3u, 4u }) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frameOf(changes[i].window), Rect(changes[i].position, *changes[i].size));
    }
}

// While a batch awaits its answers, a window's moves are read for its place
// alone as long as nothing tells that its frame extents or state changed: here
// its extents change after the batch read the window and before the window
// manager (stopped until then) answers. What the batch returns is what the
// window reads as then, new extents and all.
TEST_P(X11FrameRetryTest, ExtentsChangedWhileABatchWaitsAreInWhatItReturns)
{
    const Rect monitor = desk->screens().layout()->visibleFrames()[0];
    const xcb_window_t w = windowOn(monitor);
    const Rect target = gridFrame(monitor, 1);
    const std::vector<platform::AXFrameChange> changes = { { element(w), target.origin, target.size } };
    // A connection that sees the batch's move go to the window manager.
    xcb_connection_t* seen = xcb_connect(desk->connection().displayName().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(seen));
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(seen, client->root(), XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(seen, xcb_get_input_focus(seen), nullptr));
    const pid_t manager = serverFor(GetParam()).fixture->windowManagerPid();

    ASSERT_EQ(::kill(manager, SIGSTOP), 0);
    std::vector<platform::AXFrameResult> results;
    std::thread batch([&] { results = ax().setFrames(changes); });
    bool sent = false;
    for (int i = 0; i < 2000 && !sent; ++i) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(seen)) {
            sent = sent
                || ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE
                    && reinterpret_cast<const xcb_client_message_event_t*>(e)->window == w);
            std::free(e);
        }
        if (!sent)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client->setCardinals(w, "_NET_FRAME_EXTENTS", { 7, 9, 11, 13 });
    client->sync();
    ::kill(manager, SIGCONT);
    batch.join();
    xcb_disconnect(seen);
    ASSERT_TRUE(sent) << "the batch sent no move";

    ASSERT_EQ(errorsOf(results), std::vector<AXError> { AXError::success });
    // Once the window manager is done with it.
    std::optional<Rect> now = frameOf(changes[0].window);
    for (int i = 0; i < 50; ++i) {
        x11test::spin(0.05);
        const std::optional<Rect> again = frameOf(changes[0].window);
        if (again == now)
            break;
        now = again;
    }
    ASSERT_TRUE(now);
    EXPECT_EQ(results[0].frame, *now);
}

std::string nameOfManager(const testing::TestParamInfo<WindowManager>& info)
{
    return std::string(testsupport::nameOf(info.param));
}

// A maximized window put onto the other monitor's maximized frame: the writes
// take the state off, move it and put the state back. The frame read right
// after the writes used to be the one in between (the maximized client grown
// by the extents of a plain frame, or the moved frame before the state came
// back), which the settle check then put back as if it were the target.
TEST_P(X11FrameWritesTest, AMaximizedWindowMovedOntoTheOtherMonitorReturnsMaximizedThere)
{
    const auto visible = desk->screens().layout()->visibleFrames();
    ASSERT_EQ(visible.size(), 2u);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const Rect from = visible[static_cast<std::size_t>(round % 2)];
        const Rect to = visible[static_cast<std::size_t>(1 - round % 2)];
        const xcb_window_t w = windowOn(from);
        const ElementRef e = element(w);
        x11test::maximize(*client, w);
        ASSERT_TRUE(x11test::waitUntil([&] { return maximized(w) && frameOf(e) == from; })) << *frameOf(e);

        x11test::setFrame(ax(), e, to);
        // Read at once: no wait of the test's own.
        EXPECT_TRUE(maximized(w));
        EXPECT_EQ(frameOf(e), to);
        client->destroy(w);
    }
}

// A batch starts from what the program's window tracker read last of each
// window, unless the server has told of a change since: here one the tracker
// has not taken in yet when the batch starts. A window asked only to move
// keeps the size it has, not the one it had.
TEST_P(X11FrameWritesTest, AWindowResizedRightBeforeABatchKeepsItsNewSize)
{
    const auto visible = desk->screens().layout()->visibleFrames();
    std::vector<xcb_window_t> windows;
    std::vector<platform::AXFrameChange> changes;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(windowOn(visible[0]));
        const Rect target = gridFrame(visible[0], i);
        changes.push_back({ element(windows.back()), target.origin, target.size });
    }
    changes[1].size.reset();
    x11test::spin(0.3);
    const Size before = frameOf(changes[1].window)->size;
    client->resize(windows[1], 530, 340);
    client->sync();
    // Until the window manager is done, without handing the program's events out.
    for (int i = 0; i < 100 && frameOf(changes[1].window)->size == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Size resized = frameOf(changes[1].window)->size;
    ASSERT_NE(resized, before);

    const auto results = ax().setFrames(changes);
    ASSERT_EQ(errorsOf(results), std::vector<AXError>(changes.size(), AXError::success));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frameOf(changes[i].window), Rect(changes[i].position, changes[i].size.value_or(resized)));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11FrameWritesTest,
    ::testing::Values(WindowManager::openbox, WindowManager::fluxbox, WindowManager::marco), nameOfManager);
INSTANTIATE_TEST_SUITE_P(WindowManagers, X11FrameRetryTest, ::testing::Values(WindowManager::openbox), nameOfManager);

} // namespace
