#include "BrantleCore/GoneMinimized.h"

namespace brantle {

void GoneMinimized::note(const std::vector<base::WindowId>& ids, const std::string& configKey)
{
    for (base::WindowId id : ids)
        waiting[id] = configKey;
}

std::set<base::WindowId> GoneMinimized::due(const std::string& configKey) const
{
    // Configuration keys are built by one function from numbers and display ids;
    // "exactly" is meant: the same key text.
    std::set<base::WindowId> ids;
    for (const auto& [id, key] : waiting) {
        if (key == configKey)
            ids.insert(id);
    }
    return ids;
}

void GoneMinimized::done(const std::set<base::WindowId>& ids)
{
    for (base::WindowId id : ids)
        waiting.erase(id);
}

void GoneMinimized::sync(const std::set<base::WindowId>& live, const std::set<base::WindowId>& minimized)
{
    std::erase_if(waiting, [&](const auto& entry) { return !live.contains(entry.first) || !minimized.contains(entry.first); });
}

} // namespace brantle
