/*
 * Settles rectangle homes here and leaves every other application to AreaAssigner, which picks
 * from a list of candidate bigs. `assign` finds the sized displays, groups the homes on them,
 * gathers candidates from layout bigs and free space, sorts these and maps the assigner's answers
 * back to planned areas. The assigner names a big by its position in the list it was given, so
 * that list must keep its order between the call and the mapping. When no display is sized, the
 * layout goes to the assigner as it stands.
 */
#include "QuorvelCore/SizedPlanner.h"

#include "QuorvelCore/AreaAssigner.h"
#include "QuorvelCore/FreeSpace.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quorvel {

namespace {

// Candidate sizes this close (relative to the larger) keep their order.
constexpr double sameSize = 1e-6;

// A rectangle home being filled. `rect` stays the rectangle of the application that founded the
// group; it neither grows nor moves when others join, and later overlaps are measured against it.
struct Group {
    int display;
    HomeRect rect;
    std::vector<std::string> apps;
};

// `origin` is the index into the caller's bigs, none for a free rectangle. It travels with the
// candidate because sorting changes positions in the list.
struct Candidate {
    LayoutBig big;
    std::optional<int> origin;
};

// Drops the rectangles, which the assigner is not given, and keeps bigs and parts in order, so an
// index in its answer is valid for `bigs` too.
std::vector<AssignBig> assignBigs(const std::vector<LayoutBig>& bigs)
{
    std::vector<AssignBig> result;
    result.reserve(bigs.size());
    for (const LayoutBig& big : bigs) {
        AssignBig assign { big.display, big.area, {} };
        for (const LayoutPart& part : big.parts)
            assign.parts.push_back(part.area);
        result.push_back(std::move(assign));
    }
    return result;
}

std::vector<AssignBig> assignBigs(const std::vector<Candidate>& candidates)
{
    std::vector<LayoutBig> bigs;
    bigs.reserve(candidates.size());
    for (const Candidate& c : candidates)
        bigs.push_back(c.big);
    return assignBigs(bigs);
}

// `assigned.part` selects the geometry, while `part` is only what gets reported. They differ for
// half of a free rectangle: the area and rectangle are the half's, but the reported part is none
// because there is no caller's big to index.
PlannedArea planned(
    const AssignedArea& assigned, const LayoutBig& big, std::optional<int> origin, std::optional<int> part)
{
    const LayoutPart* chosen = assigned.part ? &big.parts[static_cast<std::size_t>(*assigned.part)] : nullptr;
    return PlannedArea { big.display, origin, part, chosen ? chosen->area : big.area, chosen ? chosen->rect : big.rect,
        assigned.apps, assigned.shared, assigned.homed };
}

bool isRectHome(const ResolvedHome& home)
{
    return home.area && home.area->rect();
}

LayoutBig freeCandidate(int display, const HomeRect& rect, double aspect)
{
    const auto [first, second] = rect.split(aspect);
    return LayoutBig { display, HomeArea::rect(rect), rect,
        { LayoutPart { HomeArea::rect(first), first }, LayoutPart { HomeArea::rect(second), second } } };
}

// The displays on which some application has a rectangle home: they are
// planned around those rectangles instead of the layout's areas.
std::set<int> sizedDisplays(
    const std::vector<std::string>& apps, const BundleMap<ResolvedHome>& homes, int displayCount)
{
    // Only homes of applications in `apps` count, and a display number out of range is ignored:
    // with two displays, a home on display 2 makes nothing sized.
    std::set<int> sized;
    for (const std::string& app : apps) {
        const auto home = homes.find(app);
        if (home != homes.end() && home->second.display >= 0 && home->second.display < displayCount
            && isRectHome(home->second))
            sized.insert(home->second.display);
    }
    return sized;
}

// Rectangle homes on the sized displays, piled where they overlap; the
// applications left over and their homes go to the assigner.
struct Grouping {
    std::vector<Group> groups;
    std::vector<std::string> remaining;
    BundleMap<ResolvedHome> remainingHomes;
};

// The rectangle a home on a sized display asks for: its own, or the layout
// area it names; none when it names nothing usable.
std::optional<HomeRect> homeRect(
    const HomeArea& area, int display, const std::vector<LayoutBig>& bigs, const std::vector<AssignBig>& layoutBigs)
{
    std::optional<HomeRect> candidate = area.rect();
    if (!candidate) {
        if (const auto location = AreaAssigner::locate(area, display, layoutBigs)) {
            const LayoutBig& big = bigs[static_cast<std::size_t>(location->big)];
            candidate = location->part ? big.parts[static_cast<std::size_t>(*location->part)].rect : big.rect;
        }
    }
    // Validity is tested after clamping, since the clamped rectangle is the one that gets used.
    const std::optional<HomeRect> rect = candidate ? std::optional(candidate->clampedInside()) : std::nullopt;
    return rect && rect->isValid() ? rect : std::nullopt;
}

Grouping groupHomes(const std::vector<std::string>& apps, const std::set<int>& sized,
    const std::vector<LayoutBig>& bigs, const std::vector<AssignBig>& layoutBigs, const BundleMap<ResolvedHome>& homes,
    int displayCount)
{
    // Starts with a copy of all homes and erases those settled here, so the assigner never sees a
    // home that already has its group. An application listed twice is therefore grouped once.
    Grouping grouping { {}, {}, homes };
    BundleSet grouped;
    // Rank order matters: the better-ranked application founds a group and so decides its
    // rectangle.
    for (const std::string& app : apps) {
        const auto home = grouping.remainingHomes.find(app);
        // Applications skipped here keep their home entry, including one that names a display
        // without an area, and reach the assigner with it.
        if (home == grouping.remainingHomes.end() || home->second.display < 0 || home->second.display >= displayCount
            || !sized.contains(home->second.display) || !home->second.area)
            continue;
        const int d = home->second.display;
        const std::optional<HomeRect> rect = homeRect(*home->second.area, d, bigs, layoutBigs);
        if (!rect) {
            // Placed by the assigner on the display's free space instead.
            home->second = ResolvedHome { d, std::nullopt };
            continue;
        }
        grouping.remainingHomes.erase(home);
        grouped.insert(app);
        // The first group that overlaps enough wins, not the one that overlaps most. The
        // comparison is strict, so a share of exactly 0.5 founds a new group.
        const auto group = std::find_if(grouping.groups.begin(), grouping.groups.end(),
            [&](const Group& g) { return g.display == d && g.rect.overlapShare(*rect) > SizedPlanner::pileOverlap; });
        if (group != grouping.groups.end())
            group->apps.push_back(app);
        else
            grouping.groups.push_back(Group { d, *rect, { app } });
    }
    // A second pass over `apps` keeps the leftovers in rank order, which the assigner receives as
    // its input order.
    for (const std::string& app : apps) {
        if (!grouped.contains(app))
            grouping.remaining.push_back(app);
    }
    return grouping;
}

// Whether free rectangles are offered only when the caller's `keep` accepts them.
enum class Filter { byKeep, none };

// What the rest of the applications may take: the layout's areas on displays
// without rectangle homes, the free space around the homes on the others.
std::vector<Candidate> candidates(int displayCount, const std::set<int>& sized, const std::vector<Group>& groups,
    const std::vector<LayoutBig>& bigs, const std::vector<double>& aspects, const SizedPlanner::Keep& keep,
    Filter filter)
{
    std::vector<Candidate> result;
    for (int c = 0; c < displayCount; ++c) {
        if (!sized.contains(c)) {
            for (std::size_t i = 0; i < bigs.size(); ++i) {
                if (bigs[i].display == c)
                    result.push_back(Candidate { bigs[i], static_cast<int>(i) });
            }
            continue;
        }
        // One rectangle per group is enough: those who joined a pile use the founder's rectangle,
        // so their own asks reserve no space.
        std::vector<HomeRect> taken;
        for (const Group& g : groups) {
            if (g.display == c)
                taken.push_back(g.rect);
        }
        for (const HomeRect& free : FreeSpace::split(taken, SizedPlanner::minFreeSide)) {
            // An empty `keep` has to be tested first, because calling an empty std::function
            // throws.
            if (filter == Filter::byKeep && keep && !keep(c, free))
                continue;
            result.push_back(Candidate { freeCandidate(c, free, aspects[static_cast<std::size_t>(c)]), std::nullopt });
        }
    }
    return result;
}

// Largest on the screen first. Sizes within a relative tolerance keep their
// order, which is no strict weak order: a stable insertion sort.
void sortLargestFirst(std::vector<Candidate>& candidates, const std::optional<std::vector<double>>& areas)
{
    // Unit-square sizes are comparable only within one display, hence the scale. Half of a
    // 2,000,000 display counts 1,000,000 and goes before the whole of a 900,000 one. Without a
    // value for the display the scale is 1.
    const auto absoluteArea = [&](const Candidate& c) {
        const auto d = static_cast<std::size_t>(c.big.display);
        const double scale = areas && d < areas->size() ? (*areas)[d] : 1;
        return c.big.rect.w * c.big.rect.h * scale;
    };
    std::vector<double> sizes;
    for (const Candidate& c : candidates)
        sizes.push_back(absoluteArea(c));
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        for (std::size_t j = i; j > 0; --j) {
            const double a = sizes[j];
            const double b = sizes[j - 1];
            // Moves forward only past a clearly smaller neighbour. With 0.9999995 before 1.0 the
            // difference of 5e-7 is below the tolerance of 1e-6, so both stay.
            if (!(std::fabs(a - b) > sameSize * std::max(a, b) && a > b))
                break;
            // `sizes` is swapped in step, or later comparisons would read another candidate's
            // size.
            std::swap(candidates[j], candidates[j - 1]);
            std::swap(sizes[j], sizes[j - 1]);
        }
    }
}

} // namespace

