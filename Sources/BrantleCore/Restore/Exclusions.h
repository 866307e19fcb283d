#pragma once
// A list of applications by bundle identifier: those whose windows a restore
// never moves ("dontMove"), or those auto-organize leaves alone
// ("organizeExcluded"). Always sorted ascending by code point and free of
// duplicates; identifiers compare as Unicode texts (canonically equivalent
// spellings are one identifier), case-sensitively.

#include "Base/Ids.h"
#include "Base/Rect.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brantle {

class Exclusions {
public:
    Exclusions() = default;
    // Keeps the first of duplicate identifiers; empty strings are kept.
    explicit Exclusions(std::vector<std::string> bundleIDs);

    const std::vector<std::string>& bundleIDs() const { return m_bundleIDs; }
    bool contains(std::string_view bundleID) const;
    // The identifiers in normalization form C, so that a lookup of an NFC key is exact.
    std::set<std::string> set() const;

    // An empty or already listed identifier is ignored.
    void add(const std::string& bundleID);
    void remove(std::string_view bundleID);

    // `frames` without the windows whose application is listed; a window without a
    // known application stays.
    std::map<base::WindowId, base::Rect> filter(const std::map<base::WindowId, base::Rect>& frames,
        const std::map<base::WindowId, std::string>& bundleIDs) const;

    // Identifier by identifier, as Unicode texts.
    friend bool operator==(const Exclusions& a, const Exclusions& b);
    friend void PrintTo(const Exclusions& e, std::ostream* os);

private:
    void sort();

    std::vector<std::string> m_bundleIDs;
};

} // namespace brantle
