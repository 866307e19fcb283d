#pragma once
// System-wide shortcuts on X11 (`platform::GlobalHotKeys`): each combination is grabbed on the
// root window of the main connection. The key code becomes a keysym through
// KeyMapping and then the keys that type it on the server's current layout
// (without Shift; keypad keys with or without NumLock); the modifiers become
// X's through the same table. Every combination is grabbed four times, with and
// without CapsLock and NumLock, so it fires whatever their state. A keyboard
// mapping change grabs everything again for the new layout.
//
// A registration's status is the X error of its grab (BadAccess, 10, when
// another client holds the combination), BadValue (2) when no key of the
// layout types the combination's key, or `noAnswer` when the server did not
// answer in time. Presses come through the connection's event dispatch, on the
// main thread; a key held down fires once, not at every auto-repeat. The time
// of a press that fires is noted as the user's latest input (X11UserTime.h)
// before the handler runs, so a window it brings forward is asked for with it.

#include "Platform/GlobalHotKeys.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11UserTime.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace platform::x11 {

class X11HotKeys final : public GlobalHotKeys {
public:
    static constexpr Status badValue = 2;
    static constexpr Status noAnswer = -1;

    // `connection` is the main connection (events dispatched); it and
    // `userTime` outlive this object.
    X11HotKeys(X11Connection& connection, X11UserTime& userTime);
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    void installHandler(Handler handler) override;
    // The id is the caller's; registering an id again replaces its combination.
    // The signature is not kept: grabs belong to this program's connection.
    Status registerHotKey(
        std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t signature, std::uint32_t id) override;
    void unregisterHotKey(std::uint32_t id) override;

    // The keysym an X keycode types without modifiers on the server's current
    // layout, the one the grabs look keys up by; none for a keycode the layout
    // leaves empty. What the program's windows match key presses on (Qt names
    // a press by the keysym with the modifiers applied: Shift+1 as "!").
    std::optional<std::uint32_t> baseKeysym(std::uint32_t keycode) const;

private:
    struct Registration {
        std::uint32_t keyCode = 0;
        std::uint16_t xModifiers = 0;
        std::vector<xcb_keycode_t> keys; // grabbed now
    };

    // The server's keyboard mapping: keysyms per key code, in columns.
    struct Keymap {
        xcb_keycode_t minKeycode = 0;
        std::uint8_t keysymsPerKeycode = 0;
        std::vector<xcb_keysym_t> keysyms;
    };

    bool readKeymap();
    std::vector<xcb_keycode_t> keysFor(std::uint32_t keyCode) const;
    // Grabs every lock variant of every key; the first error, or 0.
    Status grab(const std::vector<xcb_keycode_t>& keys, std::uint16_t xModifiers);
    void ungrab(const std::vector<xcb_keycode_t>& keys, std::uint16_t xModifiers);
    void handle(const xcb_generic_event_t& event);
    void regrabAll();

    X11Connection& m_connection;
    X11UserTime& m_userTime;
    Handler m_handler;
    Keymap m_keymap;
    std::map<std::uint32_t, Registration> m_registrations;
    // When each key was last released: a press at the same time is auto-repeat.
    std::map<xcb_keycode_t, xcb_timestamp_t> m_released;
    platform::Connection m_events;
};

} // namespace platform::x11
