#pragma once
// Maps keyed by bundle identifier. Identifiers are equal when they are
// canonically equivalent texts, so lookups hash and compare them that way.
// Iteration order is unspecified: callers that walk a map for a result whose
// order matters sort first. The containers' own == compares the stored
// spellings byte for byte: compare them with `sameEntries`.

#include "Base/Text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quorvel {

struct CanonicalTextHash {
    std::size_t operator()(std::string_view text) const { return base::text::canonicalHash(text); }
};

struct CanonicalTextEqual {
    bool operator()(std::string_view a, std::string_view b) const { return base::text::canonicallyEqual(a, b); }
};

template <class T> using BundleMap = std::unordered_map<std::string, T, CanonicalTextHash, CanonicalTextEqual>;
using BundleSet = std::unordered_set<std::string, CanonicalTextHash, CanonicalTextEqual>;

// The same identifiers, as Unicode texts, with equal values.
template <class T> bool sameEntries(const BundleMap<T>& a, const BundleMap<T>& b)
{
    return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&](const auto& entry) {
        const auto it = b.find(entry.first);
        return it != b.end() && it->second == entry.second;
    });
}

inline bool sameEntries(const BundleSet& a, const BundleSet& b)
{
    return a.size() == b.size()
        && std::all_of(a.begin(), a.end(), [&](const std::string& id) { return b.contains(id); });
}

} // namespace quorvel
