#pragma once
// The values that the organize planner takes in and hands back: window facts,
// settings (with the legacy per-application pins), the slots an area can take
// on a display, the planned areas and the plan, and the planner window's drop
// targets. Frames are screen points, top-left origin, y down; slots that are
// free rectangles lie in their display's unit square.

#include "Base/CaseNames.h"
#include "Base/Ids.h"
#include "Base/JsonValue.h"
#include "Base/Rect.h"
#include "BrantleCore/Scan/WindowFacts.h"
#include "QuorvelCore/AppHomes.h"
#include "QuorvelCore/BundleMap.h"
#include "QuorvelCore/HomeArea.h"
#include "QuorvelCore/HomeRect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brantle {

// Which part of a split: `first` is the left or top part, `second` the right
// or bottom part. Raw value = case name.
class AreaSide {
public:
    enum Case : std::uint8_t { first, second };

    constexpr AreaSide(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<AreaSide, 2> allCases() { return { first, second }; }
    static std::optional<AreaSide> fromRaw(std::string_view raw);
    std::string_view raw() const { return m_case == first ? "first" : "second"; }

    quorvel::HomeSide home() const { return m_case == first ? quorvel::HomeSide::first : quorvel::HomeSide::second; }
    static AreaSide from(quorvel::HomeSide side) { return side == quorvel::HomeSide::first ? first : second; }

    friend void PrintTo(AreaSide s, std::ostream* os) { *os << s.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << AreaSide(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, AreaSide s) { return os << s.raw(); }

private:
    Case m_case;
};

// Which applications get the first areas. Stored as its raw value under
// "organizeRanking"; a missing or unknown value reads as `windowCount`.
class OrganizeRanking {
public:
    // `windowCount`: most windows first; `recency`: frontmost window first.
    enum Case : std::uint8_t { windowCount, recency };

    constexpr OrganizeRanking(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<OrganizeRanking, 2> allCases() { return { windowCount, recency }; }
    static std::optional<OrganizeRanking> fromRaw(std::string_view raw);
    // The stored setting: an unknown or missing value is `windowCount`.
    static OrganizeRanking setting(const std::optional<std::string>& raw);
    std::string_view raw() const { return m_case == windowCount ? "windowCount" : "recency"; }

    friend void PrintTo(OrganizeRanking r, std::ostream* os) { *os << r.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << OrganizeRanking(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, OrganizeRanking r) { return os << r.raw(); }

private:
    Case m_case;
};

// How the windows of one area are placed. Stored under "pileStyle"; anything
// but "stack" reads as `cascade`.
class PileStyle {
public:
    enum Case : std::uint8_t { cascade, stack };

    constexpr PileStyle(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<PileStyle, 2> allCases() { return { cascade, stack }; }
    static std::optional<PileStyle> fromRaw(std::string_view raw);
    static PileStyle setting(const std::optional<std::string>& raw);
    std::string_view raw() const { return m_case == cascade ? "cascade" : "stack"; }

    friend void PrintTo(PileStyle s, std::ostream* os) { *os << s.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << PileStyle(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, PileStyle s) { return os << s.raw(); }

private:
    Case m_case;
};

// Why a window is left alone by an organize run.
class OrganizeSkip {
public:
    enum Case : std::uint8_t { minimized, fullScreen, otherSpace, excluded, noFrame };

    constexpr OrganizeSkip(Case c)
        : m_case(c)
    {
    }
    constexpr operator Case() const { return m_case; }

    static constexpr std::array<OrganizeSkip, 5> allCases()
    {
        return { minimized, fullScreen, otherSpace, excluded, noFrame };
    }
    static std::optional<OrganizeSkip> fromRaw(std::string_view raw);
    std::string_view raw() const;

    friend void PrintTo(OrganizeSkip s, std::ostream* os) { *os << s.raw(); }
    friend void PrintTo(Case c, std::ostream* os) { *os << OrganizeSkip(c).raw(); }
    friend std::ostream& operator<<(std::ostream& os, OrganizeSkip s) { return os << s.raw(); }

private:
    Case m_case;
};

// A legacy pin of an application to a display index and optionally a half of
// it; superseded by homes and read only to be migrated. The settings keep all
// pins as one JSON object of bundle identifier -> pin under "organizePins".
struct OrganizePin {
    std::int64_t display = 0;
    std::optional<AreaSide> side;

    quorvel::LegacyPin legacy() const;
    static OrganizePin from(const quorvel::LegacyPin& pin);

    // {"display", "side" (only when present)}; `decode` throws base::json::DecodeError.
    base::json::Value encode() const;
    static OrganizePin decode(const base::json::Value& value);

    // The stored map: anything that does not decode in full reads as no pins.
    static quorvel::BundleMap<OrganizePin> loadAll(const std::optional<std::string>& data);
    // Compact JSON with sorted keys; bytes that are not valid UTF-8 are written
    // as U+FFFD. Always a value (the optional is the settings store's form).
    static std::optional<std::string> data(const quorvel::BundleMap<OrganizePin>& pins);

    friend bool operator==(const OrganizePin&, const OrganizePin&) = default;
};

std::size_t hashValue(const OrganizePin& p);
std::ostream& operator<<(std::ostream& os, const OrganizePin& p);

// One window as the planner sees it: the scan's facts (the planner ignores
// `remembered`) and its place in the front-to-back order.
struct OrganizeWindow : WindowFacts {
    static constexpr std::int64_t notInFrontToBackList = std::numeric_limits<std::int64_t>::max();

    // Front-to-back position among the on-screen windows, 0 frontmost.
    std::int64_t order = notInFrontToBackList;

    friend bool operator==(const OrganizeWindow&, const OrganizeWindow&) = default;
};

// The inputs of one planner run other than windows and displays.
struct OrganizeSettings {
    OrganizeRanking ranking = OrganizeRanking::windowCount;
    PileStyle style = PileStyle::cascade;
    quorvel::BundleSet excluded;
    quorvel::BundleMap<OrganizePin> pins;
    // Homes resolved against the current displays.
    quorvel::BundleMap<quorvel::ResolvedHome> homes;
    // Points left at display edges and between areas.
    double gap = 8;
    // Largest offset between cascaded windows, in points.
    double step = 28;

    // Bundle identifiers compare as Unicode texts.
    friend bool operator==(const OrganizeSettings& a, const OrganizeSettings& b);
};

// The place of an area on its display.
class AreaSlot {
public:
    struct Half {
        AreaSide side;
        friend bool operator==(const Half&, const Half&) = default;
    };
    // The half, then the part of that half.
    struct Quarter {
        AreaSide half;
        AreaSide part;
        friend bool operator==(const Quarter&, const Quarter&) = default;
    };
    // A free rectangle of the display's unit square.
    struct Custom {
        quorvel::HomeRect rect;
        friend bool operator==(const Custom&, const Custom&) = default;
    };
    using Value = std::variant<Half, Quarter, Custom>;

    static AreaSlot half(AreaSide side) { return AreaSlot(Half { side }); }
    static AreaSlot quarter(AreaSide half, AreaSide part) { return AreaSlot(Quarter { half, part }); }
    static AreaSlot custom(const quorvel::HomeRect& rect) { return AreaSlot(Custom { rect }); }

    const Value& value() const { return m_value; }
    bool isHalf() const { return std::holds_alternative<Half>(m_value); }
    quorvel::HomeArea homeArea() const;
    // The slot in the display's unit square; `aspect` = display width / height
    // decides whether a rectangle is halved side by side or one above the other.
    quorvel::HomeRect unit(double aspect) const;

    friend bool operator==(const AreaSlot&, const AreaSlot&) = default;
    friend void PrintTo(const AreaSlot& s, std::ostream* os);
    friend std::ostream& operator<<(std::ostream& os, const AreaSlot& s);

private:
    explicit AreaSlot(Value value)
        : m_value(value)
    {
    }

    Value m_value;
};

std::size_t hashValue(const AreaSlot& s);

// A half or quarter of a display onto which the planner window lets the user drop an application.
struct OrganizeHomeTarget {
    int display = 0;
    AreaSlot slot;
    base::Rect frame;
    // A half; false for a quarter.
    bool big = false;

    quorvel::HomeArea area() const { return slot.homeArea(); }

    friend bool operator==(const OrganizeHomeTarget&, const OrganizeHomeTarget&) = default;
};

// One planned area.
struct OrganizeArea {
    int display = 0;
    AreaSlot slot;
    base::Rect frame;
    // Bundle identifiers in the planner's order.
    std::vector<std::string> apps;
    // The catch-all area of the applications that found no area of their own.
    bool shared = false;
    // Placed by an application home or pin.
    bool pinned = false;
    // The windows piled here, in pile order (frontmost first).
    std::vector<base::WindowId> windows;

    friend bool operator==(const OrganizeArea&, const OrganizeArea&) = default;
};

std::ostream& operator<<(std::ostream& os, const OrganizeArea& a);

// The result of one planner run. A window is in at most one of `targets` and
// `skipped`; a window whose application got no area is in neither.
struct OrganizePlan {
    std::vector<OrganizeArea> areas;
    std::map<base::WindowId, base::Rect> targets;
    std::map<base::WindowId, OrganizeSkip> skipped;

    // The first area whose applications include `bundleID`.
    std::optional<std::size_t> areaForApp(std::string_view bundleID) const;
    // The first area whose frame contains `point` (left and top edges inside).
    std::optional<std::size_t> areaAt(base::Point point) const;

    friend bool operator==(const OrganizePlan&, const OrganizePlan&) = default;
};

} // namespace brantle

template <> struct std::hash<brantle::AreaSide> : base::CaseHash<brantle::AreaSide> {
};
template <> struct std::hash<brantle::OrganizeRanking> : base::CaseHash<brantle::OrganizeRanking> {
};
template <> struct std::hash<brantle::PileStyle> : base::CaseHash<brantle::PileStyle> {
};
template <> struct std::hash<brantle::OrganizeSkip> : base::CaseHash<brantle::OrganizeSkip> {
};
template <> struct std::hash<brantle::OrganizePin> {
    std::size_t operator()(const brantle::OrganizePin& p) const noexcept { return brantle::hashValue(p); }
};
template <> struct std::hash<brantle::AreaSlot> {
    std::size_t operator()(const brantle::AreaSlot& s) const noexcept { return brantle::hashValue(s); }
};
