/*
 * Opens X connections, waits for their replies against a deadline, and routes the events that
 * arrive meanwhile by the connection's mode. Reply waits go through one poll loop, waitRaw, which
 * also moves the events xcb has queued into m_pending, or frees them in ignored mode. A dispatched
 * connection empties m_pending through dispatchPending on a turn of the Qt loop; a kept one holds
 * it until takeEvents swaps it out. In kept mode m_waitMutex is taken before m_keptMutex wherever
 * both are held, and that order must stay. X11ThreadConnections gives each further thread a kept
 * connection and drains them all from the main one.
 */
#include "Platform/X11/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xinput.h>

#include <poll.h>

#include <atomic>

#include <cmath>
#include <ostream>
#include <vector>

namespace platform::x11 {

namespace {

// Opening a connection waits this long for the atoms at most.
constexpr double setupSeconds = 5.0;

} // namespace

Deadline Deadline::after(double seconds)
{
    // Starting from now makes zero, negative, NaN and infinite input expire at once: infinity does
    // not mean waiting without limit. A value of 5000 ends after 3600 seconds.
    Deadline d;
    d.m_at = std::chrono::steady_clock::now();
    if (std::isfinite(seconds) && seconds > 0) {
        // Capped, so a silly limit cannot overflow the clock.
        const double capped = std::min(seconds, 3600.0);
        d.m_at
            += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(capped));
    }
    return d;
}

int Deadline::remainingMilliseconds() const
{
    const auto left = m_at - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounded up because poll takes whole milliseconds: with 0.4 ms left, 0 would make the wait
    // loops spin until the deadline, while 1 sleeps past it. The cap in `after` keeps the result
    // at 3,600,000 or so, well within an int.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void PrintTo(ReplyStatus status, std::ostream* os)
{
    switch (status) {
    case ReplyStatus::ok:
        *os << "ok";
        return;
    case ReplyStatus::xError:
        *os << "xError";
        return;
    case ReplyStatus::timedOut:
        *os << "timedOut";
        return;
    case ReplyStatus::disconnected:
        *os << "disconnected";
        return;
    }
}

base::Result<std::unique_ptr<X11Connection>> X11Connection::open(const std::string& displayName, Events events)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    // xcb reports a failed connect through an error state on the object it returns, and that
    // object still has to be released.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return base::Error { "cannot open the X display \"" + displayName + "\"" };
    }
    // From here on the early returns clean up through the destructor, which disconnects `c` and
    // drops the atom replies still outstanding.
    std::unique_ptr<X11Connection> connection(new X11Connection());
    connection->m_connection = c;
    connection->m_eventMode = events;
    static std::atomic<std::uint64_t> opened = 0;
    // Counts from 1, so the member's initial 0 is never the serial of an opened connection.
    connection->m_serial = ++opened;
    const char* envDisplay = std::getenv("DISPLAY");
    connection->m_displayName = !displayName.empty() ? displayName : (envDisplay ? envDisplay : "");

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display name chose: for screen 1 the iterator advances once. `rem`
    // reaching 0 first means there are fewer screens than that.
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return base::Error { "the X display has no screen " + std::to_string(screenNumber) };
    connection->m_screen = it.data;

    // Only sends the queries; a later `extension` call then finds the answer there or on its way
    // instead of starting a round trip.
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_prefetch_extension_data(c, &xcb_input_id);
    xcb_prefetch_extension_data(c, &xcb_res_id);

    struct Pending {
        xcb_atom_t* member;
        xcb_intern_atom_cookie_t cookie;
    };
    std::vector<Pending> pending;
// Sends one request per atom and remembers where its reply belongs, so all atoms cost about one
// round trip. `sizeof(text) - 1` leaves out the terminating null: "EDID" is sent with length 4.
#define BRANTLE_X11_INTERN(member, text)                                                                               \
    pending.push_back(                                                                                                 \
        { &connection->m_atoms.member, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(sizeof(text) - 1), text) });
    BRANTLE_X11_ATOMS(BRANTLE_X11_INTERN)
