/*
 * Converts the planner's values to and from stored text, into the forms the home and layout code
 * takes, and into hashes and debug text. Stored settings are read leniently: an unknown ranking or
 * pile style becomes the default, and pins that cannot be decoded become an empty map.
 * `OrganizePin::decode` itself is strict and throws; `loadAll` is where that failure is absorbed.
 * Slots are handled by visiting their variant, and the plan lookups return indices into `areas`.
 */
#include "BrantleCore/Organize/OrganizeTypes.h"

#include "Base/Hashing.h"
#include "Base/Json.h"

#include <algorithm>

namespace brantle {

namespace {

// Joins several lambdas into one callable with an overload for each slot kind. `std::visit` needs
// a match for every alternative, so a new kind of slot does not compile until each visit handles
// it.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets `Overloaded { ... }` deduce its types from the lambdas, whose types cannot be written out.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

quorvel::HomeRect pick(const std::pair<quorvel::HomeRect, quorvel::HomeRect>& halves, AreaSide side)
{
    return side == AreaSide::first ? halves.first : halves.second;
}

} // namespace

std::optional<AreaSide> AreaSide::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<AreaSide>(raw);
}

std::optional<OrganizeRanking> OrganizeRanking::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<OrganizeRanking>(raw);
}

OrganizeRanking OrganizeRanking::setting(const std::optional<std::string>& raw)
{
    if (!raw)
        return windowCount;
    // Text that names no case falls back just like a missing setting, so callers never have to
    // deal with an invalid ranking.
    return fromRaw(*raw).value_or(windowCount);
}

std::optional<PileStyle> PileStyle::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<PileStyle>(raw);
}

PileStyle PileStyle::setting(const std::optional<std::string>& raw)
{
    // Only the exact text "stack" selects stacking; a stored "cascade" takes the same path as a
    // missing or unknown value.
    if (raw && *raw == "stack")
        return stack;
    return cascade;
}

std::optional<OrganizeSkip> OrganizeSkip::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<OrganizeSkip>(raw);
}

std::string_view OrganizeSkip::raw() const
{
    switch (m_case) {
    case minimized:
        return "minimized";
    case fullScreen:
        return "fullScreen";
    case otherSpace:
        return "otherSpace";
    case excluded:
        return "excluded";
    case noFrame:
        return "noFrame";
    }
    // The switch has no default, so a compiler can warn about a case that was forgotten. This
    // return covers a value outside the enumerators.
    return "noFrame";
}

quorvel::LegacyPin OrganizePin::legacy() const
{
    // A missing side stays missing in both directions of the conversion and means the whole
    // display.
    return quorvel::LegacyPin { display, side ? std::optional(side->home()) : std::nullopt };
}

OrganizePin OrganizePin::from(const quorvel::LegacyPin& pin)
{
    return OrganizePin { pin.display, pin.side ? std::optional(AreaSide::from(*pin.side)) : std::nullopt };
}

base::json::Value OrganizePin::encode() const
{
    base::json::Value v { { "display", display } };
    if (side)
        v["side"] = side->raw();
    return v;
}

OrganizePin OrganizePin::decode(const base::json::Value& value)
{
    using namespace base::json;
    OrganizePin pin { asInteger<std::int64_t>(required(value, "display")), std::nullopt };
    if (const Value* s = optional(value, "side")) {
        const std::string raw = asString(*s);
        pin.side = AreaSide::fromRaw(raw);
        // An absent side is valid, but an unknown one is an error; otherwise a pin to a half would
        // silently turn into a pin to the whole display.
        if (!pin.side)
            throw DecodeError("unknown side " + raw);
    }
    return pin;
}

quorvel::BundleMap<OrganizePin> OrganizePin::loadAll(const std::optional<std::string>& data)
{
    if (!data)
        return {};
    const auto parsed = base::json::parse(*data);
    if (!parsed)
        return {};
    // The wrapper turns a thrown decode error into an empty result. The map is built inside it, so
    // one bad entry discards all: with two pins, one of them with side "left", the result is empty
    // rather than one pin.
    auto decoded = base::json::decode([&] {
        quorvel::BundleMap<OrganizePin> pins;
        // Bundle identifiers compare as Unicode texts, so differently spelled keys can mean the
        // same application; the later entry then replaces the earlier one.
        for (const auto& [bundleID, pin] : base::json::asObject(*parsed).items())
            pins.insert_or_assign(bundleID, decode(pin));
        return pins;
    });
    return decoded ? std::move(decoded).value() : quorvel::BundleMap<OrganizePin> {};
}

std::optional<std::string> OrganizePin::data(const quorvel::BundleMap<OrganizePin>& pins)
{
    // Starting from an explicit object makes an empty map come out as an empty JSON object, which
    // `loadAll` reads back as no pins.
    base::json::Value byApp = base::json::Value::object();
    for (const auto& [bundleID, pin] : pins)
        byApp[bundleID] = pin.encode();
    return base::json::write(byApp, base::json::Layout::compact);
}

