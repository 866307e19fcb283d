#pragma once
// The window server's on-screen windows, front to back, as far as a window's
// place among them is concerned: its process and its bounds (top-left
// coordinates relative to the primary display, y down). Records without layer
// 0, a process id that fits 32 bits or bounds are left out. `entries` is
// pure (a scan makes them from its own listing); `current` reads the window
// server on the main thread.

#include "Platform/WindowServer.h"

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <vector>

namespace brantle::ZOrder {

struct Entry {
    base::ProcessId pid {};
    base::Rect bounds;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// Pure: the entries of the records, in their order.
std::vector<Entry> entries(const std::vector<platform::WindowServerRecord>& records);
std::vector<Entry> current(platform::WindowServer& windowServer);

} // namespace brantle::ZOrder
