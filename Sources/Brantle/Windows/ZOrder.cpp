/*
 * Filters the window server's records down to process and bounds without reordering them, so the
 * front-to-back order of the listing carries over to the entries.
 */
#include "Brantle/Windows/ZOrder.h"

#include <cstdint>
#include <limits>

namespace brantle::ZOrder {

std::vector<Entry> entries(const std::vector<platform::WindowServerRecord>& records)
{
    std::vector<Entry> result;
    for (const platform::WindowServerRecord& record : records) {
        if (record.layer != 0 || !record.pid || !record.bounds)
            continue;
        // Checked before the narrowing cast, which would otherwise turn a process id of 4294967297
        // into 1.
        if (*record.pid < std::numeric_limits<std::int32_t>::min()
            || *record.pid > std::numeric_limits<std::int32_t>::max())
            continue;
        result.push_back({ base::ProcessId { static_cast<std::int32_t>(*record.pid) }, *record.bounds });
    }
    return result;
}

std::vector<Entry> current(platform::WindowServer& windowServer)
{
    return entries(windowServer.onScreenWindows());
}

} // namespace brantle::ZOrder
