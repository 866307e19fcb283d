// A batch of frame writes under a window manager that answers one window
// after another, slowly: the batch waits as long as the answers keep coming,
// and returns each window's frame as it was once its answer came. The same
// window manager, scripted per window, ignores a write, passes a window
// through another frame before it answers, or answers and then sees the
// window go while the batch still waits for others.

#include "X11TestHelpers.h"

#include "Platform/X11/X11Windows.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using base::Rect;
using base::Size;
using platform::AXError;
using platform::ElementRef;

namespace {

// A window manager of the test's own, on a connection of its own: it maps the
// windows asked for, lists them, does not frame them, and answers each
// _NET_MOVERESIZE_WINDOW only after `perAnswer` of work, one after another,
// as a window manager on a loaded machine does.
class SlowWindowManager {
public:
    SlowWindowManager(const std::string& display, std::chrono::milliseconds perAnswer)
        : m_connection(xcb_connect(display.c_str(), nullptr))
        , m_perAnswer(perAnswer)
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (xcb_generic_error_t* error = xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask))) {
            std::free(error); // another window manager holds the root
            return;
        }
        // Announces itself as EWMH asks: a check window with its name, and the
        // messages it understands.
        const xcb_window_t check = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, check, m_root, -1, -1, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        setWindows(check, "_NET_SUPPORTING_WM_CHECK", { check });
        setWindows(m_root, "_NET_SUPPORTING_WM_CHECK", { check });
        const std::string name = "slow";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, check, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
            static_cast<std::uint32_t>(name.size()), name.data());
        std::vector<xcb_atom_t> supported;
        for (const char* each : { "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST",
                 "_NET_CLIENT_LIST_STACKING", "_NET_MOVERESIZE_WINDOW", "_NET_WM_NAME" })
            supported.push_back(atom(each));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
            static_cast<std::uint32_t>(supported.size()), supported.data());
        m_moveResize = atom("_NET_MOVERESIZE_WINDOW");
        listClients();
        xcb_flush(m_connection);
        m_running = true;
        m_thread = std::thread([this] { run(); });
    }
    ~SlowWindowManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }

    bool isRunning() const { return m_running; }

    // What it does with one window's moves besides answering them.
    struct Script {
        // Leaves the window where it is.
        bool ignores = false;
        // Before it answers, puts the window at this frame for a moment, as
        // the rest of a change under way when the write came.
        std::optional<Rect> passesThrough;
        // Once it answered, destroys the window a moment later and takes a
        // moment more before its next answer.
        bool goesOnceMoved = false;
    };
    static constexpr std::chrono::milliseconds passingThrough { 10 };
    static constexpr std::chrono::milliseconds goesAfter { 30 };

    void script(xcb_window_t window, Script script)
    {
        std::lock_guard lock(m_scriptMutex);
        m_scripts[window] = script;
    }
    // The moves it answered, and how many of them asked for static gravity
    // (the second try for a window that seemed to change nothing).
    std::size_t moves() const { return m_moves; }
    std::size_t staticMoves() const { return m_staticMoves; }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
        std::free(reply);
        return a;
    }
    void setWindows(xcb_window_t window, const char* property, const std::vector<xcb_window_t>& windows)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_WINDOW, 32,
            static_cast<std::uint32_t>(windows.size()), windows.data());
    }
    void listClients()
    {
        setWindows(m_root, "_NET_CLIENT_LIST", m_clients);
        setWindows(m_root, "_NET_CLIENT_LIST_STACKING", m_clients);
    }

    void run()
    {
        while (!m_stop) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_connection);
            if (!e) {
                pollfd fd { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
                ::poll(&fd, 1, 5);
                continue;
            }
            handle(*e);
            std::free(e);
            xcb_flush(m_connection);
        }
    }

    void handle(const xcb_generic_event_t& e)
    {
        switch (e.response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const auto& request = reinterpret_cast<const xcb_map_request_event_t&>(e);
            const std::uint32_t normal[] = { 1, XCB_WINDOW_NONE };
            const xcb_atom_t wmState = atom("WM_STATE");
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.window, wmState, wmState, 32, 2, normal);
            xcb_map_window(m_connection, request.window);
            m_clients.push_back(request.window);
            listClients();
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto& request = reinterpret_cast<const xcb_configure_request_event_t&>(e);
            const std::uint32_t values[] = { static_cast<std::uint32_t>(request.x),
                static_cast<std::uint32_t>(request.y), request.width, request.height };
            xcb_configure_window(m_connection, request.window,
                XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(e);
            std::erase(m_clients, notify.window);
            listClients();
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(e);
            if (message.type != m_moveResize)
                break;
            const Script script = scriptFor(message.window);
            if (script.ignores) {
                count(message);
                break;
            }
            if (const auto& through = script.passesThrough) {
                const std::uint32_t values[]
                    = { static_cast<std::uint32_t>(through->minX()), static_cast<std::uint32_t>(through->minY()),
                          static_cast<std::uint32_t>(through->width()), static_cast<std::uint32_t>(through->height()) };
                xcb_configure_window(m_connection, message.window,
                    XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                    values);
                xcb_flush(m_connection);
                std::this_thread::sleep_for(passingThrough);
            }
            std::this_thread::sleep_for(m_perAnswer);
            // No frames here: either gravity names the client's own corner.
            const std::uint32_t flags = message.data.data32[0];
            std::uint16_t mask = 0;
            std::vector<std::uint32_t> values;
            const std::uint16_t configure[]
                = { XCB_CONFIG_WINDOW_X, XCB_CONFIG_WINDOW_Y, XCB_CONFIG_WINDOW_WIDTH, XCB_CONFIG_WINDOW_HEIGHT };
            for (int i = 0; i < 4; ++i) {
                if (flags & (1u << (8 + i))) {
                    mask |= configure[i];
                    values.push_back(message.data.data32[i + 1]);
                }
            }
            xcb_configure_window(m_connection, message.window, mask, values.data());
            count(message);
            if (script.goesOnceMoved) {
                xcb_flush(m_connection);
                std::this_thread::sleep_for(goesAfter);
                xcb_destroy_window(m_connection, message.window);
                xcb_flush(m_connection);
                std::this_thread::sleep_for(goesAfter);
            }
            break;
        }
        default:
            break;
        }
    }

    void count(const xcb_client_message_event_t& message)
    {
        ++m_moves;
        if ((message.data.data32[0] & 0xff) == 10)
            ++m_staticMoves;
    }

    Script scriptFor(xcb_window_t window)
    {
        std::lock_guard lock(m_scriptMutex);
        const auto found = m_scripts.find(window);
        return found == m_scripts.end() ? Script {} : found->second;
    }

    xcb_connection_t* m_connection;
    std::chrono::milliseconds m_perAnswer;
    xcb_window_t m_root = 0;
    xcb_atom_t m_moveResize = XCB_ATOM_NONE;
    std::vector<xcb_window_t> m_clients; // the thread's, after the start
    std::atomic<std::size_t> m_moves = 0;
    std::atomic<std::size_t> m_staticMoves = 0;
    std::atomic<bool> m_stop = false;
    bool m_running = false;
    std::mutex m_scriptMutex;
    std::map<xcb_window_t, Script> m_scripts;
    std::thread m_thread;
};

