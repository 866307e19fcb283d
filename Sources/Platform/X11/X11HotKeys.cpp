#include "Platform/X11/X11HotKeys.h"

#include "Platform/KeyMapping.h"

#include <algorithm>
#include <optional>

namespace platform::x11 {

namespace {

constexpr double requestSeconds = 2.0;

constexpr std::uint16_t lockVariants[] = {
    0,
    KeyMapping::capsLockMask,
    KeyMapping::numLockMask,
    KeyMapping::capsLockMask | KeyMapping::numLockMask,
};

// Keypad keysyms (KP_Space to KP_Equal): the keymap lists their NumLock form in
// the second column.
bool isKeypad(std::uint32_t keysym)
{
    return keysym >= 0xff80 && keysym <= 0xffbd;
}

} // namespace

X11HotKeys::X11HotKeys(X11Connection& connection, X11UserTime& userTime)
    : m_connection(connection)
    , m_userTime(userTime)
{
    readKeymap();
    m_events = m_connection.events.connect([this](const xcb_generic_event_t& event) { handle(event); });
}

X11HotKeys::~X11HotKeys()
{
    for (const auto& [id, registration] : m_registrations)
        ungrab(registration.keys, registration.xModifiers);
}

void X11HotKeys::installHandler(Handler handler)
{
    m_handler = std::move(handler);
}

GlobalHotKeys::Status X11HotKeys::registerHotKey(
    std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t /*signature*/, std::uint32_t id)
{
    unregisterHotKey(id);
    // A server that did not answer at start gets another chance.
    if (m_keymap.keysyms.empty())
        readKeymap();
    Registration registration { keyCode, KeyMapping::xModifiers(modifiers), keysFor(keyCode) };
    if (registration.keys.empty())
        return badValue;
    // Grabbing a combination we hold already would succeed and then share one
    // grab between two ids: it counts as taken, as for any other client.
    for (const auto& [otherId, other] : m_registrations) {
        if (other.xModifiers == registration.xModifiers
            && std::ranges::any_of(registration.keys,
                [&](xcb_keycode_t key) { return std::ranges::find(other.keys, key) != other.keys.end(); }))
            return badAccess;
    }
    const Status status = grab(registration.keys, registration.xModifiers);
    if (status != 0) {
        // Release the variants that did succeed: ungrabbing never touches
        // another client's grab.
        ungrab(registration.keys, registration.xModifiers);
        return status;
    }
    m_registrations.emplace(id, std::move(registration));
    return 0;
}

void X11HotKeys::unregisterHotKey(std::uint32_t id)
{
    const auto it = m_registrations.find(id);
    if (it == m_registrations.end())
        return;
    ungrab(it->second.keys, it->second.xModifiers);
    m_registrations.erase(it);
}

bool X11HotKeys::readKeymap()
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection.get());
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const auto cookie = xcb_get_keyboard_mapping(m_connection.get(), setup->min_keycode, count);
    const auto reply
        = m_connection.reply<xcb_get_keyboard_mapping_reply_t>(cookie.sequence, Deadline::after(requestSeconds));
    if (!reply.ok())
        return false;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.value.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply.value.get());
    m_keymap.minKeycode = setup->min_keycode;
    m_keymap.keysymsPerKeycode = reply->keysyms_per_keycode;
    m_keymap.keysyms.assign(keysyms, keysyms + std::max(length, 0));
    return true;
}

std::optional<std::uint32_t> X11HotKeys::baseKeysym(std::uint32_t keycode) const
{
    const std::size_t perKey = m_keymap.keysymsPerKeycode;
    if (perKey == 0 || keycode < m_keymap.minKeycode)
        return std::nullopt;
    const std::size_t index = (keycode - m_keymap.minKeycode) * perKey;
    if (index >= m_keymap.keysyms.size() || m_keymap.keysyms[index] == XCB_NO_SYMBOL)
        return std::nullopt;
    return m_keymap.keysyms[index];
}