std::size_t hashValue(const OrganizePin& p)
{
    // The side is shifted by one to keep a missing side apart from `first`: none gives 0, `first`
    // 1 and `second` 2.
    return base::hashCombine(std::hash<std::int64_t> {}(p.display), p.side ? std::size_t(*p.side) + 1 : 0);
}

std::ostream& operator<<(std::ostream& os, const OrganizePin& p)
{
    return os << "OrganizePin(display " << p.display << ", " << (p.side ? p.side->raw() : "whole") << ")";
}

bool operator==(const OrganizeSettings& a, const OrganizeSettings& b)
{
    // Identifier containers go through `sameEntries` for the Unicode comparison, whereas `gap` and
    // `step` must be exactly equal.
    return a.ranking == b.ranking && a.style == b.style && quorvel::sameEntries(a.excluded, b.excluded)
        && quorvel::sameEntries(a.pins, b.pins) && quorvel::sameEntries(a.homes, b.homes) && a.gap == b.gap
        && a.step == b.step;
}

quorvel::HomeArea AreaSlot::homeArea() const
{
    return std::visit(Overloaded {
                          [](const Half& s) { return quorvel::HomeArea::half(s.side.home()); },
                          [](const Quarter& s) { return quorvel::HomeArea::quarter(s.half.home(), s.part.home()); },
                          [](const Custom& s) { return quorvel::HomeArea::rect(s.rect); },
                      },
        m_value);
}

quorvel::HomeRect AreaSlot::unit(double aspect) const
{
    // The same rule as everywhere a rectangle is halved: side by side when it is
    // at least as wide as high on the screen, else one above the other.
    return std::visit(Overloaded {
                          [&](const Half& s) { return pick(quorvel::HomeRect::full.split(aspect), s.side); },
                          [&](const Quarter& s) {
                              // Both splits take the display's aspect, because proportions in the
                              // unit square are not those on the screen. At aspect 1.6 a half is
                              // 0.5 x 1, on screen 0.8 : 1, so it is cut into 0.5 x 0.5 quarters;
                              // at aspect 3 it is 1.5 : 1 and gives quarters of 0.25 x 1.
                              return pick(pick(quorvel::HomeRect::full.split(aspect), s.half).split(aspect), s.part);
                          },
                          [](const Custom& s) { return s.rect; },
                      },
        m_value);
}

void PrintTo(const AreaSlot& s, std::ostream* os)
{
    *os << s;
}

std::ostream& operator<<(std::ostream& os, const AreaSlot& s)
{
    std::visit(Overloaded {
                   [&](const AreaSlot::Half& v) { os << "half(" << v.side << ")"; },
                   [&](const AreaSlot::Quarter& v) { os << "quarter(" << v.half << ", " << v.part << ")"; },
                   [&](const AreaSlot::Custom& v) { os << "custom" << v.rect; },
               },
        s.value());
    return os;
}

std::size_t hashValue(const AreaSlot& s)
{
    // The index of the variant is mixed in so that slots of different kinds with the same inner
    // value, such as a half and a quarter, tend to hash apart.
    return base::hashCombine(s.value().index(),
        std::visit(Overloaded {
                       [](const AreaSlot::Half& v) { return std::size_t(v.side); },
                       [](const AreaSlot::Quarter& v) { return base::hashCombine(v.half, v.part); },
                       [](const AreaSlot::Custom& v) { return quorvel::hashValue(v.rect); },
                   },
            s.value()));
}

std::ostream& operator<<(std::ostream& os, const OrganizeArea& a)
{
    os << "OrganizeArea(display " << a.display << ", " << a.slot << ", " << a.frame << ", [";
    for (std::size_t i = 0; i < a.apps.size(); ++i)
        os << (i ? ", " : "") << a.apps[i];
    os << "]" << (a.shared ? " shared" : "") << (a.pinned ? " pinned" : "") << ", windows [";
    for (std::size_t i = 0; i < a.windows.size(); ++i)
        os << (i ? ", " : "") << base::raw(a.windows[i]);
    return os << "])";
}

std::optional<std::size_t> OrganizePlan::areaForApp(std::string_view bundleID) const
{
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const auto& apps = areas[i].apps;
        // Canonical equality lets composed and decomposed spellings of an identifier match, in
        // line with the bundle maps; a plain string comparison would miss them.
        if (std::any_of(apps.begin(), apps.end(),
                [&](const std::string& a) { return base::text::canonicallyEqual(a, bundleID); }))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> OrganizePlan::areaAt(base::Point point) const
{
    for (std::size_t i = 0; i < areas.size(); ++i) {
        // Free rectangles may overlap other areas, in which case the earlier area wins. A point in
        // the gap between areas belongs to none and gives no index.
        if (areas[i].frame.contains(point))
            return i;
    }
    return std::nullopt;
}

} // namespace brantle
