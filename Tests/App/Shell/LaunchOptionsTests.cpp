/*
 * Checks how environment variables become launch options. Most tests hand from a map built in the
 * row, so they do not depend on the real environment; the last one sets real variables and reads
 * them back through processEnvironment. The two halves meet in one rule: a variable set to an
 * empty value differs from one that is not set, and the map has to keep that difference for from
 * to choose the right mode.
 */
#include "Brantle/App/Launch/LaunchOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>

using brantle::LaunchOptions;
using Mode = LaunchOptions::Mode;
using Demo = LaunchOptions::Demo;

namespace {

TEST(LaunchOptions, TheVariablesDecideTheRunInTheirOrder)
{
    // Each row states all four results, so a variable that takes effect in the wrong mode fails
    // its row even when the mode itself is right.
    struct Row {
        const char* name;
        LaunchOptions::Environment environment;
        Mode mode;
        const char* folder;
        const char* target;
        Demo demo;
    };
    // Presence picks the mode, not content. With the new name empty and the old one set to
    // /tmp/old, the new name still wins and its empty value becomes ".", so /tmp/old is not used.
    // The demo is the opposite case: its value must equal 1 exactly, so 01 and a 1 followed by a
    // blank are both refused.
    const Row rows[] = {
        { "nothing set: a normal run", {}, Mode::normal, "", "", Demo::no },
        { "launch check with a folder", { { "BRANTLE_LAUNCH_CHECK", "/tmp/shots" } }, Mode::launchCheck, "/tmp/shots",
            "", Demo::no },
        { "an empty launch check still runs, in the current folder", { { "BRANTLE_LAUNCH_CHECK", "" } },
            Mode::launchCheck, ".", "", Demo::no },
        { "a relative folder stays relative", { { "BRANTLE_LAUNCH_CHECK", "out/pics" } }, Mode::launchCheck, "out/pics",
            "", Demo::no },
        { "the old name still runs the launch check", { { "TOLVA_LAUNCH_CHECK", "/tmp/shots" } }, Mode::launchCheck,
            "/tmp/shots", "", Demo::no },
        { "the old name empty: the current folder", { { "TOLVA_LAUNCH_CHECK", "" } }, Mode::launchCheck, ".", "",
            Demo::no },
        { "both names: the new one's folder",
            { { "BRANTLE_LAUNCH_CHECK", "/tmp/new" }, { "TOLVA_LAUNCH_CHECK", "/tmp/old" } }, Mode::launchCheck,
            "/tmp/new", "", Demo::no },
        { "both names: the new one's folder, also when empty",
            { { "BRANTLE_LAUNCH_CHECK", "" }, { "TOLVA_LAUNCH_CHECK", "/tmp/old" } }, Mode::launchCheck, ".", "",
            Demo::no },
        { "the launch check wins over the simulation",
            { { "BRANTLE_LAUNCH_CHECK", "/tmp/a" }, { "BRANTLE_SIMULATE_DISPLAYS", "X@0,0,1x1" } }, Mode::launchCheck,
            "/tmp/a", "", Demo::no },
        { "the launch check by its old name wins over the simulation",
            { { "TOLVA_LAUNCH_CHECK", "/tmp/a" }, { "BRANTLE_SIMULATE_DISPLAYS", "X@0,0,1x1" } }, Mode::launchCheck,
            "/tmp/a", "", Demo::no },
        { "the launch check is no demo", { { "BRANTLE_LAUNCH_CHECK", "/tmp/a" }, { "BRANTLE_DEMO_MENU", "1" } },
            Mode::launchCheck, "/tmp/a", "", Demo::no },
        { "simulation with its target", { { "BRANTLE_SIMULATE_DISPLAYS", "A@0,0,1440x900" } }, Mode::simulation, "",
            "A@0,0,1440x900", Demo::no },
        { "an empty simulation target still simulates", { { "BRANTLE_SIMULATE_DISPLAYS", "" } }, Mode::simulation, "",
            "", Demo::no },
        { "the simulation stops before the demo",
            { { "BRANTLE_SIMULATE_DISPLAYS", "k" }, { "BRANTLE_DEMO_MENU", "1" } }, Mode::simulation, "", "k",
            Demo::no },
        { "demo: exactly 1", { { "BRANTLE_DEMO_MENU", "1" } }, Mode::normal, "", "", Demo::yes },
        { "demo: the word true is no demo", { { "BRANTLE_DEMO_MENU", "true" } }, Mode::normal, "", "", Demo::no },
        { "demo: 01 is no demo", { { "BRANTLE_DEMO_MENU", "01" } }, Mode::normal, "", "", Demo::no },
        { "demo: empty is no demo", { { "BRANTLE_DEMO_MENU", "" } }, Mode::normal, "", "", Demo::no },
        { "demo: 1 with a blank is no demo", { { "BRANTLE_DEMO_MENU", "1 " } }, Mode::normal, "", "", Demo::no },
        { "names are case-sensitive", { { "brantle_launch_check", "/tmp" }, { "tolva_launch_check", "/tmp" } },
            Mode::normal, "", "", Demo::no },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LaunchOptions options = LaunchOptions::from(row.environment);
        EXPECT_EQ(options.mode, row.mode);
        // An empty path and "." compare as different, so this tells a run without a launch check
        // from one in the current folder.
        EXPECT_EQ(options.launchCheckFolder, std::filesystem::path(row.folder));
        // The target is expected back as the same text, even for k, so a malformed one is not
        // rejected at this stage.
        EXPECT_EQ(options.simulationTarget, row.target);
        EXPECT_EQ(options.demo, row.demo);
    }
}

TEST(LaunchOptions, AHeldStartIsANumberOfSecondsWithinTheLongestHold)
{
    struct Row {
        const char* name;
        LaunchOptions::Environment environment;
        // Zero stands both for a variable that is not set and for a value that is refused; the
        // caller cannot tell them apart.
        double seconds;
    };
    // The limit of 60 is included, and a value past it is refused instead of cut down: 60.01 gives
    // 0, not 60. The whole text must be a number, so 2s does not count as 2. The nan row matters
    // because NaN compares false with both limits, so a test for "below 0 or above 60" alone would
    // let it through.
    const Row rows[] = {
        { "not set: no hold", {}, 0 },
        { "whole seconds", { { "BRANTLE_HOLD_START", "5" } }, 5 },
        { "a fraction", { { "BRANTLE_HOLD_START", "0.5" } }, 0.5 },
        { "the longest hold", { { "BRANTLE_HOLD_START", "60" } }, 60 },
        { "just past it: none", { { "BRANTLE_HOLD_START", "60.01" } }, 0 },
        { "negative: none", { { "BRANTLE_HOLD_START", "-1" } }, 0 },
        { "with a unit: none", { { "BRANTLE_HOLD_START", "2s" } }, 0 },
        { "empty: none", { { "BRANTLE_HOLD_START", "" } }, 0 },
        { "not a number: none", { { "BRANTLE_HOLD_START", "nan" } }, 0 },
        { "a diagnostic run holds nothing", { { "BRANTLE_HOLD_START", "5" }, { "BRANTLE_SIMULATE_DISPLAYS", "k" } },
            0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Exact comparison is fine here, since 0, 0.5, 5 and 60 all have exact double values.
        EXPECT_EQ(LaunchOptions::from(row.environment).holdStartSeconds, row.seconds);
    }
}

TEST(LaunchOptions, ProcessEnvironmentKeepsEmptyValuesAndEqualsSignsInValues)
{
    ::setenv("BRANTLE_TEST_EMPTY", "", 1);
    ::setenv("BRANTLE_TEST_PAIR", "a=b", 1);
    // The snapshot is taken while both variables are set, and they are removed before the first
    // check, so a failing assertion cannot leave them behind for later tests. The checks therefore
    // rely on the map keeping the values after the variables are gone.
    const LaunchOptions::Environment environment = LaunchOptions::processEnvironment();
    ::unsetenv("BRANTLE_TEST_EMPTY");
    ::unsetenv("BRANTLE_TEST_PAIR");
    // Stops the test here if the name is missing, since at would throw on it.
    ASSERT_TRUE(environment.contains("BRANTLE_TEST_EMPTY"));
    EXPECT_EQ(environment.at("BRANTLE_TEST_EMPTY"), "");
    // The entry reads BRANTLE_TEST_PAIR=a=b and must be split at its first equals sign; splitting
    // at the last would give a name ending in =a and the value b.
    EXPECT_EQ(environment.at("BRANTLE_TEST_PAIR"), "a=b");
}

} // namespace
