/*
 * Answers pointer questions by asking the server each time, and signals left-button presses made
 * anywhere on the screen. The constructor negotiates XInput, selects raw presses on the root
 * window, reads the button map and only then connects to the event stream. From there each raw
 * press is translated through the cached map, which is read again when the server announces a new
 * pointer mapping.
 */
#include "Platform/X11/X11Pointer.h"

#include <xcb/xinput.h>

namespace platform::x11 {

namespace {

constexpr double readSeconds = 1.0;
constexpr std::uint32_t leftButtonNumber = 1;

} // namespace

X11Pointer::X11Pointer(X11Connection& connection, X11Screens& screens)
    : m_connection(connection)
    , m_screens(screens)
{
    xcb_connection_t* c = connection.get();
    if (const auto* xinput = connection.extension(xcb_input_id)) {
        auto version = connection.reply<xcb_input_xi_query_version_reply_t>(
            xcb_input_xi_query_version(c, 2, 2).sequence, Deadline::after(readSeconds));
        // Raw events reach root-window selections from XInput 2.1 on.
        if (version.ok()
            && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1))) {
            // The request expects the mask words directly behind the header, so both sit in one
            // struct; the 1 in the header is the number of 32-bit words that follow.
            struct {
                xcb_input_event_mask_t head;
                std::uint32_t bits;
            } mask { { XCB_INPUT_DEVICE_ALL_MASTER, 1 }, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS };
            const auto selected = xcb_input_xi_select_events_checked(c, connection.root(), 1, &mask.head);
            // The opcode is stored only once the server has accepted the selection. Zero therefore
            // means no monitor, for `onEvent` as for `hasGlobalMonitor`.
            if (connection.check({ selected }, Deadline::after(readSeconds)).status == ReplyStatus::ok)
                m_xinputOpcode = xinput->major_opcode;
        }
    }
    readButtonMap();
    m_events = connection.events.connect([this](const xcb_generic_event_t& e) { onEvent(e); });
}

X11Pointer::~X11Pointer() = default;

void X11Pointer::readButtonMap()
{
    auto map = m_connection.reply<xcb_get_pointer_mapping_reply_t>(
        xcb_get_pointer_mapping(m_connection.get()).sequence, Deadline::after(readSeconds));
    // Cleared before the reply is examined: after a failed read the map is empty and `onEvent`
    // takes physical numbers as they are.
    m_buttonMap.clear();
    if (!map.ok())
        return;
    const std::uint8_t* buttons = xcb_get_pointer_mapping_map(map.value.get());
    m_buttonMap.assign(buttons, buttons + xcb_get_pointer_mapping_map_length(map.value.get()));
}

base::Point X11Pointer::mouseLocation()
{
    auto pointer = m_connection.reply<xcb_query_pointer_reply_t>(
        xcb_query_pointer(m_connection.get(), m_connection.root()).sequence, Deadline::after(readSeconds));
    if (!pointer.ok())
        return {};
    return m_screens.layout()->coordinates.pointerFromRoot(pointer->root_x, pointer->root_y);
}

std::uint32_t X11Pointer::pressedMouseButtons()
{
    auto pointer = m_connection.reply<xcb_query_pointer_reply_t>(
        xcb_query_pointer(m_connection.get(), m_connection.root()).sequence, Deadline::after(readSeconds));
    if (!pointer.ok())
        return 0;
    // X numbers the middle button 2 and the right button 3, hence the crossed order below.
    std::uint32_t buttons = 0;
    if (pointer->mask & XCB_BUTTON_MASK_1)
        buttons |= leftButton;
    if (pointer->mask & XCB_BUTTON_MASK_3)
        buttons |= rightButton;
    if (pointer->mask & XCB_BUTTON_MASK_2)
        buttons |= middleButton;
    return buttons;
}

void X11Pointer::onEvent(const xcb_generic_event_t& event)
{
    // The top bit only marks events sent by another client; without masking it they would not
    // match any type.
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request == XCB_MAPPING_POINTER)
            readButtonMap();
        return;
    }
    if (type != XCB_GE_GENERIC || m_xinputOpcode == 0)
        return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != m_xinputOpcode || generic.event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return;
    const auto& press = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
    // With the map {3, 2, 1}, physical button 3 reads index 2 and becomes 1, the left button,
    // while physical button 1 becomes 3 and is ignored. A button beyond the map keeps its own
    // number.
    std::uint32_t logical = press.detail;
    if (press.detail >= 1 && press.detail <= m_buttonMap.size())
        logical = m_buttonMap[press.detail - 1];
    if (logical == leftButtonNumber)
        globalLeftMouseDown.emit();
}

} // namespace platform::x11
