/*
 * Checks how a home, which ties an application id to a display and optionally to an area on it, is
 * kept, matched and stored. Homes go in through set, are resolved against the attached displays to
 * list indexes, and can be filled in from older pins that hold a bare display index. The last
 * tests write the homes as JSON text with data and read them back with load. Each test builds its
 * own AppHomes; only the constant sample displays are shared.
 */
#include "QuorvelCore/AppHomes.h"

#include <gtest/gtest.h>

using quorvel::AppHome;
using quorvel::AppHomes;
using quorvel::BundleMap;
using quorvel::HomeArea;
using quorvel::HomeDisplay;
using quorvel::HomeSide;
using quorvel::LegacyPin;
using quorvel::ResolvedHome;

namespace {

// Passing std::nullopt as the uuid gives a display that can be recognised only by its name and
// size. The default size keeps rows short where the size plays no part.
HomeDisplay display(
    std::optional<std::string> uuid, std::string name, std::int64_t width = 1440, std::int64_t height = 900)
{
    return HomeDisplay { std::move(uuid), std::move(name), width, height };
}

// One sample display has no uuid and the other has one, so tests that use both cover both ways of
// identifying a display. The stored-text test relies on this: the uuid key appears for Studio and
// is left out for Built-in.
const HomeDisplay builtIn = display(std::nullopt, "Built-in", 1440, 900);
const HomeDisplay studio = display("UUID-S", "Studio", 2560, 1440);

} // namespace

