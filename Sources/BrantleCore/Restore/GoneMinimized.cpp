#include "BrantleCore/Restore/GoneMinimized.h"

#include "Base/Text.h"

namespace brantle {

void GoneMinimized::note(const std::vector<base::WindowId>& ids, const std::string& configKey)
{
    for (base::WindowId id : ids)
        waiting[id] = configKey;
}

std::set<base::WindowId> GoneMinimized::due(const std::string& configKey) const
{
    // The same key as a Unicode text: canonically equivalent spellings of a
    // display id name one configuration.
    std::set<base::WindowId> ids;
    for (const auto& [id, key] : waiting) {
        if (base::text::canonicallyEqual(key, configKey))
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
    std::erase_if(
        waiting, [&](const auto& entry) { return !live.contains(entry.first) || !minimized.contains(entry.first); });
}

} // namespace brantle
