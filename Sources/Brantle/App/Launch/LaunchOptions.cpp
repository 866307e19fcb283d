/*
 * Turns environment variables into one launch decision. `processEnvironment` copies the process's
 * block into a map, and `from` works on such a map alone, returning at the first mode that
 * applies, so the fields of modes further down keep their defaults. The printers give the enum
 * values readable names on a stream.
 */
#include "Brantle/App/Launch/LaunchOptions.h"

#include <charconv>
#include <system_error>

extern char** environ;

namespace brantle {

LaunchOptions LaunchOptions::from(const Environment& environment)
{
    LaunchOptions options;
    auto check = environment.find(launchCheckVariable);
    // Reached only when the new name is absent: the new name set to "" still hides the former one
    // and gives ".".
    if (check == environment.end())
        check = environment.find(formerLaunchCheckVariable);
    if (check != environment.end()) {
        options.mode = Mode::launchCheck;
        // An empty path names the current folder, as a file URL made from "" would.
        options.launchCheckFolder
            = check->second.empty() ? std::filesystem::path(".") : std::filesystem::path(check->second);
        return options;
    }
    if (const auto simulate = environment.find(simulateVariable); simulate != environment.end()) {
        options.mode = Mode::simulation;
        options.simulationTarget = simulate->second;
        return options;
    }
    const auto demo = environment.find(demoVariable);
    options.demo = demo != environment.end() && demo->second == "1" ? Demo::yes : Demo::no;
    if (const auto hold = environment.find(holdStartVariable); hold != environment.end()) {
        // Whole text only: "2s" or "1e999" holds nothing.
        double seconds = 0;
        const char* end = hold->second.data() + hold->second.size();
        const auto [stop, error] = std::from_chars(hold->second.data(), end, seconds);
        // `from_chars` also accepts "nan" and "inf". A nan fails both comparisons and inf exceeds
        // 60, so the hold stays 0 for either.
        if (error == std::errc() && stop == end && seconds >= 0 && seconds <= longestHold)
            options.holdStartSeconds = seconds;
    }
    return options;
}

LaunchOptions::Environment LaunchOptions::processEnvironment()
{
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // Only the first "=" splits: "A=b=c" gives the name "A" and the value "b=c".
        const auto equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        // The first of two entries with one name wins, as getenv does.
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

void PrintTo(LaunchOptions::Mode mode, std::ostream* os)
{
    // Without a default label, compilers can warn when a mode is added but not named here.
    switch (mode) {
    case LaunchOptions::Mode::normal:
        *os << "normal";
        return;
    case LaunchOptions::Mode::launchCheck:
        *os << "launchCheck";
        return;
    case LaunchOptions::Mode::simulation:
        *os << "simulation";
        return;
    }
}

void PrintTo(LaunchOptions::Demo demo, std::ostream* os)
{
    *os << (demo == LaunchOptions::Demo::yes ? "demo" : "no demo");
}

} // namespace brantle