// A uuid decides only when both sides carry one; then name and size are ignored, even when they
// agree. With a uuid missing on either side, name, width and height must all agree, and one pixel
// of difference, 1440 against 1441, is enough to fail.
TEST(HomeDisplay, MatchesByUuidWhenBothHaveOneElseByNameAndSize)
{
    struct Row {
        const char* name;
        HomeDisplay a, b;
        bool matches;
    };
    const Row rows[] = {
        { "same uuid, other name and size", display("U1", "A", 100, 100), display("U1", "B", 200, 300), true },
        { "other uuid, same name and size", display("U1", "A"), display("U2", "A"), false },
        { "one without uuid, same name and size", display("U1", "A"), display(std::nullopt, "A"), true },
        { "one without uuid, other width", display("U1", "A", 1440), display(std::nullopt, "A", 1441), false },
        { "neither has a uuid, other name", display(std::nullopt, "A"), display(std::nullopt, "B"), false },
        { "names canonically equal", display(std::nullopt, "\u00e9cran"), display(std::nullopt, "e\u0301cran"), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both directions are checked because the rule has to be symmetric: it must not matter
        // which side lacks the uuid.
        EXPECT_EQ(row.a.matches(row.b), row.matches);
        EXPECT_EQ(row.b.matches(row.a), row.matches);
    }
    // This same pair does match when the sizes agree, so equality cannot stand in for matches, nor
    // the other way round.
    EXPECT_NE(display("U1", "A"), display(std::nullopt, "A")) << "equality looks at every field";
}

// Resolving looks through the whole list for an equal uuid before it settles for name and size. A
// single pass taking the first match would send com.a to index 0, whose name and size agree,
// instead of index 1, which has its uuid.
TEST(AppHomes, ResolvePrefersAUuidMatchAnywhereInTheList)
{
    AppHomes homes;
    homes.set("com.a", display("UUID-B", "Dell", 1920, 1080), HomeArea::half(HomeSide::first));
    homes.set("com.b", display("UUID-GONE", "Dell", 1920, 1080), std::nullopt);
    homes.set("com.c", display("UUID-X", "Elsewhere", 800, 600), std::nullopt);
    homes.set("com.d", display(std::nullopt, "Dell", 1920, 1080), std::nullopt);

    // The two displays differ only in the uuid. For com.b, index 1 is ruled out because UUID-GONE
    // and UUID-B differ, while index 0 has no uuid and so matches by name and size.
    const std::vector<HomeDisplay> attached { display(std::nullopt, "Dell", 1920, 1080),
        display("UUID-B", "Dell", 1920, 1080) };
    const auto resolved = homes.resolve(attached);
    EXPECT_EQ(resolved.size(), 3u);
    // The number in a ResolvedHome is an index into the attached list, so it holds only for that
    // list and its order.
    EXPECT_EQ(resolved.at("com.a"), (ResolvedHome { 1, HomeArea::half(HomeSide::first) }));
    EXPECT_EQ(resolved.at("com.b"), (ResolvedHome { 0, std::nullopt })) << "falls back to name and size";
    // A home whose display is not attached is left out of the result rather than given a default
    // display; the stored home itself stays in place.
    EXPECT_FALSE(resolved.contains("com.c"));
    EXPECT_EQ(resolved.at("com.d"), (ResolvedHome { 0, std::nullopt })) << "the first of equal candidates";

    EXPECT_TRUE(homes.resolve({}).empty());
    // A home with a uuid never lands on a display with another uuid.
    EXPECT_TRUE(homes.resolve({ display("UUID-Z", "Elsewhere", 800, 600) }).empty());
}

// Identifiers are compared by canonical equivalence: the single character U+00E9 and the pair e
// plus U+0301 differ in bytes but name the same application. A plain byte-wise map key would keep
// two entries here.
TEST(AppHomes, SetClearAndLookupByCanonicalIdentifier)
{
    AppHomes homes;
    homes.set("com.caf\u00e9", builtIn, HomeArea::column(1));
    ASSERT_TRUE(homes.home("com.cafe\u0301").has_value());
    EXPECT_EQ(homes.home("com.cafe\u0301")->area, HomeArea::column(1));

    homes.set("com.caf\u00e9", studio, std::nullopt);
    EXPECT_EQ(homes.home("com.caf\u00e9"), (AppHome { studio, std::nullopt })) << "replaces the earlier home";

    // Clearing an identifier that has no home must leave the rest untouched, so the whole object
    // is compared with a copy taken before.
    const AppHomes before = homes;
    homes.clear("com.none");
    EXPECT_EQ(homes, before);

    // The missing display decides: the area passed along with it is dropped and the entry goes,
    // even though the identifier is spelled in the other form.
    homes.set("com.cafe\u0301", std::nullopt, HomeArea::column(1));
    EXPECT_TRUE(homes.isEmpty()) << "no display removes the home";

    homes.set("com.a", builtIn, std::nullopt);
    homes.setHome("com.a", std::nullopt);
    EXPECT_TRUE(homes.isEmpty());

    homes.set("com.a", builtIn, std::nullopt);
    homes.set("com.b", studio, std::nullopt);
    homes.clearAll();
    EXPECT_TRUE(homes.isEmpty());
}

// A pin becomes a home only if its index lies in the list of live displays, here 0 or 1. Pins a
// and e qualify, while 5 and -1 do not and are handed back.
TEST(AppHomes, MigrateTurnsPinsOnLiveDisplaysIntoHomes)
{
    AppHomes existing;
    existing.set("c", studio, HomeArea::column(0));
    const BundleMap<LegacyPin> pins {
        { "a", { 0, HomeSide::first } },
        { "b", { 5, std::nullopt } },
        { "c", { 1, std::nullopt } },
        { "d", { -1, HomeSide::second } },
        { "e", { 1, std::nullopt } },
    };
    const auto result = AppHomes::migrate(pins, existing, { builtIn, studio });

    EXPECT_EQ(result.homes.home("a"), (AppHome { builtIn, HomeArea::half(HomeSide::first) }));
    EXPECT_EQ(result.homes.home("c"), (AppHome { studio, HomeArea::column(0) })) << "an existing home wins";
    EXPECT_EQ(result.homes.home("e"), (AppHome { studio, std::nullopt })) << "no side: the whole display";
    EXPECT_EQ(result.homes.homes.size(), 3u);
    // Pin c is missing from the leftovers as well: its index is valid, but the existing home
    // replaces it, so it counts as dealt with. Only pins with an unusable index are kept.
    const BundleMap<LegacyPin> leftover { { "b", { 5, std::nullopt } }, { "d", { -1, HomeSide::second } } };
    EXPECT_EQ(result.leftover, leftover);
}

// A resolved home beats a pin for the same application, so a stays on display 0 although its pin
// says 1. Other pins count only with an index from 0 up to but not including the display count.
TEST(AppHomes, EffectiveHomesFallBackToValidPins)
{
    const BundleMap<ResolvedHome> resolved { { "a", { 0, std::nullopt } } };
    const BundleMap<LegacyPin> pins {
        { "a", { 1, HomeSide::second } },
        { "b", { 1, HomeSide::first } },
        { "c", { 3, std::nullopt } },
        { "d", { -1, std::nullopt } },
        { "e", { 0, std::nullopt } },
    };
    const BundleMap<ResolvedHome> expected {
        { "a", { 0, std::nullopt } },
        { "b", { 1, HomeArea::half(HomeSide::first) } },
        { "e", { 0, std::nullopt } },
    };
    // With a count of 2, index 3 is too high and -1 too low, so c and d drop out; e has no side
    // and gets the whole of display 0.
    EXPECT_EQ(AppHomes::effective(resolved, pins, 2), expected);
}

TEST(AppHomes, StoredTextIsCompactWithSortedKeys)
{
    AppHomes homes;
    homes.set("com.zed", builtIn, std::nullopt);
    homes.set("com.apple", studio, HomeArea::rect({ 0, 0, 1.0 / 3, 1 }));
    const auto data = homes.data();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data,
        R"({"homes":{"com.apple":{"area":"rect:0.0,0.0,0.3333333333333333,1.0","display":{"height":1440,"name":"Studio",)"
        R"("uuid":"UUID-S","width":2560}},"com.zed":{"display":{"height":900,"name":"Built-in","width":1440}}}})");
    EXPECT_EQ(AppHomes::load(data), homes);
}

