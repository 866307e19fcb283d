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

struct Group {
    int display;
    HomeRect rect;
    std::vector<std::string> apps;
};

struct Candidate {
    LayoutBig big;
    std::optional<int> origin;
};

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

} // namespace

std::vector<PlannedArea> SizedPlanner::assign(const std::vector<std::string>& apps, const std::vector<LayoutBig>& bigs,
    const BundleMap<ResolvedHome>& homes, const std::vector<double>& aspects,
    const std::optional<std::vector<double>>& areas, const Keep& keep)
{
    if (apps.empty() || aspects.empty())
        return {};
    const int displayCount = static_cast<int>(aspects.size());
    const auto onConsideredDisplay
        = [&](const ResolvedHome& home) { return home.display >= 0 && home.display < displayCount; };

    std::set<int> sized;
    for (const std::string& app : apps) {
        const auto home = homes.find(app);
        if (home != homes.end() && onConsideredDisplay(home->second) && isRectHome(home->second))
            sized.insert(home->second.display);
    }

    const std::vector<AssignBig> layoutBigs = assignBigs(bigs);
    if (sized.empty()) {
        std::vector<PlannedArea> result;
        for (const AssignedArea& a : AreaAssigner::assign(apps, layoutBigs, homes))
            result.push_back(planned(a, bigs[static_cast<std::size_t>(a.big)], a.big, a.part));
        return result;
    }

    BundleMap<ResolvedHome> remainingHomes = homes;
    std::vector<Group> groups;
    BundleSet grouped;
    for (const std::string& app : apps) {
        const auto home = remainingHomes.find(app);
        if (home == remainingHomes.end() || !onConsideredDisplay(home->second) || !sized.contains(home->second.display)
            || !home->second.area)
            continue;
        const int d = home->second.display;
        const HomeArea& area = *home->second.area;
        std::optional<HomeRect> candidate = area.rect();
        if (!candidate) {
            if (const auto location = AreaAssigner::locate(area, d, layoutBigs)) {
                const LayoutBig& big = bigs[static_cast<std::size_t>(location->big)];
                candidate = location->part ? big.parts[static_cast<std::size_t>(*location->part)].rect : big.rect;
            }
        }
        const std::optional<HomeRect> rect = candidate ? std::optional(candidate->clampedInside()) : std::nullopt;
        if (!rect || !rect->isValid()) {
            // Placed by the assigner on the display's free space instead.
            home->second = ResolvedHome { d, std::nullopt };
            continue;
        }
        remainingHomes.erase(home);
        grouped.insert(app);
        const auto group = std::find_if(groups.begin(), groups.end(),
            [&](const Group& g) { return g.display == d && g.rect.overlapShare(*rect) > pileOverlap; });
        if (group != groups.end())
            group->apps.push_back(app);
        else
            groups.push_back(Group { d, *rect, { app } });
    }

    std::vector<std::string> remaining;
    for (const std::string& app : apps) {
        if (!grouped.contains(app))
            remaining.push_back(app);
    }

    const auto buildCandidates = [&](bool filter) {
        std::vector<Candidate> candidates;
        for (int c = 0; c < displayCount; ++c) {
            if (!sized.contains(c)) {
                for (std::size_t i = 0; i < bigs.size(); ++i) {
                    if (bigs[i].display == c)
                        candidates.push_back(Candidate { bigs[i], static_cast<int>(i) });
                }
                continue;
            }
            std::vector<HomeRect> taken;
            for (const Group& g : groups) {
                if (g.display == c)
                    taken.push_back(g.rect);
            }
            for (const HomeRect& free : FreeSpace::split(taken, minFreeSide)) {
                if (filter && keep && !keep(c, free))
                    continue;
                candidates.push_back(
                    Candidate { freeCandidate(c, free, aspects[static_cast<std::size_t>(c)]), std::nullopt });
            }
        }
        return candidates;
    };
    std::vector<Candidate> candidates = buildCandidates(true);
    if (candidates.empty() && keep)
        candidates = buildCandidates(false);

    // Largest on the screen first. Sizes within a relative tolerance keep their
    // order, which is no strict weak order: a stable insertion sort.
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
            if (!(std::fabs(a - b) > sameSize * std::max(a, b) && a > b))
                break;
            std::swap(candidates[j], candidates[j - 1]);
            std::swap(sizes[j], sizes[j - 1]);
        }
    }

    std::vector<PlannedArea> result;
    for (const Group& g : groups)
        result.push_back(
            PlannedArea { g.display, std::nullopt, std::nullopt, HomeArea::rect(g.rect), g.rect, g.apps, false, true });

    if (!remaining.empty()) {
        if (!candidates.empty()) {
            for (const AssignedArea& a : AreaAssigner::assign(remaining, assignBigs(candidates), remainingHomes)) {
                const Candidate& c = candidates[static_cast<std::size_t>(a.big)];
                result.push_back(planned(a, c.big, c.origin, c.origin ? a.part : std::nullopt));
            }
        } else if (!result.empty()) {
            // Nothing left to offer: the rest piles onto the last rectangle home.
            PlannedArea& last = result.back();
            last.apps.insert(last.apps.end(), remaining.begin(), remaining.end());
            last.shared = true;
        }
    }

    std::stable_sort(
        result.begin(), result.end(), [](const PlannedArea& a, const PlannedArea& b) { return a.display < b.display; });
    return result;
}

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