std::vector<PlannedArea> SizedPlanner::assign(const std::vector<std::string>& apps, const std::vector<LayoutBig>& bigs,
    const BundleMap<ResolvedHome>& homes, const std::vector<double>& aspects,
    const std::optional<std::vector<double>>& areas, const Keep& keep)
{
    if (apps.empty() || aspects.empty())
        return {};
    const int displayCount = static_cast<int>(aspects.size());
    const std::set<int> sized = sizedDisplays(apps, homes, displayCount);
    const std::vector<AssignBig> layoutBigs = assignBigs(bigs);
    if (sized.empty()) {
        std::vector<PlannedArea> result;
        for (const AssignedArea& a : AreaAssigner::assign(apps, layoutBigs, homes))
            result.push_back(planned(a, bigs[static_cast<std::size_t>(a.big)], a.big, a.part));
        return result;
    }

    const Grouping grouping = groupHomes(apps, sized, bigs, layoutBigs, homes, displayCount);
    std::vector<Candidate> offered
        = candidates(displayCount, sized, grouping.groups, bigs, aspects, keep, Filter::byKeep);
    // If `keep` turned down everything, the free rectangles are offered regardless, so the
    // leftovers get areas of their own where there is space. Without a `keep` the second call
    // would give the same empty list.
    if (offered.empty() && keep)
        offered = candidates(displayCount, sized, grouping.groups, bigs, aspects, keep, Filter::none);
    // Must come before the assigner call below, whose `a.big` is read as an index into the sorted
    // list.
    sortLargestFirst(offered, areas);

    std::vector<PlannedArea> result;
    // `shared` stays false even for a group of several applications; on a home it is set only when
    // leftovers are piled on below.
    for (const Group& g : grouping.groups)
        result.push_back(
            PlannedArea { g.display, std::nullopt, std::nullopt, HomeArea::rect(g.rect), g.rect, g.apps, false, true });

    if (!grouping.remaining.empty()) {
        if (!offered.empty()) {
            for (const AssignedArea& a :
                AreaAssigner::assign(grouping.remaining, assignBigs(offered), grouping.remainingHomes)) {
                const Candidate& c = offered[static_cast<std::size_t>(a.big)];
                result.push_back(planned(a, c.big, c.origin, c.origin ? a.part : std::nullopt));
            }
        } else if (!result.empty()) {
            // Nothing left to offer: the rest piles onto the last rectangle home.
            PlannedArea& last = result.back();
            // This runs before the sort by display, so the last home is the one founded last, on
            // whichever display it lies.
            last.apps.insert(last.apps.end(), grouping.remaining.begin(), grouping.remaining.end());
            last.shared = true;
        }
    }

    // Stability keeps the homes, pushed first, ahead of the assigner's areas on the same display.
    std::stable_sort(
        result.begin(), result.end(), [](const PlannedArea& a, const PlannedArea& b) { return a.display < b.display; });
    return result;
}

// Absent indexes and false flags are left out, as in "PlannedArea(display 0 big 1, ..., [a, b]
// shared)".
std::ostream& operator<<(std::ostream& os, const PlannedArea& a)
{
    os << "PlannedArea(display " << a.display;
    if (a.big)
        os << " big " << *a.big;
    if (a.part)
        os << " part " << *a.part;
    os << ", " << a.area << ", " << a.rect << ", [";
    for (std::size_t i = 0; i < a.apps.size(); ++i)
        os << (i ? ", " : "") << a.apps[i];
    return os << "]" << (a.shared ? " shared" : "") << (a.homed ? " homed" : "") << ")";
}

} // namespace quorvel
