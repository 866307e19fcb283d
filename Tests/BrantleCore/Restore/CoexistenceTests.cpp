/*
 * Checks how a sibling application is recognised by its bundle identifier among the running ones,
 * and how a comma-separated build setting becomes the set of identifiers to look for.
 */
#include "BrantleCore/Restore/Coexistence.h"

#include <gtest/gtest.h>

using brantle::Coexistence;

TEST(Coexistence, RecognisesTheSiblingAmongRunningApplications)
{
    const std::set<std::string> sibling = { "com.maker.Mirelle", "com.maker.Mirelle-setapp" };
    struct Row {
        const char* name;
        std::vector<std::string> running;
        bool expected;
    };
    // One match among the running identifiers is enough. Identifiers are compared whole and with
    // their case, so an all-lowercase spelling is not the sibling.
    const Row rows[] = {
        { "nothing running", {}, false },
        { "others only", { "com.a", "com.b" }, false },
        { "one of them", { "com.a", "com.maker.Mirelle-setapp" }, true },
        { "case differs", { "com.maker.mirelle" }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Coexistence::anyIn(row.running, sibling), row.expected);
    }
}

TEST(Coexistence, TheBuildSettingIsACommaSeparatedList)
{
    EXPECT_EQ(Coexistence::parseBundleIDs(""), std::set<std::string> {});
    // The doubled comma and the trailing one leave empty pieces, which are dropped instead of
    // becoming identifiers.
    EXPECT_EQ(Coexistence::parseBundleIDs("a.b,,c.d,"), (std::set<std::string> { "a.b", "c.d" }));
}

TEST(Coexistence, WithoutConfiguredIdentifiersNothingPauses)
{
    // The identifiers are fixed when the program is built, so this behaviour can be observed only
    // in a build that has none.
    if (!Coexistence::mirelleBundleIDs().empty())
        GTEST_SKIP() << "built with sibling identifiers";
    EXPECT_FALSE(Coexistence::mirelleRunning({}));
    EXPECT_FALSE(Coexistence::mirelleRunning({ "", "com.a" }));
    EXPECT_FALSE(Coexistence::isMirelle(""));
}
