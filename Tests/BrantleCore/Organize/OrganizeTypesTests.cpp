/*
 * Checks the value types behind the planning: lookups in a plan, slots as fractions of a display,
 * and the stored forms of pins and settings. Application identifiers are compared as Unicode
 * texts, so a composed and a decomposed accent name the same application in lookups, map keys and
 * equality. Reading stored text falls back to a default or to an empty map when the text is
 * missing or malformed. Conversions to raw values, JSON and home types are checked in both
 * directions where both exist.
 */
#include "BrantleCore/Organize/OrganizeTypes.h"

#include "Base/Json.h"

#include <gtest/gtest.h>

#include <unordered_set>

using base::Point;
using base::Rect;
using base::WindowId;
using brantle::AreaSide;
using brantle::AreaSlot;
using brantle::OrganizeArea;
using brantle::OrganizePin;
using brantle::OrganizePlan;
using brantle::OrganizeRanking;
using brantle::OrganizeSkip;
using brantle::PileStyle;
using quorvel::HomeArea;
using quorvel::HomeRect;
using quorvel::HomeSide;

namespace {

// Plan lookups depend just on the frame and the applications, so the other fields get fixed
// values.
OrganizeArea area(Rect frame, std::vector<std::string> apps)
{
    return OrganizeArea { 0, AreaSlot::half(AreaSide::first), frame, std::move(apps), false, false, {} };
}

} // namespace

TEST(OrganizePlan, AreaForAppAndAtAPoint)
{
    OrganizePlan plan;
    plan.areas = {
        area({ 0, 0, 100, 100 }, { "com.a" }),
        area({ 100, 0, 100, 100 }, { "com.b", "com.caf\u00e9" }),
        area({ 50, 50, 100, 100 }, { "com.b" }),
    };
    // The result is an index into `areas`, and the first match wins when an application has
    // several areas.
    EXPECT_EQ(plan.areaForApp("com.b"), 1u) << "the first of two areas";
    // The plan stores the accented letter as one code point and the query spells it as "e" plus a
    // combining accent. A comparison of bytes would find nothing.
    EXPECT_EQ(plan.areaForApp("com.cafe\u0301"), 1u) << "canonically equal identifier";
    EXPECT_EQ(plan.areaForApp("com.none"), std::nullopt);

    // Areas include their left edge but not their right one, so x 100 lies outside the area from 0
    // to 100 and inside the next. Without this rule a point on a shared edge would belong to both.
    EXPECT_EQ(plan.areaAt(Point { 100, 10 }), 1u) << "a shared edge belongs to the area it starts";
    EXPECT_EQ(plan.areaAt(Point { 99.9, 10 }), 0u);
    // (120, 60) lies in the second and the third area, and the order in `areas` decides.
    EXPECT_EQ(plan.areaAt(Point { 120, 60 }), 1u) << "overlap: the earlier area";
    EXPECT_EQ(plan.areaAt(Point { 60, 120 }), 2u);
    EXPECT_EQ(plan.areaAt(Point { 300, 300 }), std::nullopt);
}

