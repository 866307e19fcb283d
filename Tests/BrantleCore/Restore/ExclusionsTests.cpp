/*
 * Checks that a list of application identifiers stays sorted and unique, and that filtering by it
 * removes the right windows. A table builds a list, may change it once and compares the whole
 * result, so order and duplicates are tested together with content. Construction, lookup and
 * equality are all held to one rule: canonically equal Unicode spellings are one identifier, while
 * a difference in case makes another.
 */
#include "BrantleCore/Restore/Exclusions.h"

#include <gtest/gtest.h>

using base::Rect;
using base::WindowId;
using brantle::Exclusions;
using List = std::vector<std::string>;

TEST(Exclusions, StaySortedAndFreeOfDuplicates)
{
    struct Row {
        const char* name;
        List built;
        // Null when the row tests construction alone.
        void (*change)(Exclusions&);
        List expected;
    };
    // The accented row gives one word in composed and decomposed form and must end with a single
    // entry holding the composed bytes, as the expected list compares plain strings. An empty
    // string survives construction, yet add ignores it.
    const Row rows[] = {
        { "building drops duplicates and sorts", { "b", "a", "b" }, nullptr, { "a", "b" } },
        { "building keeps an empty string", { "b", "" }, nullptr, { "", "b" } },
        { "code point order puts capitals first", { "com.z", "Com.a" }, nullptr, { "Com.a", "com.z" } },
        { "canonically equal spellings are one identifier", { "caf\u00e9", "cafe\u0301" }, nullptr, { "caf\u00e9" } },
        { "adding inserts in order", { "a", "d" }, [](Exclusions& e) { e.add("c"); }, { "a", "c", "d" } },
        { "adding an empty string changes nothing", { "a" }, [](Exclusions& e) { e.add(""); }, { "a" } },
        { "adding a present identifier changes nothing", { "a", "b" }, [](Exclusions& e) { e.add("a"); },
            { "a", "b" } },
        { "adding another case is another identifier", { "com.apple.Terminal" },
            [](Exclusions& e) { e.add("com.apple.terminal"); }, { "com.apple.Terminal", "com.apple.terminal" } },
        { "removing an absent identifier changes nothing", { "a", "b" }, [](Exclusions& e) { e.remove("c"); },
            { "a", "b" } },
        { "removing", { "a", "b", "c" }, [](Exclusions& e) { e.remove("b"); }, { "a", "c" } },
        { "removing is case-sensitive", { "a.B" }, [](Exclusions& e) { e.remove("a.b"); }, { "a.B" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Exclusions exclusions(row.built);
        if (row.change)
            row.change(exclusions);
        EXPECT_EQ(exclusions.bundleIDs(), row.expected);
    }
}

TEST(Exclusions, MembershipIsCaseSensitiveButCanonical)
{
    const Exclusions exclusions({ "com.apple.Terminal", "caf\u00e9.app" });
    EXPECT_TRUE(exclusions.contains("com.apple.Terminal"));
    EXPECT_FALSE(exclusions.contains("com.apple.terminal"));
    EXPECT_TRUE(exclusions.contains("cafe\u0301.app"));
    EXPECT_EQ(exclusions.set(), (std::set<std::string> { "caf\u00e9.app", "com.apple.Terminal" }));
}

TEST(Exclusions, ListsOfCanonicallyEqualIdentifiersAreEqual)
{
    // Neither the order given nor the spelling of an accent matters here.
    EXPECT_EQ(Exclusions({ "com.a", "cafe\u0301.app" }), Exclusions({ "caf\u00e9.app", "com.a" }));
    EXPECT_NE(Exclusions({ "com.A" }), Exclusions({ "com.a" }));
    EXPECT_NE(Exclusions({ "com.a" }), Exclusions({ "com.a", "com.b" }));
}

TEST(Exclusions, FilterDropsOnlyWindowsOfListedApplications)
{
    const Exclusions exclusions({ "com.mail" });
    const std::map<WindowId, Rect> frames = {
        { WindowId { 1 }, { 0, 0, 100, 100 } },
        { WindowId { 2 }, { 10, 0, 100, 100 } },
        { WindowId { 3 }, { 20, 0, 100, 100 } },
    };
    // Window 3 has no entry here and must be kept: an unknown application is not an excluded one.
    // Window 9 belongs to a listed application but has no frame, so it must not appear in the
    // result.
    const std::map<WindowId, std::string> apps = {
        { WindowId { 1 }, "com.mail" },
        { WindowId { 2 }, "com.notes" },
        { WindowId { 9 }, "com.mail" },
    };
    const std::map<WindowId, Rect> expected = {
        { WindowId { 2 }, { 10, 0, 100, 100 } },
        { WindowId { 3 }, { 20, 0, 100, 100 } },
    };
    EXPECT_EQ(exclusions.filter(frames, apps), expected);
}
