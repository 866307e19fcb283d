/*
 * Remembers the frames a tidy assigned and the configuration it ran in, then filters snapshots
 * from other configurations so that windows still at those frames are left out.
 */
#include "BrantleCore/Restore/TidyLedger.h"

#include "Base/Text.h"
#include "VelmorCore/Displays/DisplaySettle.h"

namespace brantle {

void TidyLedger::begin(const std::string& configKey, std::map<base::WindowId, base::Rect> tidied)
{
    targets = std::move(tidied);
    config = targets.empty() ? std::nullopt : std::optional(configKey);
}

void TidyLedger::clear()
{
    config.reset();
    targets.clear();
}

velmor::DisplayMemory::LiveWindows TidyLedger::learnable(
    velmor::DisplayMemory::LiveWindows windows, const std::string& configKey) const
{
    if (!config || base::text::canonicallyEqual(*config, configKey) || targets.empty())
        return windows;
    std::erase_if(windows, [&](const auto& window) {
        const auto target = targets.find(window.first);
        const auto& frame = window.second.frame;
        // A window with no target, no known frame, or a frame moved away from its target stays in
        // the result.
        return target != targets.end() && frame && !velmor::DisplaySettle::moved(*frame, target->second);
    });
    return windows;
}

} // namespace brantle
