#pragma once
// Application homes: the display (remembered by identity, so a home survives
// the display being plugged in again in another order) and optionally the
// place on it where an application's windows go, their stored JSON form, their
// binding to the displays attached now, and the migration of the older
// per-application pins. Plain values: the settings store owns the homes.

#include "Base/JsonValue.h"
#include "QuorvelCore/BundleMap.h"
#include "QuorvelCore/HomeArea.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A display as a home remembers it. Sizes are whole points.
struct HomeDisplay {
    std::optional<std::string> uuid;
    std::string name;
    std::int64_t width = 0;
    std::int64_t height = 0;

    // By `uuid` alone when both have one, else by name and size.
    bool matches(const HomeDisplay& other) const;

    // {"uuid" (only when present), "name", "width", "height"}; `decode` throws base::json::DecodeError.
    base::json::Value encode() const;
    static HomeDisplay decode(const base::json::Value& value);

    friend bool operator==(const HomeDisplay& a, const HomeDisplay& b);
};

std::size_t hashValue(const HomeDisplay& d);
std::ostream& operator<<(std::ostream& os, const HomeDisplay& d);

// One application's home; no area means anywhere on that display.
struct AppHome {
    HomeDisplay display;
    std::optional<HomeArea> area;

    // {"display", "area" (the descriptor, only when present)}; an area text that
    // does not read fails the decoding.
    base::json::Value encode() const;
    static AppHome decode(const base::json::Value& value);

    friend bool operator==(const AppHome&, const AppHome&) = default;
};

std::ostream& operator<<(std::ostream& os, const AppHome& h);

// A home bound to the displays attached now: `display` indexes the caller's
// display list. Lives for one organize run or planner view; never stored.
struct ResolvedHome {
    int display = 0;
    std::optional<HomeArea> area;

    friend bool operator==(const ResolvedHome&, const ResolvedHome&) = default;
};

std::size_t hashValue(const ResolvedHome& h);
std::ostream& operator<<(std::ostream& os, const ResolvedHome& h);

// An older pin of an application to a display index and optionally a half of it.
struct LegacyPin {
    std::int64_t display = 0;
    std::optional<HomeSide> side;

    // The half of the side; none for the whole display.
    std::optional<HomeArea> area() const;

    friend bool operator==(const LegacyPin&, const LegacyPin&) = default;
};

std::size_t hashValue(const LegacyPin& p);
std::ostream& operator<<(std::ostream& os, const LegacyPin& p);

struct AppHomes {
    static constexpr std::string_view storageKey = "organizeHomes";
    static constexpr std::string_view legacyPinsKey = "organizePins";

    // At most one home per application.
    BundleMap<AppHome> homes;

    bool isEmpty() const { return homes.empty(); }

    std::optional<AppHome> home(std::string_view bundleID) const;
    // Replaces the application's home; none removes it.
    void setHome(std::string_view bundleID, std::optional<AppHome> home);
    // With a display the application's home becomes that display and area;
    // without one its home is removed.
    void set(std::string_view bundleID, const std::optional<HomeDisplay>& display, const std::optional<HomeArea>& area);
    void clear(std::string_view bundleID);
    void clearAll() { homes.clear(); }

    // The homes whose display is attached, bound to its index in `displays` (the
    // caller's order). A `uuid` match anywhere wins over an earlier display that
    // only matches by name and size; homes of absent displays are left out.
    BundleMap<ResolvedHome> resolve(const std::vector<HomeDisplay>& displays) const;

    struct Migration;
    // Turns pins into homes on the live displays. An application that already
    // has a home keeps it and its pin is dropped.
    static Migration migrate(
        const BundleMap<LegacyPin>& pins, const AppHomes& into, const std::vector<HomeDisplay>& live);

    // Resolved homes, and for applications without one their pin when its
    // display index is below `displayCount`.
    static BundleMap<ResolvedHome> effective(
        const BundleMap<ResolvedHome>& resolved, const BundleMap<LegacyPin>& pins, int displayCount);

    // Compact JSON with sorted keys: {"homes": {bundle id: home}}. Bytes that
    // are not valid UTF-8 are written as U+FFFD, so one odd name never costs the
    // other homes; always a value (the optional is the settings store's form).
    std::optional<std::string> data() const;
    // Anything that does not decode in full reads as no homes at all.
    static AppHomes load(const std::optional<std::string>& data);

    // The same applications (canonically equal identifiers) with equal homes.
    friend bool operator==(const AppHomes& a, const AppHomes& b);
};

struct AppHomes::Migration {
    AppHomes homes;
    // Pins whose display index is not in the live list; kept for a later run.
    BundleMap<LegacyPin> leftover;
};

std::ostream& operator<<(std::ostream& os, const AppHomes& h);

} // namespace quorvel

template <> struct std::hash<quorvel::HomeDisplay> {
    std::size_t operator()(const quorvel::HomeDisplay& d) const noexcept { return quorvel::hashValue(d); }
};
template <> struct std::hash<quorvel::ResolvedHome> {
    std::size_t operator()(const quorvel::ResolvedHome& h) const noexcept { return quorvel::hashValue(h); }
};
template <> struct std::hash<quorvel::LegacyPin> {
    std::size_t operator()(const quorvel::LegacyPin& p) const noexcept { return quorvel::hashValue(p); }
};
