#pragma once
// The order the user sees the on-screen windows in, from what the server and
// the window manager report. Pure; what each window manager reports is in
// docs/window-managers.md.
//
// Two facts make it:
// - What is drawn follows the server's stacking of the frames (the root's
//   children). A window manager's _NET_CLIENT_LIST_STACKING need not: fluxbox
//   keeps it in mapping order while it raises windows.
// - A window manager that does not restack on focus leaves the focused window
//   anywhere in the stacking: i3 keeps its tiles, which never overlap, in tree
//   order. How windows that do not overlap are stacked shows nowhere on the
//   screen, so the active window goes ahead of them, up to the first window in
//   front of it that covers part of it.

#include "Platform/WindowServer.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::x11 {

struct FrontToBack {
    // The window manager's clients, bottom to top as the server stacks their
    // frames. `clients` come in the window manager's stacking list (bottom to
    // top); `frames[i]` is the top-level window that holds `clients[i]` (none:
    // not found); `rootChildren` are the root's children bottom to top. Clients
    // that share a frame keep the list's order; clients whose frame is not
    // among the root's children go below all others, in the list's order.
    static std::vector<xcb_window_t> byFrames(std::span<const xcb_window_t> clients,
        std::span<const std::optional<xcb_window_t>> frames, std::span<const xcb_window_t> rootChildren);

    // `records` front to back, as the stacking gives them. The record numbered
    // `active` moves ahead of the records in front of it of its own layer whose
    // bounds do not overlap its own (sharing an edge is no overlap), and stops
    // behind the first that does, has another layer or unknown bounds. Nothing
    // moves when no record has that number or its bounds are unknown.
    static void activeAhead(std::vector<platform::WindowServerRecord>& records, std::optional<std::int64_t> active);
};

} // namespace platform::x11
