#include "Platform/X11/X11SingleInstance.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

namespace platform::x11 {

namespace {

// Holds the server for the look and the take; lets it go however the claim ends.
class ServerGrab {
public:
    explicit ServerGrab(xcb_connection_t* connection)
        : m_connection(connection)
    {
        xcb_grab_server(m_connection);
    }
    ~ServerGrab()
    {
        xcb_ungrab_server(m_connection);
        xcb_flush(m_connection);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    xcb_connection_t* m_connection;
};

// Sends a client message of `type` to `window`, format 32, with `first` as its
// first value; an error (the window went) comes among the events.
xcb_void_cookie_t sendMessage(X11Connection& x, xcb_window_t window, xcb_atom_t type, std::uint32_t first)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = first;
    // Sent with no event mask: to the client that made the window.
    return xcb_send_event(x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

enum class Heard : std::uint8_t { answer, gone, otherError, nothing };

// What came back for the message `sent` before `deadline`: a client message
// of `type` to `window`, or an error for the message. Read as events: a reply
// wait on this connection would drop an answer that came during it.
Heard awaitAnswer(
    X11Connection& x, xcb_void_cookie_t sent, xcb_window_t window, xcb_atom_t type, const Deadline& deadline)
{
    Heard heard = Heard::nothing;
    while (heard == Heard::nothing && x.awaitEvents(deadline, [&](const xcb_generic_event_t& e) {
        if (e.response_type == 0) {
            const auto& error = reinterpret_cast<const xcb_generic_error_t&>(e);
            if (error.full_sequence == sent.sequence)
                heard = isGone(error.error_code) ? Heard::gone : Heard::otherError;
            return;
        }
        if ((e.response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return;
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(e);
        if (message.window == window && message.type == type)
            heard = Heard::answer;
    })) { }
    return heard;
}

xcb_window_t ownerOf(X11Connection& x, xcb_atom_t selection, const Deadline& deadline, ReplyStatus* status)
{
    const auto answer
        = x.reply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner(x.get(), selection).sequence, deadline);
    *status = answer.status;
    return answer.ok() ? answer->owner : xcb_window_t { XCB_WINDOW_NONE };
}

// Whether `owner` shows that its copy is still starting; not when it went.
bool isStarting(X11Connection& x, xcb_window_t owner, xcb_atom_t starting, const Deadline& deadline)
{
    const auto property = x.reply<xcb_get_property_reply_t>(
        xcb_get_property(x.get(), 0, owner, starting, XCB_ATOM_ANY, 0, 1).sequence, deadline);
    return property.ok() && property->type != XCB_ATOM_NONE;
}

} // namespace

std::string X11SingleInstance::selectionName(std::uint32_t user)
{
    return "_BRANTLE_RUNNING_U" + std::to_string(user);
}

base::Result<X11SingleInstance::Claim> X11SingleInstance::claim(const std::string& displayName)
{
    auto opened = X11Connection::open(displayName, X11Connection::Events::ignored);
    if (!opened.ok())
        return base::Error { opened.error() };
    std::unique_ptr<X11Connection> connection = std::move(opened).value();
    X11Connection& x = *connection;
    const xcb_atom_t selection = x.atom(selectionName(static_cast<std::uint32_t>(::getuid())));
    const xcb_atom_t message = x.atom(messageName);
    const xcb_atom_t answer = x.atom(answerName);
    const xcb_atom_t starting = x.atom(startingName);
    if (selection == XCB_ATOM_NONE || message == XCB_ATOM_NONE || answer == XCB_ATOM_NONE || starting == XCB_ATOM_NONE)
        return base::Error { "the X server did not name the program's selection" };

    // Never mapped: nobody sees it, and the window manager never manages it.
    const xcb_window_t window = xcb_generate_id(x.get());
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(x.get(), 0, window, x.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
        XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);

    const Deadline deadline = Deadline::after(claimSeconds);
    for (int attempt = 0; attempt < claimAttempts; ++attempt) {
        xcb_window_t owner = XCB_WINDOW_NONE;
        bool ownerStarting = false;
        ReplyStatus status = ReplyStatus::ok;
        {
            const ServerGrab grab(x.get());
            owner = ownerOf(x, selection, deadline, &status);
            if (status != ReplyStatus::ok)
                return base::Error { "the X server did not answer" };
            if (owner == XCB_WINDOW_NONE) {
                // Shown before the selection is: whoever finds this copy sees it starting.
                const std::uint32_t yes = 1;
                xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, starting, XCB_ATOM_CARDINAL, 32, 1, &yes);
                xcb_set_selection_owner(x.get(), window, selection, XCB_CURRENT_TIME);
                if (ownerOf(x, selection, deadline, &status) != window)
                    return base::Error { "the X server did not give the program its selection" };
                return Claim { Outcome::ours,
                    std::unique_ptr<X11SingleInstance>(
                        new X11SingleInstance(std::move(connection), window, message, answer, starting)) };
            }
            ownerStarting = isStarting(x, owner, starting, deadline);
        }
        // To the client that made the window, which should be the copy that
        // runs; only its answer says a copy heard this start.
        const xcb_void_cookie_t sent = sendMessage(x, owner, message, window);
        switch (
            awaitAnswer(x, sent, window, answer, Deadline::after(ownerStarting ? startingSeconds : answerSeconds))) {
        case Heard::answer:
            return Claim { Outcome::handedOver, nullptr };
        case Heard::nothing:
            if (x.hasError())
                return base::Error { "the X server closed the connection" };
            return Claim { Outcome::unanswered, nullptr };
        case Heard::otherError:
            return base::Error { "the X server refused the message to the copy that runs" };
        case Heard::gone:
            break; // the copy went between the look and the message: look again
        }
    }
    return base::Error { "the copy that runs kept going away while this start looked for it" };
}

X11SingleInstance::X11SingleInstance(std::unique_ptr<X11Connection> connection, xcb_window_t window, xcb_atom_t message,
    xcb_atom_t answer, xcb_atom_t starting)
    : m_connection(std::move(connection))
    , m_window(window)
    , m_message(message)
    , m_answer(answer)
    , m_starting(starting)
{
}

X11SingleInstance::~X11SingleInstance()
{
    m_notifier.reset();
}

void X11SingleInstance::onAnotherStart(std::function<void()> handler)
{
    if (m_starting != XCB_ATOM_NONE) {
        xcb_delete_property(m_connection->get(), m_window, std::exchange(m_starting, XCB_ATOM_NONE));
        m_connection->flush();
    }
    m_handler = std::move(handler);
    if (!m_handler) {
        m_notifier.reset();
        return;
    }
    if (m_notifier)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(
        static_cast<qintptr>(xcb_get_file_descriptor(m_connection->get())), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    // Messages read off the socket while the claim waited for its replies sit in
    // xcb's queue, where the notifier cannot see them.
    QMetaObject::invokeMethod(
        m_notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11SingleInstance::readEvents()
{
    bool asked = false;
    std::vector<xcb_window_t> starts; // to answer: the windows of starts that named theirs
    m_connection->awaitEvents(Deadline::after(0), [&](const xcb_generic_event_t& e) {
        switch (e.response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(e);
            if (message.window != m_window || message.type != m_message || message.format != 32)
                return;
            asked = true;
            if (const xcb_window_t start = message.data.data32[0]; start != XCB_WINDOW_NONE)
                starts.push_back(start);
            return;
        }
        case XCB_SELECTION_REQUEST: {
            // The selection holds nothing to convert: refuse, so an asker never waits.
            const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(e);
            xcb_selection_notify_event_t refusal;
            std::memset(&refusal, 0, sizeof refusal);
            refusal.response_type = XCB_SELECTION_NOTIFY;
            refusal.time = request.time;
            refusal.requestor = request.requestor;
            refusal.selection = request.selection;
            refusal.target = request.target;
            refusal.property = XCB_ATOM_NONE;
            xcb_send_event(m_connection->get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                reinterpret_cast<const char*>(&refusal));
            return;
        }
        default:
            return;
        }
    });
    if (asked && m_handler)
        m_handler();
    // A start that went meanwhile leaves nothing to answer: its error is one more event to pass over.
    for (const xcb_window_t start : starts)
        sendMessage(*m_connection, start, m_answer, m_window);
    m_connection->flush();
    if (m_connection->hasError() && m_notifier)
        m_notifier->setEnabled(false); // the server has gone: nothing more will come
}

} // namespace platform::x11
