#include "BrantleCore/Restore/DeclinedRestore.h"

#include "VelmorCore/Displays/DisplaySettle.h"

namespace brantle {

void DeclinedRestore::decline(
    const std::map<base::WindowId, base::Rect>& frames, const std::string& from, const std::string& key)
{
    for (const auto& [id, frame] : frames) {
        Held& held = windows[id];
        held.frame = frame;
        held.configs.insert(from);
        held.configs.insert(key);
    }
}

velmor::DisplayMemory::LiveWindows DeclinedRestore::learnable(
    velmor::DisplayMemory::LiveWindows snapshot, const std::string& configKey)
{
    std::erase_if(snapshot, [&](const auto& window) {
        const auto held = windows.find(window.first);
        const auto& frame = window.second.frame;
        if (held == windows.end() || !frame)
            return false;
        if (velmor::DisplaySettle::moved(*frame, held->second.frame)) {
            windows.erase(held);
            return false;
        }
        return held->second.configs.contains(configKey);
    });
    return snapshot;
}

} // namespace brantle
