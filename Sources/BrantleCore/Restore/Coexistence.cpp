/*
 * Tells whether given bundle identifiers belong to a known set, which is parsed from a
 * comma-separated build setting. Both Mirelle queries end in `anyIn`.
 */
#include "BrantleCore/Restore/Coexistence.h"

#include "Base/Text.h"

#include <algorithm>

#ifndef BRANTLE_SIBLING_BUNDLE_IDS
#define BRANTLE_SIBLING_BUNDLE_IDS ""
#endif

namespace brantle {

const std::set<std::string>& Coexistence::mirelleBundleIDs()
{
    // Parsed once, on the first call; the returned reference stays valid afterwards.
    static const std::set<std::string> ids = parseBundleIDs(BRANTLE_SIBLING_BUNDLE_IDS);
    return ids;
}

bool Coexistence::mirelleRunning(const std::vector<std::string>& runningBundleIDs)
{
    return anyIn(runningBundleIDs, mirelleBundleIDs());
}

bool Coexistence::isMirelle(std::string_view bundleID)
{
    return anyIn({ std::string(bundleID) }, mirelleBundleIDs());
}

bool Coexistence::anyIn(const std::vector<std::string>& bundleIDs, const std::set<std::string>& known)
{
    return std::any_of(bundleIDs.begin(), bundleIDs.end(), [&](const std::string& id) {
        // Scans instead of using the set's lookup, which compares bytes and would miss equal texts
        // encoded differently.
        return std::any_of(known.begin(), known.end(),
            [&](const std::string& candidate) { return base::text::canonicallyEqual(id, candidate); });
    });
}

std::set<std::string> Coexistence::parseBundleIDs(std::string_view setting)
{
    std::set<std::string> ids;
    while (!setting.empty()) {
        const auto comma = setting.find(',');
        const std::string_view piece = setting.substr(0, comma);
        if (!piece.empty())
            ids.emplace(piece);
        // The last piece has no comma and is already added. Going on would wrap `comma + 1` to 0
        // and loop forever.
        if (comma == std::string_view::npos)
            break;
        setting.remove_prefix(comma + 1);
    }
    return ids;
}

} // namespace brantle