TEST(AreaSlot, UnitSquareFollowsTheDisplaysProportions)
{
    using A = AreaSide;
    struct Row {
        const char* name;
        AreaSlot slot;
        double aspect;
        HomeRect unit;
    };
    // The aspect is width divided by height, and each split goes across the longer side of the
    // piece at hand, with a square split side by side. At 1.6 a left half measures 0.8 by 1, so
    // its quarters lie one above the other. At 0.5 the top half is exactly square, and at 4 a half
    // measures 2 by 1; both are split side by side. A custom slot ignores the aspect.
    const Row rows[] = {
        { "second half of a square display", AreaSlot::half(A::second), 1, { 0.5, 0, 0.5, 1 } },
        { "second half of a portrait display", AreaSlot::half(A::second), 0.5, { 0, 0.5, 1, 0.5 } },
        { "a 16:10 left half is split top and bottom", AreaSlot::quarter(A::first, A::second), 1.6,
            { 0, 0.5, 0.5, 0.5 } },
        { "a square top half of a portrait display is split side by side", AreaSlot::quarter(A::first, A::second), 0.5,
            { 0.5, 0, 0.5, 0.5 } },
        { "a wide half of an ultra-wide display is split side by side", AreaSlot::quarter(A::second, A::first), 4,
            { 0.5, 0, 0.25, 1 } },
        { "custom is itself", AreaSlot::custom({ 0.1, 0.2, 0.3, 0.4 }), 1.6, { 0.1, 0.2, 0.3, 0.4 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.slot.unit(row.aspect), row.unit);
    }
}

// The order of a quarter's two sides matters: the half comes first, then the part of it. Using
// second and first here would reveal a swap.
TEST(AreaSlot, HomeAreasMatchCaseByCase)
{
    EXPECT_EQ(AreaSlot::half(AreaSide::second).homeArea(), HomeArea::half(HomeSide::second));
    EXPECT_EQ(AreaSlot::quarter(AreaSide::second, AreaSide::first).homeArea(),
        HomeArea::quarter(HomeSide::second, HomeSide::first));
    EXPECT_EQ(AreaSlot::custom({ 0, 0, 0.5, 1 }).homeArea(), HomeArea::rect({ 0, 0, 0.5, 1 }));
    EXPECT_TRUE(AreaSlot::half(AreaSide::first).isHalf());
    EXPECT_FALSE(AreaSlot::quarter(AreaSide::first, AreaSide::first).isHalf());
}

TEST(OrganizePin, JsonFormAndTheStoredMap)
{
    // A missing side is left out when encoding, and an explicit null is accepted when reading;
    // both mean no side.
    EXPECT_EQ((OrganizePin { 2, std::nullopt }.encode().dump()), R"({"display":2})");
    EXPECT_EQ((OrganizePin { 0, AreaSide::second }.encode().dump()), R"({"display":0,"side":"second"})");

    const auto pins
        = OrganizePin::loadAll(R"({"com.a":{"display":1,"side":null},"com.b":{"display":0,"side":"first"}})");
    const quorvel::BundleMap<OrganizePin> expected { { "com.a", { 1, std::nullopt } },
        { "com.b", { 0, AreaSide::first } } };
    EXPECT_EQ(pins, expected);
    EXPECT_EQ(OrganizePin::loadAll(OrganizePin::data(expected)), expected);

    // Loading is all or nothing. In the first text "com.a" is well formed, yet the missing display
    // of "com.b" empties the whole map. An unknown side, a display given as text and a top level
    // that is not an object are refused in the same way.
    for (const char* bad : { R"({"com.a":{"display":1},"com.b":{"side":"first"}})",
             R"({"com.a":{"display":1,"side":"left"}})", R"({"com.a":{"display":"1"}})", R"([])", "not json" }) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(OrganizePin::loadAll(std::string(bad)).empty());
    }
    EXPECT_TRUE(OrganizePin::loadAll(std::nullopt).empty());
}

TEST(OrganizePin, AnIdThatIsNotUtf8NoLongerLosesEveryPin)
{
    // Regression: one Latin-1 byte in an application id made the pins encode to nothing.
    const quorvel::BundleMap<OrganizePin> pins { { "com.\xff", { 0, std::nullopt } },
        { "com.b", { 1, AreaSide::first } } };
    const auto data = OrganizePin::data(pins);
    ASSERT_TRUE(data.has_value());
    // The byte that is not UTF-8 is replaced by U+FFFD, written here as its three bytes. That pin
    // comes back under a changed key, and the pin of "com.b" survives unharmed.
    const quorvel::BundleMap<OrganizePin> expected { { "com.\xEF\xBF\xBD", { 0, std::nullopt } },
        { "com.b", { 1, AreaSide::first } } };
    EXPECT_EQ(OrganizePin::loadAll(data), expected);
}

