/*
 * Checks how a stage is read from JSON and written back, together with the values it is made of:
 * ids, colours, symbols and application rules. Reading is strict about required keys and value
 * types, but replaces a missing or unknown colour and a blank symbol with a fallback. The fallback
 * colour comes from the stage's position in its list or the first palette colour, and the fallback
 * symbol from its name. The later tests pin the functions that choose a colour from those in use
 * and a symbol from a name.
 */
#include "VelmorCore/Stages/Stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velmor::AppRule;
using velmor::SavedWindow;
using velmor::Stage;
using velmor::StageColor;
using velmor::StageSymbols;
using velmor::Uuid;
using velmor::WindowSignature;
namespace json = base::json;

namespace {

// Kept in lower case on purpose for the checks: text written from it must come out in upper case,
// which shows that ids are normalised and not echoed.
const char* const stageID = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";

// A stage object with the required keys, `extra` keys merged in and the key
// `drop` left out.
json::Value stageWith(const json::Value& extra, const char* drop = nullptr)
{
    // These are defaults that an entry in extra overwrites, so a row can replace the good id with
    // a malformed one. Dropping a key comes last, so it is gone whatever extra contained.
    json::Value v { { "id", stageID }, { "name", "Mail" }, { "savedWindows", json::Value::array() } };
    for (const auto& [key, value] : extra.items())
        v[key] = value;
    if (drop)
        v.erase(drop);
    return v;
}

} // namespace

TEST(Uuid, IsWrittenUpperCaseAndReadInAnyCase)
{
    const auto lower = Uuid::parse(stageID);
    // The parse result is optional and is dereferenced below, so a failure has to end the test
    // here.
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse(lower->text()), lower);

    // Just the dashed form with full length is accepted. The samples lack the dashes, miss a
    // digit, add braces, contain the non-hex letter G, or use an underscore in place of a dash.
    for (const char* bad : { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
             "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
             "E621E1F8_C36C-495A-93FC-0C247A3E6E5F" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Uuid::parse(bad));
    }

    const Uuid a = Uuid::random(), b = Uuid::random();
    EXPECT_NE(a, b);
    // The version digit opens the third group: eight digits, a dash, four digits and another dash
    // put it at index 14.
    EXPECT_EQ(a.text()[14], '4'); // version 4
}

TEST(Stage, DecodingIsTolerantOfColourAndSymbolOnly)
{
    struct Row {
        const char* name;
        json::Value extra;
        // The stage's place in its list, from which a missing colour is derived.
        std::size_t position;
        bool decodes;
        // The defaults from here on let a row state just what differs. In rows that must fail to
        // decode, colour and symbol are placeholders that are not compared.
        StageColor color = StageColor::blue;
        std::string symbol = "envelope"; // the suggestion for "Mail"
        const char* drop = nullptr;
    };
    // A missing or null colour is picked by position modulo the ten palette entries: 12 gives
    // index 2, pink, and 10 wraps to blue. An unknown name gives blue whatever the position, as
    // the row at position 3 shows, but a value of the wrong type fails the whole stage. Symbols
    // lose surrounding spaces, tabs and no-break spaces, yet keep line breaks, unlike a symbol set
    // through the stage book.
    const Row rows[] = {
        { "no colour, first of the list", {}, 0, true, StageColor::blue },
        { "no colour, position 12", {}, 12, true, StageColor::pink },
        { "no colour, position 10 wraps", {}, 10, true, StageColor::blue },
        { "null colour counts as none", { { "color", nullptr } }, 1, true, StageColor::purple },
        { "unknown colour name", { { "color", "magenta" } }, 3, true, StageColor::blue },
        { "colour names are case-sensitive", { { "color", "Teal" } }, 0, true, StageColor::blue },
        { "known colour", { { "color", "teal" } }, 0, true, StageColor::teal },
        { "colour that is no string", { { "color", 3 } }, 0, false },
        { "blank symbol", { { "symbol", " \t " } }, 0, true, StageColor::blue, "envelope" },
        { "padded symbol", { { "symbol", "\t leaf\u00A0" } }, 0, true, StageColor::blue, "leaf" },
        { "line breaks stay on a symbol", { { "symbol", "\nleaf" } }, 0, true, StageColor::blue, "\nleaf" },
        { "symbol that is no string", { { "symbol", false } }, 0, false },
        { "id missing", {}, 0, false, StageColor::blue, "", "id" },
        { "id lower case", { { "id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f" } }, 0, true },
        { "id malformed", { { "id", "e621e1f8" } }, 0, false },
        { "name that is no string", { { "name", 7 } }, 0, false },
        { "saved windows missing", {}, 0, false, StageColor::blue, "", "savedWindows" },
        { "saved window without signature", { { "savedWindows", { { { "frame", { { 0, 0 }, { 1, 1 } } } } } } }, 0,
            false },
        { "layout that is no string", { { "layoutID", 1 } }, 0, false },
        { "wallpaper that is no string", { { "wallpaper", json::Value::array() } }, 0, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto stage = Stage::fromJson(stageWith(row.extra, row.drop), row.position);
        // The error text is fetched just when decoding failed, since a successful result has none
        // to show.
        ASSERT_EQ(stage.ok(), row.decodes) << (stage.ok() ? "" : stage.error());
        // A row that was expected to fail has no stage to inspect, so the loop goes on to the next
        // one.
        if (!stage)
            continue;
        EXPECT_EQ(stage->color, row.color);
        EXPECT_EQ(stage->symbol, row.symbol);
    }
}

TEST(Stage, EncodesOptionalKeysOnlyWhenPresentAndReadsBack)
{
    // No symbol is passed, so the constructor suggests one from the name "Work".
    Stage bare(*Uuid::parse(stageID), "Work", std::nullopt, {}, StageColor::mint);
    EXPECT_EQ(bare.symbol, "briefcase");
    const json::Value written = bare.toJson();
    // The absent layout and wallpaper are left out entirely rather than written as null. The empty
    // window list is still written, because reading requires that key.
    EXPECT_EQ(written,
        (json::Value { { "id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" }, { "name", "Work" },
            { "savedWindows", json::Value::array() }, { "color", "mint" }, { "symbol", "briefcase" } }));

    Stage full = bare;
    full.layoutID = "grid-2x2";
    full.wallpaper = "/pictures/sea.png";
    // Direct assignment skips trimming, and writing keeps the spaces too. They disappear when the
    // stage is read back.
    full.symbol = " kept as given ";
    full.savedWindows = { SavedWindow(WindowSignature("com.a", "Inbox"), base::Rect { 1, 2, 300, 400 }),
        SavedWindow(WindowSignature("com.b", "Doc", "/tmp/doc"), std::nullopt) };
    for (const Stage& stage : { bare, full }) {
        // The colour is part of the JSON, so position 5 must not influence the result.
        const auto back = Stage::fromJson(stage.toJson(), 5);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back->symbol, stage.symbol == " kept as given " ? "kept as given" : stage.symbol);
        // The symbol is the one field allowed to change on the way. Copying it into the
        // expectation lets the remaining fields be compared exactly in a single step.
        Stage expected = stage;
        expected.symbol = back->symbol;
        EXPECT_EQ(*back, expected);
    }
}