#undef BRANTLE_X11_INTERN
    const Deadline deadline = Deadline::after(setupSeconds);
    for (Pending& p : pending) {
        auto reply = connection->reply<xcb_intern_atom_reply_t>(p.cookie.sequence, deadline);
        if (!reply.ok())
            return base::Error { "the X server did not intern the atoms" };
        *p.member = reply->atom;
    }

    // Set up only after the atoms are in. Until m_context exists scheduleDispatch does nothing, so
    // the waits above cannot queue a dispatch on a connection that may still fail to open.
    if (events == Events::dispatched) {
        connection->m_context = std::make_unique<QObject>();
        connection->m_notifier = std::make_unique<QSocketNotifier>(
            static_cast<qintptr>(xcb_get_file_descriptor(c)), QSocketNotifier::Read);
        X11Connection* self = connection.get();
        QObject::connect(connection->m_notifier.get(), &QSocketNotifier::activated, connection->m_context.get(),
            [self] { self->dispatchNow(); });
        // Events pulled in by blocking reply functions sit in xcb's queue where the
        // notifier cannot see them: pick them up before the loop sleeps.
        if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, connection->m_context.get(), [self] {
                self->takeQueuedEvents();
                // Requests sent without a reply wait would otherwise stay in xcb's buffer while
                // the loop sleeps.
                self->flush();
            });
        }
    }
    return connection;
}

X11Connection::~X11Connection()
{
    // The notifier goes before xcb_disconnect closes the descriptor it watches. Destroying the
    // context cancels the queued dispatches and hooks that captured `this`.
    m_notifier.reset();
    m_context.reset();
    for (xcb_generic_event_t* e : m_pending)
        std::free(e);
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t X11Connection::atom(std::string_view name)
{
    {
        std::lock_guard lock(m_atomMutex);
        if (auto it = m_moreAtoms.find(name); it != m_moreAtoms.end())
            return it->second;
    }
    // The request carries the length in 16 bits: a name of 65536 bytes would be cast to length 0.
    if (name.size() > UINT16_MAX)
        return XCB_ATOM_NONE;
    const auto cookie = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    const auto reply = this->reply<xcb_intern_atom_reply_t>(cookie.sequence, Deadline::after(setupSeconds));
    if (!reply.ok())
        return XCB_ATOM_NONE;
    // The lock is not held over the round trip, so two threads may intern the same name at once.
    // The server gives both the same atom and emplace keeps the first entry. A failure is not
    // stored, so the next call asks again.
    std::lock_guard lock(m_atomMutex);
    m_moreAtoms.emplace(std::string(name), reply->atom);
    return reply->atom;
}

const xcb_query_extension_reply_t* X11Connection::extension(xcb_extension_t& id) const
{
    // Blocks for the answer if it has not come yet. The data belongs to xcb and must not be freed.
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(m_connection, &id);
    return data && data->present ? data : nullptr;
}

ReplyStatus X11Connection::waitRaw(
    unsigned int sequence, const Deadline& deadline, void** reply, std::uint8_t* errorCode)
{
    *reply = nullptr;
    // Another thread's drain must not read the socket while this one sleeps
    // on it: the reply would be taken in and the sleep never woken.
    std::unique_lock<std::mutex> waiting;
    if (m_eventMode == Events::kept)
        waiting = std::unique_lock(m_waitMutex);
    xcb_flush(m_connection);
    for (;;) {
        xcb_generic_error_t* error = nullptr;
        const int done = xcb_poll_for_reply(m_connection, sequence, reply, &error);
        // Takes only what xcb has already read. Reading the socket here could bring the reply in
        // after the check above, and the poll below would then sleep with nothing left to wake it.
        takeQueuedEvents();
        if (done) {
            if (error) {
                if (errorCode)
                    *errorCode = error->error_code;
                std::free(error);
                return ReplyStatus::xError;
            }
            // xcb also calls a request done, with neither reply nor error, once the connection is
            // broken, so this is asked before reporting ok.
            if (hasError())
                return ReplyStatus::disconnected;
            return ReplyStatus::ok; // a checked request without a reply leaves *reply null
        }
        if (hasError())
            return ReplyStatus::disconnected;
        // Tested after looking for the reply, so one that is already here is returned even when
        // the deadline has passed.
        if (deadline.passed()) {
            // Tells xcb to free the reply when it comes late; nobody will ask for this sequence
            // again.
            xcb_discard_reply(m_connection, sequence);
            return ReplyStatus::timedOut;
        }
        pollfd fd { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        ::poll(&fd, 1, deadline.remainingMilliseconds());
    }
}

X11Connection::CheckResult X11Connection::check(
    std::initializer_list<xcb_void_cookie_t> cookies, const Deadline& deadline)
{
    // A round trip behind the requests: once it is answered, every one of them
    // has been handled and its error (if any) is known without blocking.
    const auto sync = xcb_get_input_focus(m_connection);
    auto answer = reply<xcb_get_input_focus_reply_t>(sync.sequence, deadline);
    if (!answer.ok()) {
        for (const xcb_void_cookie_t& cookie : cookies)
            xcb_discard_reply(m_connection, cookie.sequence);
        return { answer.status, answer.errorCode };
    }
    CheckResult result;
    // Goes on past the first failure so that every error is collected and freed. The first in the
    // order of `cookies` is reported: codes 3 and then 10 give 3.
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            if (result.status == ReplyStatus::ok)
                result = { ReplyStatus::xError, error->error_code };
            std::free(error);
        }
    }
    return result;
}

