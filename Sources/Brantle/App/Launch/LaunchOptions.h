#pragma once
// How a run of the program was asked to go, read from its environment when
// launching finishes. Three variables count:
//  - BRANTLE_LAUNCH_CHECK, with any value (the empty one too): the launch check
//    runs with that folder (empty: the current folder) and nothing else does.
//    Its earlier name TOLVA_LAUNCH_CHECK is still read; when both are set, the
//    new name's folder counts;
//  - BRANTLE_SIMULATE_DISPLAYS (any value), not looked at when the launch check
//    runs: the display-change simulation for that configuration key;
//  - BRANTLE_DEMO_MENU: a demo run only when it is exactly "1".
// And one for tests of the start itself: BRANTLE_HOLD_START, seconds (a
// number from 0 to `longestHold`) a normal run's start holds its event loop
// once it took the display, as a start at login under load does.
// Pure: the environment is a map, so the precedence is tested without a process.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace brantle {

struct LaunchOptions {
    using Environment = std::map<std::string, std::string, std::less<>>;

    static constexpr std::string_view launchCheckVariable = "BRANTLE_LAUNCH_CHECK";
    static constexpr std::string_view formerLaunchCheckVariable = "TOLVA_LAUNCH_CHECK";
    static constexpr std::string_view simulateVariable = "BRANTLE_SIMULATE_DISPLAYS";
    static constexpr std::string_view demoVariable = "BRANTLE_DEMO_MENU";
    static constexpr std::string_view holdStartVariable = "BRANTLE_HOLD_START";
    static constexpr double longestHold = 60;

    enum class Mode : std::uint8_t { normal, launchCheck, simulation };
    enum class Demo : bool { no, yes };

    Mode mode = Mode::normal;
    // Where the launch check writes its picture (launchCheck only).
    std::filesystem::path launchCheckFolder;
    // The configuration key to simulate (simulation only).
    std::string simulationTarget;
    // Only a normal run can be a demo run.
    Demo demo = Demo::no;
    // Seconds the start holds (a normal run only).
    double holdStartSeconds = 0;

    static LaunchOptions from(const Environment& environment);
    // This process's environment as a map; an entry without "=" is left out.
    static Environment processEnvironment();

    friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;
};

void PrintTo(LaunchOptions::Mode mode, std::ostream* os);
void PrintTo(LaunchOptions::Demo demo, std::ostream* os);

} // namespace brantle