class X11LateAnswersTest : public x11test::BareServerTest { };

TEST_F(X11LateAnswersTest, ABatchOf150WindowsWaitsForEveryAnswerOfASlowWindowManager)
{
    // Regression: the batch waited for its answers against one deadline
    // (0.2 s) and then called the windows still unanswered unchanged: they got
    // the second form, and a read right after the call found the last ones
    // where they had been, though every one of them landed a moment later.
    requireServer();
    const SlowWindowManager manager(server->display(), std::chrono::milliseconds(4));
    ASSERT_TRUE(manager.isRunning()) << "the test's window manager did not start";
    auto opened = platform::x11::X11Desktop::open(server->display());
    ASSERT_TRUE(opened.ok()) << opened.error();
    platform::x11::X11Desktop& desk = *opened.value();
    auto connected = testsupport::TestClient::connect(server->display());
    ASSERT_TRUE(connected.ok()) << connected.error();
    testsupport::TestClient& client = *connected.value();
    ASSERT_TRUE(desk.trust().isTrusted(platform::Trust::Prompt::no)) << "the test's window manager is running";

    constexpr int count = 150;
    std::vector<platform::AXFrameChange> changes;
    for (int i = 0; i < count; ++i) {
        testsupport::TestWindow wanted;
        wanted.x = static_cast<std::int16_t>((i % 15) * 120);
        wanted.y = static_cast<std::int16_t>((i / 15) * 100);
        wanted.width = 100;
        wanted.height = 80;
        wanted.waitUntilManaged = false;
        const xcb_window_t w = client.create(wanted);
        // Each to a frame of its own, 7 points right and down, 4 points larger.
        const Rect target(wanted.x + 7.0, wanted.y + 7.0, 104, 84);
        changes.push_back(
            { ElementRef::window(base::ProcessId { ::getpid() }, w), target.origin, std::optional<Size>(target.size) });
    }
    ASSERT_TRUE(x11test::waitUntil([&] {
        return platform::x11::readRoot(
                   desk.connection(), platform::x11::RootFields::clients, platform::x11::Deadline::after(1))
                   .clients.size()
            == static_cast<std::size_t>(count);
    })) << "every window mapped and listed";

    const auto results = desk.accessibility().setFrames(changes);
    ASSERT_EQ(results.size(), changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        const Rect asked(changes[i].position, *changes[i].size);
        EXPECT_EQ(results[i].error, AXError::success);
        EXPECT_EQ(results[i].frame, asked) << "the frame it had when its answer came";
        // Read at once: no wait of the test's own.
        const auto position = desk.accessibility().copy(changes[i].window, platform::AXAttribute::position);
        const auto size = desk.accessibility().copy(changes[i].window, platform::AXAttribute::size);
        EXPECT_EQ(position.value.point(), asked.origin);
        EXPECT_EQ(size.value.size(), asked.size);
    }
    EXPECT_EQ(manager.moves(), static_cast<std::size_t>(count)) << "one write a window";
    EXPECT_EQ(manager.staticMoves(), 0u) << "no window seemed to change nothing";
}

