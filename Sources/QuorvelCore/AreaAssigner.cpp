/*
 * Gives applications their areas in passes over one shared record of used keys, the Areas object.
 * Homes are first sorted by how closely they can be located: a whole big, a part of one, or just a
 * display. The passes run in that order, and unhomed applications take what is left. Each pass
 * reads which keys the earlier ones used, which also keeps a big from being used whole and by
 * parts at once.
 */
#include "QuorvelCore/AreaAssigner.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quorvel {

namespace {

// (big, part); part -1 is the whole big, so it sorts before the big's parts.
using Key = std::pair<int, int>;
constexpr int whole = -1;

// Keeps the caller's bigs by reference, so it must not outlive them. The map's key order is also
// the order of the result.
class Areas {
public:
    explicit Areas(const std::vector<AssignBig>& bigs)
        : m_bigs(bigs)
    {
    }

    bool used(Key key) const { return m_used.contains(key); }

    bool whollyFree(int big) const
    {
        if (used({ big, whole }))
            return false;
        for (int part = 0; part < partCount(big); ++part) {
            if (used({ big, part }))
                return false;
        }
        return true;
    }

    bool isSplit(int big) const
    {
        for (int part = 0; part < partCount(big); ++part) {
            if (used({ big, part }))
                return true;
        }
        return false;
    }

    // Keys come out in ascending order, by big and then by part, so the front one is the lowest
    // free part.
    std::vector<Key> freePartsOfSplitBigs(std::optional<int> onDisplay) const
    {
        std::vector<Key> keys;
        for (int big = 0; big < bigCount(); ++big) {
            if ((onDisplay && m_bigs[big].display != *onDisplay) || !isSplit(big))
                continue;
            for (int part = 0; part < partCount(big); ++part) {
                if (!used({ big, part }))
                    keys.push_back({ big, part });
            }
        }
        return keys;
    }

    // The greatest key in use, optionally among the bigs of one display.
    std::optional<Key> greatestUsed(std::optional<int> onDisplay) const
    {
        // Walks down from the highest key: a later big wins over an earlier one, and within a
        // split big the highest used part wins.
        for (auto it = m_used.rbegin(); it != m_used.rend(); ++it) {
            if (!onDisplay || m_bigs[it->first.first].display == *onDisplay)
                return it->first;
        }
        return std::nullopt;
    }

    AssignedArea& add(Key key, const std::string& app, bool homed)
    {
        // An area already in use is joined, not replaced, and homed stays true once set. The
        // returned reference survives later additions because a std::map does not move its
        // elements.
        const auto [it, created] = m_used.try_emplace(key);
        AssignedArea& area = it->second;
        if (created) {
            area.big = key.first;
            area.part = key.second == whole ? std::nullopt : std::optional(key.second);
        }
        area.apps.push_back(app);
        area.homed = area.homed || homed;
        return area;
    }

    std::vector<AssignedArea> result() const
    {
        std::vector<AssignedArea> areas;
        for (const auto& [key, area] : m_used)
            areas.push_back(area);
        return areas;
    }

    int bigCount() const { return static_cast<int>(m_bigs.size()); }
    int partCount(int big) const { return static_cast<int>(m_bigs[big].parts.size()); }

private:
    const std::vector<AssignBig>& m_bigs;
    std::map<Key, AssignedArea> m_used;
};

struct Homed {
    std::string app;
    Key key;
};

struct DisplayOnly {
    std::string app;
    int display;
};

// Tries the display's first wholly free big, then the lowest free part of a big already split,
// then the highest used area. assign passes only displays with at least one big, so when none is
// wholly free the last step finds a used key.
void placeOnDisplay(Areas& areas, const std::vector<AssignBig>& bigs, const DisplayOnly& home)
{
    for (int big = 0; big < areas.bigCount(); ++big) {
        if (bigs[big].display == home.display && areas.whollyFree(big)) {
            areas.add({ big, whole }, home.app, true);
            return;
        }
    }
    const auto freeParts = areas.freePartsOfSplitBigs(home.display);
    if (!freeParts.empty()) {
        areas.add(freeParts.front(), home.app, true);
        return;
    }
    // The display is full: join its last area without marking it shared.
    if (const auto key = areas.greatestUsed(home.display))
        areas.add(*key, home.app, true);
}

// The keys offered to unhomed applications: whole free bigs first, and as many
// free bigs split (the last ones first) as it takes to give everyone a key.
std::vector<Key> freeKeys(const Areas& areas, std::size_t wanted)
{
    std::vector<int> freeBigs;
    for (int big = 0; big < areas.bigCount(); ++big) {
        if (areas.whollyFree(big))
            freeBigs.push_back(big);
    }
    std::vector<Key> parts = areas.freePartsOfSplitBigs(std::nullopt);
    std::size_t count = freeBigs.size() + parts.size();
    std::vector<bool> marked(freeBigs.size(), false);
    // Splitting a big trades one key for partCount keys, so a big with fewer than two parts stays
    // whole. With two free bigs of two parts each and three keys wanted, splitting the last big
    // raises the count from 2 to 3; the keys are big 0 whole, then parts 0 and 1 of big 1.
    for (std::size_t i = freeBigs.size(); i-- > 0;) {
        const int partCount = areas.partCount(freeBigs[i]);
        if (count < wanted && partCount > 1) {
            marked[i] = true;
            count += static_cast<std::size_t>(partCount - 1);
        }
    }
    std::vector<Key> keys;
    for (std::size_t i = 0; i < freeBigs.size(); ++i) {
        if (marked[i]) {
            for (int part = 0; part < areas.partCount(freeBigs[i]); ++part)
                parts.push_back({ freeBigs[i], part });
        } else {
            keys.push_back({ freeBigs[i], whole });
        }
    }
    // Mixes the newly split parts with those of bigs already split by homes, so position alone
    // decides their order.
    std::sort(parts.begin(), parts.end());
    keys.insert(keys.end(), parts.begin(), parts.end());
    return keys;
}

} // namespace

