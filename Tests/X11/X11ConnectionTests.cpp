/*
 * Runs one X connection, and the per-thread ones beside it, against an X server while a second
 * client makes windows and changes properties, and checks which events and replies come back.
 * Events either go out to subscribers while the main thread waits, or stay in a kept queue until
 * takeEvents is called; replies and checked requests are awaited up to a Deadline. Order matters
 * throughout: events are selected before the other client acts, and where a test counts on that
 * client's requests having been handled, it syncs the client first.
 */
#include "X11TestHelpers.h"

#include <sys/ioctl.h>

#include <chrono>
#include <thread>

using platform::x11::Deadline;
using platform::x11::ReplyStatus;
using platform::x11::X11Connection;
using platform::x11::X11ThreadConnections;

namespace {

class X11ConnectionTest : public x11test::X11Test { };

TEST_F(X11ConnectionTest, HandsRootEventsToEverySubscriberOnTheMainThread)
{
    connection->addRootEventMask(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    // A second service selecting another mask must not undo the first.
    connection->addRootEventMask(XCB_EVENT_MASK_PROPERTY_CHANGE);
    int created = 0;
    int batches = 0;
    auto onEvent = connection->events.connect([&](const xcb_generic_event_t& e) {
        // The top bit of response_type marks an event that a client sent with SendEvent; masking
        // it off compares the event's type alone.
        if ((e.response_type & 0x7f) == XCB_CREATE_NOTIFY)
            ++created;
    });
    auto onDrained = connection->eventsDrained.connect([&] { ++batches; });

    // The root hears of a new child window even if it is never mapped, so the test needs no
    // mapping and none of the events that come with it.
    testsupport::TestWindow wanted;
    wanted.map = false;
    client->create(wanted);
    EXPECT_TRUE(x11test::waitUntil([&] { return created >= 1; }));
    // No wait of its own: the batch that brought the window has to be reported as drained by the
    // time the wait above returns. Several events may share a batch, so one is enough.
    EXPECT_GE(batches, 1);
}

TEST_F(X11ConnectionTest, EventsReadByABlockingReplyAreStillDispatched)
{
    connection->addRootEventMask(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    int created = 0;
    auto onEvent = connection->events.connect([&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) == XCB_CREATE_NOTIFY)
            ++created;
    });
    testsupport::TestWindow wanted;
    wanted.map = false;
    client->create(wanted);
    // xcb's own blocking wait reads the event off the socket into its queue,
    // where the socket notifier cannot see it.
    std::free(xcb_get_input_focus_reply(connection->get(), xcb_get_input_focus(connection->get()), nullptr));
    EXPECT_TRUE(x11test::waitUntil([&] { return created == 1; }));
}

TEST_F(X11ConnectionTest, AWindowGoneBetweenTwoRequestsIsBadWindowNotAHang)
{
    testsupport::TestWindow wanted;
    wanted.map = false;
    const xcb_window_t window = client->create(wanted);
    client->destroy(window);

    const auto cookie = xcb_get_geometry(connection->get(), window);
    // The server answers a request on a destroyed window with an error in place of a reply. The
    // wait has to end on that error and hand out its code; running on to the two seconds would
    // give timedOut instead.
    auto reply = connection->reply<xcb_get_geometry_reply_t>(cookie.sequence, Deadline::after(2));
    EXPECT_EQ(reply.status, ReplyStatus::xError);
    EXPECT_TRUE(platform::x11::isGone(reply.errorCode)) << int(reply.errorCode);

    const std::uint32_t values[] = { 10, 10 };
    // ConfigureWindow has no reply, so success would be silent. Sent as a checked request, its
    // error is kept for its cookie, where check can find it, and does not turn up among the
    // events.
    const auto configured
        = xcb_configure_window_checked(connection->get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    const auto checked = connection->check({ configured }, Deadline::after(2));
    EXPECT_EQ(checked.status, ReplyStatus::xError);
    EXPECT_TRUE(platform::x11::isGone(checked.errorCode)) << int(checked.errorCode);
}

TEST_F(X11ConnectionTest, AServerThatDoesNotAnswerTimesOutAtTheDeadline)
{
    // Another client holding the server grab keeps our requests unanswered.
    xcb_grab_server(client->get());
    // Until it is flushed and handled, the grab holds nobody back. Without this sync the request
    // below could reach the server first and be answered at once.
    client->sync();
    const auto start = std::chrono::steady_clock::now();
    const auto cookie = xcb_get_geometry(connection->get(), connection->root());
    auto reply = connection->reply<xcb_get_geometry_reply_t>(cookie.sequence, Deadline::after(0.2));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Released before the results are looked at, since the request at the end of the test needs a
    // server that answers.
    xcb_ungrab_server(client->get());
    client->sync();

    EXPECT_EQ(reply.status, ReplyStatus::timedOut);
    // The lower bound leaves 10 ms under the 0.2 s deadline for rounding; the upper one allows for
    // a slow machine, but not for a wait that ignores its deadline.
    EXPECT_GE(waited, 0.19);
    EXPECT_LT(waited, 1.0);
    // The late reply is dropped; the connection keeps working.
    const auto again = xcb_get_geometry(connection->get(), connection->root());
    EXPECT_TRUE(connection->reply<xcb_get_geometry_reply_t>(again.sequence, Deadline::after(2)).ok());
}

TEST_F(X11ConnectionTest, AnotherThreadReadsThroughAConnectionOfItsOwn)
{
    X11ThreadConnections connections(*connection);
    EXPECT_EQ(connections.forThisThread(), connection.get());
    X11Connection* fromWorker = nullptr;
    bool workerOk = false;
    // The worker only stores what it saw. The join orders those writes before the checks, which
    // all run on the main thread.
    std::thread worker([&] {
        fromWorker = connections.forThisThread();
        if (!fromWorker)
            return;
        const auto cookie = xcb_get_geometry(fromWorker->get(), fromWorker->root());
        workerOk = fromWorker->reply<xcb_get_geometry_reply_t>(cookie.sequence, Deadline::after(2)).ok();
    });
    worker.join();
    EXPECT_NE(fromWorker, nullptr);
    EXPECT_NE(fromWorker, connection.get());
    EXPECT_TRUE(workerOk);
}

TEST_F(X11ConnectionTest, AConnectionThatKeepsEventsHandsThemOverAndSaysWhenItDroppedSome)
{
    auto opened = X11Connection::open(connection->displayName(), X11Connection::Events::kept);
    ASSERT_TRUE(opened.ok()) << opened.error();
    X11Connection& kept = *opened.value();
    testsupport::TestWindow wanted;
    wanted.map = false;
    const xcb_window_t window = client->create(wanted);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Waiting for the result makes sure the selection is in force before the first change; a
    // change made earlier would raise no event here and the counts would fall short.
    ASSERT_EQ(kept.check({ xcb_change_window_attributes_checked(kept.get(), window, XCB_CW_EVENT_MASK, &mask) },
                      Deadline::after(2))
                  .status,
        ReplyStatus::ok);
    // Makes `count` property changes and returns once their events were read. The sync has the
    // server handle the changes first, so their events stand ahead of the geometry reply in this
    // connection's stream: whoever has the reply has read past all of them.
    const auto changes = [&](std::size_t count) {
        for (std::uint32_t i = 0; i < count; ++i)
            client->setCardinals(window, "_NET_WM_DESKTOP", { i });
        client->sync();
        // A reply wait on the connection keeps what it reads on the way.
        const auto cookie = xcb_get_geometry(kept.get(), kept.root());
        ASSERT_TRUE(kept.reply<xcb_get_geometry_reply_t>(cookie.sequence, Deadline::after(5)).ok());
    };
    const auto take = [&](std::size_t* taken) {
        *taken = 0;
        return kept.takeEvents([&](const xcb_generic_event_t& e) {
            if ((e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                ++*taken;
        });
    };

    std::size_t taken = 0;
    changes(3);
    EXPECT_TRUE(take(&taken));
    EXPECT_EQ(taken, 3u);
    // Ten events more than the queue holds: takeEvents still hands over keptLimit of them, but
    // returns false to tell that what it gave is not complete.
    changes(X11Connection::keptLimit + 10);
    EXPECT_FALSE(take(&taken)) << "events were dropped";
    EXPECT_EQ(taken, X11Connection::keptLimit);
    // Taking the events also clears the mark of the loss: one more change gives one event and true
    // again.
    changes(1);
    EXPECT_TRUE(take(&taken));
    EXPECT_EQ(taken, 1u);
}

TEST_F(X11ConnectionTest, WhatComesForAnotherThreadIsReadOffItsSocketWhenTheMainConnectionHasEvents)
{
    testsupport::TestWindow wanted;
    wanted.map = false;
    const xcb_window_t window = client->create(wanted);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Both connections select the same changes, because it is the main one's events that cause the
    // other's socket to be read.
    ASSERT_EQ(connection
                  ->check({ xcb_change_window_attributes_checked(connection->get(), window, XCB_CW_EVENT_MASK, &mask) },
                      Deadline::after(2))
                  .status,
        ReplyStatus::ok);
    X11ThreadConnections connections(*connection);
    X11Connection* other = nullptr;
    std::thread worker([&] {
        other = connections.forThisThread();
        if (other)
            other->check({ xcb_change_window_attributes_checked(other->get(), window, XCB_CW_EVENT_MASK, &mask) },
                Deadline::after(2));
    });
    worker.join();
    ASSERT_NE(other, nullptr);
    // The bytes the kernel still holds for the socket. Events that xcb has already read into this
    // process are not among them, so 0 means read, not handled.
    const auto waiting = [&] {
        int bytes = 0;
        ::ioctl(xcb_get_file_descriptor(other->get()), FIONREAD, &bytes);
        return bytes;
    };

    // Has to stay within X11Connection::keptLimit, or takeEvents would return false and hand over
    // fewer than were made.
    constexpr std::uint32_t changes = 100;
    for (std::uint32_t i = 0; i < changes; ++i)
        client->setCardinals(window, "_NET_WM_DESKTOP", { i });
    client->sync();
    // While no event is read on this thread, they wait on the socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_GT(waiting(), 0) << "nothing came for the other thread";
    // The main connection hears the same changes; the other's wait in this process.
    EXPECT_TRUE(x11test::waitUntil([&] { return waiting() == 0; }, 2)) << waiting() << " bytes left on the socket";
    std::uint32_t taken = 0;
    // The worker has ended, yet its connection is still there: it lives with `connections`, not
    // with the thread. Its events were kept for takeEvents and not given to the main connection's
    // subscribers.
    EXPECT_TRUE(other->takeEvents([&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            ++taken;
    }));
    EXPECT_EQ(taken, changes);
}

TEST(X11Deadline, HasPassedOnceItsTimeIsUp)
{
    EXPECT_TRUE(Deadline::after(0).passed());
    EXPECT_TRUE(Deadline::after(-1).passed());
    // NaN compares false with every number, so a plain test for a time that is up would miss it
    // and a wait might never end; it has to count as passed.
    EXPECT_TRUE(Deadline::after(std::numeric_limits<double>::quiet_NaN()).passed());
    const Deadline later = Deadline::after(10);
    EXPECT_FALSE(later.passed());
    EXPECT_GT(later.remainingMilliseconds(), 9000);
}

} // namespace
