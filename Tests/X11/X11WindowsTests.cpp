/*
 * Runs window reads and writes through the accessibility interface against a live X server and
 * checks them from the outside. A test client creates and changes windows over its own connection,
 * while ax(), the tracker and readClient work on the desktop's side, so a value that agrees has
 * really passed through the server. The window manager acts asynchronously: tests either poll with
 * waitUntil, which also lets events be handed out, or read at once on purpose where a write must
 * already have waited for the answer. The last fixture has no window manager and opens its own
 * desktop and client.
 */
#include "X11TestHelpers.h"

#include "Platform/X11/X11Windows.h"

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <thread>

using base::Point;
using base::Rect;
using base::Size;
using platform::AXError;
using platform::AXValue;
using platform::ElementRef;

namespace {

// The test client's view of a window: client rectangle in root coordinates and
// the frame extents the window manager published.
struct RawGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    // These stay 0 when the property is absent or malformed, so a test that depends on real
    // extents has to assert that one of them is positive first.
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Asks the server directly over the test client's connection, so the result does not depend on the
// code under test. Each request is waited for before the next is sent; a failed one yields a null
// reply and leaves its fields at 0.
RawGeometry rawGeometry(testsupport::TestClient& client, xcb_window_t w)
{
    RawGeometry g;
    xcb_connection_t* c = client.get();
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    // The position in the geometry reply is relative to the parent, which is the decoration window
    // once a window manager has reparented the client. Translating the window's own (0, 0) gives
    // root coordinates either way.
    auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, client.root(), 0, 0), nullptr);
    // The length 4 counts 32-bit units, so at most 16 bytes come back.
    auto* extents = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, client.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    if (geometry && origin) {
        g = { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
    }
    // Four 32-bit values make 16 bytes, in the order left, right, top, bottom. Anything shorter is
    // ignored as a whole, so v[3] is never read past the end.
    if (extents && xcb_get_property_value_length(extents) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(extents));
        g.left = static_cast<int>(v[0]);
        g.right = static_cast<int>(v[1]);
        g.top = static_cast<int>(v[2]);
        g.bottom = static_cast<int>(v[3]);
    }
    // xcb hands out replies that the caller must free; free accepts null, so failed requests need
    // no check of their own.
    std::free(geometry);
    std::free(origin);
    std::free(extents);
    return g;
}

class X11WindowsTest : public x11test::X11DesktopTest { };

// The frame is the outer rectangle. With a client at (301, 220) of 400 by 300 and extents 1, 1,
// 20, 5, the expected frame is (300, 200, 402, 325).
TEST_F(X11WindowsTest, TheFrameIsTheClientGrownByTheFrameExtents)
{
    testsupport::TestWindow wanted;
    wanted.x = 300;
    wanted.y = 200;
    const xcb_window_t w = client->create(wanted);
    const RawGeometry g = rawGeometry(*client, w);
    // With extents of 0 the frame would equal the client rectangle, and the comparison below would
    // pass without proving that they are added.
    ASSERT_GT(g.top, 0) << "openbox publishes its frame extents";
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.height, 300);
    const auto frame = frameOf(element(w));
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, Rect(g.x - g.left, g.y - g.top, 400 + g.left + g.right, 300 + g.top + g.bottom));
    EXPECT_EQ(ax().copy(element(w), platform::AXAttribute::role).value, AXValue(platform::ax::role::window));
    EXPECT_EQ(
        ax().copy(element(w), platform::AXAttribute::subrole).value, AXValue(platform::ax::subrole::standardWindow));
    EXPECT_EQ(ax().copy(element(w), platform::AXAttribute::title).value, AXValue("Test window"));
    // Two kinds of nothing are kept apart: a window has no document attribute at all, which is an
    // error, while its children can be read and are an empty list.
    EXPECT_EQ(ax().copy(element(w), platform::AXAttribute::document).error, AXError::attributeUnsupported);
    EXPECT_EQ(ax().copy(element(w), platform::AXAttribute::children).value, AXValue(AXValue::Elements {}));
}

TEST_F(X11WindowsTest, AMoveAndResizeReadsBackAsWritten)
{
    const xcb_window_t w = client->create({});
    const ElementRef e = element(w);
    EXPECT_EQ(ax().set(e, platform::AXAttribute::size, Size { 640, 480 }), AXError::success);
    EXPECT_EQ(ax().set(e, platform::AXAttribute::position, Point { 120, 140 }), AXError::success);
    EXPECT_EQ(ax().set(e, platform::AXAttribute::size, Size { 640, 480 }), AXError::success);
    // The four numbers describe the frame, decorations included, not the client area. The streamed
    // frame is evaluated only when the expectation fails.
    EXPECT_TRUE(waitForFrame(e, { 120, 140, 640, 480 })) << *frameOf(e);
    // Only the position: the size stays.
    EXPECT_EQ(ax().set(e, platform::AXAttribute::position, Point { 10, 20 }), AXError::success);
    EXPECT_TRUE(waitForFrame(e, { 10, 20, 640, 480 })) << *frameOf(e);
}

