/*
 * Pins down how JSON text is parsed, decoded into typed values and written back. A parse gives a
 * result that can be asked with ok() before it is dereferenced, and typed reads run inside a
 * callable handed to decode, so that a wrong type or a missing key ends as a result that is not
 * ok. Several tests walk a table of rows and put the row's name in SCOPED_TRACE, which tells a
 * failure's case apart. The tests share no state and need no order.
 */
#include "Base/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace json = base::json;

TEST(Json, IntegersAreTypeAndRangeChecked)
{
    struct Row {
        const char* name;
        const char* text;
        bool ok;
    };
    // A whole float passes because nothing is lost, while 7.5 would lose its fraction. 4294967296
    // is 2^32, one more than a 32-bit unsigned integer can hold.
    const Row rows[] = {
        { "plain", "7", true },
        { "whole float", "7.0", true },
        { "fraction", "7.5", false },
        { "negative is not unsigned", "-3", false },
        { "too big for 32 bits", "4294967296", false },
        { "string", "\"7\"", false },
        { "bool", "true", false },
        { "null", "null", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = json::parse(row.text);
        // All rows are valid JSON, so a refusal has to come from the decoding. The ASSERT also
        // keeps a failed result from being dereferenced below.
        ASSERT_TRUE(value.ok());
        const auto decoded = json::decode([&] { return json::asInteger<std::uint32_t>(*value); });
        EXPECT_EQ(decoded.ok(), row.ok);
    }
}

TEST(Json, RectanglesAreTwoPairs)
{
    // 3.5 has an exact binary form, so the value that comes back can be compared without a
    // tolerance.
    const base::Rect r(1, 2, 3.5, 4);
    const auto encoded = json::encode(r);
    EXPECT_EQ(encoded.dump(), "[[1.0,2.0],[3.5,4.0]]");
    const auto decoded = json::decode([&] { return json::asRect(encoded); });
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, r);
    // These are all valid JSON of the wrong shape: a pair missing, a pair cut to one number, a
    // string in a number's place, and an object.
    for (const char* bad : { "[[1,2]]", "[[1,2],[3]]", "[[1,\"2\"],[3,4]]", "{\"x\":1}" }) {
        SCOPED_TRACE(bad);
        // The temporary parse result lives until the end of the full expression, so asRect can
        // still read it.
        EXPECT_FALSE(json::decode([&] { return json::asRect(*json::parse(bad)); }).ok());
    }
}

TEST(Json, OptionalTreatsNullAsMissingAndRequiredFailsOnMissing)
{
    const auto v = *json::parse(R"({"a": null, "b": "x"})");
    // A key that holds null and a key that is absent both give nullptr, so a caller cannot tell
    // them apart this way.
    EXPECT_EQ(json::optional(v, "a"), nullptr);
    EXPECT_EQ(json::optional(v, "zz"), nullptr);
    ASSERT_NE(json::optional(v, "b"), nullptr);
    EXPECT_FALSE(json::decode([&] { return json::asString(json::required(v, "zz")); }).ok());
    EXPECT_FALSE(json::parse("{").ok());
}

TEST(Json, WritesSortedKeys)
{
    json::Value v = json::Value::object();
    // The keys go in against alphabetical order, so output that merely followed insertion would
    // fail.
    v["zeta"] = 1;
    v["alpha"] = 2;
    // Without a layout argument the text is indented by two spaces and ends in a line break; the
    // compact form has neither.
    EXPECT_EQ(json::write(v), "{\n  \"alpha\": 2,\n  \"zeta\": 1\n}\n");
    EXPECT_EQ(json::write(v, json::Layout::compact), R"({"alpha":2,"zeta":1})");
}