std::vector<xcb_keycode_t> X11HotKeys::keysFor(std::uint32_t keyCode) const
{
    const std::optional<std::uint32_t> keysym = KeyMapping::keysym(keyCode);
    const std::size_t perKey = m_keymap.keysymsPerKeycode;
    if (!keysym || perKey == 0)
        return {};
    // The unshifted column only: a key that types the character only with
    // Shift would fire for another combination than the one asked for.
    const std::size_t columns = isKeypad(*keysym) ? std::min<std::size_t>(2, perKey) : 1;
    std::vector<xcb_keycode_t> keys;
    for (std::size_t index = 0; index + perKey <= m_keymap.keysyms.size(); index += perKey) {
        for (std::size_t column = 0; column < columns; ++column) {
            if (m_keymap.keysyms[index + column] == *keysym) {
                keys.push_back(static_cast<xcb_keycode_t>(m_keymap.minKeycode + index / perKey));
                break;
            }
        }
    }
    return keys;
}

GlobalHotKeys::Status X11HotKeys::grab(const std::vector<xcb_keycode_t>& keys, std::uint16_t xModifiers)
{
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t key : keys) {
        for (const std::uint16_t lock : lockVariants) {
            cookies.push_back(xcb_grab_key_checked(m_connection.get(), 1, m_connection.root(),
                static_cast<std::uint16_t>(xModifiers | lock), key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    const Deadline deadline = Deadline::after(requestSeconds);
    Status status = 0;
    // Every reply is collected, so none is left waiting on the connection.
    for (const xcb_void_cookie_t cookie : cookies) {
        const auto result = m_connection.check({ cookie }, deadline);
        if (status != 0)
            continue;
        if (result.status == ReplyStatus::xError)
            status = result.errorCode;
        else if (result.status != ReplyStatus::ok)
            status = noAnswer;
    }
    return status;
}

void X11HotKeys::ungrab(const std::vector<xcb_keycode_t>& keys, std::uint16_t xModifiers)
{
    for (const xcb_keycode_t key : keys) {
        for (const std::uint16_t lock : lockVariants)
            xcb_ungrab_key(m_connection.get(), key, m_connection.root(), static_cast<std::uint16_t>(xModifiers | lock));
    }
    // At once: another client may be waiting to take the combination.
    m_connection.flush();
}

void X11HotKeys::handle(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7f) {
    case XCB_KEY_RELEASE: {
        const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(event);
        m_released[release.detail] = release.time;
        return;
    }
    case XCB_KEY_PRESS: {
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
        // Auto-repeat sends a release and a press with the same time stamp.
        if (const auto it = m_released.find(press.detail); it != m_released.end() && it->second == press.time)
            return;
        const std::uint16_t xModifiers = KeyMapping::xModifiers(KeyMapping::comboModifiers(press.state));
        const auto match = std::ranges::find_if(m_registrations, [&](const auto& entry) {
            const Registration& registration = entry.second;
            return registration.xModifiers == xModifiers
                && std::ranges::find(registration.keys, press.detail) != registration.keys.end();
        });
        if (match != m_registrations.end() && m_handler) {
            m_userTime.note(press.time);
            const Handler handler = m_handler; // the handler may replace itself
            handler(match->first);
        }
        return;
    }
    case XCB_MAPPING_NOTIFY: {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (mapping.request == XCB_MAPPING_KEYBOARD)
            regrabAll();
        return;
    }
    default:
        return;
    }
}

void X11HotKeys::regrabAll()
{
    // Without the new mapping the old grabs are the best there is.
    if (!readKeymap())
        return;
    for (auto& [id, registration] : m_registrations)
        ungrab(registration.keys, registration.xModifiers);
    for (auto& [id, registration] : m_registrations) {
        registration.keys = keysFor(registration.keyCode);
        // A combination another client took meanwhile stays without effect
        // until the next registration reports it.
        if (grab(registration.keys, registration.xModifiers) != 0) {
            ungrab(registration.keys, registration.xModifiers);
            registration.keys.clear();
        }
    }
    m_connection.flush();
}

} // namespace platform::x11
