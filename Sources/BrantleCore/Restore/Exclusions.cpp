/*
 * Keeps a list of identifiers sorted and free of duplicates, and filters window frames by it.
 * Every comparison goes through canonical equivalence or the NFC form, while the stored strings
 * keep the spelling they came in. The constructor and `add` check `contains` before they append
 * and sort afterwards, which is what `operator==` relies on when it walks two lists in step.
 */
#include "BrantleCore/Restore/Exclusions.h"

#include "Base/Text.h"

#include <algorithm>
#include <ostream>

namespace brantle {

Exclusions::Exclusions(std::vector<std::string> bundleIDs)
{
    // Each identifier is checked against those kept so far, so the first spelling of a duplicate
    // wins.
    for (std::string& id : bundleIDs) {
        if (!contains(id))
            m_bundleIDs.push_back(std::move(id));
    }
    sort();
}

bool Exclusions::contains(std::string_view bundleID) const
{
    // A linear scan, because the stored spellings need not be NFC and a plain ordered lookup could
    // miss an equivalent one.
    return std::any_of(m_bundleIDs.begin(), m_bundleIDs.end(),
        [&](const std::string& id) { return base::text::canonicallyEqual(id, bundleID); });
}

std::set<std::string> Exclusions::set() const
{
    std::set<std::string> result;
    for (const std::string& id : m_bundleIDs)
        result.insert(base::text::nfc(id));
    return result;
}

void Exclusions::add(const std::string& bundleID)
{
    if (bundleID.empty() || contains(bundleID))
        return;
    m_bundleIDs.push_back(bundleID);
    sort();
}

void Exclusions::remove(std::string_view bundleID)
{
    // Erasing leaves the rest in order, so no new sort is needed.
    std::erase_if(m_bundleIDs, [&](const std::string& id) { return base::text::canonicallyEqual(id, bundleID); });
}

std::map<base::WindowId, base::Rect> Exclusions::filter(
    const std::map<base::WindowId, base::Rect>& frames, const std::map<base::WindowId, std::string>& bundleIDs) const
{
    std::map<base::WindowId, base::Rect> kept;
    for (const auto& [id, frame] : frames) {
        const auto app = bundleIDs.find(id);
        if (app == bundleIDs.end() || !contains(app->second))
            kept.emplace(id, frame);
    }
    return kept;
}

bool operator==(const Exclusions& a, const Exclusions& b)
{
    // Both lists are in the same order, canonically equivalent spellings included.
    return std::equal(a.m_bundleIDs.begin(), a.m_bundleIDs.end(), b.m_bundleIDs.begin(), b.m_bundleIDs.end(),
        [](const std::string& x, const std::string& y) { return base::text::canonicallyEqual(x, y); });
}

void Exclusions::sort()
{
    // UTF-8 byte order is code point order; the NFC form keeps equivalent
    // spellings in one place.
    std::stable_sort(m_bundleIDs.begin(), m_bundleIDs.end(),
        [](const std::string& a, const std::string& b) { return base::text::nfc(a) < base::text::nfc(b); });
}

void PrintTo(const Exclusions& e, std::ostream* os)
{
    *os << "[";
    for (std::size_t i = 0; i < e.m_bundleIDs.size(); ++i)
        *os << (i ? ", " : "") << '"' << e.m_bundleIDs[i] << '"';
    *os << "]";
}

} // namespace brantle
