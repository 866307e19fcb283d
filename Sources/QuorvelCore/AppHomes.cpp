/*
 * Keeps a preferred display and area for each application and turns it into something usable with
 * the displays at hand. load() and data() carry the homes through JSON, resolve() binds the
 * remembered displays to indexes in a given list, and migrate() turns index pins into homes.
 * effective() then fills the gaps of a resolved map with pins that are still valid. Everything is
 * passed and returned by value; an index in a result has meaning only with the display list it was
 * made from.
 */
#include "QuorvelCore/AppHomes.h"

#include "Base/Hashing.h"
#include "Base/Json.h"

#include <map>

namespace quorvel {

namespace {

// Two absent texts are equal; an absent one never equals a present one, not even an empty one.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (!a || !b)
        return !a && !b;
    return base::text::canonicallyEqual(*a, *b);
}

std::optional<int> findDisplay(const std::vector<HomeDisplay>& displays, const HomeDisplay& wanted)
{
    // Needs a pass of its own. Take a wanted display with uuid A, named Desk: if display 0 has
    // that name and size but no uuid, and display 1 has uuid A, this pass gives 1, where matches()
    // alone would stop at 0.
    if (wanted.uuid) {
        for (std::size_t i = 0; i < displays.size(); ++i) {
            if (displays[i].uuid && base::text::canonicallyEqual(*displays[i].uuid, *wanted.uuid))
                return static_cast<int>(i);
        }
    }
    // Name and size can decide here only if one of the two lacks a uuid, since matches() compares
    // nothing else when both have one.
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (displays[i].matches(wanted))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

} // namespace

bool HomeDisplay::matches(const HomeDisplay& other) const
{
    if (uuid && other.uuid)
        return base::text::canonicallyEqual(*uuid, *other.uuid);
    return base::text::canonicallyEqual(name, other.name) && width == other.width && height == other.height;
}

// Stricter than matches(): the same uuid with a changed name or size still matches but is not
// equal.
bool operator==(const HomeDisplay& a, const HomeDisplay& b)
{
    return sameText(a.uuid, b.uuid) && base::text::canonicallyEqual(a.name, b.name) && a.width == b.width
        && a.height == b.height;
}

base::json::Value HomeDisplay::encode() const
{
    base::json::Value v { { "name", name }, { "width", width }, { "height", height } };
    if (uuid)
        v["uuid"] = *uuid;
    return v;
}

HomeDisplay HomeDisplay::decode(const base::json::Value& value)
{
    using namespace base::json;
    HomeDisplay d;
    // Only the uuid may be missing; the three fields below are required.
    if (const Value* u = optional(value, "uuid"))
        d.uuid = asString(*u);
    d.name = asString(required(value, "name"));
    d.width = asInteger<std::int64_t>(required(value, "width"));
    d.height = asInteger<std::int64_t>(required(value, "height"));
    return d;
}

// Has to agree with operator==, so texts go through the canonical hash: two spellings that compare
// equal must give the same value.
std::size_t hashValue(const HomeDisplay& d)
{
    using base::hashCombine;
    const std::size_t uuid = d.uuid ? base::text::canonicalHash(*d.uuid) : 0;
    return hashCombine(
        hashCombine(hashCombine(uuid, base::text::canonicalHash(d.name)), std::hash<std::int64_t> {}(d.width)),
        std::hash<std::int64_t> {}(d.height));
}

std::ostream& operator<<(std::ostream& os, const HomeDisplay& d)
{
    return os << "HomeDisplay(" << (d.uuid ? *d.uuid : "no uuid") << ", \"" << d.name << "\", " << d.width << " x "
              << d.height << ")";
}

base::json::Value AppHome::encode() const
{
    base::json::Value v { { "display", display.encode() } };
    if (area)
        v["area"] = area->encode();
    return v;
}

AppHome AppHome::decode(const base::json::Value& value)
{
    using namespace base::json;
    AppHome h { HomeDisplay::decode(required(value, "display")), std::nullopt };
    // A missing area is valid and means anywhere, whereas an area that is present but unreadable
    // fails the whole home.
    if (const Value* a = optional(value, "area"))
        h.area = HomeArea::decode(*a);
    return h;
}

std::ostream& operator<<(std::ostream& os, const AppHome& h)
{
    return os << "AppHome(" << h.display << ", " << (h.area ? h.area->descriptor() : "anywhere") << ")";
}

std::size_t hashValue(const ResolvedHome& h)
{
    return base::hashCombine(std::hash<int> {}(h.display), h.area ? hashValue(*h.area) : 0);
}

std::ostream& operator<<(std::ostream& os, const ResolvedHome& h)
{
    return os << "ResolvedHome(display " << h.display << ", " << (h.area ? h.area->descriptor() : "anywhere") << ")";
}

std::optional<HomeArea> LegacyPin::area() const
{
    if (!side)
        return std::nullopt;
    return HomeArea::half(*side);
}

std::size_t hashValue(const LegacyPin& p)
{
    // The added 1 keeps a side whose value is 0 apart from no side at all, which contributes 0.
    return base::hashCombine(std::hash<std::int64_t> {}(p.display), p.side ? std::size_t(*p.side) + 1 : 0);
}

std::ostream& operator<<(std::ostream& os, const LegacyPin& p)
{
    return os << "LegacyPin(display " << p.display << ", " << (p.side ? p.side->raw() : "whole") << ")";
}

// Returns a copy, so changing the result does not change the stored home.
std::optional<AppHome> AppHomes::home(std::string_view bundleID) const
{
    const auto it = homes.find(std::string(bundleID));
    if (it == homes.end())
        return std::nullopt;
    return it->second;
}

void AppHomes::setHome(std::string_view bundleID, std::optional<AppHome> home)
{
    if (home)
        homes.insert_or_assign(std::string(bundleID), *std::move(home));
    else
        homes.erase(std::string(bundleID));
}

void AppHomes::set(
    std::string_view bundleID, const std::optional<HomeDisplay>& display, const std::optional<HomeArea>& area)
{
    // An area given without a display is dropped along with the home.
    setHome(bundleID, display ? std::optional(AppHome { *display, area }) : std::nullopt);
}

void AppHomes::clear(std::string_view bundleID)
{
    homes.erase(std::string(bundleID));
}

BundleMap<ResolvedHome> AppHomes::resolve(const std::vector<HomeDisplay>& displays) const
{
    BundleMap<ResolvedHome> result;
    for (const auto& [bundleID, home] : homes) {
        // Homes without a match are skipped in the result only; they stay in `homes` and bind
        // again once their display is in the list.
        if (const auto index = findDisplay(displays, home.display))
            result.emplace(bundleID, ResolvedHome { *index, home.area });
    }
    return result;
}

AppHomes::Migration AppHomes::migrate(
    const BundleMap<LegacyPin>& pins, const AppHomes& into, const std::vector<HomeDisplay>& live)
{
    // Starting from a copy of `into` is what lets existing homes win over pins.
    Migration result { into, {} };
    // Signed, because a stored pin index may be negative and an unsigned comparison would turn -1
    // into a huge number.
    const auto displayCount = static_cast<std::int64_t>(live.size());
    for (const auto& [bundleID, pin] : pins) {
        // Tested before the range, so the pin of an application with a home does not reach
        // `leftover` even when its index is out of range.
        if (result.homes.homes.contains(bundleID))
            continue;
        // With two live displays, pins to 0 and 1 become homes, while pins to -1 or 2 are left
        // over.
        if (pin.display < 0 || pin.display >= displayCount)
            result.leftover.emplace(bundleID, pin);
        else
            result.homes.homes.emplace(bundleID, AppHome { live[static_cast<std::size_t>(pin.display)], pin.area() });
    }
    return result;
}

BundleMap<ResolvedHome> AppHomes::effective(
    const BundleMap<ResolvedHome>& resolved, const BundleMap<LegacyPin>& pins, int displayCount)
{
    BundleMap<ResolvedHome> result = resolved;
    for (const auto& [bundleID, pin] : pins) {
        // An application whose home display is absent is not in `resolved`, so its pin can still
        // apply. The range test also makes the narrowing to int below lossless.
        if (result.contains(bundleID) || pin.display < 0 || pin.display >= displayCount)
            continue;
        result.emplace(bundleID, ResolvedHome { static_cast<int>(pin.display), pin.area() });
    }
    return result;
}

std::optional<std::string> AppHomes::data() const
{
    // Created as an object explicitly, so that having no homes still writes the object that load()
    // requires.
    base::json::Value byApp = base::json::Value::object();
    for (const auto& [bundleID, home] : homes)
        byApp[bundleID] = home.encode();
    const base::json::Value root { { "homes", std::move(byApp) } };
    return base::json::write(root, base::json::Layout::compact);
}

AppHomes AppHomes::load(const std::optional<std::string>& data)
{
    if (!data)
        return {};
    const auto parsed = base::json::parse(*data);
    if (!parsed)
        return {};
    // The result is built inside the call, so if the third entry fails, the two already read are
    // discarded with it and no partial set gets out.
    auto decoded = base::json::decode([&] {
        AppHomes result;
        for (const auto& [bundleID, home] : base::json::asObject(base::json::required(*parsed, "homes")).items())
            result.homes.insert_or_assign(bundleID, AppHome::decode(home));
        return result;
    });
    if (!decoded)
        return {};
    return std::move(decoded).value();
}

bool operator==(const AppHomes& a, const AppHomes& b)
{
    return sameEntries(a.homes, b.homes);
}

std::ostream& operator<<(std::ostream& os, const AppHomes& h)
{
    // Sorted, so that failures print the same way every time.
    std::map<std::string, const AppHome*> sorted;
    // Pointers avoid copying each home; they stay valid because `h` is not changed while printing.
    for (const auto& [bundleID, home] : h.homes)
        sorted.emplace(bundleID, &home);
    os << "AppHomes{";
    for (const auto& [bundleID, home] : sorted)
        os << " " << bundleID << ": " << *home;
    return os << " }";
}

} // namespace quorvel