TEST(OrganizePin, ConvertsToAndFromLegacyPins)
{
    // Converting there and back must be lossless, and a pin without a side must not gain one on
    // the way.
    const OrganizePin pin { 3, AreaSide::second };
    EXPECT_EQ(pin.legacy(), (quorvel::LegacyPin { 3, HomeSide::second }));
    EXPECT_EQ(OrganizePin::from(pin.legacy()), pin);
    EXPECT_EQ((OrganizePin { 1, std::nullopt }.legacy()), (quorvel::LegacyPin { 1, std::nullopt }));
}

TEST(OrganizeEnums, RawValuesAndStoredSettings)
{
    // Raw names are matched exactly, including case. `fromRaw` reports an unknown name as no
    // value, while `setting` replaces it with the default, `windowCount` for the ranking and
    // `cascade` for the pile style.
    EXPECT_EQ(OrganizeRanking::fromRaw("recency"), OrganizeRanking::recency);
    EXPECT_EQ(OrganizeRanking::fromRaw("Recency"), std::nullopt);
    EXPECT_EQ(OrganizeRanking::setting(std::nullopt), OrganizeRanking::windowCount);
    EXPECT_EQ(OrganizeRanking::setting("bogus"), OrganizeRanking::windowCount);
    EXPECT_EQ(OrganizeRanking::setting("recency"), OrganizeRanking::recency);
    EXPECT_EQ(PileStyle::setting("stack"), PileStyle::stack);
    EXPECT_EQ(PileStyle::setting("cascade"), PileStyle::cascade);
    EXPECT_EQ(PileStyle::setting("STACK"), PileStyle::cascade);
    EXPECT_EQ(PileStyle::setting(std::nullopt), PileStyle::cascade);
    // Runs over `allCases`, so a new reason takes part in the round trip as soon as it is listed
    // there.
    for (OrganizeSkip skip : OrganizeSkip::allCases())
        EXPECT_EQ(OrganizeSkip::fromRaw(skip.raw()), skip);
    EXPECT_EQ(OrganizeSkip::fromRaw("hidden"), std::nullopt);
    EXPECT_EQ(AreaSide::fromRaw("second"), AreaSide::second);
    EXPECT_EQ(AreaSide::from(HomeSide::second).home(), HomeSide::second);
}

TEST(OrganizeEnums, HashableByCase)
{
    // The set merges cases that compare equal, so its size matches the expected number just when
    // all cases are distinct. `std::decay_t` is needed because `decltype(cases)` is a const
    // reference, which has no `value_type`.
    const auto distinct = [](const auto& cases) {
        std::unordered_set<typename std::decay_t<decltype(cases)>::value_type> set(cases.begin(), cases.end());
        return set.size();
    };
    // These counts are fixed, so adding a case to one of the types means updating its line.
    EXPECT_EQ(distinct(AreaSide::allCases()), 2u);
    EXPECT_EQ(distinct(OrganizeRanking::allCases()), 2u);
    EXPECT_EQ(distinct(PileStyle::allCases()), 2u);
    EXPECT_EQ(distinct(OrganizeSkip::allCases()), 5u);
}

TEST(OrganizeSettings, EqualityComparesIdentifiersAsUnicodeTexts)
{
    // Puts the identifier into all three places that hold one, so the equality fails if any of
    // them compares bytes.
    const auto settings = [](const std::string& bundleID) {
        brantle::OrganizeSettings s;
        s.excluded = { bundleID };
        s.pins = { { bundleID, OrganizePin { 1, AreaSide::first } } };
        s.homes = { { bundleID, quorvel::ResolvedHome { 0, std::nullopt } } };
        return s;
    };
    EXPECT_EQ(settings("com.caf\u00e9"), settings("com.cafe\u0301"));
    EXPECT_NE(settings("com.caf\u00e9"), settings("com.cafe"));
    auto otherPin = settings("com.caf\u00e9");
    // The entry was stored with the composed spelling and is found with the decomposed one; `at`
    // would throw if the keys differed. Changing just the side then shows that equality looks at
    // the pins' values as well as their keys.
    otherPin.pins.at("com.cafe\u0301").side = AreaSide::second;
    EXPECT_NE(otherPin, settings("com.cafe\u0301"));
}
