/*
 * Cuts displays into halves and quarters, leaves out the pieces that avoided rectangles occupy and
 * hands the rest to the sized planner, whose answer becomes areas in screen points. `areas` is the
 * main path: `units` builds on `halves`, which splits each inset display twice, and every unit is
 * then described to the planner in its display's unit square. The planner answers with indices
 * into that list, so units and layouts must keep the same order. `homeTargets` takes the same
 * halves without any avoidance. Nothing is stored between calls.
 */
#include "BrantleCore/Organize/OrganizeAreas.h"

#include <algorithm>
#include <cmath>

namespace brantle {

namespace {

double area(const base::Rect& r)
{
    return r.width() * r.height();
}

} // namespace

quorvel::LayoutBig OrganizeAreas::Unit::layout(double aspect) const
{
    quorvel::LayoutBig big { display, slot.homeArea(), slot.unit(aspect), {} };
    // Parts keep their order, because `areas` uses the planner's part index to look up `parts`
    // again.
    for (const SlotFrame& part : parts)
        big.parts.push_back(quorvel::LayoutPart { part.slot.homeArea(), part.slot.unit(aspect) });
    return big;
}

std::pair<base::Rect, base::Rect> OrganizeAreas::split(const base::Rect& r, double gap)
{
    if (r.width() >= r.height()) {
        // With a width of 1001 and a gap of 8 each part is floor(496.5) = 496 wide. The second
        // part is placed from the right edge, so the odd point widens the space between them to 9
        // and both outer edges stay exact.
        const double p = std::floor((r.width() - gap) * 0.5);
        return { base::Rect(r.minX(), r.minY(), p, r.height()), base::Rect(r.maxX() - p, r.minY(), p, r.height()) };
    }
    const double p = std::floor((r.height() - gap) * 0.5);
    return { base::Rect(r.minX(), r.minY(), r.width(), p), base::Rect(r.minX(), r.maxY() - p, r.width(), p) };
}

base::Rect OrganizeAreas::half(AreaSide side, const base::Rect& of, double gap)
{
    const auto parts = split(of, gap);
    return side == AreaSide::first ? parts.first : parts.second;
}

base::Rect OrganizeAreas::inset(const base::Rect& r, double gap)
{
    return r.insetBy(gap, gap);
}

std::vector<OrganizeAreas::Half> OrganizeAreas::halves(const std::vector<base::Rect>& displays, double gap)
{
    std::vector<Half> result;
    result.reserve(displays.size() * 2);
    for (std::size_t d = 0; d < displays.size(); ++d) {
        // The inset comes first, so the outer margin equals the gap. A display of 1440 x 900 with
        // gap 8 leaves 1424 x 884 and halves of 708 x 884; these are higher than wide, so their
        // quarters lie one above the other, each 438 high.
        const auto [h1, h2] = split(inset(displays[d], gap), gap);
        for (const auto& [side, frame] :
            { std::pair(AreaSide(AreaSide::first), h1), std::pair(AreaSide(AreaSide::second), h2) }) {
            // Each half picks its own direction from its own proportions.
            const auto [q1, q2] = split(frame, gap);
            result.push_back(Half { static_cast<int>(d), side, frame,
                { SlotFrame { AreaSlot::quarter(side, AreaSide::first), q1 },
                    SlotFrame { AreaSlot::quarter(side, AreaSide::second), q2 } } });
        }
    }
    return result;
}

std::vector<OrganizeAreas::Unit> OrganizeAreas::units(
    const std::vector<base::Rect>& displays, double gap, const std::vector<base::Rect>& avoid)
{
    std::vector<Unit> result;
    for (const Half& h : halves(displays, gap)) {
        // A half without a positive area skips the test and is kept, so a very small display still
        // yields its two units.
        if (avoid.empty() || !(area(h.frame) > 0) || !occupied(h.frame, avoid, occupiedCover)) {
            result.push_back(Unit { h.display, AreaSlot::half(h.side), h.frame, h.quarters });
            continue;
        }
        // The free quarters stand alone, without parts, so the planner cannot divide them further.
        // When both are occupied, the half contributes nothing.
        for (const SlotFrame& q : h.quarters) {
            if (!occupied(q.frame, avoid, occupiedCover))
                result.push_back(Unit { h.display, q.slot, q.frame, {} });
        }
    }
    return result;
}

bool OrganizeAreas::occupied(const base::Rect& r, const std::vector<base::Rect>& by, double cover)
{
    const double a = area(r);
    // The negated comparison also turns away a NaN area, which keeps the division at the end
    // valid.
    if (!(a > 0))
        return false;
    double total = 0;
    for (const base::Rect& b : by) {
        const base::Rect i = r.intersection(b);
        // Rectangles that only touch along an edge share no area and do not count.
        if (i.isNull() || !(i.width() > 0) || !(i.height() > 0))
            continue;
        const double ia = area(i);
        const double own = area(b);
        // Half of one avoided rectangle inside is enough, however small it is.
        if (own > 0 && ia / own >= 0.5)
            return true;
        total += ia;
    }
    // For r of 1000 x 800, a window of 2000 x 800 that reaches 300 points into it has only 15 % of
    // itself inside, but covers 30 % of r, which is above a cover of 0.25.
    return total / a >= cover;
}

std::vector<OrganizeArea> OrganizeAreas::areas(const std::vector<std::string>& apps,
    const std::vector<base::Rect>& displays, const quorvel::BundleMap<OrganizePin>& pins,
    const quorvel::BundleMap<quorvel::ResolvedHome>& homes, double gap, const std::vector<base::Rect>& avoid)
{
    if (displays.empty() || apps.empty())
        return {};
    std::vector<Unit> laidOut = units(displays, gap, avoid);
    // Everything is occupied: plan as if nothing had to stay clear.
    if (laidOut.empty())
        laidOut = units(displays, gap, {});

    quorvel::BundleMap<quorvel::LegacyPin> legacyPins;
    for (const auto& [bundleID, pin] : pins)
        legacyPins.emplace(bundleID, pin.legacy());
    const auto effective = quorvel::AppHomes::effective(homes, legacyPins, static_cast<int>(displays.size()));

    std::vector<double> aspects;
    std::vector<double> displayAreas;
    for (const base::Rect& d : displays) {
        // The height is taken as at least 1, so a flat display cannot cause a division by zero.
        // Both lists are indexed by display index.
        aspects.push_back(d.width() / std::max(1.0, d.height()));
        displayAreas.push_back(area(d));
    }
    quorvel::SizedPlanner::Keep keep;
    if (!avoid.empty()) {
        // The planner proposes rectangles in the unit square, while `avoid` is in screen points,
        // so each is converted before it meets the same test as the units. The lambda holds
        // references to locals and must not outlive this call.
        keep = [&](int d, const quorvel::HomeRect& r) {
            return !occupied(r.frame(displays[static_cast<std::size_t>(d)], gap), avoid, occupiedCover);
        };
    }
    std::vector<quorvel::LayoutBig> bigs;
    bigs.reserve(laidOut.size());
    for (const Unit& u : laidOut)
        bigs.push_back(u.layout(aspects[static_cast<std::size_t>(u.display)]));

    const auto planned = quorvel::SizedPlanner::assign(apps, bigs, effective, aspects, displayAreas, keep);
    std::vector<OrganizeArea> result;
    result.reserve(planned.size());
    for (const quorvel::PlannedArea& p : planned) {
        // Without a unit index the planner chose a free rectangle, whose frame has to be computed
        // from the unit square.
        if (!p.big) {
            const base::Rect frame = p.rect.frame(displays[static_cast<std::size_t>(p.display)], gap);
            result.push_back(
                OrganizeArea { p.display, AreaSlot::custom(p.rect), frame, p.apps, p.shared, p.homed, {} });
            continue;
        }
        const Unit& u = laidOut[static_cast<std::size_t>(*p.big)];
        // Halves and quarters take the frame computed earlier instead of converting back from the
        // unit square, so for the same gap they match the frames of `homeTargets` exactly.
        const SlotFrame chosen = p.part ? u.parts[static_cast<std::size_t>(*p.part)] : SlotFrame { u.slot, u.frame };
        result.push_back(OrganizeArea { u.display, chosen.slot, chosen.frame, p.apps, p.shared, p.homed, {} });
    }
    return result;
}

std::vector<OrganizeHomeTarget> OrganizeAreas::homeTargets(const std::vector<base::Rect>& displays, double gap)
{
    const std::vector<Half> all = halves(displays, gap);
    std::vector<OrganizeHomeTarget> targets;
    for (int d = 0; d < static_cast<int>(displays.size()); ++d) {
        for (const Half& h : all) {
            if (h.display == d)
                targets.push_back(OrganizeHomeTarget { d, AreaSlot::half(h.side), h.frame, true });
        }
        // A second pass puts the quarters behind both halves. With two displays, targets 0-1 are
        // the halves and 2-5 the quarters of the first, and 6-11 repeat this for the second.
        for (const Half& h : all) {
            if (h.display != d)
                continue;
            for (const SlotFrame& q : h.quarters)
                targets.push_back(OrganizeHomeTarget { d, q.slot, q.frame, false });
        }
    }
    return targets;
}

std::ostream& operator<<(std::ostream& os, const OrganizeAreas::Unit& u)
{
    return os << "Unit(display " << u.display << ", " << u.slot << ", " << u.frame << ", " << u.parts.size()
              << " parts)";
}

} // namespace brantle