void X11Connection::addRootEventMask(std::uint32_t mask)
{
    if ((m_rootMask | mask) == m_rootMask)
        return;
    m_rootMask |= mask;
    // The server replaces this client's mask as a whole, so the union is sent: with 0x1 held and
    // 0x4 added, the request carries 0x5.
    const std::uint32_t values[] = { m_rootMask };
    // Waited for: another client's request the server takes first would
    // otherwise go unseen although it came after this call.
    check({ xcb_change_window_attributes_checked(m_connection, root(), XCB_CW_EVENT_MASK, values) },
        Deadline::after(rootMaskWaitSeconds));
}

void X11Connection::takeQueuedEvents()
{
    if (m_eventMode == Events::kept) {
        const std::lock_guard lock(m_keptMutex);
        while (xcb_generic_event_t* e = xcb_poll_for_queued_event(m_connection))
            keep(e);
        return;
    }
    bool took = false;
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(m_connection)) {
        if (m_eventMode == Events::dispatched) {
            m_pending.push_back(e);
            took = true;
        } else {
            std::free(e);
        }
    }
    // While dispatching, the loop in dispatchPending picks up what was added, or its check at the
    // end schedules another turn.
    if (took && !m_dispatching)
        scheduleDispatch();
}

void X11Connection::keep(xcb_generic_event_t* event)
{
    // With m_keptMutex held.
    m_pending.push_back(event);
    // The event that makes it 65537 pushes out the oldest. The flag stays set until takeEvents
    // reports the loss once.
    if (m_pending.size() <= keptLimit)
        return;
    std::free(m_pending.front());
    m_pending.pop_front();
    m_keptDropped = true;
}

bool X11Connection::takeEvents(const std::function<void(const xcb_generic_event_t&)>& look)
{
    if (m_eventMode != Events::kept)
        return true;
    std::deque<xcb_generic_event_t*> taken;
    bool complete = true;
    {
        const std::lock_guard lock(m_keptMutex);
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection))
            keep(e);
        // Swapped out so that `look` runs without the lock: a reply wait inside it calls
        // takeQueuedEvents, which locks m_keptMutex again. Events read by such a wait stay for the
        // next call.
        taken.swap(m_pending);
        complete = !m_keptDropped;
        m_keptDropped = false;
    }
    for (xcb_generic_event_t* e : taken) {
        const std::unique_ptr<xcb_generic_event_t, FreeDeleter> owned(e);
        look(*owned);
    }
    return complete;
}

