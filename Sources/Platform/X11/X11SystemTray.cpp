/*
 * Decides whether a docked icon can be seen from its window's attributes and geometry. Both
 * requests go out before either reply is awaited, so the two share one round trip and one
 * deadline.
 */
#include "Platform/X11/X11SystemTray.h"

namespace platform::x11 {

namespace {

constexpr double answerSeconds = 0.5;

} // namespace

bool trayIconShown(X11Connection& x, xcb_window_t icon)
{
    const Deadline deadline = Deadline::after(answerSeconds);
    const auto attributesSent = xcb_get_window_attributes(x.get(), icon);
    const auto geometrySent = xcb_get_geometry(x.get(), icon);
    const auto attributes = x.reply<xcb_get_window_attributes_reply_t>(attributesSent.sequence, deadline);
    const auto geometry = x.reply<xcb_get_geometry_reply_t>(geometrySent.sequence, deadline);
    // A 1x1 window fails this test, a 2x2 one can pass.
    return attributes.ok() && geometry.ok() && attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry->width > 1
        && geometry->height > 1;
}

} // namespace platform::x11
