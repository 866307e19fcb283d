/*
 * Checks a value type that holds one of several kinds of data and remembers which. The constructor
 * chosen from the C++ type fixes the kind, and accessors for another kind give an empty result or
 * null instead of converting. The exception is number(), which reads integers as well as reals.
 */
#include "VelmorCore/Stages/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using velmor::PropertyList;
using Kind = PropertyList::Kind;

TEST(PropertyList, EachValueKeepsTheKindItWasMadeWith)
{
    struct Row {
        const char* name;
        PropertyList value;
        Kind kind;
    };
    // C++ prefers turning a character pointer into bool over building a std::string, so text
    // literals need handling of their own to stay text. The unsigned value is too large for a
    // signed 32-bit integer.
    const Row rows[] = {
        { "true", true, Kind::boolean },
        { "a C string is text, not a boolean", "on", Kind::string },
        { "int", 7, Kind::integer },
        { "unsigned 32-bit", std::uint32_t { 4294967295u }, Kind::integer },
        { "double", 0.5, Kind::real },
        { "whole double stays real", 2.0, Kind::real },
        { "bytes", PropertyList::Bytes { 1, 2 }, Kind::bytes },
        { "date", base::Date(10), Kind::date },
        { "array", PropertyList::Array { 1, "a" }, Kind::array },
        { "default", PropertyList(), Kind::dictionary },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.kind(), row.kind);
    }
}

TEST(PropertyList, ABooleanIsNotANumber)
{
    const PropertyList yes = true;
    EXPECT_EQ(yes.boolean(), true);
    EXPECT_EQ(yes.number(), std::nullopt);
    EXPECT_EQ(yes.integer(), std::nullopt);
    // Equality includes the kind: true differs from 1, and below 1 differs from 1.0.
    EXPECT_NE(yes, PropertyList(1));

    EXPECT_EQ(PropertyList(3).number(), 3.0);
    EXPECT_EQ(PropertyList(2.5).number(), 2.5);
    EXPECT_EQ(PropertyList(2.0).integer(), std::nullopt); // a real is never an integer
    EXPECT_EQ(
        PropertyList(std::numeric_limits<std::int64_t>::min()).integer(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(PropertyList(1).boolean(), std::nullopt);
    EXPECT_NE(PropertyList(1), PropertyList(1.0));
}

TEST(PropertyList, DictionariesAreLookedUpByKey)
{
    const PropertyList record = PropertyList::Dictionary {
        { "key", 48 },
        { "nested", PropertyList::Dictionary { { "name", "Tab" } } },
    };
    // A failure here ends the test before the null pointer would be followed.
    ASSERT_NE(record.value("key"), nullptr);
    EXPECT_EQ(record.value("key")->integer(), 48);
    EXPECT_EQ(*record.value("nested")->value("name")->string(), "Tab");
    EXPECT_EQ(record.value("missing"), nullptr);
    // Looking up a key in something that is no dictionary gives null, just like a missing key.
    EXPECT_EQ(PropertyList("text").value("key"), nullptr);
    EXPECT_EQ(PropertyList("text").dictionary(), nullptr);
}