TEST(AppHomes, AnIdThatIsNotUtf8NoLongerLosesEveryHome)
{
    // Regression: one application id with a Latin-1 byte (from a window class)
    // made the homes encode to nothing, so the next write dropped every home.
    AppHomes homes;
    // The byte 0xff can't occur in UTF-8. It is replaced when the text is written, so the loaded
    // homes equal the expected set below and not the original one.
    homes.set("com.bad\xff", builtIn, std::nullopt);
    homes.set("com.good", studio, HomeArea::half(HomeSide::first));
    const auto data = homes.data();
    ASSERT_TRUE(data.has_value());
    AppHomes expected;
    expected.set("com.bad\xEF\xBF\xBD", builtIn, std::nullopt); // U+FFFD
    expected.set("com.good", studio, HomeArea::half(HomeSide::first));
    EXPECT_EQ(AppHomes::load(data), expected);

    AppHomes badDisplay;
    // The name is split into two literals because a hex escape takes in every hex digit that
    // follows: written as one, the c of cran would become part of the escape.
    badDisplay.set("com.a",
        display("UUID-\xfe",
            "\xe9"
            "cran"),
        std::nullopt);
    EXPECT_EQ(AppHomes::load(badDisplay.data()).home("com.a"),
        (AppHome { display("UUID-\xEF\xBF\xBD",
                       "\xEF\xBF\xBD"
                       "cran"),
            std::nullopt }));
}

// Loading is all or nothing: one entry that fails to decode empties the whole result, even if the
// entries before it are fine.
TEST(AppHomes, LoadReadsNothingUnlessEverythingDecodes)
{
    // Unknown keys are ignored, and a null area or uuid reads the same as a missing one.
    const std::string good = R"({"homes":{"a":{"display":{"name":"X","width":1,"height":2}},"b":{"area":null,)"
                             R"("display":{"name":"Y","width":3,"height":4,"uuid":null}}},"unknown":1})";
    const AppHomes loaded = AppHomes::load(good);
    EXPECT_EQ(loaded.homes.size(), 2u);
    EXPECT_EQ(loaded.home("b"), (AppHome { display(std::nullopt, "Y", 3, 4), std::nullopt }));

    struct Row {
        const char* name;
        std::optional<std::string> data;
    };
    // In the area row, entry a is valid and only b has a bad side, yet a is lost too. A width of
    // 1.5 is refused rather than rounded.
    const Row rows[] = {
        { "no data", std::nullopt },
        { "not JSON", "{homes" },
        { "no homes key", R"({"apps":{}})" },
        { "one area does not read",
            R"({"homes":{"a":{"area":"half:first","display":{"name":"X","width":1,"height":2}},)"
            R"("b":{"area":"half:middle","display":{"name":"Y","width":3,"height":4}}}})" },
        { "a display without a name", R"({"homes":{"a":{"display":{"width":1,"height":2}}}})" },
        { "a fractional width", R"({"homes":{"a":{"display":{"name":"X","width":1.5,"height":2}}}})" },
        { "homes is an array", R"({"homes":[]})" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(AppHomes::load(row.data).isEmpty());
    }
}
