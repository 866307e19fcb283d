/*
 * Checks that a unit rectangle survives a trip through JSON, that reading refuses incomplete or
 * mistyped objects, and that its hash agrees with its equality. The remaining tests check how
 * width and height choose a screen class and its column count, and how class names are read.
 */
#include "VelmorCore/Geometry/ScreenClass.h"

#include "Base/Json.h"
#include "VelmorCore/Geometry/UnitRect.h"

#include <gtest/gtest.h>

#include <unordered_set>

using velmor::ScreenClass;
using velmor::UnitRect;
namespace json = base::json;

TEST(UnitRect, JsonKeepsAllFourFields)
{
    // These values are exact in binary, so the written text is short and the comparison after
    // reading needs no tolerance.
    const UnitRect u { 0.25, 0.5, 0.5, 0.125 };
    const auto back = UnitRect::fromJson(u.toJson());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, u);
    // Keys are written in alphabetical order, not in field order, and the text ends with a
    // newline.
    EXPECT_EQ(json::write(u.toJson()), "{\n  \"h\": 0.125,\n  \"w\": 0.5,\n  \"x\": 0.25,\n  \"y\": 0.5\n}\n");
}

TEST(UnitRect, JsonReadingIsStrict)
{
    struct Row {
        const char* name;
        const char* text;
        bool ok;
    };
    const Row rows[] = {
        { "all four", R"({"x": 0, "y": 0, "w": 1, "h": 1})", true },
        { "unknown keys are ignored", R"({"x": 0, "y": 0, "w": 1, "h": 1, "z": "?"})", true },
        { "missing h", R"({"x": 0, "y": 0, "w": 1})", false },
        { "w as text", R"({"x": 0, "y": 0, "w": "1", "h": 1})", false },
        { "null y", R"({"x": 0, "y": null, "w": 1, "h": 1})", false },
        { "not an object", "[0, 0, 1, 1]", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = json::parse(row.text);
        // Each text is valid JSON, so a refusal in the table comes from reading the rectangle and
        // not from the parser.
        ASSERT_TRUE(value.ok());
        EXPECT_EQ(UnitRect::fromJson(*value).ok(), row.ok);
    }
}

TEST(UnitRect, EqualityAndHashUseAllFields)
{
    // The last two rectangles differ only in y, and the first two only in h.
    const std::unordered_set<UnitRect> set { UnitRect::full, { 0, 0, 1, 0.5 }, { 0, 0.5, 1, 0.5 } };
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains(UnitRect { 0, 0, 1, 1 }));
    EXPECT_FALSE(set.contains(UnitRect { 0, 0, 0.5, 1 }));
    // Zero and negative zero compare equal but have different bits. A hash over the raw bits would
    // break the rule that equal keys hash alike.
    EXPECT_EQ(std::hash<UnitRect> {}({ 0.0, 0, 1, 1 }), std::hash<UnitRect> {}({ -0.0, 0, 1, 1 }));
}

TEST(ScreenClass, FollowsTheAspectRatioThresholds)
{
    struct Row {
        const char* name;
        double width, height;
        ScreenClass expected;
        int columns;
    };
    // The ratio thresholds 1, 2 and 3 belong to the class above them. For example, 3440 / 1440 is
    // about 2.39 and so wide. A height of zero or less gives no usable ratio and falls back to
    // standard.
    const Row rows[] = {
        { "portrait", 1080, 1920, ScreenClass::vertical, 1 },
        { "just below square", 999.9, 1000, ScreenClass::vertical, 1 },
        { "square is standard", 1000, 1000, ScreenClass::standard, 2 },
        { "16:9", 1920, 1080, ScreenClass::standard, 2 },
        { "just below 2", 1999.9, 1000, ScreenClass::standard, 2 },
        { "exactly 2 is wide", 2000, 1000, ScreenClass::wide, 3 },
        { "21:9", 3440, 1440, ScreenClass::wide, 3 },
        { "just below 3", 2999.9, 1000, ScreenClass::wide, 3 },
        { "exactly 3 is super wide", 3000, 1000, ScreenClass::superWide, 4 },
        { "32:9", 5120, 1440, ScreenClass::superWide, 4 },
        { "height 0", 5120, 0, ScreenClass::standard, 2 },
        { "negative height", 100, -50, ScreenClass::standard, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScreenClass c(row.width, row.height);
        EXPECT_EQ(c, row.expected);
        EXPECT_EQ(c.columns(), row.columns);
    }
}

TEST(ScreenClass, RawTextsAreExactCaseNames)
{
    ASSERT_EQ(ScreenClass::allCases.size(), 4u);
    const char* names[] = { "vertical", "standard", "wide", "superWide" };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(ScreenClass::allCases[i].raw(), names[i]);
        EXPECT_EQ(ScreenClass::fromRaw(names[i]), ScreenClass::allCases[i]);
    }
    // Names are matched exactly, with no folding of case and no trimming of spaces.
    for (const char* bad : { "superwide", "Wide", "", " wide" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ScreenClass::fromRaw(bad), std::nullopt);
    }
}