TEST_F(X11WindowsTest, AReadRightAfterAFrameWriteSeesTheNewFrame)
{
    // The window manager applies a move later than the request is sent; a
    // restore reads every window back at once to tell placed from refused.
    const xcb_window_t w = client->create({});
    const ElementRef e = element(w);
    struct Row {
        const char* name;
        Rect target;
    };
    // All rows use the same window, and each starts from the target before it. "move only" repeats
    // 520 by 410 from the first row, so no size is written; "resize only" repeats (300, 90), so no
    // position is written.
    const Row rows[] = {
        { "move and resize", { 150, 130, 520, 410 } },
        { "move only", { 300, 90, 520, 410 } },
        { "resize only", { 300, 90, 450, 330 } },
        { "both back", { 60, 70, 500, 380 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Read afresh for each row, because the difference from this frame decides which writes
        // are made.
        const Rect before = *frameOf(e);
        // The writes a frame change makes: size, position, size; only what changes.
        const bool resize = before.size != row.target.size;
        if (resize) {
            ASSERT_EQ(ax().set(e, platform::AXAttribute::size, row.target.size), AXError::success);
        }
        if (before.origin != row.target.origin) {
            ASSERT_EQ(ax().set(e, platform::AXAttribute::position, row.target.origin), AXError::success);
        }
        if (resize) {
            ASSERT_EQ(ax().set(e, platform::AXAttribute::size, row.target.size), AXError::success);
        }
        // Deliberately not wrapped in a wait: polling would hide a write that returns before the
        // window manager has applied it.
        EXPECT_EQ(frameOf(e), row.target);
    }
}

TEST_F(X11WindowsTest, AClampedOrRefusedSizeWriteReturnsWithWhatTheWindowGot)
{
    testsupport::TestWindow wanted;
    // The minimum applies to the client area and equals the size the window is created with, so
    // the window starts at its smallest.
    wanted.minSize = std::pair<std::uint16_t, std::uint16_t> { 400, 300 };
    const xcb_window_t w = client->create(wanted);
    const ElementRef e = element(w);
    const Rect start = *frameOf(e);
    // Sizes are written as frame sizes, the minimum is a client size. The difference is what the
    // decorations add, so chromeWidth + 100 asks for a client 100 pixels wide, below the minimum
    // of 400.
    const double chromeWidth = start.width() - 400, chromeHeight = start.height() - 300;

    // Clamped: the window grows from below its minimum to the minimum.
    ASSERT_EQ(
        ax().set(e, platform::AXAttribute::size, Size { chromeWidth + 500, chromeHeight + 400 }), AXError::success);
    // The window has to be larger than its minimum first. Otherwise the clamped write below would
    // change nothing and look the same as the refused one.
    ASSERT_EQ(frameOf(e)->size, Size(chromeWidth + 500, chromeHeight + 400));
    ASSERT_EQ(
        ax().set(e, platform::AXAttribute::size, Size { chromeWidth + 100, chromeHeight + 100 }), AXError::success);
    EXPECT_EQ(frameOf(e)->size, start.size) << "the window manager's answer, read at once";

    // Refused: nothing changes, and the write still returns well within the time limit.
    const auto t0 = std::chrono::steady_clock::now();
    // The window already has its minimum size, so asking for a 50 by 50 client leads to no new
    // size. A write that waited for a size change alone would run into the time limit, hence the
    // bound of half of it.
    EXPECT_EQ(ax().set(e, platform::AXAttribute::size, Size { chromeWidth + 50, chromeHeight + 50 }), AXError::success);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
        platform::x11::X11Accessibility::defaultTimeout / 2);
    EXPECT_EQ(frameOf(e)->size, start.size);
}

TEST_F(X11WindowsTest, WindowsAreMeasuredFromAPrimaryAwayFromTheRootOrigin)
{
    placePrimaryRightOfTallerMonitor();
    const xcb_window_t w = client->create({});
    const ElementRef e = element(w);
    // The primary's left edge lies at x = 1920 in the root, so -1820 is a place on the monitor to
    // its left: -1820 + 1920 = 100.
    ASSERT_EQ(ax().set(e, platform::AXAttribute::position, Point { -1820, 200 }), AXError::success);
    // Width and height are taken from the frame itself, so this wait is about the origin alone.
    ASSERT_TRUE(waitForFrame(e, { -1820, 200, frameOf(e)->width(), frameOf(e)->height() })) << *frameOf(e);
    const RawGeometry g = rawGeometry(*client, w);
    EXPECT_EQ(g.x - g.left, 100) << "the frame's left edge is 100 px into the root";
    EXPECT_EQ(g.y - g.top, 200);
    // A position that does not fit X's 16 bits is refused, not wrapped.
    EXPECT_EQ(ax().set(e, platform::AXAttribute::position, Point { 40000, 0 }), AXError::other);
    // A width below one pixel is refused in the same way, since X has no windows of zero width.
    EXPECT_EQ(ax().set(e, platform::AXAttribute::size, Size { 0.2, 100 }), AXError::other);
}

TEST_F(X11WindowsTest, MinimizingHidesTheWindowAndShowingBringsItForward)
{
    const xcb_window_t w = client->create({});
    const ElementRef e = element(w);
    // Searches a newly fetched list by window id on each call, so the same lambda serves before
    // and after the change.
    auto onScreen = [&] {
        for (const auto& record : desk().windowServer().onScreenWindows()) {
            if (record.number == w)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(onScreen());
    ASSERT_EQ(ax().set(e, platform::AXAttribute::minimized, true), AXError::success);
    EXPECT_TRUE(
        x11test::waitUntil([&] { return ax().copy(e, platform::AXAttribute::minimized).value == AXValue(true); }));
    // Needs no wait of its own: once the window reads as minimized, the window list must have
    // dropped it too.
    EXPECT_FALSE(onScreen());
    ASSERT_EQ(ax().set(e, platform::AXAttribute::minimized, false), AXError::success);
    EXPECT_TRUE(
        x11test::waitUntil([&] { return ax().copy(e, platform::AXAttribute::minimized).value == AXValue(false); }));
    // Clearing the minimized state must also make the window the main one; bringing it back on
    // screen without activating it would fail here.
    EXPECT_TRUE(x11test::waitUntil([&] { return ax().copy(e, platform::AXAttribute::main).value == AXValue(true); }));
    EXPECT_TRUE(onScreen());
}

TEST_F(X11WindowsTest, AWindowAskedOntoEveryDesktopIsThere)
{
    const xcb_window_t w = client->create({});
    // Empty when the property is missing or is not exactly one 32-bit value, which keeps "no
    // desktop yet" apart from desktop 0.
    const auto desktop = [&]() -> std::optional<std::uint32_t> {
        xcb_connection_t* c = client->get();
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, client->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<std::uint32_t> value;
        if (reply && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    };
    // The property has to exist before the next check. An empty optional also differs from
    // 0xFFFFFFFF, so without this wait that check could pass on a window that has no desktop yet.
    ASSERT_TRUE(x11test::waitUntil([&] { return desktop().has_value(); }));
    // EWMH uses 0xFFFFFFFF for a window on all desktops. Starting from another value makes sure
    // the later match comes from the request.
    EXPECT_NE(desktop(), 0xFFFFFFFFu);
    // Sent on the desktop's connection, while the lambda reads on the client's; the result is
    // therefore polled.
    platform::x11::showOnEveryDesktop(desk().connection(), w);
    EXPECT_TRUE(x11test::waitUntil([&] { return desktop() == 0xFFFFFFFFu; })) << desktop().value_or(0);
}

TEST_F(X11WindowsTest, TheWindowServerListsFrontToBackAfterActivation)
{
    testsupport::TestWindow wanted;
    wanted.title = "A";
    const xcb_window_t a = client->create(wanted);
    wanted.title = "B";
    wanted.x = 200;
    const xcb_window_t b = client->create(wanted);
    // Returns 0 for an empty list. No window has that id, so the polls below simply go on instead
    // of touching a front element that does not exist.
    auto front = [&]() -> xcb_window_t {
        const auto list = desk().windowServer().onScreenWindows();
        return list.empty() ? 0 : static_cast<xcb_window_t>(*list.front().number);
    };
    // Activates A first although B was created last, so the order checked is not merely the order
    // of creation.
    ASSERT_EQ(ax().set(element(a), platform::AXAttribute::main, true), AXError::success);
    EXPECT_TRUE(x11test::waitUntil([&] { return front() == a; }));
    ASSERT_EQ(ax().set(element(b), platform::AXAttribute::main, true), AXError::success);
    EXPECT_TRUE(x11test::waitUntil([&] { return front() == b; }));
    // Raising alone restacks too.
    ASSERT_EQ(ax().perform(element(a), platform::AXAction::raise), AXError::success);
    EXPECT_TRUE(x11test::waitUntil([&] { return front() == a; }));

    // Fetched once after the order has settled, so size, layer and bounds all describe the same
    // snapshot. The exact size also shows that no decoration or helper window is listed.
    const auto list = desk().windowServer().onScreenWindows();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].layer, 0);
    EXPECT_EQ(list[0].bounds, frameOf(element(a)));
}

TEST_F(X11WindowsTest, APidWithoutNetWmPidComesFromTheServer)
{
    testsupport::TestWindow wanted; // no _NET_WM_PID
    const xcb_window_t w = client->create(wanted);
    // The test client's connection belongs to this very process, so the pid the server gives for
    // the window must be the test's own.
    const ElementRef app = ax().application(base::ProcessId { ::getpid() });
    EXPECT_TRUE(x11test::waitUntil([&] {
        return ax().copy(app, platform::AXAttribute::windows).value == AXValue(AXValue::Elements { element(w) });
    })) << ax().copy(app, platform::AXAttribute::windows).value;
    const auto list = desk().windowServer().onScreenWindows();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].pid, ::getpid());
}