// Windows of a test client under the scripted window manager, each framed by
// nothing (its frame is its client), written through the backend's own access.
class X11ScriptedAnswersTest : public x11test::BareServerTest {
protected:
    void SetUp() override
    {
        requireServer();
        if (HasFatalFailure())
            return;
        manager = std::make_unique<SlowWindowManager>(server->display(), std::chrono::milliseconds(0));
        ASSERT_TRUE(manager->isRunning()) << "the test's window manager did not start";
        auto opened = platform::x11::X11Desktop::open(server->display());
        ASSERT_TRUE(opened.ok()) << opened.error();
        desk = std::move(opened).value();
        auto connected = testsupport::TestClient::connect(server->display());
        ASSERT_TRUE(connected.ok()) << connected.error();
        client = std::move(connected).value();
    }
    void TearDown() override
    {
        client.reset();
        desk.reset();
        manager.reset();
    }

    // `count` windows in a row, mapped and listed.
    std::vector<xcb_window_t> windows(std::size_t count)
    {
        std::vector<xcb_window_t> made;
        for (std::size_t i = 0; i < count; ++i) {
            testsupport::TestWindow wanted;
            wanted.x = static_cast<std::int16_t>(100 + 450 * i);
            wanted.y = 100;
            wanted.width = 400;
            wanted.height = 300;
            wanted.waitUntilManaged = false;
            made.push_back(client->create(wanted));
        }
        EXPECT_TRUE(x11test::waitUntil([&] {
            return platform::x11::readRoot(
                       desk->connection(), platform::x11::RootFields::clients, platform::x11::Deadline::after(1))
                       .clients.size()
                == count;
        })) << "every window mapped and listed";
        return made;
    }
    static ElementRef element(xcb_window_t window)
    {
        return ElementRef::window(base::ProcessId { ::getpid() }, window);
    }
    // Each window to its own target, 20 points down and 10 larger.
    static std::vector<platform::AXFrameChange> changesFor(const std::vector<xcb_window_t>& windows)
    {
        std::vector<platform::AXFrameChange> changes;
        for (std::size_t i = 0; i < windows.size(); ++i)
            changes.push_back(
                { element(windows[i]), base::Point(100.0 + 450.0 * static_cast<double>(i), 120), Size(410, 310) });
        return changes;
    }
    static Rect target(const platform::AXFrameChange& change) { return Rect(change.position, *change.size); }
    std::optional<Rect> frameOf(xcb_window_t window)
    {
        const auto position = desk->accessibility().copy(element(window), platform::AXAttribute::position);
        const auto size = desk->accessibility().copy(element(window), platform::AXAttribute::size);
        if (!position.value.point() || !size.value.size())
            return std::nullopt;
        return Rect(*position.value.point(), *size.value.size());
    }

