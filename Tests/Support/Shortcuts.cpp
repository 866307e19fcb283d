/*
 * Sends fake key and mouse events through the X server's test extension. pressKeys and clickAt
 * each open a connection, queue their events, wait for one reply and disconnect.
 * pressShortcutUntilTraced builds on pressKeys and repeats a shortcut until the program's trace
 * holds the expected line.
 */
#include "Shortcuts.h"

#include "Waiting.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace testsupport {

namespace {

// Brantle's shortcuts as it starts: Ctrl+Alt+Super and a letter.
constexpr std::uint32_t controlL = 0xffe3;
constexpr std::uint32_t altL = 0xffe9;
constexpr std::uint32_t superL = 0xffeb;

// The trace line that starts with `prefix` and holds `part`, or an empty text.
std::string tracedLine(const BrantleRun& run, const std::string& prefix, const std::string& part)
{
    // Searches the trace from its start, so a line written before the press matches too: choose a
    // `prefix` and `part` the run has not traced yet.
    for (const std::string& line : run.traced())
        if (line.starts_with(prefix) && line.find(part) != std::string::npos)
            return line;
    return {};
}

} // namespace

bool pressKeys(const std::string& display, const std::vector<std::uint32_t>& keysyms)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool pressed = !xcb_connection_has_error(c);
    xcb_key_symbols_t* symbols = pressed ? xcb_key_symbols_alloc(c) : nullptr;
    std::vector<xcb_keycode_t> codes;
    for (const std::uint32_t keysym : keysyms) {
        xcb_keycode_t* found = symbols ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr;
        // The list of key codes ends with XCB_NO_SYMBOL, so a first entry equal to it means that
        // no key gives this keysym.
        if (found && *found != XCB_NO_SYMBOL)
            codes.push_back(*found);
        else
            pressed = false;
        std::free(found);
    }
    // All or nothing: with one key missing, no event is sent, so no modifier is left held down.
    if (pressed) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (const xcb_keycode_t code : codes)
            xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root, 0, 0, 0);
        // Released in reverse order, so the modifiers are still down when the letter goes up.
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, root, 0, 0, 0);
        // The reply is of no interest. Waiting for it makes sure the server has taken the events
        // before the connection closes.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    if (symbols)
        xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return pressed;
}

bool clickAt(const std::string& display, int x, int y)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool clicked = !xcb_connection_has_error(c);
    if (clicked) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // Detail 0 means absolute coordinates; 1 would move the pointer relative to where it is.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(x),
            static_cast<std::int16_t>(y), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
    return clicked;
}

std::string pressShortcutUntilTraced(const std::string& display, const BrantleRun& run, std::uint32_t letter,
    const std::string& prefix, const std::string& part)
{
    // Up to four presses with 5 seconds of waiting each, so a failure takes about 20 seconds. A
    // press that cannot be sent ends it at once.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!pressKeys(display, { controlL, altL, superL, letter }))
            return {};
        std::string line;
        waitUntil(
            [&] {
                line = tracedLine(run, prefix, part);
                return !line.empty();
            },
            5);
        if (!line.empty())
            return line;
    }
    return {};
}

} // namespace testsupport
