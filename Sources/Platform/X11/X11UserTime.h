#pragma once
// The time of the latest input the user gave the program: a press of one of
// its global shortcuts (on its own connection) or a key or button event in one
// of its windows (on Qt's connection), in the X server's milliseconds. A
// request to activate a window carries it (_NET_ACTIVE_WINDOW), as EWMH asks,
// so that the window manager can tell the user's wish from a client stealing
// the focus: with 0 mutter logs a buggy client at every request, and focus
// stealing prevention may refuse it. XCB_CURRENT_TIME (0) until the first
// input. Noting and reading: any thread.
//
// `X11UserEvents` hears Qt's events before Qt handles them (a native event
// filter on the application, for as long as it lives): the core key and
// button events and their XInput 2 forms, which Qt's windows select.

#include "Platform/X11/X11Connection.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace platform::x11 {

class X11UserTime {
public:
    // A later input; an earlier time (the server's clock wraps after 49 days:
    // later means less than half the clock's range ahead) leaves it as it is.
    void note(xcb_timestamp_t time);
    xcb_timestamp_t latest() const { return m_latest.load(); }

private:
    std::atomic<xcb_timestamp_t> m_latest { XCB_CURRENT_TIME };
};

// The time a key or button event carries (press or release, core or XInput 2,
// whose events come with the extension's major opcode `xinputOpcode`); none
// for any other event.
std::optional<xcb_timestamp_t> userEventTime(const xcb_generic_event_t& event, std::uint8_t xinputOpcode);

class X11UserEvents final : public QAbstractNativeEventFilter {
public:
    // Installs itself on the application (a QCoreApplication must exist) until
    // it goes. `connection`: any connection to the server Qt's events come
    // from (extensions have one opcode for all of a server's clients).
    X11UserEvents(X11UserTime& time, const X11Connection& connection);
    ~X11UserEvents() override;
    X11UserEvents(const X11UserEvents&) = delete;
    X11UserEvents& operator=(const X11UserEvents&) = delete;

    // Notes the time of a user's event; never filters it out.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11UserTime& m_time;
    std::uint8_t m_xinputOpcode = 0; // none without XInput
};

} // namespace platform::x11
