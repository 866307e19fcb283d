/*
 * Gathers display-change notifications into one burst and computes when it counts as settled.
 * changed records the times and whether the display set looks partial, due derives the deadline
 * from them, and isSettled compares that with the clock.
 */
#include "BrantleCore/Restore/TopologyWatch.h"

#include "Base/Text.h"

#include <algorithm>

namespace brantle {

namespace {

// Ids compare as Unicode texts: canonically equivalent spellings are one id.
DisplayIds canonical(const DisplayIds& ids)
{
    DisplayIds result;
    for (const std::string& id : ids)
        result.insert(base::text::nfc(id));
    return result;
}

} // namespace

void TopologyWatch::changed(base::Date now, const DisplayIds& current, const std::vector<DisplayIds>& known)
{
    if (!firstChange)
        firstChange = now;
    lastChange = now;
    ++waves;
    incomplete = looksIncomplete(current, known);
}

bool TopologyWatch::looksIncomplete(const DisplayIds& current, const std::vector<DisplayIds>& known)
{
    if (current.empty())
        return false;
    const DisplayIds now = canonical(current);
    std::vector<DisplayIds> sets;
    sets.reserve(known.size());
    for (const DisplayIds& set : known)
        sets.push_back(canonical(set));
    if (std::find(sets.begin(), sets.end(), now) != sets.end())
        return false;
    return std::any_of(sets.begin(), sets.end(), [&](const DisplayIds& set) {
        return set.size() > now.size() && std::includes(set.begin(), set.end(), now.begin(), now.end());
    });
}

std::optional<base::Date> TopologyWatch::due() const
{
    if (!firstChange || !lastChange)
        return std::nullopt;
    const double q = incomplete ? incompleteQuiet : quiet;
    // A complete set waits 1.5 s after the last change. An incomplete one waits 4 s, capped by
    // maxWait but never below 1.5 s: with the first change at 0, a last change at 3 gives 7, at 8
    // gives 10, and at 9 gives 10.5.
    return std::min(std::max(*firstChange + maxWait, *lastChange + quiet), *lastChange + q);
}

bool TopologyWatch::isSettled(base::Date now) const
{
    const auto settledAt = due();
    return !settledAt || now >= *settledAt;
}

} // namespace brantle