TEST_F(X11WindowsTest, AnApplicationListsItsWindowsOnTheCurrentDesktopOnly)
{
    // A pid claimed through the window property, different from the owner of the connection, so
    // these three windows form an application of their own.
    constexpr std::uint32_t pid = 424242;
    testsupport::TestWindow wanted;
    wanted.pid = pid;
    const xcb_window_t here = client->create(wanted);
    // EWMH counts desktops from 0, so this is the second one. The pid set above stays in wanted
    // and applies to all three windows.
    wanted.desktop = 1;
    const xcb_window_t elsewhere = client->create(wanted);
    wanted.desktop = 0xFFFFFFFF;
    const xcb_window_t everywhere = client->create(wanted);
    const ElementRef app = ax().application(base::ProcessId { pid });
    // Compares the whole list, order included: the window on the other desktop must be absent, and
    // the one on all desktops counts as being on the current one.
    EXPECT_TRUE(x11test::waitUntil([&] {
        return ax().copy(app, platform::AXAttribute::windows).value
            == AXValue(AXValue::Elements { element(here, pid), element(everywhere, pid) });
    })) << ax().copy(app, platform::AXAttribute::windows).value;
    (void)elsewhere;
}

TEST_F(X11WindowsTest, ReadingTheSameAttributeAgainSeesTheLatestValue)
{
    // Reads of different attributes share one round trip; a second read of the
    // same one must not be served the old value.
    const xcb_window_t w = client->create({});
    EXPECT_EQ(ax().copy(element(w), platform::AXAttribute::title).value, AXValue("Test window"));
    client->setText(w, "_NET_WM_NAME", "UTF8_STRING", "Renamed");
    // X orders requests within one connection only. The rename has to reach the server before the
    // read, which goes out on a different connection.
    client->sync();
    EXPECT_EQ(ax().copy(element(w), platform::AXAttribute::title).value, AXValue("Renamed"));
    client->destroy(w);
    // A title read a moment ago must not outlive its window: the second read has to notice the
    // destruction instead of repeating the old text.
    EXPECT_EQ(ax().copy(element(w), platform::AXAttribute::title).error, AXError::invalidElement);
}