TEST(StageColor, NextIsTheLeastUsedEarliestColour)
{
    using C = StageColor;
    // Ten colours once each plus a second blue: blue now counts two and the rest one, so the
    // earliest colour with the lowest count is purple.
    std::vector<C> allOnceAndBlue(C::allCases.begin(), C::allCases.end());
    allOnceAndBlue.push_back(C::blue);
    struct Row {
        const char* name;
        std::vector<C> used;
        C expected;
    };
    // Uses are counted per colour, the lowest count wins, and palette order breaks ties. With blue
    // twice and purple once, pink has no use yet and is chosen.
    const Row rows[] = {
        { "nothing used", {}, C::blue },
        { "blue twice and purple", { C::blue, C::blue, C::purple }, C::pink },
        { "a gap later in the order", { C::blue, C::purple, C::pink, C::teal }, C::red },
        { "every colour once and blue again", allOnceAndBlue, C::purple },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(C::next(row.used), row.expected);
    }
    EXPECT_EQ(C(C::graphite).displayName(), "Graphite");
    // Reading a colour needs its exact raw name, so a capitalised one is not found.
    EXPECT_EQ(C::fromRaw("graphite"), C::graphite);
    EXPECT_FALSE(C::fromRaw("Blue"));
}

TEST(StageSymbols, SuggestsByNameFragmentThenCuratedOrder)
{
    std::vector<std::string> everyCurated(StageSymbols::curated.begin(), StageSymbols::curated.end());
    struct Row {
        const char* name;
        std::string stageName;
        std::vector<std::string> avoiding;
        std::string expected;
    };
    // Keyword rules are tried first, without regard to case and inside longer words. Their own
    // order decides, so "Happy Music" gets the symbol of an earlier rule and not one for music. A
    // keyword match ignores the avoid list. "Zzz" matches no rule, so the curated list is walked
    // past briefcase and hammer to paintbrush, and star is left when all are avoided.
    const Row rows[] = {
        { "Focus", "Focus", {}, "bolt" },
        { "fragment of a longer word", "Comms", {}, "message" },
        { "earlier rule wins over a later word", "Happy Music", {}, "chevron.left.forwardslash.chevron.right" },
        { "upper case matches", "FINANCE", {}, "chart.bar" },
        { "a keyword match ignores the avoid list", "Mail", { "envelope" }, "envelope" },
        { "empty name", "", {}, "briefcase" },
        { "first curated symbol not avoided", "Zzz", { "briefcase", "hammer" }, "paintbrush" },
        { "everything avoided", "Zzz", everyCurated, "star" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StageSymbols::suggested(row.stageName, row.avoiding), row.expected);
    }
    // Pins the size of the keyword table, so adding or removing a rule has to be reflected here.
    EXPECT_EQ(StageSymbols::keywords().size(), 22u);
}

TEST(AppRule, BothKeysAreRequired)
{
    const AppRule rule { "com.a", *Uuid::parse(stageID) };
    EXPECT_EQ(AppRule::fromJson(rule.toJson()).asOptional(), rule);
    // A rule without its stage, or with an id that does not parse, is rejected whole instead of
    // being read with a blank stage.
    EXPECT_FALSE(AppRule::fromJson(json::Value { { "bundleID", "com.a" } }).ok());
    EXPECT_FALSE(AppRule::fromJson(json::Value { { "bundleID", "com.a" }, { "stageID", "x" } }).ok());
}
