#pragma once
// Recognises the sibling product Mirelle, which restores windows itself: while it
// runs, the restore controller pauses. Its bundle identifiers are a build setting
// (BRANTLE_SIBLING_BUNDLE_IDS); an empty setting recognises nothing, so no pause
// ever happens.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

struct Coexistence {
    // The identifiers under which Mirelle is published, from the build setting.
    static const std::set<std::string>& mirelleBundleIDs();

    // True when one of the running applications' identifiers is Mirelle's.
    static bool mirelleRunning(const std::vector<std::string>& runningBundleIDs);
    // For one application that was launched or has quit.
    static bool isMirelle(std::string_view bundleID);

    // The test behind both, for a given set of identifiers (compared as Unicode
    // texts, case-sensitively).
    static bool anyIn(const std::vector<std::string>& bundleIDs, const std::set<std::string>& known);
    // The build setting's form: identifiers separated by commas; empty pieces are dropped.
    static std::set<std::string> parseBundleIDs(std::string_view setting);
};

} // namespace brantle