    std::unique_ptr<SlowWindowManager> manager;
    std::unique_ptr<platform::x11::X11Desktop> desk;
    std::unique_ptr<testsupport::TestClient> client;
};

TEST_F(X11ScriptedAnswersTest, AWindowGoneAfterItsAnswerCameWhileTheBatchWaitedUsedToBeReportedPlaced)
{
    // Regression: a read that found the window gone once its answer had come
    // was dropped, and the batch reported it at its target.
    const auto made = windows(3);
    manager->script(made[1], { .ignores = false, .passesThrough = std::nullopt, .goesOnceMoved = true });
    const auto changes = changesFor(made);

    const auto results = desk->accessibility().setFrames(changes);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], (platform::AXFrameResult { AXError::success, target(changes[0]) }));
    EXPECT_EQ(results[1], (platform::AXFrameResult { AXError::invalidElement, std::nullopt }));
    EXPECT_EQ(results[2], (platform::AXFrameResult { AXError::success, target(changes[2]) }));
}

TEST_F(X11ScriptedAnswersTest, AFrameTheWindowPassedThroughBeforeItsAnswerUsedToBeTakenForTheAnswer)
{
    // Regression: any frame other than the one before the write counted as
    // the window manager's answer, so the rest of a change under way when the
    // write went out was reported as where the window went.
    const auto made = windows(2);
    // The last one the window manager answers: nothing else keeps the batch waiting.
    manager->script(made[1], { .ignores = false, .passesThrough = Rect(700, 500, 300, 200), .goesOnceMoved = false });
    const auto changes = changesFor(made);

    const auto results = desk->accessibility().setFrames(changes);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], (platform::AXFrameResult { AXError::success, target(changes[0]) }));
    EXPECT_EQ(results[1], (platform::AXFrameResult { AXError::success, target(changes[1]) }));
}

TEST_F(X11ScriptedAnswersTest, AWriteRightAfterAnotherClientMovedTheWindowUsedToTakeTheFrameBeforeThatMove)
{
    // Regression: a write within 0.1 s of the window's last one reused that
    // write's read, from before another client moved the window; the window
    // manager then changing nothing looked like an answer elsewhere, and the
    // second form never went out.
    const auto made = windows(1);
    const auto changes = changesFor(made);
    ASSERT_EQ(desk->accessibility().setFrames(changes).front().frame, target(changes[0]));
    client->move(made[0], 300, 400);
    ASSERT_TRUE(x11test::waitUntil([&] { return frameOf(made[0]) == Rect(300, 400, 410, 310); }, 1));
    manager->script(made[0], { .ignores = true, .passesThrough = std::nullopt, .goesOnceMoved = false });
    const std::size_t before = manager->staticMoves();

    platform::AXFrameChange again { element(made[0]), base::Point(150, 160), Size(410, 310) };
    const auto results = desk->accessibility().setFrames({ &again, 1 });
    EXPECT_EQ(results.front(), (platform::AXFrameResult { AXError::success, Rect(300, 400, 410, 310) }));
    EXPECT_EQ(manager->staticMoves(), before + 1) << "the other form, once, for a window that changed nothing";
}

} // namespace