TEST_F(X11WindowsTest, WhatAMoveNotificationReadsIsTheNewFrame)
{
    // A read of another attribute just before the move must not answer the
    // position read the notification leads to.
    const xcb_window_t w = client->create({});
    const ElementRef e = element(w);
    // Keeps the first value read from inside the handler. Later moves are ignored, so the value is
    // the one seen at the earliest notification.
    std::optional<AXValue> readOnMove;
    // Declared after everything its handler captures by reference, so it goes out of scope before
    // they do.
    const auto connection = desk().tracker().changed.connect(
        [&](const platform::x11::TrackedClient& changed, platform::x11::ClientChange change) {
            if (changed.window == w && change == platform::x11::ClientChange::moved && !readOnMove)
                readOnMove = ax().copy(e, platform::AXAttribute::position).value;
        });
    const AXValue before = ax().copy(e, platform::AXAttribute::position).value;
    // Waits out the snapshot that the position read above belongs to. The size read then starts a
    // new one just before the move, and that one holds the old position.
    x11test::spin(2 * platform::x11::X11Accessibility::snapshotSeconds);
    ASSERT_TRUE(ax().copy(e, platform::AXAttribute::size).ok());
    client->move(w, 500, 400);
    ASSERT_TRUE(x11test::waitUntil([&] { return readOnMove.has_value(); }));
    // Both comparisons are needed: differing from the old position rules out a stale answer, and
    // matching a later read rules out a halfway one.
    EXPECT_NE(*readOnMove, before);
    EXPECT_EQ(*readOnMove, ax().copy(e, platform::AXAttribute::position).value);
}

