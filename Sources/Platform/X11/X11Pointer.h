#pragma once
// The mouse (`platform::Pointer`). The location in the screens' bottom-left coordinates
// (from the primary's corner); buttons as the interface's bits (wheel
// "buttons" never count). The global left-button monitor listens to XInput 2
// raw button presses on the root window, which arrive whatever window has the
// pointer or a grab; the physical button goes through the pointer's button map,
// so a left-handed mapping still reports the user's left button. Without
// XInput 2.1 the monitor stays silent. Main thread only.

#include "Platform/Pointer.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11Screens.h"

#include <vector>

namespace platform::x11 {

class X11Pointer final : public Pointer {
public:
    X11Pointer(X11Connection& connection, X11Screens& screens);
    ~X11Pointer() override;

    base::Point mouseLocation() override;
    std::uint32_t pressedMouseButtons() override;

    bool hasGlobalMonitor() const { return m_xinputOpcode != 0; }

private:
    void onEvent(const xcb_generic_event_t& event);
    void readButtonMap();

    X11Connection& m_connection;
    X11Screens& m_screens;
    std::uint8_t m_xinputOpcode = 0;
    std::vector<std::uint8_t> m_buttonMap; // physical button n at index n - 1
    platform::Connection m_events;
};

} // namespace platform::x11
