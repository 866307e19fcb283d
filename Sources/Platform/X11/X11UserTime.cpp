/*
 * Takes the server time out of key and button events, core or XInput 2, and keeps the latest in
 * one atomic value. The event filter hands each event from Qt to userEventTime and passes a time
 * it finds to note, which settles races between threads with a compare and exchange.
 */
#include "Platform/X11/X11UserTime.h"

#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xinput.h>

namespace platform::x11 {

void X11UserTime::note(xcb_timestamp_t time)
{
    // Zero stands for no input so far, so it must not overwrite a real time.
    if (time == XCB_CURRENT_TIME)
        return;
    xcb_timestamp_t latest = m_latest.load();
    // The signed difference copes with the clock's wrap: from 0xFFFFFFF0 to 0x10 it is 32, so the
    // new time is taken; the other way round it is -32. A failed exchange reloads `latest`, and
    // the test runs again.
    while (latest == XCB_CURRENT_TIME || static_cast<std::int32_t>(time - latest) > 0) {
        if (m_latest.compare_exchange_weak(latest, time))
            return;
    }
}

std::optional<xcb_timestamp_t> userEventTime(const xcb_generic_event_t& event, std::uint8_t xinputOpcode)
{
    // The top bit only marks events sent by another client.
    switch (event.response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        // The four share one layout.
        return reinterpret_cast<const xcb_key_press_event_t&>(event).time;
    case XCB_GE_GENERIC: {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        // Extensions number their generic events independently, so the type means nothing until
        // the opcode matches.
        if (xinputOpcode == 0 || generic.extension != xinputOpcode)
            return std::nullopt;
        switch (generic.event_type) {
        case XCB_INPUT_KEY_PRESS:
        case XCB_INPUT_KEY_RELEASE:
        case XCB_INPUT_BUTTON_PRESS:
        case XCB_INPUT_BUTTON_RELEASE:
            // The four are device events of one layout.
            return reinterpret_cast<const xcb_input_button_press_event_t&>(event).time;
        default:
            return std::nullopt;
        }
    }
    default:
        return std::nullopt;
    }
}

X11UserEvents::X11UserEvents(X11UserTime& time, const X11Connection& connection)
    : m_time(time)
{
    if (const xcb_query_extension_reply_t* xinput = connection.extension(xcb_input_id))
        m_xinputOpcode = xinput->major_opcode;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11UserEvents::~X11UserEvents()
{
    // The application may be gone before this filter.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11UserEvents::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    if (const auto time = userEventTime(*static_cast<const xcb_generic_event_t*>(message), m_xinputOpcode))
        m_time.note(*time);
    return false;
}

} // namespace platform::x11