TEST_F(X11WindowsTest, AFrameThatChangesOnlyByItsExtentsIsAResize)
{
    // Maximizing by hand can leave the client where it is and change only the
    // frame the window manager draws around it: the frame read changes all the same.
    const xcb_window_t w = client->create({});
    std::vector<platform::x11::ClientChange> changes;
    const auto connection = desk().tracker().changed.connect(
        [&](const platform::x11::TrackedClient& changed, platform::x11::ClientChange change) {
            if (changed.window == w)
                changes.push_back(change);
        });
    // Lets the events of the window's creation arrive and then drops them, so that a resize found
    // below can only come from the extents written next.
    x11test::spin(0.1);
    changes.clear();
    // The test client overwrites the property in place of the window manager. The client rectangle
    // is not touched, so the extents are the sole cause of a changed frame.
    client->setCardinals(w, "_NET_FRAME_EXTENTS", { 0, 0, 0, 0 });
    client->sync();
    EXPECT_TRUE(x11test::waitUntil([&] {
        return std::find(changes.begin(), changes.end(), platform::x11::ClientChange::resized) != changes.end();
    }));
}

TEST_F(X11WindowsTest, TheWindowsOfABatchUsedToBeReadAgainByTheTracker)
{
    // The tracker read again, on the main connection, every window a batch of
    // frame writes moved, though the batch had read each one on the same
    // connection once its window manager answered: the batch's read stands.
    std::vector<xcb_window_t> windows;
    std::vector<platform::AXFrameChange> changes;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(client->create({}));
        // The targets step by (150, 40): (300, 220), (450, 260) and (600, 300). Distinct positions
        // keep the three results from being mistaken for one another.
        changes.push_back({ element(windows.back()), Point { 300.0 + 150 * i, 220.0 + 40 * i }, Size { 420, 310 } });
    }
    x11test::spin(0.2);
    // A set, so a window reported as moved more than once still counts once and the wait below
    // ends when each window has been reported.
    std::set<xcb_window_t> moved;
    const auto connection = desk().tracker().changed.connect(
        [&](const platform::x11::TrackedClient& changed, platform::x11::ClientChange change) {
            if (change == platform::x11::ClientChange::moved)
                moved.insert(changed.window);
        });
    platform::x11::X11Connection& main = desk().connection();
    const auto results = ax().setFrames(changes);
    // A no-operation request is used for its sequence number. Two of them bracket the stretch in
    // which the tracker handles the moves: if the first is 100 and nothing else is sent, the
    // second is 101. A single extra read would raise the difference above 1.
    const unsigned int before = xcb_no_operation(main.get()).sequence;
    ASSERT_TRUE(x11test::waitUntil([&] { return moved.size() == windows.size(); }));
    const unsigned int after = xcb_no_operation(main.get()).sequence;
    EXPECT_EQ(after - before, 1u) << "requests on the main connection while the tracker took the moves";
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].frame, Rect(changes[i].position, *changes[i].size));
        // Comes after the counting, because readClient itself sends requests on the main
        // connection. It shows that the frame the tracker kept without asking again is the true
        // one.
        EXPECT_EQ(desk().tracker().client(windows[i])->frame,
            platform::x11::readClient(
                main, windows[i], platform::x11::ClientFields::frame, platform::x11::Deadline::after(2))
                .frame());
    }
}