TEST(Json, WritesWithinALimitPrettyElseCompactElseNot)
{
    const json::Value v { { "zeta", 1 }, { "alpha", json::Value::array({ 1, 2, 3 }) } };
    const std::string pretty = json::write(v);
    const std::string compact = json::write(v, json::Layout::compact);
    // The rows rely on this: one byte less than the pretty size must still leave room for the
    // compact text.
    ASSERT_LT(compact.size(), pretty.size());
    struct Row {
        const char* name;
        std::uint64_t limit;
        std::optional<std::string> written;
    };
    // The limit is inclusive. The compact text {"alpha":[1,2,3],"zeta":1} has 26 bytes, so a limit
    // of 26 yields it and 25 yields nothing.
    const Row rows[] = {
        { "room to spare: pretty", pretty.size() + 100, pretty },
        { "the pretty text exactly at the limit", pretty.size(), pretty },
        { "a byte short of the pretty text: compact", pretty.size() - 1, compact },
        { "the compact text exactly at the limit", compact.size(), compact },
        { "a byte short of the compact text: none", compact.size() - 1, std::nullopt },
        { "no room at all", 0, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(json::writeWithin(v, row.limit), row.written);
    }
}

TEST(Json, WritesBytesThatAreNotUtf8AsReplacementCharacters)
{
    // 0xE9 opens a sequence that never continues and 0xFF cannot occur in UTF-8. Each becomes
    // U+FFFD, the bytes EF BF BD, in keys as well as in values, and writing still succeeds.
    const json::Value v { { "caf\xe9", "\xff ok" } };
    EXPECT_EQ(json::write(v, json::Layout::compact), "{\"caf\xEF\xBF\xBD\":\"\xEF\xBF\xBD ok\"}");
    EXPECT_EQ(json::write(v), "{\n  \"caf\xEF\xBF\xBD\": \"\xEF\xBF\xBD ok\"\n}\n");
}

TEST(Json, NestingDepthCountsBracketsOutsideStrings)
{
    struct Row {
        const char* name;
        std::string text;
        std::size_t depth;
    };
    // The depth is the deepest level reached, not the number of brackets: in the object of lists,
    // [3] sits at level 4 while the later {} only reaches 2. Text cut short still has a depth, so
    // the count does not depend on valid JSON.
    const Row rows[] = {
        { "a scalar", "12", 0 },
        { "an empty text", "", 0 },
        { "a flat list", "[1, 2]", 1 },
        { "an object of lists", R"({"a": [[1], [2, [3]]], "b": {}})", 4 },
        { "brackets inside a string", R"({"a": "[[[{{{"})", 1 },
        { "an escaped quote inside a string", R"(["\"[[[", 1])", 1 },
        { "an escaped backslash ends before the quote", R"(["\\", [2]])", 2 },
        { "a text cut short", "[[[[", 4 },
        { "deep", std::string(50'000, '[') + std::string(50'000, ']'), 50'000 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(base::json::nestingDepth(row.text), row.depth);
    }
}

TEST(Json, AStoredFileIsRefusedDeeperThanItsRecordsBeforeItIsParsed)
{
    struct Row {
        const char* name;
        std::string text;
        bool parses;
    };
    const Row rows[] = {
        { "as deep as its records", R"({"a": [[1, 2]]})", true },
        { "a level deeper", R"({"a": [[[1, 2]]]})", false },
        { "deeper inside a key the reader ignores", R"({"a": 1, "z": [[[]]]})", false },
        { "brackets inside a string do not count", R"({"a": "[[[[[[", "b": [[1]]})", true },
        // What is not even valid JSON is still refused by its depth alone.
        { "sixteen megabytes of brackets", std::string(16 * 1024 * 1024, '['), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Three levels are allowed, the limit included: {"a": [[1, 2]]} uses one brace and two
        // brackets and passes, and one more bracket is refused.
        const auto parsed = json::parse(row.text, 3, json::RepeatedKeys::refused);
        if (row.parses) {
            // The streamed message is evaluated only when the expectation fails, so error() is not
            // asked of a good result.
            EXPECT_TRUE(parsed.ok()) << parsed.error();
        } else {
            EXPECT_EQ(parsed.error(), "it nests deeper than 3 levels");
        }
    }
}

// Regression: a second, empty "memory" after the real one replaced it without
// a word, and the next save wrote the empty one over every remembered window.
TEST(Json, ARepeatedKeyIsRefusedOrNamedWhereverItIs)
{
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::string> repeated; // as JSON pointers
    };
    // A JSON pointer writes "~" as ~0 and "/" as ~1, so the key a/b~ appears as /a~1b~0, and list
    // positions count from zero. The same key in two different objects is no repeat.
    const Row rows[] = {
        { "no key twice", R"({"a": 1, "b": {"a": 2}, "c": [{"a": 3}, {"a": 4}]})", {} },
        { "a second, empty memory", R"({"memory": {"configurations": [1]}, "version": 1, "memory": {}})",
            { "/memory" } },
        { "inside an object", R"({"homes": {"$data": "", "$data": "eA=="}})", { "/homes/$data" } },
        { "in an object in a list", R"({"list": [{"k": 1}, {"k": 1, "k": 2}]})", { "/list/1/k" } },
        { "after a nested list", R"([[1, [2]], {"x": 1, "x": 2}])", { "/1/x" } },
        { "a key with a slash and a tilde", R"({"a/b~": 1, "a/b~": 2})", { "/a~1b~0" } },
        { "said once however often, in the order met", R"({"b": 1, "a": 1, "b": 2, "a": 2, "b": 3})", { "/b", "/a" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No row nests deeper than three levels, so the limit of 8 is never what decides here.
        const auto kept = json::parse(row.text, 8, json::RepeatedKeys::lastKept);
        ASSERT_TRUE(kept.ok()) << kept.error();
        EXPECT_EQ(kept->repeatedKeys, row.repeated);
        // Reporting repeats must not change the outcome: the value has to match what the plain
        // parse gives for the same text.
        EXPECT_EQ(kept->value, *json::parse(row.text)) << "the last one is kept";

        const auto refused = json::parse(row.text, 8, json::RepeatedKeys::refused);
        if (row.repeated.empty()) {
            EXPECT_TRUE(refused.ok()) << refused.error();
        } else {
            // Only the first repeat is named, by its full pointer; the last row therefore reports
            // /b and not /a.
            EXPECT_EQ(refused.error(), "it repeats the key \"" + row.repeated.front() + "\"");
        }
    }
}
