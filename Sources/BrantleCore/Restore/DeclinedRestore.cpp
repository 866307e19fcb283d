/*
 * Remembers the frames of windows whose restore was declined and filters them out of snapshots. A
 * window is withheld while it stands at its held frame under one of its held configurations.
 * `learnable` first forgets windows that have moved, then filters through `unheld`, which forgets
 * nothing.
 */
#include "BrantleCore/Restore/DeclinedRestore.h"

#include "VelmorCore/Displays/DisplaySettle.h"

namespace brantle {

void DeclinedRestore::decline(
    const std::map<base::WindowId, base::Rect>& frames, const std::string& from, const std::string& key)
{
    for (const auto& [id, frame] : frames) {
        // Declining again replaces the frame but adds to the configurations.
        Held& held = windows[id];
        held.frame = frame;
        held.configs.insert(from);
        held.configs.insert(key);
    }
}

velmor::DisplayMemory::LiveWindows DeclinedRestore::learnable(
    velmor::DisplayMemory::LiveWindows snapshot, const std::string& configKey)
{
    for (const auto& [id, live] : snapshot) {
        const auto held = windows.find(id);
        // A move ends the hold for every configuration; a window without a frame keeps it.
        if (held != windows.end() && live.frame && velmor::DisplaySettle::moved(*live.frame, held->second.frame))
            windows.erase(held);
    }
    return unheld(std::move(snapshot), configKey);
}

velmor::DisplayMemory::LiveWindows DeclinedRestore::unheld(
    velmor::DisplayMemory::LiveWindows snapshot, const std::string& configKey) const
{
    std::erase_if(snapshot, [&](const auto& window) {
        const auto held = windows.find(window.first);
        const auto& frame = window.second.frame;
        return held != windows.end() && held->second.configs.contains(configKey) && frame
            && !velmor::DisplaySettle::moved(*frame, held->second.frame);
    });
    return snapshot;
}

} // namespace brantle