TEST_F(X11WindowsTest, WhatTheTrackerKeepsOfAWindowServesABatchUntilAnEventSaysItChanged)
{
    // A batch of frame writes on the main connection starts from the tracker's
    // last read of each window. A change the server has told of, but that has
    // not been handed to the tracker yet, must keep that read from serving.
    using platform::x11::ClientFields;
    using platform::x11::ClientInfo;
    platform::x11::X11Connection& main = desk().connection();
    // What the server says now, read past the tracker on the same main connection.
    const auto fresh = [&](xcb_window_t w) {
        return platform::x11::readClient(
            main, w, ClientFields::frame | ClientFields::state, platform::x11::Deadline::after(2));
    };
    // Looks at the fields a frame write depends on. Other fields may differ without making two
    // reads count as different.
    const auto same = [](const ClientInfo& a, const ClientInfo& b) {
        return a.client == b.client && a.extents == b.extents && a.states == b.states;
    };
    // Asks the tracker for a batch of one window. An empty result means it has nothing it may
    // serve, not that the window is gone.
    const auto known = [&](xcb_window_t w) {
        return desk().tracker().current({ &w, 1 }, platform::x11::Deadline::after(2)).front();
    };
    // Each change is made from outside the desktop's own connection, so the desktop can learn of
    // it through events alone.
    struct Row {
        const char* name;
        std::function<void(testsupport::TestClient&, xcb_window_t)> change;
    };
    const Row rows[] = {
        { "moved by its application", [](auto& c, xcb_window_t w) { c.move(w, 260, 170); } },
        { "resized by its application", [](auto& c, xcb_window_t w) { c.resize(w, 520, 330); } },
        { "maximized",
            [](auto& c, xcb_window_t w) {
                c.changeState(w, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            } },
        { "minimized", [](auto& c, xcb_window_t w) { c.minimize(w); } },
        { "given other frame extents",
            [](auto& c, xcb_window_t w) {
                c.setCardinals(w, "_NET_FRAME_EXTENTS", { 3, 3, 9, 3 });
            } },
        { "destroyed", [](auto& c, xcb_window_t w) { c.destroy(w); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TestWindow wanted;
        wanted.x = 80;
        wanted.y = 90;
        const xcb_window_t w = client->create(wanted);
        // Polling hands events out, which is how the tracker gets to know the new window. Each row
        // needs this starting point, or an empty answer after the change would prove nothing.
        ASSERT_TRUE(x11test::waitUntil([&] {
            const auto k = known(w);
            return k && same(*k, fresh(w));
        })) << "the tracker never knew the window";

        const ClientInfo before = fresh(w);
        // From here until the check that nothing is served, the code sleeps and never spins.
        // Spinning would deliver the events to the tracker, and the state under test, told but not
        // yet taken in, would be gone.
        row.change(*client, w);
        client->sync();
        // Until the window manager is done, without handing the main
        // connection's events out.
        for (int i = 0; i < 100 && same(fresh(w), before) && fresh(w).status == platform::x11::ReadStatus::ok; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(same(fresh(w), before)) << "the change never showed";
        EXPECT_FALSE(known(w).has_value()) << "a read the change made old served";

        // Once the tracker has taken the events in, what it keeps is the
        // window as it is; while they are handed out, nothing serves.
        bool servedMeanwhile = false;
        // Asks the tracker from inside its own notification, when events are partly handed out.
        // The flag stays true once set, so one early answer is enough to fail the row.
        const auto handing
            = desk().tracker().changed.connect([&](const platform::x11::TrackedClient&, platform::x11::ClientChange) {
                  servedMeanwhile = servedMeanwhile || known(w).has_value();
              });
        // Splits the rows by whether the window still exists: the destroyed one takes the other
        // branch, where the tracker must go on answering nothing after the events have arrived.
        if (fresh(w).status == platform::x11::ReadStatus::ok) {
            // The window manager may still be at it under load: until it is
            // done, the tracker serves nothing.
            EXPECT_TRUE(x11test::waitUntil([&] {
                const auto k = known(w);
                return k && same(*k, fresh(w));
            })) << "the tracker never served the window as it is";
            // Each row creates its own window, so this one is removed to keep its state out of the
            // next.
            client->destroy(w);
            client->sync();
        } else {
            x11test::spin(0.2);
            EXPECT_FALSE(known(w).has_value());
        }
        EXPECT_FALSE(servedMeanwhile);
        // Lets the destruction be taken in before the next row creates its window.
        x11test::spin(0.2);
    }
}

TEST_F(X11WindowsTest, AWindowGoneIsAnInvalidElementForEveryCall)
{
    const xcb_window_t w = client->create({});
    client->destroy(w);
    // An element is just a pid and a window id, so it can be built for a window that no longer
    // exists; the failure has to come from the calls.
    const ElementRef e = element(w);
    // Role is included although it says nothing that changes over a window's life: even such an
    // answer requires the window to exist.
    for (const platform::AXAttribute attribute :
        { platform::AXAttribute::title, platform::AXAttribute::position, platform::AXAttribute::size,
            platform::AXAttribute::minimized, platform::AXAttribute::role, platform::AXAttribute::subrole }) {
        SCOPED_TRACE(platform::textOf(attribute));
        EXPECT_EQ(ax().copy(e, attribute).error, AXError::invalidElement);
    }
    EXPECT_EQ(ax().set(e, platform::AXAttribute::position, Point { 1, 1 }), AXError::invalidElement);
    EXPECT_EQ(ax().set(e, platform::AXAttribute::minimized, true), AXError::invalidElement);
    EXPECT_EQ(ax().perform(e, platform::AXAction::raise), AXError::invalidElement);
}

TEST_F(X11WindowsTest, WhatOtherClientsSetIsReadSafely)
{
    // bytes is what gets written to the property, title is what must be read back.
    struct Row {
        const char* name;
        std::string property;
        std::string type;
        std::string bytes;
        std::string title;
    };
    // 1 << 20 is 1048576 bytes; the expected title is cut to maxTitleBytes.
    const std::string huge(1 << 20, 'x');
    // Bytes ff and fe are each replaced by U+FFFD, encoded as EF BF BD. Those literals are split
    // before "cd" because c and d are hex digits and would be taken into the escape. The string
    // with a NUL is built with its length, 4 + 1 + 5 = 10, since a plain literal would end at the
    // NUL.
    const Row rows[] = {
        { "not UTF-8", "_NET_WM_NAME", "UTF8_STRING",
            "ab\xff\xfe"
            "cd",
            "ab\xEF\xBF\xBD\xEF\xBF\xBD"
            "cd" },
        { "huge", "_NET_WM_NAME", "UTF8_STRING", huge, std::string(platform::x11::maxTitleBytes, 'x') },
        { "Latin-1 WM_NAME only", "WM_NAME", "STRING", "Caf\xe9", "Caf\xC3\xA9" },
        { "a NUL inside", "_NET_WM_NAME", "UTF8_STRING", std::string("left\0right", 10), "left" },
        { "wrong type: falls back to WM_NAME", "_NET_WM_NAME", "CARDINAL", "abcd", "old name" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TestWindow wanted;
        // No title is written at creation and the window stays unmapped, so the properties set
        // below are the sole source of what is read.
        wanted.titleProperty = testsupport::TestWindow::TitleProperty::none;
        wanted.map = false;
        const xcb_window_t w = client->create(wanted);
        // Present in all rows before the property under test. A valid _NET_WM_NAME must win over
        // it, an unusable one must fall back to it, and the WM_NAME row replaces it.
        client->setText(w, "WM_NAME", "STRING", "old name");
        // The wrongly typed row is written as one 32-bit item made of the four bytes "abcd"; the
        // others are written as text.
        if (row.type == "CARDINAL")
            client->setProperty(w, row.property, row.type, 32, row.bytes.data(), 1);
        else
            client->setText(w, row.property, row.type, row.bytes);
        client->sync();
        EXPECT_EQ(ax().copy(element(w), platform::AXAttribute::title).value, AXValue(row.title));
        client->destroy(w);
    }

    testsupport::TestWindow wanted;
    wanted.map = false;
    const xcb_window_t w = client->create(wanted);
    // A pid of the wrong format and a type list of unknown atoms.
    client->setText(w, "_NET_WM_PID", "CARDINAL", "1234");
    const std::uint32_t unknown[] = { 999999, 0 };
    client->setProperty(w, "_NET_WM_WINDOW_TYPE", "ATOM", 32, unknown, 2);
    client->setText(w, "_NET_WM_STATE", "ATOM", "garbage");
    // Three values instead of four. The extents must then be absent altogether, not filled in
    // part.
    client->setCardinals(w, "_NET_FRAME_EXTENTS", { 1, 2, 3 });
    client->sync();
    const auto info = platform::x11::readClient(desk().connection(), w,
        platform::x11::ClientFields::pid | platform::x11::ClientFields::types | platform::x11::ClientFields::state
            | platform::x11::ClientFields::frame,
        platform::x11::Deadline::after(2));
    EXPECT_EQ(info.pid, ::getpid()) << "the server's answer, not the malformed property";
    // Unknown types count as no type, and such a window is still reported as a standard window
    // below.
    EXPECT_EQ(info.kind(desk().connection().atoms()), platform::x11::WindowKind::untyped);
    EXPECT_TRUE(info.states.empty());
    EXPECT_FALSE(info.extents);
    EXPECT_EQ(
        ax().copy(element(w), platform::AXAttribute::subrole).value, AXValue(platform::ax::subrole::standardWindow));
}

// WM_CLASS holds the instance and then the class, each normally ended by a NUL. The last NUL may
// be missing, but without a class that is not empty there is no result at all.
TEST_F(X11WindowsTest, WindowClassesWithoutTerminatorsAreRead)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::optional<platform::x11::WmClass> expected;
    };
    // The explicit lengths keep the embedded NULs: "inst", NUL, "Klass", NUL is 4 + 1 + 5 + 1 = 11
    // bytes, and 10 leaves out the last NUL. The Latin-1 byte e4 must come back as the UTF-8 pair
    // C3 A4.
    const Row rows[] = {
        { "both terminated", std::string("inst\0Klass\0", 11), platform::x11::WmClass { "inst", "Klass" } },
        { "class unterminated", std::string("inst\0Klass", 10), platform::x11::WmClass { "inst", "Klass" } },
        { "instance only", "inst", std::nullopt },
        { "empty class", std::string("inst\0", 5), std::nullopt },
        { "Latin-1", std::string("i\0K\xe4se", 6), platform::x11::WmClass { "i", "K\xC3\xA4se" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TestWindow wanted;
        wanted.map = false;
        const xcb_window_t w = client->create(wanted);
        client->setText(w, "WM_CLASS", "STRING", row.bytes);
        client->sync();
        const auto info = platform::x11::readClient(
            desk().connection(), w, platform::x11::ClientFields::wmClass, platform::x11::Deadline::after(2));
        EXPECT_EQ(info.wmClass, row.expected);
        client->destroy(w);
    }
}

TEST_F(X11WindowsTest, TheScanThreadAndTheMainThreadReadAtTheSameTime)
{
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 5; ++i) {
        testsupport::TestWindow wanted;
        wanted.x = static_cast<std::int16_t>(50 * i);
        windows.push_back(client->create(wanted));
    }
    // Shared by both threads, hence atomic. The windows vector needs no lock because nothing
    // changes it once the thread has started.
    std::atomic<bool> stop = false;
    std::atomic<int> workerReads = 0;
    std::atomic<int> workerFailures = 0;
    // Captures locals by reference, so it must be joined before the function returns. Failures are
    // counted here and judged on the main thread after the join.
    std::thread scan([&] {
        while (!stop) {
            for (const xcb_window_t w : windows) {
                const auto title = ax().copy(element(w), platform::AXAttribute::title);
                const auto position = ax().copy(element(w), platform::AXAttribute::position);
                if (!title.ok() || !position.ok())
                    ++workerFailures;
                ++workerReads;
            }
            // The list must hold all five windows on each pass, even while the main thread is
            // moving one of them.
            if (desk().windowServer().onScreenWindows().size() != windows.size())
                ++workerFailures;
        }
    });
    int mainFailures = 0;
    int moved = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        for (const xcb_window_t w : windows) {
            if (!ax().copy(element(w), platform::AXAttribute::size).ok())
                ++mainFailures;
        }
        // Keeps writing to a window that the other thread is reading; x runs through 0 to 99 and
        // starts over. The result is not checked, as this is here to cause traffic.
        ax().set(element(windows[0]), platform::AXAttribute::position, Point { static_cast<double>(moved % 100), 10 });
        ++moved;
        x11test::spin(0.005);
    }
    // Has to come before the join, or the loop in the thread would never end.
    stop = true;
    scan.join();
    // Guards against an empty success: at five reads a pass, more than 10 means the thread got
    // into its third pass.
    EXPECT_GT(workerReads.load(), 10);
    EXPECT_EQ(workerFailures.load(), 0);
    EXPECT_EQ(mainFailures, 0);
}

TEST_F(X11WindowsTest, TrustMeansAnEwmhWindowManagerRuns)
{
    // The counterpart without a window manager is tested at the end, where the same question must
    // be answered with no.
    EXPECT_TRUE(desk().trust().isTrusted(platform::Trust::Prompt::no));
}

} // namespace

namespace {

// A bare server: no window manager, so nothing is trusted and windows move
// themselves.
class X11WithoutWindowManagerTest : public x11test::BareServerTest { };

TEST_F(X11WithoutWindowManagerTest, NothingIsTrustedAndWindowsAreConfiguredDirectly)
{
    requireServer();
    auto desk = platform::x11::X11Desktop::open(server->display());
    ASSERT_TRUE(desk.ok()) << desk.error();
    auto client = testsupport::TestClient::connect(server->display());
    ASSERT_TRUE(client.ok());
    EXPECT_FALSE(desk.value()->trust().isTrusted(platform::Trust::Prompt::no));

    testsupport::TestWindow wanted;
    // There is no window manager to take the window over, so waiting for that could not succeed.
    wanted.waitUntilManaged = false;
    const xcb_window_t w = client.value()->create(wanted);
    platform::Accessibility& ax = desk.value()->accessibility();
    // The client's connection is made by this process, so its own pid goes with the window.
    const ElementRef e = ElementRef::window(base::ProcessId { ::getpid() }, w);
    EXPECT_EQ(ax.set(e, platform::AXAttribute::size, Size { 300, 200 }), AXError::success);
    EXPECT_EQ(ax.set(e, platform::AXAttribute::position, Point { 40, 50 }), AXError::success);
    // Read back without a wait. With no decorations around it, the frame is the client rectangle,
    // so the written numbers return unchanged.
    EXPECT_EQ(ax.copy(e, platform::AXAttribute::position).value, AXValue(Point { 40, 50 }));
    EXPECT_EQ(ax.copy(e, platform::AXAttribute::size).value, AXValue(Size { 300, 200 }));
}

} // namespace
