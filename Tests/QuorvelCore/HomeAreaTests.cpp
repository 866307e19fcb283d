/*
 * Checks that a HomeArea and its descriptor text convert into each other, and that the same text
 * serves as the JSON form. Reading goes through fromDescriptor, which gives no value for bad text,
 * while decode turns the same case into an error with a message. The rows are looped over under
 * SCOPED_TRACE, so a failure names the text that caused it.
 */
#include "QuorvelCore/HomeArea.h"

#include "Base/Json.h"

#include <gtest/gtest.h>

using quorvel::HomeArea;
using quorvel::HomeRect;
using quorvel::HomeSide;

TEST(HomeArea, DescriptorTextsThatRead)
{
    struct Row {
        const char* text;
        HomeArea area;
    };
    // Reading is looser than writing: colons before the kind and empty pieces between commas are
    // dropped, and +2 and -0 pass as integers. So "::cell:,3,4," reads as cell 3,4.
    const Row rows[] = {
        { "half:first", HomeArea::half(HomeSide::first) },
        { "quarter:second,first", HomeArea::quarter(HomeSide::second, HomeSide::first) },
        { "column:0", HomeArea::column(0) },
        { "column:+2", HomeArea::column(2) },
        { "column:-0", HomeArea::column(0) },
        { "cell:2,1", HomeArea::cell(2, 1) },
        { "columnHalf:1,second", HomeArea::columnHalf(1, HomeSide::second) },
        { "rect:0.5,0.0,0.5,1.0", HomeArea::rect({ 0.5, 0, 0.5, 1 }) },
        { "quarter:first,,second", HomeArea::quarter(HomeSide::first, HomeSide::second) },
        { ":half:first", HomeArea::half(HomeSide::first) },
        { "::cell:,3,4,", HomeArea::cell(3, 4) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(HomeArea::fromDescriptor(row.text), row.area);
    }
}

TEST(HomeArea, DescriptorTextsThatGiveNoArea)
{
    // Arguments must fit in type, count and order, and letter case matters. In "half::first" the
    // second colon is not skipped as a leading one would be, and "rect:2,0,1,1" fails because it
    // lies outside the unit square.
    for (const char* text : { "half:third", "half:first,second", "quarter:first", "column:-1", "column:x", "cell:1",
             "half:", "half", "", ":", "HALF:first", "grid:1", "rect:2,0,1,1", "half::first", "columnHalf:first,1",
             "column:1.0", "cell:1,-2" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(HomeArea::fromDescriptor(text), std::nullopt);
    }
}

TEST(HomeArea, EveryCaseReadsBackFromItsDescriptor)
{
    // One third needs all its digits and 0.00005 is written with an exponent, so both show that a
    // rectangle comes back without loss.
    const HomeArea areas[] = {
        HomeArea::half(HomeSide::second),
        HomeArea::quarter(HomeSide::first, HomeSide::second),
        HomeArea::column(12),
        HomeArea::cell(0, 7),
        HomeArea::columnHalf(3, HomeSide::first),
        HomeArea::rect({ 1.0 / 3, 0.00005, 2.0 / 3, 0.5 }),
    };
    for (const HomeArea& area : areas) {
        SCOPED_TRACE(area.descriptor());
        EXPECT_EQ(HomeArea::fromDescriptor(area.descriptor()), area);
    }
    EXPECT_EQ(HomeArea::quarter(HomeSide::second, HomeSide::first).descriptor(), "quarter:second,first");
    EXPECT_EQ(HomeArea::column(2).descriptor(), "column:2");
    EXPECT_EQ(HomeArea::rect({ 0, 0, 0.5, 1 }).descriptor(), "rect:0.0,0.0,0.5,1.0");
}

TEST(HomeArea, EqualityIsExactAndHashingAgrees)
{
    EXPECT_NE(HomeArea::rect({ 0, 0, 0.5, 1 }), HomeArea::rect({ 0, 0, 0.5000001, 1 }));
    EXPECT_NE(HomeArea::column(1), HomeArea::cell(1, 0));
    // The kind is part of the value, so the same side in another kind of area does not compare
    // equal.
    EXPECT_NE(HomeArea::half(HomeSide::first), HomeArea::columnHalf(0, HomeSide::first));
    EXPECT_EQ(std::hash<HomeArea> {}(HomeArea::cell(2, 1)), std::hash<HomeArea> {}(HomeArea::cell(2, 1)));
    EXPECT_EQ(HomeArea::rect({ 0.1, 0.2, 0.3, 0.4 }).rect(), (HomeRect { 0.1, 0.2, 0.3, 0.4 }));
    // A half has no rectangle of its own to return; rect() does not work one out for it.
    EXPECT_EQ(HomeArea::half(HomeSide::first).rect(), std::nullopt);
}

TEST(HomeArea, JsonFormIsTheDescriptorAndAnUnknownTextFails)
{
    const auto area = HomeArea::columnHalf(1, HomeSide::second);
    EXPECT_EQ(area.encode(), "columnHalf:1,second");
    const auto decoded = base::json::decode([&] { return HomeArea::decode(area.encode()); });
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, area);
    const auto unknown = base::json::decode([] { return HomeArea::decode("half:middle"); });
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "unknown area half:middle");
    EXPECT_FALSE(base::json::decode([] { return HomeArea::decode(3); }).ok());
}

TEST(HomeSide, RawValuesAreTheCaseNames)
{
    EXPECT_EQ(HomeSide::fromRaw("first"), HomeSide::first);
    EXPECT_EQ(HomeSide::fromRaw("second"), HomeSide::second);
    EXPECT_EQ(HomeSide::fromRaw("First"), std::nullopt);
    EXPECT_EQ(HomeSide(HomeSide::second).raw(), "second");
}
