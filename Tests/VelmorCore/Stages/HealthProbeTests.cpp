/*
 * Checks how probes of apps' window lists are judged, going from one app to a series of probes. An
 * app's own result tells whether it is blind, verdict() weighs the apps of one probe together, and
 * a Tracker carries verdicts from one note() call to the next, so the order of its calls matters.
 * The summary text is built from the same probe data. The helpers and the three sample apps below
 * supply most of the probes.
 */
#include "VelmorCore/Stages/HealthProbe.h"

#include <gtest/gtest.h>

using velmor::AccessHealth;
using AppProbe = AccessHealth::AppProbe;
using Probe = AccessHealth::Probe;
using Verdict = AccessHealth::Verdict;

namespace {

// The probes share this one time, so two that are built separately from equal apps compare equal,
// as the check of tracker.last() needs.
const base::Date t0(5000);

// Leaving out serverWindows means the window server was not asked, which is different from an
// answer of 0.
AppProbe app(const char* bundleID, int axError, int listed, std::optional<int> serverWindows = std::nullopt)
{
    return AppProbe { base::ProcessId { 100 }, bundleID, axError, listed, serverWindows };
}

Probe trusted(std::vector<AppProbe> apps)
{
    return Probe { true, std::move(apps), t0 };
}

const AppProbe seen = app("com.a.seen", 0, 2);
// No error and nothing listed, yet the server shows 3 windows: this is what makes an app blind.
const AppProbe missed = app("com.a.missed", 0, 0, 3);
const AppProbe disabled = app("com.a.disabled", AccessHealth::apiDisabled, 0);

} // namespace

TEST(AccessHealth, AnAppIsBlindWhenTheWindowServerShowsWhatWasNotDelivered)
{
    struct Row {
        const char* name;
        AppProbe app;
        bool blind;
    };
    // A server count above 0 is needed for blindness. In the second row the error outweighs the 4
    // listed windows; in the last, one listed window is enough to count as seeing, even against 5.
    const Row rows[] = {
        { "nothing listed, server shows 3", app("a", 0, 0, 3), true },
        { "error, server shows 1", app("a", -25204, 4, 1), true },
        { "nothing listed, server not asked", app("a", 0, 0), false },
        { "nothing listed, server shows 0", app("a", 0, 0, 0), false },
        { "listed, server shows more", app("a", 0, 1, 5), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.app.blind(), row.blind);
    }
}

TEST(AccessHealth, Verdicts)
{
    struct Row {
        const char* name;
        Probe probe;
        Verdict verdict;
    };
    // Without trust the verdict is fine whatever the apps say. With it, one app that delivered
    // outweighs a missed and a disabled one, while a probe without evidence either way stays
    // unsure.
    const Row rows[] = {
        { "not trusted, no apps", Probe { false, {}, t0 }, Verdict::fine },
        { "not trusted, all disabled", Probe { false, { disabled }, t0 }, Verdict::fine },
        { "trusted, no apps", trusted({}), Verdict::unsure },
        { "one app delivered windows", trusted({ missed, disabled, seen }), Verdict::fine },
        { "every app disabled", trusted({ disabled, disabled }), Verdict::blind },
        { "a blind app", trusted({ missed, app("b", 0, 0) }), Verdict::blind },
        { "nothing delivered, nothing shown", trusted({ app("b", 0, 0), app("c", -25204, 0) }), Verdict::unsure },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AccessHealth::verdict(row.probe), row.verdict);
    }
}

TEST(AccessHealth, TrackerGivesBlindAppsOneProbeOfGrace)
{
    AccessHealth::Tracker tracker;
    // note() returns whether blind() changed, not whether the probe was bad, so the first blind
    // check gives false.
    EXPECT_FALSE(tracker.note(trusted({ missed })));
    EXPECT_FALSE(tracker.blind());
    EXPECT_EQ(tracker.blindChecks(), 1);
    EXPECT_FALSE(tracker.note(trusted({}))); // unsure: neither counts nor resets
    EXPECT_EQ(tracker.blindChecks(), 1);
    EXPECT_EQ(tracker.lastVerdict(), Verdict::unsure);
    // The count goes from 1 to 2 across the unsure probe, and the second blind check flips the
    // state.
    EXPECT_TRUE(tracker.note(trusted({ missed })));
    EXPECT_TRUE(tracker.blind());
    EXPECT_EQ(tracker.blindChecks(), 2);
    // A single fine probe is enough to recover; it flips the state back and sets the count to 0.
    EXPECT_TRUE(tracker.note(trusted({ seen })));
    EXPECT_FALSE(tracker.blind());
    EXPECT_EQ(tracker.blindChecks(), 0);
    EXPECT_EQ(tracker.last(), trusted({ seen }));
    EXPECT_EQ(tracker.lastVerdict(), Verdict::fine);
}

TEST(AccessHealth, TrackerTurnsBlindAtOnceWhenTheInterfaceIsDisabled)
{
    AccessHealth::Tracker tracker;
    EXPECT_TRUE(tracker.note(trusted({ disabled })));
    EXPECT_TRUE(tracker.blind());
    // The state is already blind, so nothing changes, but the check is still counted.
    EXPECT_FALSE(tracker.note(trusted({ disabled })));
    EXPECT_EQ(tracker.blindChecks(), 2);
}

TEST(AccessHealth, Summary)
{
    struct Row {
        const char* name;
        Probe probe;
        std::string summary;
    };
    std::vector<AppProbe> tenBlind;
    // Added from j down to a, so the expected a to h shows that the names are sorted before the
    // list is cut at eight.
    for (char c = 'j'; c >= 'a'; --c)
        tenBlind.push_back(app((std::string("com.") + c).c_str(), 0, 0, 1));
    // An app without an error counts as answered even when it lists nothing, hence 10 answered for
    // ten blind apps. An app with a server count of 0 makes the server count as asked, but is not
    // among the apps with windows.
    const Row rows[] = {
        { "no apps", trusted({}),
            "0 apps asked, 0 answered, 0 windows listed; window server not asked; AX errors: none" },
        { "two answered, one disabled", trusted({ app("a", 0, 3), app("b", 0, 1), disabled }),
            "3 apps asked, 2 answered, 4 windows listed; window server not asked; AX errors: -25211 x1" },
        { "a zero server count is a value, codes highest first",
            trusted({ app("a", -25211, 0, 0), app("b", -25204, 0), app("c", -25211, 0) }),
            "3 apps asked, 0 answered, 0 windows listed; window server shows 0 windows of 0 apps; AX errors: -25204 "
            "x1, -25211 x2" },
        { "ten blind apps: the first eight by name", trusted(tenBlind),
            "10 apps asked, 10 answered, 0 windows listed; window server shows 10 windows of 10 apps; AX errors: "
            "none; no windows from: com.a, com.b, com.c, com.d, com.e, com.f, com.g, com.h, ..." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.probe.summary(), row.summary);
    }
}
