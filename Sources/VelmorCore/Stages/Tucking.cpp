/*
 * Chooses how a window is put away, computes where it goes, and finds put-away windows again by
 * their frames. action picks the treatment; a slot number, such as freeIndex gives, then feeds
 * spot for a corner or pickCover and spotBehind for a place behind another window. Once the caller
 * has moved the window, succeeded and hidden judge the frame it really got. encode and decode
 * carry the records through storage, and recover matches them to live windows. The functions share
 * no state, so the caller keeps the records and the used slots.
 */
#include "VelmorCore/Stages/Tucking.h"

#include "Base/Numbers.h"

#include <algorithm>
#include <cmath>

namespace velmor {

using base::Point;
using base::Rect;
using base::Size;

namespace {

// Slots lie one point apart. A negative index, which decode lets through, counts as slot 0 and so
// cannot push a tile outwards past its corner.
double slotOffset(std::int64_t index)
{
    return static_cast<double>(std::max<std::int64_t>(index, 0));
}

PropertyList encodeRect(const Rect& r)
{
    return PropertyList::Array { r.minX(), r.minY(), r.width(), r.height() };
}

std::optional<Rect> decodeRect(const PropertyList* value)
{
    // A missing entry arrives as null and is handled like a value that is not an array.
    const PropertyList::Array* items = value ? value->array() : nullptr;
    if (!items || items->size() != 4)
        return std::nullopt;
    double n[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto number = (*items)[i].number();
        if (!number)
            return std::nullopt;
        n[i] = *number;
    }
    // Written as "not greater than 0" so that a size that is not a number is refused along with
    // zero and negative ones.
    if (!(n[2] > 0) || !(n[3] > 0))
        return std::nullopt;
    return Rect(n[0], n[1], n[2], n[3]);
}

} // namespace

Tuck::Action Tuck::action(Mode mode, int stubbornCount)
{
    switch (mode) {
    case Mode::tuck:
        return Action::tuck;
    case Mode::minimize:
        return Action::minimize;
    case Mode::leaveAtEdge:
        return Action::leaveAtEdge;
    case Mode::automatic:
        break;
    }
    // Only the automatic mode gets here. Stubborn counts 0 to 2 minimize; from 3 on the window is
    // tucked.
    return stubbornCount < automaticThreshold ? Action::minimize : Action::tuck;
}

Point Tuck::spot(Size size, std::int64_t index, const Rect& visible, const Rect& screen, Corner corner)
{
    const double offset = slotOffset(index);
    // Slots move inwards from either corner. For a visible area from x 0 to 1440 and a tile 120
    // wide, slot 2 starts at 1318 on the right (1440 - 120 - 2) and at 2 on the left, before the
    // limits below.
    double x = corner == Corner::bottomLeft ? visible.minX() + offset : visible.maxX() - size.width - offset;
    double y = visible.maxY() - size.height;
    // The upper bound first: a tile larger than the screen ends at its minimum.
    x = std::max(std::min(x, screen.maxX() - size.width), screen.minX());
    // For a tile 900 high on a screen from y 0 to 800, the upper bound gives -100 and the lower
    // bound then lifts it to 0, which keeps the top edge on the screen.
    y = std::max(std::min(y, screen.maxY() - size.height), screen.minY());
    return { x, y };
}

std::optional<Point> Tuck::spotBehind(const Rect& cover, Size size, std::int64_t index)
{
    // The margin is needed on both sides, so a 120 by 80 tile needs a cover of at least 132 by 92.
    if (cover.width() < size.width + 2 * coverMargin || cover.height() < size.height + 2 * coverMargin)
        return std::nullopt;
    // The slot moves the window right of centre, so only the right margin has to be tested again.
    // With a cover from x 0 to 200 and a width of 120, slot 0 starts at 40; slot 34 ends at 194,
    // just inside the margin, and slot 35 gives none.
    const double x = base::roundHalfAwayFromZero(cover.midX() - size.width / 2) + slotOffset(index);
    if (x + size.width > cover.maxX() - coverMargin)
        return std::nullopt;
    return Point { x, base::roundHalfAwayFromZero(cover.midY() - size.height / 2) };
}

std::optional<Rect> Tuck::pickCover(
    Size size, std::int64_t index, const std::vector<Rect>& candidates, const std::optional<Rect>& preferred)
{
    // A preferred cover that fits wins even over a larger candidate, and it need not be among the
    // candidates.
    if (preferred && spotBehind(*preferred, size, index))
        return preferred;
    std::optional<Rect> best;
    for (const Rect& candidate : candidates) {
        if (!spotBehind(candidate, size, index))
            continue;
        // Strictly larger, so the earlier of two equal areas stays.
        if (!best || candidate.width() * candidate.height() > best->width() * best->height())
            best = candidate;
    }
    return best;
}

bool Tuck::hidden(const Rect& window, const Rect& cover)
{
    // The negative inset grows the cover on every side, so a window reaching 1 point past an edge
    // still counts as hidden.
    return cover.insetBy(-hiddenSlack, -hiddenSlack).contains(window);
}

bool Tuck::succeeded(const Rect& after, Point spot, double tolerance)
{
    // The size is tested too, because a window may reach the spot without having shrunk. The
    // distances must be strictly below the tolerance, so a tolerance of 0 never succeeds.
    return after.width() <= maxSize.width && after.height() <= maxSize.height
        && std::fabs(after.minX() - spot.x) < tolerance && std::fabs(after.minY() - spot.y) < tolerance;
}

bool Tuck::looksTucked(const Rect& frame, const Rect& tucked)
{
    return base::within(frame, tucked, tuckedTolerance, base::Bound::strict);
}

std::int64_t Tuck::freeIndex(const std::set<std::int64_t>& used)
{
    // Starting at lower_bound(0) passes over negative entries. Used slots 0, 1 and 3 give 2; an
    // empty set gives 0.
    std::int64_t index = 0;
    // The set is ordered: walk the used slots from 0 until a gap.
    for (auto it = used.lower_bound(0); it != used.end() && *it == index; ++it)
        ++index;
    return index;
}

PropertyList Tuck::encode(const std::vector<Stored>& records)
{
    PropertyList::Array out;
    out.reserve(records.size());
    for (const Stored& s : records) {
        out.push_back(PropertyList::Dictionary {
            { "bundleID", s.bundleID },
            { "title", s.title },
            { "index", s.record.index },
            { "saved", encodeRect(s.record.saved) },
            { "tucked", encodeRect(s.record.tucked) },
        });
    }
    return out;
}

std::vector<Tuck::Stored> Tuck::decode(const PropertyList& stored)
{
    std::vector<Stored> out;
    const PropertyList::Array* entries = stored.array();
    if (!entries)
        return out;
    for (const PropertyList& entry : *entries) {
        const PropertyList* bundleID = entry.value("bundleID");
        // A bad entry is dropped alone, and the rest of the list is still read.
        if (!bundleID || !bundleID->string())
            continue;
        const auto saved = decodeRect(entry.value("saved"));
        // The second rectangle is read only when the first was good, so testing tucked below
        // covers both.
        const auto tucked = saved ? decodeRect(entry.value("tucked")) : std::nullopt;
        if (!tucked)
            continue;
        const PropertyList* title = entry.value("title");
        const PropertyList* index = entry.value("index");
        // A missing title or index does not cost the record: recover needs only the bundle
        // identifier and the frame, and uses the title as a preference.
        out.push_back(Stored { *bundleID->string(), title && title->string() ? *title->string() : std::string(),
            Record { *saved, *tucked, index ? index->integer().value_or(0) : 0 } });
    }
    return out;
}

std::map<base::WindowId, Tuck::Record> Tuck::recover(
    const std::vector<Stored>& records, const std::vector<LiveWindow>& live)
{
    std::map<base::WindowId, Record> found;
    for (const Stored& s : records) {
        const LiveWindow* first = nullptr;
        const LiveWindow* sameTitle = nullptr;
        for (const LiveWindow& w : live) {
            // found is both the result and the list of claimed windows, so no window is given to
            // two records. Earlier records choose first.
            if (w.bundleID != s.bundleID || found.contains(w.id) || !looksTucked(w.frame, s.record.tucked))
                continue;
            // Kept as the fallback while the search goes on for a matching title. If windows "B"
            // and "A" both fit a record titled "A", the later "A" is chosen.
            if (!first)
                first = &w;
            if (w.title == s.title) {
                sameTitle = &w;
                break;
            }
        }
        if (const LiveWindow* chosen = sameTitle ? sameTitle : first)
            found.emplace(chosen->id, s.record);
    }
    return found;
}

void PrintTo(Tuck::Mode mode, std::ostream* os)
{
    switch (mode) {
    case Tuck::Mode::automatic:
        *os << "automatic";
        return;
    case Tuck::Mode::tuck:
        *os << "tuck";
        return;
    case Tuck::Mode::minimize:
        *os << "minimize";
        return;
    case Tuck::Mode::leaveAtEdge:
        *os << "leaveAtEdge";
        return;
    }
}

void PrintTo(Tuck::Action action, std::ostream* os)
{
    switch (action) {
    case Tuck::Action::tuck:
        *os << "tuck";
        return;
    case Tuck::Action::minimize:
        *os << "minimize";
        return;
    case Tuck::Action::leaveAtEdge:
        *os << "leaveAtEdge";
        return;
    }
}

void PrintTo(Tuck::Corner corner, std::ostream* os)
{
    *os << (corner == Tuck::Corner::bottomRight ? "bottomRight" : "bottomLeft");
}

void PrintTo(const Tuck::Record& record, std::ostream* os)
{
    *os << "{saved " << record.saved << ", tucked " << record.tucked << ", index " << record.index << "}";
}

void PrintTo(const Tuck::Stored& stored, std::ostream* os)
{
    *os << "{" << stored.bundleID << ", \"" << stored.title << "\", ";
    // Goes through the Record printer, so a record reads the same alone and inside a stored entry.
    PrintTo(stored.record, os);
    *os << "}";
}

} // namespace velmor
