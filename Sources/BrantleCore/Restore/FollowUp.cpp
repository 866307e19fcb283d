/*
 * Records what a restore left open and answers from that record later. `begin` replaces the whole
 * record; `newcomers` reads it without marking anything, so the same ids come back until
 * `markTried` adds them to `seen`. The other-Space targets live apart from the time limit and are
 * handed out once by `spaceShown`.
 */
#include "BrantleCore/Restore/FollowUp.h"

#include "Base/Text.h"

#include <algorithm>

namespace brantle {

void FollowUp::begin(std::string newConfig, std::set<base::WindowId> known,
    std::map<base::WindowId, base::Rect> newOtherSpace, base::Date now)
{
    config = std::move(newConfig);
    until = now + lateWindow;
    seen = std::move(known);
    otherSpace = std::move(newOtherSpace);
}

bool operator==(const FollowUp& a, const FollowUp& b)
{
    return base::text::canonicallyEqual(a.config, b.config) && a.until == b.until && a.seen == b.seen
        && a.otherSpace == b.otherSpace;
}

bool FollowUp::isOpen(base::Date now, const std::string& currentConfig) const
{
    // The end is exclusive: begun at 0, the period is open at 599.9 seconds and closed at 600.
    // Without a `begin` there is no `until` and it is never open.
    return until && base::text::canonicallyEqual(config, currentConfig) && now < *until;
}

std::vector<base::WindowId> FollowUp::newcomers(
    const std::vector<base::WindowId>& ids, base::Date now, const std::string& currentConfig) const
{
    if (!isOpen(now, currentConfig))
        return {};
    std::vector<base::WindowId> result;
    std::copy_if(
        ids.begin(), ids.end(), std::back_inserter(result), [&](base::WindowId id) { return !seen.contains(id); });
    std::sort(result.begin(), result.end());
    return result;
}

void FollowUp::markTried(const std::vector<base::WindowId>& ids)
{
    seen.insert(ids.begin(), ids.end());
}

std::map<base::WindowId, base::Rect> FollowUp::spaceShown(
    const std::set<base::WindowId>& listed, const std::string& currentConfig)
{
    // The targets belong to the recorded configuration, so under another one they are dropped for
    // good, not kept for its return.
    if (!base::text::canonicallyEqual(config, currentConfig)) {
        otherSpace.clear();
        return {};
    }
    std::map<base::WindowId, base::Rect> shown;
    for (auto entry = otherSpace.begin(); entry != otherSpace.end();) {
        if (listed.contains(entry->first)) {
            shown.insert(*entry);
            // `erase` returns the next entry; advancing the erased iterator would be undefined.
            entry = otherSpace.erase(entry);
        } else {
            ++entry;
        }
    }
    return shown;
}

void FollowUp::forget(const std::set<base::WindowId>& except)
{
    std::erase_if(otherSpace, [&](const auto& entry) { return !except.contains(entry.first); });
}

} // namespace brantle