void X11Connection::drainKept()
{
    if (m_eventMode != Events::kept)
        return;
    // The owner reading for a reply drains it itself.
    const std::unique_lock waiting(m_waitMutex, std::try_to_lock);
    if (!waiting)
        return;
    // m_waitMutex stays held during the read. An owner starting a wait blocks until it ends, and
    // then its first look for the reply finds one taken in here.
    const std::lock_guard lock(m_keptMutex);
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection))
        keep(e);
}

void X11Connection::scheduleDispatch()
{
    if (m_dispatchScheduled || !m_context)
        return;
    m_dispatchScheduled = true;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            // Cleared first, because dispatchPending may schedule another turn at its end, which a
            // flag still set would suppress.
            m_dispatchScheduled = false;
            dispatchPending();
        },
        Qt::QueuedConnection);
}

void X11Connection::dispatchNow()
{
    if (m_eventMode != Events::dispatched)
        return;
    // Called from inside a handler, this only appends: dispatchPending returns at once and the
    // outer loop hands the events out in order.
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection))
        m_pending.push_back(e);
    dispatchPending();
}

void X11Connection::lookAtWaiting(const std::function<void(const xcb_generic_event_t&)>& look) const
{
    if (m_eventMode != Events::dispatched)
        return;
    // The events stay queued and owned by m_pending. `look` must not wait for replies on this
    // connection, since that may append to the deque being walked.
    for (const xcb_generic_event_t* e : m_pending)
        look(*e);
}

bool X11Connection::awaitEvents(const Deadline& deadline, const std::function<void(const xcb_generic_event_t&)>& look)
{
    if (m_eventMode != Events::ignored)
        return false;
    xcb_flush(m_connection);
    for (;;) {
        bool any = false;
        // Empties the whole batch before returning, and before the deadline is tested, so events
        // already here are handed over even when it has passed.
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection)) {
            std::unique_ptr<xcb_generic_event_t, FreeDeleter> owned(e);
            any = true;
            look(*e);
        }
        if (any)
            return true;
        if (hasError() || deadline.passed())
            return false;
        pollfd fd { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        ::poll(&fd, 1, deadline.remainingMilliseconds());
    }
}

void X11Connection::dispatchPending()
{
    if (m_dispatching)
        return;
    m_dispatching = true;
    bool any = false;
    while (!m_pending.empty()) {
        std::unique_ptr<xcb_generic_event_t, FreeDeleter> e(m_pending.front());
        // Removed before the emit, as handlers that wait for replies may append to m_pending
        // meanwhile.
        m_pending.pop_front();
        any = true;
        events.emit(*e);
    }
    if (any)
        eventsDrained.emit();
    m_dispatching = false;
    // Handlers may have pulled more events in while they waited for replies.
    if (!m_pending.empty())
        scheduleDispatch();
    xcb_flush(m_connection);
    // A broken socket stays readable, so the notifier would fire on every turn of the loop.
    if (hasError() && m_notifier)
        m_notifier->setEnabled(false);
}

X11ThreadConnections::X11ThreadConnections(X11Connection& main)
    : m_main(main)
    , m_mainThread(std::this_thread::get_id())
{
    // What comes for the other threads comes with the main connection's events
    // as a rule (the same windows change): read off their sockets then.
    m_drain = m_main.eventsDrained.connect([this] {
        const std::lock_guard lock(m_mutex);
        for (const auto& [thread, connection] : m_others) {
            if (connection)
                connection->drainKept();
        }
    });
}

X11ThreadConnections::~X11ThreadConnections() = default;

X11Connection* X11ThreadConnections::forThisThread()
{
    if (onMainThread())
        return &m_main;
    std::lock_guard lock(m_mutex);
    // Creates an empty slot on a thread's first call, and it stays empty if opening fails; hence
    // the null test in the drain above.
    auto& slot = m_others[std::this_thread::get_id()];
    if (!slot || slot->hasError()) {
        auto opened = X11Connection::open(m_main.displayName(), X11Connection::Events::kept);
        if (!opened.ok())
            return nullptr;
        // Destroys the broken connection being replaced, so a pointer from an earlier call must
        // not be kept across this one. If opening fails, the old slot stays and the next call
        // tries again.
        slot = std::move(opened).value();
    }
    return slot.get();
}

} // namespace platform::x11