std::optional<AreaAssigner::Location> AreaAssigner::locate(
    const HomeArea& area, int display, const std::vector<AssignBig>& bigs)
{
    std::optional<int> first;
    std::optional<int> last;
    for (std::size_t i = 0; i < bigs.size(); ++i) {
        const AssignBig& big = bigs[i];
        if (big.display != display)
            continue;
        const int index = static_cast<int>(i);
        // Whole and part matches are tested big by big, so an earlier big that has the area as a
        // part wins over a later big that equals it.
        if (big.area == area)
            return Location { index, std::nullopt };
        const auto part = std::find(big.parts.begin(), big.parts.end(), area);
        if (part != big.parts.end())
            return Location { index, static_cast<int>(part - big.parts.begin()) };
        if (!first)
            first = index;
        last = index;
    }
    const auto* half = std::get_if<HomeArea::Half>(&area.value());
    if (!half || !first)
        return std::nullopt;
    return Location { half->side == HomeSide::first ? *first : *last, std::nullopt };
}

std::vector<AssignedArea> AreaAssigner::assign(
    const std::vector<std::string>& apps, const std::vector<AssignBig>& bigs, const BundleMap<ResolvedHome>& homes)
{
    if (apps.empty() || bigs.empty())
        return {};

    std::vector<Homed> wholeHomes;
    std::vector<Homed> partHomes;
    std::vector<DisplayOnly> displayHomes;
    std::vector<std::string> unhomed;
    for (const std::string& app : apps) {
        const auto home = homes.find(app);
        const bool displayHasBigs = home != homes.end()
            && std::any_of(
                bigs.begin(), bigs.end(), [&](const AssignBig& b) { return b.display == home->second.display; });
        // A home on a display without bigs counts as no home, so the application takes a free area
        // by rank.
        if (!displayHasBigs) {
            unhomed.push_back(app);
            continue;
        }
        const ResolvedHome& h = home->second;
        const auto location = h.area ? locate(*h.area, h.display, bigs) : std::nullopt;
        if (!location)
            displayHomes.push_back({ app, h.display });
        else if (!location->part)
            wholeHomes.push_back({ app, { location->big, whole } });
        else
            partHomes.push_back({ app, { location->big, *location->part } });
    }

    Areas areas(bigs);
    // Whole homes go in before part homes, or the check below would miss a big that a lower-ranked
    // application takes whole. Homes that meet in one area do not mark it shared.
    for (const Homed& home : wholeHomes)
        areas.add(home.key, home.app, true);
    for (const Homed& home : partHomes) {
        // A big given whole by a home takes the part homes of that big too.
        const Key wholeBig { home.key.first, whole };
        areas.add(areas.used(wholeBig) ? wholeBig : home.key, home.app, true);
    }
    for (const DisplayOnly& home : displayHomes)
        placeOnDisplay(areas, bigs, home);

    const std::vector<Key> keys = freeKeys(areas, unhomed.size());
    for (std::size_t i = 0; i < unhomed.size(); ++i) {
        if (!keys.empty()) {
            // Once the keys run out, the index stays at the last one. With 2 keys and 4
            // applications the indices are 0, 1, 1, 1, and the area is marked shared from the
            // third application on.
            AssignedArea& area = areas.add(keys[std::min(i, keys.size() - 1)], unhomed[i], false);
            if (i >= keys.size())
                area.shared = true;
        } else if (const auto key = areas.greatestUsed(std::nullopt)) {
            // Homes left no free key, so each unhomed application joins the highest area in use.
            areas.add(*key, unhomed[i], false).shared = true;
        }
    }
    return areas.result();
}

std::ostream& operator<<(std::ostream& os, const AssignedArea& a)
{
    os << "AssignedArea(big " << a.big;
    if (a.part)
        os << " part " << *a.part;
    os << ", [";
    for (std::size_t i = 0; i < a.apps.size(); ++i)
        os << (i ? ", " : "") << a.apps[i];
    return os << "]" << (a.shared ? " shared" : "") << (a.homed ? " homed" : "") << ")";
}

std::ostream& operator<<(std::ostream& os, const AreaAssigner::Location& l)
{
    os << "Location(big " << l.big;
    if (l.part)
        os << " part " << *l.part;
    return os << ")";
}

} // namespace quorvel
